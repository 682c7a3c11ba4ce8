/*
 * Appends link annotations to a finished PDF without altering the bytes already in it.
 * HtAddPdfLinks finds the last cross-reference table, follows the trailer to the catalog, page
 * tree and annotation arrays, then writes new objects, a small table and a trailer behind the
 * original. The parsing helpers answer nothing or an empty view when the text does not fit, and
 * the caller then hands the input back as it was. Everything is checked before the first byte of
 * output is built, so a half-updated document never results.
 */
#include "platform/htcanvas_pdf_links.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

namespace ht {

namespace {

// Pixels are CSS pixels, 96 to the inch; PDF units are points, 72 to the inch.
constexpr float kPointsPerPixel = 0.75f;

// Skips spaces and line breaks, then reads decimal digits. No digits, a negative value or overflow
// give no value, and End is set only on success.
std::optional<int64_t> PdfNumberAt(std::string_view Text, size_t At, size_t* End = nullptr) {
  while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\r' || Text[At] == '\n')) ++At;
  int64_t value = 0;
  const auto [p, ec] = std::from_chars(Text.data() + At, Text.data() + Text.size(), value);
  if (ec != std::errc() || value < 0) return std::nullopt;
  if (End) *End = size_t(p - Text.data());
  return value;
}

// The number of the object referred to as "Key N 0 R" in Dict.
std::optional<int64_t> PdfRefAfter(std::string_view Dict, std::string_view Key) {
  const size_t at = Dict.find(Key);
  if (at == std::string_view::npos) return std::nullopt;
  return PdfNumberAt(Dict, at + Key.size());
}

// A PDF literal string: parentheses and backslashes escaped, bytes outside
// printable ASCII as octal escapes.
std::string PdfLiteral(std::string_view Text) {
  std::string out = "(";
  for (const unsigned char c : Text) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      // Always three octal digits, so a digit that follows in the text is not read as part of the
      // escape: byte 0xE9 becomes \351.
      std::snprintf(buf, sizeof buf, "\\%03o", unsigned(c));
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + ")";
}

std::string PdfReal(float V) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", double(V));
  return buf;
}

// The cross-reference table of the file's last section: object offsets.
struct TPdfXref {
  std::vector<int64_t> Offsets;  // by object number, -1 for none
  int64_t Start = 0;             // the offset of the table
  // A view into the PDF bytes, valid only as long as they are.
  std::string_view Trailer;
};

std::optional<TPdfXref> ReadPdfXref(std::string_view Pdf) {
  TPdfXref x;
  const size_t sx = Pdf.rfind("startxref");
  if (sx == std::string_view::npos) return std::nullopt;
  const auto start = PdfNumberAt(Pdf, sx + 9);
  if (!start || size_t(*start) >= Pdf.size() || Pdf.substr(size_t(*start), 4) != "xref") return std::nullopt;
  x.Start = *start;
  size_t at = size_t(*start) + 4;
  size_t end = 0;
  const auto first = PdfNumberAt(Pdf, at, &end);
  const auto count = first ? PdfNumberAt(Pdf, end, &end) : std::nullopt;
  // The table must start at object 0 so that an entry's index is its object number; the cap bounds
  // the allocation and the size arithmetic below.
  if (!count || *first != 0 || *count > 10'000'000) return std::nullopt;
  while (end < Pdf.size() && (Pdf[end] == ' ' || Pdf[end] == '\r' || Pdf[end] == '\n')) ++end;
  if (end + size_t(*count) * 20 > Pdf.size()) return std::nullopt;
  x.Offsets.assign(size_t(*count), -1);
  for (int64_t i = 0; i < *count; ++i) {
    const std::string_view entry = Pdf.substr(end + size_t(i) * 20, 20);
    // An entry is a 10-digit offset, a space, a 5-digit generation, a space and the type at index
    // 17. Free entries keep -1.
    if (entry[17] != 'n') continue;
    if (const auto off = PdfNumberAt(entry, 0); off && size_t(*off) < Pdf.size()) x.Offsets[size_t(i)] = *off;
  }
  const size_t trailer = Pdf.find("trailer", end + size_t(*count) * 20);
  if (trailer == std::string_view::npos) return std::nullopt;
  x.Trailer = Pdf.substr(trailer, sx - trailer);
  return x;
}

// The text of object N, from "N 0 obj" to its "endobj".
std::string_view PdfObjectText(std::string_view Pdf, const TPdfXref& X, int64_t N) {
  if (N <= 0 || size_t(N) >= X.Offsets.size() || X.Offsets[size_t(N)] < 0) return {};
  const size_t at = size_t(X.Offsets[size_t(N)]);
  const size_t end = Pdf.find("endobj", at);
  if (end == std::string_view::npos) return {};
  return Pdf.substr(at, end - at);
}

}  // namespace

