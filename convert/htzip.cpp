// The zip package reader.
#include "convert/htzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "base/htutils_zip.h"

namespace ht {

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagEncrypted = 0x0001;

constexpr const char* kNotFound = "File not found";
constexpr const char* kBadLocal = "Invalid local header";
constexpr const char* kReadError = "Error reading ZIP archive";

// Builds the number from single bytes, low byte first, so neither the host's byte order nor
// alignment matters: 50 4B 03 04 read by Get32 gives 0x04034B50. Neither helper checks bounds, so
// a caller has to prove first that the bytes exist.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Folds A to Z alone, independent of the locale; the bytes of non-ASCII letters must match
// exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace

TZipFile::TZipFile(std::span<const uint8_t> Data, size_t MaxEntrySize) : data_(Data), maxEntrySize_(MaxEntrySize) {
  ReadCentralDirectory();
}

void TZipFile::ReadCentralDirectory() {
  const size_t size = data_.size();
  if (size < kEndRecordSize) throw EZipException(kReadError);
  // The end record is the last 22 bytes plus a comment of up to 65535
  // bytes; a candidate counts only when its comment reaches the end exactly.
  const size_t lowest = size - kEndRecordSize >= 65535 ? size - kEndRecordSize - 65535 : 0;
  size_t end = SIZE_MAX;
  // pos starts one past the last candidate and drops inside the test, so position 0 is tried too
  // and the body never sees a wrapped counter. With 100 bytes the body sees 78 down to 0; a record
  // at 68 with a 10-byte comment matches, as 68 + 22 + 10 = 100.
  for (size_t pos = size - kEndRecordSize + 1; pos-- > lowest;) {
    const uint8_t* p = data_.data() + pos;
    if (Get32(p) == kEndSignature && pos + kEndRecordSize + Get16(p + 20) == size) {
      end = pos;
      break;
    }
  }
  if (end == SIZE_MAX) throw EZipException(kReadError);
  const uint8_t* e = data_.data() + end;
  const uint16_t disk = Get16(e + 4), directoryDisk = Get16(e + 6);
  const uint16_t diskEntries = Get16(e + 8), count = Get16(e + 10);
  const uint32_t directorySize = Get32(e + 12), directoryOffset = Get32(e + 16);
  // Split archives and zip64 (whose markers are all-ones fields) are not read.
  if (disk != 0 || directoryDisk != 0 || diskEntries != count || count == 0xFFFF || directoryOffset == 0xFFFFFFFFu ||
      directorySize == 0xFFFFFFFFu)
    throw EZipException(kReadError);
  // Subtracting instead of adding avoids overflow: once the offset is known to be at most end, end
  // - directoryOffset cannot wrap.
  if (size_t(directoryOffset) > end || size_t(directorySize) > end - directoryOffset) throw EZipException(kReadError);
  // Every header takes at least 46 bytes, so the count is bounded by the size.
  if (size_t(count) * kCentralHeaderSize > directorySize) throw EZipException(kReadError);
  directoryOffset_ = directoryOffset;
  const size_t limit = size_t(directoryOffset) + directorySize;
  size_t pos = directoryOffset;
  entries_.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    // pos never passes limit, since the check on the variable part below precedes each advance, so
    // this unsigned subtraction cannot wrap.
    if (limit - pos < kCentralHeaderSize) throw EZipException(kReadError);
    const uint8_t* p = data_.data() + pos;
    if (Get32(p) != kCentralSignature) throw EZipException(kReadError);
    TZipHeader h;
    h.MadeByVersion = Get16(p + 4);
    h.RequiredVersion = Get16(p + 6);
    h.Flag = Get16(p + 8);
    h.CompressionMethod = Get16(p + 10);
    h.ModifiedDateTime = Get32(p + 12);
    h.CRC32 = Get32(p + 16);
    h.CompressedSize = Get32(p + 20);
    h.UncompressedSize = Get32(p + 24);
    h.FileNameLength = Get16(p + 28);
    h.ExtraFieldLength = Get16(p + 30);
    h.FileCommentLength = Get16(p + 32);
    h.DiskNumberStart = Get16(p + 34);
    h.InternalAttributes = Get16(p + 36);
    h.ExternalAttributes = Get32(p + 38);
    h.LocalHeaderOffset = Get32(p + 42);
    const size_t variable = size_t(h.FileNameLength) + h.ExtraFieldLength + h.FileCommentLength;
    // The three lengths come from the archive, so the name, extra field and comment must be shown
    // to fit before limit ahead of the copies below.
    if (limit - pos - kCentralHeaderSize < variable) throw EZipException(kReadError);
    const uint8_t* v = p + kCentralHeaderSize;
    h.FileName.assign(reinterpret_cast<const char*>(v), h.FileNameLength);
    v += h.FileNameLength;
    h.ExtraField.assign(v, v + h.ExtraFieldLength);
    v += h.ExtraFieldLength;
    h.FileComment.assign(v, v + h.FileCommentLength);
    pos += kCentralHeaderSize + variable;
    entries_.push_back(std::move(h));
  }
}

