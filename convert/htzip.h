// The zip package reader: finds the entries of a zip archive held in memory
// and returns their bytes (stored, or deflated through zlib's raw inflate).
//
// Every size and offset read from the archive is checked against the
// archive's length and against the central directory before it is used;
// a damaged archive raises EZipException with one of three fixed messages:
// "File not found", "Invalid local header", "Error reading ZIP archive".
// Entry names are only compared, never used as file paths. Archives split
// over several disks and the zip64 extensions are not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_binary.h"

namespace ht {

HT_DECLARE_EXCEPTION(EZipException, EHtException)

// The fields of a central directory file header in the format's order and
// widths. A local file header fills the fields up to ExtraFieldLength, the
// name and the extra field.
struct TZipHeader {
  uint16_t MadeByVersion = 0;
  uint16_t RequiredVersion = 0;
  uint16_t Flag = 0;
  uint16_t CompressionMethod = 0;
  uint32_t ModifiedDateTime = 0;
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0;
  std::string FileName;
  THtBytes ExtraField;
  THtBytes FileComment;
};

class TZipFile {
 public:
  // Entries larger than this (declared or inflated) are refused: the
  // engine's decompression limit.
  static constexpr size_t DefaultMaxEntrySize = size_t(256) << 20;

  // Reads the central directory of the archive in Data, which must outlive
  // the reader. Raises "Error reading ZIP archive" when there is no valid
  // end record or the directory does not lie inside the data.
  explicit TZipFile(std::span<const uint8_t> Data, size_t MaxEntrySize = DefaultMaxEntrySize);

  // The index of the first entry whose name equals Name ignoring ASCII
  // case; -1 when none.
  int32_t IndexOf(std::string_view Name) const;
  // Reads the local header of entry Index into Header; DataOffset receives
  // the position of the entry's data. Raises "File not found" for an index
  // out of range and "Invalid local header" for a damaged header.
  void ReadLocalHeader(int32_t Index, TZipHeader& Header, size_t& DataOffset) const;
  // The bytes of the named entry. Raises "File not found" when the archive
  // has no such entry and "Error reading ZIP archive" when its data is
  // truncated, corrupt, of another compression method than stored or
  // deflated, larger than the limit, or fails its CRC check.
  THtBytes Read(std::string_view Name) const;

  const std::vector<TZipHeader>& Entries() const { return entries_; }
  size_t MaxEntrySize() const { return maxEntrySize_; }

 private:
  void ReadCentralDirectory();

  std::span<const uint8_t> data_;
  size_t maxEntrySize_;
  std::vector<TZipHeader> entries_;
  size_t directoryOffset_ = 0;  // where the central directory starts
};

}  // namespace ht
