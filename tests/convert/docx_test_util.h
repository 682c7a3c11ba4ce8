// Helpers of the DOCX converter tests: packages built in memory.
#pragma once

#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_binary.h"
#include "convert/htdocx.h"

namespace ht::docxtest {

// A zip archive of stored entries.
inline THtBytes MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  THtBytes out, directory;
  auto put16 = [](THtBytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](THtBytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  for (const auto& [name, data] : entries) {
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    const uint32_t offset = uint32_t(out.size());
    put32(out, 0x04034B50);
    for (uint32_t v : {20u, 0u, 0u, 0u}) put16(out, v);
    put16(out, 0);
    put32(out, crc);
    put32(out, uint32_t(data.size()));
    put32(out, uint32_t(data.size()));
    put16(out, uint32_t(name.size()));
    put16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    put32(directory, 0x02014B50);
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, crc);
    put32(directory, uint32_t(data.size()));
    put32(directory, uint32_t(data.size()));
    put16(directory, uint32_t(name.size()));
    for (int i = 0; i < 4; ++i) put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory.insert(directory.end(), name.begin(), name.end());
  }
  const uint32_t directoryOffset = uint32_t(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(entries.size()));
  put16(out, uint32_t(entries.size()));
  put32(out, uint32_t(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

constexpr const char* kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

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

// The HTML between "<body>" after the style sheet and the final "</body>"s.
inline std::string Body(const std::string& bodyXml, const std::string& styles = "",
                        const std::string& numbering = "") {
  std::vector<std::pair<std::string, std::string>> entries = {{"word/document.xml", DocumentXml(bodyXml)}};
  if (!styles.empty()) entries.emplace_back("word/styles.xml", StylesXml(styles));
  if (!numbering.empty())
    entries.emplace_back("word/numbering.xml", std::string("<w:numbering") + kNamespaces + ">" + numbering + "</w:numbering>");
  std::string html = ConvertPackage(entries);
  const size_t start = html.find("</style><body><body>");
  if (start == std::string::npos) return html;
  html = html.substr(start + 20);
  const std::string tail = "</body></html></body>";
  if (html.ends_with(tail)) html.resize(html.size() - tail.size());
  return html;
}

}  // namespace ht::docxtest