QByteArray HtAddPdfLinks(const QByteArray& Bytes, const std::vector<THtPdfPageLinks>& Pages) {
  bool sources = false;
  for (const THtPdfPageLinks& p : Pages)
    for (const THtPdfLinkArea& a : p.Areas) sources |= a.Kind == 0;
  if (!sources) return Bytes;
  const std::string_view pdf(Bytes.constData(), size_t(Bytes.size()));
  const std::optional<TPdfXref> xref = ReadPdfXref(pdf);
  if (!xref) return Bytes;
  const auto root = PdfRefAfter(xref->Trailer, "/Root");
  const auto info = PdfRefAfter(xref->Trailer, "/Info");
  const auto pagesRef = root ? PdfRefAfter(PdfObjectText(pdf, *xref, *root), "/Pages") : std::nullopt;
  if (!pagesRef) return Bytes;
  // The page objects in order, and the annotation array of each.
  const std::string_view pagesObj = PdfObjectText(pdf, *xref, *pagesRef);
  const size_t kids = pagesObj.find("/Kids");
  const size_t open = kids == std::string_view::npos ? kids : pagesObj.find('[', kids);
  const size_t close = open == std::string_view::npos ? open : pagesObj.find(']', open);
  if (close == std::string_view::npos) return Bytes;
  std::vector<int64_t> pageObjs, annotObjs;
  // In "[5 0 R 9 0 R]" this reads 5, jumps past its R and reads 9; the closing bracket is no
  // number and ends the loop.
  for (size_t at = open + 1; at < close;) {
    size_t end = 0;
    const auto n = PdfNumberAt(pagesObj, at, &end);
    if (!n || end > close) break;
    pageObjs.push_back(*n);
    const size_t r = pagesObj.find('R', end);
    if (r == std::string_view::npos || r > close) break;
    at = r + 1;
  }
  // From here on one index addresses the same page in Pages, pageObjs and annotObjs, so the counts
  // must agree.
  if (pageObjs.size() != Pages.size()) return Bytes;
  for (int64_t page : pageObjs) {
    const auto annots = PdfRefAfter(PdfObjectText(pdf, *xref, page), "/Annots");
    if (!annots) return Bytes;
    annotObjs.push_back(*annots);
  }
  // Targets by name: the first place of each.
  struct TPlace {
    size_t Page;
    float X, Y;
  };
  // PDF's y axis runs upwards from the page's bottom: a target at 200 px on a 1000 px page lies at
  // (1000 - 200) * 0.75 = 600 points.
  std::map<std::string, TPlace> targets;
  for (size_t i = 0; i < Pages.size(); ++i)
    for (const THtPdfLinkArea& a : Pages[i].Areas)
      if (a.Kind == 1)
        targets.try_emplace(a.URL, TPlace{i, a.Rect.Left * kPointsPerPixel,
                                          (Pages[i].HeightPx - a.Rect.Top) * kPointsPerPixel});

  std::string out;
  std::vector<std::pair<int64_t, size_t>> written;  // object number, offset
  const size_t base = size_t(Bytes.size());
  // The old table covers numbers 0 to size - 1, so its size is the first unused number.
  int64_t next = int64_t(xref->Offsets.size());
  out += "\n";
  for (size_t i = 0; i < Pages.size(); ++i) {
    const THtPdfPageLinks& page = Pages[i];
    std::vector<int64_t> made;
    for (const THtPdfLinkArea& a : page.Areas) {
      if (a.Kind != 0 || a.URL.empty()) continue;
      std::string action;
      if (a.URL[0] == '#') {
        const auto t = targets.find(a.URL.substr(1));
        if (t == targets.end()) continue;
        action = "/Dest [" + std::to_string(pageObjs[t->second.Page]) + " 0 R /XYZ " + PdfReal(t->second.X) + " " +
                 PdfReal(t->second.Y) + " null]";
      } else {
        action = "/A << /S /URI /URI " + PdfLiteral(a.URL) + " >>";
      }
      const float h = page.HeightPx;
      // Offsets count from the start of the whole file and must be taken before the object's text
      // is appended.
      written.emplace_back(next, base + out.size());
      out += std::to_string(next) + " 0 obj\n<< /Type /Annot /Subtype /Link /Rect [" +
             PdfReal(a.Rect.Left * kPointsPerPixel) + " " + PdfReal((h - a.Rect.Bottom) * kPointsPerPixel) + " " +
             PdfReal(a.Rect.Right * kPointsPerPixel) + " " + PdfReal((h - a.Rect.Top) * kPointsPerPixel) +
             "] /Border [0 0 0] " + action + " >>\nendobj\n";
      made.push_back(next++);
    }
    if (made.empty()) continue;
    // Reusing the array's number makes this newer object replace the old one, so the page object
    // that refers to it needs no rewriting.
    written.emplace_back(annotObjs[i], base + out.size());
    out += std::to_string(annotObjs[i]) + " 0 obj\n[";
    for (int64_t m : made) out += " " + std::to_string(m) + " 0 R";
    out += " ]\nendobj\n";
  }
  if (written.empty()) return Bytes;
  // Annotations and arrays were written alternately, page by page; the table lists them by
  // ascending object number.
  std::sort(written.begin(), written.end());
  const size_t xrefAt = base + out.size();
  out += "xref\n";
  for (const auto& [n, offset] : written) {
    char entry[32];
    // Exactly 20 bytes including the space and line feed, as the format demands.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += std::to_string(n) + " 1\n" + entry;
  }
  out += "trailer\n<<\n/Size " + std::to_string(next) + "\n/Root " + std::to_string(*root) + " 0 R\n";
  if (info) out += "/Info " + std::to_string(*info) + " 0 R\n";
  // Prev leads readers to the earlier table for the objects not rewritten here.
  out += "/Prev " + std::to_string(xref->Start) + "\n>>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  QByteArray result = Bytes;
  result.append(out.data(), qsizetype(out.size()));
  return result;
}

}  // namespace ht
