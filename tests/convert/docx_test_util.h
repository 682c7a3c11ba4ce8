// Helpers of the DOCX converter tests: packages built in memory.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_binary.h"
#include "convert/htdocx.h"

namespace ht::docxtest {

// One entry as the archive holds it.
struct TZipEntry {
  // Packed holds the bytes exactly as they go into the archive, so for a stored entry it is the
  // data itself.
  std::string Name, Packed;
  // Both describe the unpacked data; the packed size is taken from Packed when the archive is
  // written.
  uint32_t Crc = 0, Size = 0;
  uint16_t Method = 0;  // 0 stored, 8 deflated
};

// Prefix followed by zeros up to Size bytes, deflated a piece at a time (a
// picture that inflates far beyond its packed size).
inline TZipEntry DeflatedZeros(const std::string& name, const std::string& prefix, uint32_t size) {
  // Crc starts at 0 and is filled in at the end, since the checksum is complete only after the
  // last piece.
  TZipEntry e{name, {}, 0, size, 8};
  z_stream z{};
  // Negative window bits make zlib write a raw deflate stream without its own header and trailer,
  // which is the form a zip entry holds.
  deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string piece(1 << 20, '\0'), out(1 << 16, '\0');
  uLong crc = crc32(0, Z_NULL, 0);
  uint32_t done = 0;
  int flush = Z_NO_FLUSH;
  do {
    // The last piece may be shorter: a size of 2.5 MiB goes through as 1 MiB, 1 MiB and 0.5 MiB.
    // The prefix has to fit into the first piece, as later ones are all zeros.
    const uint32_t n = std::min<uint32_t>(uint32_t(piece.size()), size - done);
    std::fill(piece.begin(), piece.end(), '\0');
    if (done == 0) piece.replace(0, prefix.size(), prefix);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), n);
    z.next_in = reinterpret_cast<Bytef*>(piece.data());
    z.avail_in = n;
    done += n;
    // Z_FINISH may go only with the last piece, because it ends the stream. With a size of 0 the
    // first pass is already the last.
    flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer means deflate may hold more, so it is called again with the same input
    // state; room left over means the piece is used up.
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      e.Packed.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  e.Crc = uint32_t(crc);
  return e;
}

// Head, Count copies of Unit and Tail, deflated a piece at a time (an XML
// part that inflates far beyond its packed size).
inline TZipEntry DeflatedRepeat(const std::string& name, const std::string& head, const std::string& unit,
                                size_t count, const std::string& tail) {
  // The unpacked size is computed up front and kept in 32 bits, so the total must stay below 4
  // GiB.
  const size_t size = head.size() + unit.size() * count + tail.size();
  TZipEntry e{name, {}, 0, uint32_t(size), 8};
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string block;
  // The block holds whole units only, about 1 MiB of them, and at least one when a unit is longer
  // than that. A unit of 100 bytes gives 10485 copies, or 1048500 bytes. The unit must not be
  // empty, as its size is a divisor.
  for (size_t i = 0; i < std::max<size_t>(1, (1 << 20) / unit.size()); ++i) block += unit;
  const size_t perBlock = block.size() / unit.size();
  std::string out(1 << 16, '\0');
  uLong crc = crc32(0, Z_NULL, 0);
  // Each call continues the same stream and checksum, so the pieces must be fed in the order they
  // have in the unpacked data.
  auto feed = [&](const char* data, size_t n, int flush) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(n));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(n);
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      e.Packed.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  for (size_t left = count; left > 0;) {
    // The last round feeds just the front of the block, cut at a unit boundary; a count of 0 skips
    // the loop.
    const size_t n = std::min(left, perBlock);
    feed(block.data(), n * unit.size(), Z_NO_FLUSH);
    left -= n;
  }
  // This call is needed even for an empty tail, since it alone finishes the stream.
  feed(tail.data(), tail.size(), Z_FINISH);
  deflateEnd(&z);
  e.Crc = uint32_t(crc);
  return e;
}