int32_t TZipFile::IndexOf(std::string_view Name) const {
  // Goes through the entries in directory order, so the first of several equal names wins. The
  // cast loses nothing because a count of 0xFFFF was refused, which leaves 65534 entries at most.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (SameIgnoringAsciiCase(entries_[i].FileName, Name)) return int32_t(i);
  return -1;
}

void TZipFile::ReadLocalHeader(int32_t Index, TZipHeader& Header, size_t& DataOffset) const {
  // Read passes IndexOf's -1 straight in and relies on this check to turn it into the not-found
  // error.
  if (Index < 0 || size_t(Index) >= entries_.size()) throw EZipException(kNotFound);
  const size_t offset = entries_[size_t(Index)].LocalHeaderOffset;
  // A local header lies before the central directory.
  if (offset > directoryOffset_ || directoryOffset_ - offset < kLocalHeaderSize) throw EZipException(kBadLocal);
  const uint8_t* p = data_.data() + offset;
  if (Get32(p) != kLocalSignature) throw EZipException(kBadLocal);
  // Resets the fields a local header does not carry, such as the comment and the attributes, in
  // case the caller passes a used Header.
  Header = TZipHeader{};
  Header.RequiredVersion = Get16(p + 4);
  Header.Flag = Get16(p + 6);
  Header.CompressionMethod = Get16(p + 8);
  Header.ModifiedDateTime = Get32(p + 10);
  Header.CRC32 = Get32(p + 14);
  Header.CompressedSize = Get32(p + 18);
  Header.UncompressedSize = Get32(p + 22);
  Header.FileNameLength = Get16(p + 26);
  Header.ExtraFieldLength = Get16(p + 28);
  const size_t variable = size_t(Header.FileNameLength) + Header.ExtraFieldLength;
  // Ensures that DataOffset ends up at or before directoryOffset_, which Read needs for its own
  // subtraction. The local lengths are used because they may differ from the central ones, and the
  // data starts after the local fields.
  if (directoryOffset_ - offset - kLocalHeaderSize < variable) throw EZipException(kBadLocal);
  const uint8_t* v = p + kLocalHeaderSize;
  Header.FileName.assign(reinterpret_cast<const char*>(v), Header.FileNameLength);
  v += Header.FileNameLength;
  Header.ExtraField.assign(v, v + Header.ExtraFieldLength);
  DataOffset = offset + kLocalHeaderSize + variable;
}

THtBytes TZipFile::Read(std::string_view Name) const {
  const int32_t index = IndexOf(Name);
  TZipHeader local;
  size_t dataOffset = 0;
  ReadLocalHeader(index, local, dataOffset);
  // Indexing is valid only from here on: ReadLocalHeader has already thrown for -1.
  const TZipHeader& central = entries_[size_t(index)];
  // The central directory's sizes count (a data descriptor may leave the
  // local ones 0); without a descriptor the local header must agree.
  if (central.Flag & kFlagEncrypted) throw EZipException(kReadError);
  if (!(local.Flag & kFlagDataDescriptor) &&
      (local.CompressedSize != central.CompressedSize || local.UncompressedSize != central.UncompressedSize))
    throw EZipException(kReadError);
  if (local.CompressionMethod != central.CompressionMethod) throw EZipException(kReadError);
  if (central.CompressedSize > directoryOffset_ - dataOffset) throw EZipException(kReadError);
  // Tested on the declared size, so an oversized entry is refused before its data is copied or
  // inflated.
  if (central.UncompressedSize > maxEntrySize_) throw EZipException(kReadError);
  const std::span<const uint8_t> packed = data_.subspan(dataOffset, central.CompressedSize);
  THtBytes bytes;
  if (central.CompressionMethod == 0) {
    if (central.CompressedSize != central.UncompressedSize) throw EZipException(kReadError);
    bytes.assign(packed.begin(), packed.end());
  } else if (central.CompressionMethod == 8) {
    // Inflation stops one byte past the declared size: data that expands
    // further (a bomb that lies about its size) is refused there.
    const size_t bound = std::min<size_t>(maxEntrySize_, size_t(central.UncompressedSize) + 1);
    try {
      bytes = TDefZipImplementation(bound).DecompressRaw(packed);
    } catch (const EHtZipException&) {
      // Translated so that callers meet the same exception type for a failed inflation as for
      // other damage.
      throw EZipException(kReadError);
    }
    if (bytes.size() != central.UncompressedSize) throw EZipException(kReadError);
  } else {
    throw EZipException(kReadError);
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as uInt, which can be narrower than size_t, so larger data goes in
  // pieces. An empty entry skips the loop and keeps the initial value 0.
  for (size_t done = 0; done < bytes.size();) {
    const uInt n = uInt(std::min<size_t>(bytes.size() - done, UINT_MAX));
    crc = crc32(crc, bytes.data() + done, n);
    done += n;
  }
  if (uint32_t(crc) != central.CRC32) throw EZipException(kReadError);
  return bytes;
}

}  // namespace ht