// A zip archive of the entries as they are given.
inline THtBytes MakeZipEntries(const std::vector<TZipEntry>& entries) {
  // Local headers and data go straight to out, while the central directory is gathered beside them
  // and appended once every offset is known.
  THtBytes out, directory;
  // Zip fields are little-endian, so the low byte goes first and higher bits are cut off; put32
  // builds on this by writing the low half first.
  auto put16 = [](THtBytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](THtBytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  for (const TZipEntry& e : entries) {
    const std::string& name = e.Name;
    // Taken before the local header is written, because the directory entry must point at the
    // header and not at the data.
    const uint32_t offset = uint32_t(out.size());
    put32(out, 0x04034B50);
    for (uint32_t v : {20u, 0u, uint32_t(e.Method), 0u}) put16(out, v);
    put16(out, 0);
    put32(out, e.Crc);
    put32(out, uint32_t(e.Packed.size()));
    put32(out, e.Size);
    put16(out, uint32_t(name.size()));
    put16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), e.Packed.begin(), e.Packed.end());
    // The directory repeats the checksum, sizes and name of the local header, and the two must
    // agree.
    put32(directory, 0x02014B50);
    for (uint32_t v : {20u, 20u, 0u, uint32_t(e.Method), 0u, 0u}) put16(directory, v);
    put32(directory, e.Crc);
    put32(directory, uint32_t(e.Packed.size()));
    put32(directory, e.Size);
    put16(directory, uint32_t(name.size()));
    for (int i = 0; i < 4; ++i) put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory.insert(directory.end(), name.begin(), name.end());
  }
  // Must be read before the directory is appended, as it marks where the directory starts.
  const uint32_t directoryOffset = uint32_t(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  // The entry count is written twice, for this disk and for the whole archive; 16 bits limit it to
  // 65535.
  put16(out, uint32_t(entries.size()));
  put16(out, uint32_t(entries.size()));
  put32(out, uint32_t(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

// Nothing is compressed, so the packed bytes are the data and both sizes come out equal.
inline TZipEntry Stored(const std::string& name, const std::string& data) {
  return {name, data, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))),
          uint32_t(data.size()), 0};
}

// A zip archive of stored entries.
inline THtBytes MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<TZipEntry> stored;
  for (const auto& [name, data] : entries) stored.push_back(Stored(name, data));
  return MakeZipEntries(stored);
}

// Begins with a space so that it can follow an element name directly.
constexpr const char* kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// The body is inserted unescaped, so callers pass markup and escape special characters in text
// themselves.
inline std::string DocumentXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document") + kNamespaces + "><w:body>" + body +
         "</w:body></w:document>";
}

inline std::string StylesXml(const std::string& styles) {
  return std::string("<w:styles") + kNamespaces + ">" + styles + "</w:styles>";
}

inline std::string RelsXml(const std::string& rels) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
         "</Relationships>";
}

// The whole HTML of a package, as UTF-8.
inline std::string ConvertPackage(const std::vector<std::pair<std::string, std::string>>& entries,
                                  const THtPictureEvent& onPicture = {}) {
  const THtBytes zip = MakeZip(entries);
  return WideToUtf8(TDOCXConverter::ConvertBytes(zip, onPicture));
}

// The HTML between "<body>" after the head and the final "</body>".
inline std::string Body(const std::string& bodyXml, const std::string& styles = "",
                        const std::string& numbering = "") {
  // A part left empty is not put into the package at all, which differs from a part that is
  // present without content.
  std::vector<std::pair<std::string, std::string>> entries = {{"word/document.xml", DocumentXml(bodyXml)}};
  if (!styles.empty()) entries.emplace_back("word/styles.xml", StylesXml(styles));
  if (!numbering.empty())
    entries.emplace_back("word/numbering.xml", std::string("<w:numbering") + kNamespaces + ">" + numbering + "</w:numbering>");
  std::string html = ConvertPackage(entries);
  const std::string head = "</style></head><body>";
  const size_t start = html.find(head);
  // Without the expected head the whole HTML is returned, so a failed comparison shows what came
  // out.
  if (start == std::string::npos) return html;
  html = html.substr(start + head.size());
  const std::string tail = "</body></html>";
  if (html.ends_with(tail)) html.resize(html.size() - tail.size());
  return html;
}

}  // namespace ht::docxtest
