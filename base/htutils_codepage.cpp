/*
 * Converts text between numbered code pages and UTF-16, and loads and saves whole files with that
 * as the last decoding step. A page number is first resolved from its alias, then takes one of
 * three paths: UTF-8 goes to the UTF-8 helpers, single-byte pages go through 256-entry tables, and
 * the rest stream through iconv. The tables are built from iconv on first use and shared behind a
 * mutex for the life of the process. Text conversions report an unknown page as an empty result,
 * while file operations raise on failure.
 */
#include "base/htutils_codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(_WIN32)
#include <iconv.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace ht {

namespace {

// ---------------------------------------------------------------------------
// Code-page numbers and their iconv names
// ---------------------------------------------------------------------------

constexpr int kUtf8 = 65001;

// One supported page. UTF-8 has no entry, so callers must test for it before searching the table.
struct TCodePageInfo {
  int cp;
  const char* name;
  // Chooses the path: true uses a lookup table built once, false runs iconv over the whole text.
  bool singleByte;
};

// Sorted by number.
constexpr TCodePageInfo kCodePages[] = {
    {437, "CP437", true},          {737, "CP737", true},
    {775, "CP775", true},          {850, "CP850", true},
    {852, "CP852", true},          {855, "CP855", true},
    {857, "CP857", true},          {858, "CP858", true},
    {860, "CP860", true},          {861, "CP861", true},
    {862, "CP862", true},          {863, "CP863", true},
    {864, "CP864", true},          {865, "CP865", true},
    {866, "CP866", true},          {869, "CP869", true},
    {874, "CP874", true},          {932, "CP932", false},
    {936, "CP936", false},         {949, "CP949", false},
    {950, "CP950", false},         {1200, "UTF-16LE", false},
    {1201, "UTF-16BE", false},     {1250, "CP1250", true},
    {1251, "CP1251", true},        {1252, "CP1252", true},
    {1253, "CP1253", true},        {1254, "CP1254", true},
    {1255, "CP1255", true},        {1256, "CP1256", true},
    {1257, "CP1257", true},        {1258, "CP1258", true},
    {10000, "MACINTOSH", true},    {10007, "MAC-CYRILLIC", true},
    {10029, "MAC-CENTRALEUROPE", true},
    {12000, "UTF-32LE", false},    {12001, "UTF-32BE", false},
    {20127, "ASCII", true},        {20866, "KOI8-R", true},
    {20932, "EUC-JP", false},      {21866, "KOI8-U", true},
    {28591, "ISO-8859-1", true},   {28592, "ISO-8859-2", true},
    {28593, "ISO-8859-3", true},   {28594, "ISO-8859-4", true},
    {28595, "ISO-8859-5", true},   {28596, "ISO-8859-6", true},
    {28597, "ISO-8859-7", true},   {28598, "ISO-8859-8", true},
    {28599, "ISO-8859-9", true},   {28603, "ISO-8859-13", true},
    {28605, "ISO-8859-15", true},  {50220, "ISO-2022-JP", false},
    {51932, "EUC-JP", false},      {51949, "EUC-KR", false},
    {54936, "GB18030", false},     {65000, "UTF-7", false},
};

// The system's code page and its aliases (ANSI, OEM, thread ANSI) are UTF-8.
int ResolveCodePage(int cp) { return (cp == 0 || cp == 1 || cp == 3) ? kUtf8 : cp == 2 ? 10000 : cp; }

// Binary search, so an entry placed out of numeric order in kCodePages could be missed. Returns
// nullptr for a number that is not listed.
const TCodePageInfo* FindCodePage(int cp) {
  auto it = std::lower_bound(std::begin(kCodePages), std::end(kCodePages), cp,
                             [](const TCodePageInfo& info, int v) { return info.cp < v; });
  return (it != std::end(kCodePages) && it->cp == cp) ? it : nullptr;
}

#if defined(_WIN32)
// The Windows build has no iconv: UTF-8 (and the system page, which is
// UTF-8) convert as everywhere, every other page counts as unknown.
class TIconv {
 public:
  // With valid() false, the conversion functions return before they reach Convert or Flush.
  TIconv(const char*, const char*) {}
  bool valid() const { return false; }
  size_t Convert(const char**, size_t*, char**, size_t*) { return size_t(-1); }
  size_t Flush(char**, size_t*) { return size_t(-1); }
  void Reset() {}
};
#else
// Owns one iconv descriptor. Copying is deleted because two owners would close the same descriptor
// twice.
class TIconv {
 public:
  TIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~TIconv() {
    if (valid()) iconv_close(cd_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  // iconv_open reports failure as the value -1, not as null, and such a descriptor must not be
  // passed to iconv_close.
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts as much as possible; returns (size_t)-1 with errno on a stop.
  size_t Convert(const char** in, size_t* inLeft, char** out, size_t* outLeft) {
    // The cast only satisfies iconv's signature. The call advances the in and out pointers and
    // lowers both counts, so a stopped conversion resumes where it left off.
    return iconv(cd_, const_cast<char**>(in), inLeft, out, outLeft);
  }
  // A null input makes iconv write what it still holds, such as the sequence that returns a
  // stateful encoding to its initial state.
  size_t Flush(char** out, size_t* outLeft) { return iconv(cd_, nullptr, nullptr, out, outLeft); }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};
#endif

// Appends output of a conversion step to a growing byte buffer.
class TOutBuffer {
 public:
  // The minimum of 16 keeps the size above zero, since Grow doubles it and doubling zero would
  // never make room.
  explicit TOutBuffer(size_t initial) : data_(std::max<size_t>(initial, 16)) {}
  char** Ptr() { return &cur_; }
  size_t* Left() { return &left_; }
  // Points the cursor at the free space. It must run before the first conversion and after every
  // resize, because a resize may move the storage.
  void Begin() {
    cur_ = data_.data() + used_;
    left_ = data_.size() - used_;
  }
  // Takes over what iconv wrote through the cursor. View() counts those bytes only after this
  // call.
  void End() { used_ = size_t(cur_ - data_.data()); }
  void Grow() {
    End();
    data_.resize(data_.size() * 2);
    Begin();
  }
  void Append(const char* bytes, size_t n) {
    End();
    // Grows to at least what is needed, even when doubling would not be enough.
    if (data_.size() - used_ < n) data_.resize(std::max(data_.size() * 2, used_ + n));
    std::copy(bytes, bytes + n, data_.data() + used_);
    used_ += n;
    Begin();
  }
  std::string_view View() const { return {data_.data(), used_}; }

 private:
  std::vector<char> data_;
  size_t used_ = 0;
  char* cur_ = nullptr;
  size_t left_ = 0;
};

// Pairs bytes explicitly, low byte first, so the result does not depend on the machine's byte
// order. An odd last byte is dropped.
WString FromUtf16LE(std::string_view b) {
  WString r(b.size() / 2, 0);
  for (size_t i = 0; i < r.size(); ++i)
    r[i] = WChar(uint8_t(b[2 * i]) | (uint8_t(b[2 * i + 1]) << 8));
  return r;
}

std::string ToUtf16LE(WStringView s) {
  std::string r(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    r[2 * i] = char(s[i] & 0xFF);
    r[2 * i + 1] = char(s[i] >> 8);
  }
  return r;
}

// Streams the bytes through iconv into UTF-16LE and repairs the input as it goes: each stop is
// handled by its errno, and the loop then continues from the advanced input pointer.
WString IconvDecode(std::string_view bytes, const char* name) {
  TIconv cv("UTF-16LE", name);
  if (!cv.valid()) return {};
  TOutBuffer out(bytes.size() * 2 + 16);
  const char* in = bytes.data();
  size_t inLeft = bytes.size();
  // Little-endian bytes, because they are appended straight to UTF-16LE output.
  static constexpr char kReplacement[2] = {char(0xFD), char(0xFF)};  // U+FFFD
  out.Begin();
  while (inLeft > 0) {
    if (cv.Convert(&in, &inLeft, out.Ptr(), out.Left()) != size_t(-1)) break;
    if (errno == E2BIG) {
      // The output was full. The input consumed so far stays consumed, so the next pass carries on
      // with the rest.
      out.Grow();
    } else if (errno == EILSEQ) {
      out.Append(kReplacement, 2);
      // Skips a single byte, so that a valid character starting right after the bad byte is still
      // decoded.
      ++in;
      --inLeft;
      // Drops any shift state left by the broken sequence before decoding goes on.
      cv.Reset();
    } else {  // EINVAL: an incomplete sequence at the end
      out.Append(kReplacement, 2);
      break;
    }
  }
  while (cv.Flush(out.Ptr(), out.Left()) == size_t(-1) && errno == E2BIG) out.Grow();
  out.End();
  return FromUtf16LE(out.View());
}

// Mirror of IconvDecode: the text is laid out as UTF-16LE bytes and streamed into the target page,
// with '?' for what the page cannot hold.
std::string IconvEncode(WStringView text, const char* name) {
  TIconv cv(name, "UTF-16LE");
  if (!cv.valid()) return {};
  std::string src = ToUtf16LE(text);
  TOutBuffer out(text.size() + 16);
  const char* in = src.data();
  size_t inLeft = src.size();
  out.Begin();
  // An unrepresentable character is written as '?' through the converter
  // itself, so that stateful encodings stay consistent.
  auto putQuestionMark = [&] {
    // A question mark as one UTF-16LE unit, since the converter expects that encoding as its
    // input.
    const char q[2] = {'?', 0};
    const char* qp = q;
    size_t qLeft = 2;
    while (cv.Convert(&qp, &qLeft, out.Ptr(), out.Left()) == size_t(-1) && errno == E2BIG) out.Grow();
  };
  while (inLeft > 0) {
    if (cv.Convert(&in, &inLeft, out.Ptr(), out.Left()) != size_t(-1)) break;
    if (errno == E2BIG) {
      out.Grow();
    } else if (errno == EILSEQ) {
      // One unit is skipped by default. A full surrogate pair takes four bytes, so D83D DE00
      // yields one '?' rather than two.
      size_t skip = 2;
      if (inLeft >= 4) {
        unsigned u1 = uint8_t(in[0]) | (uint8_t(in[1]) << 8);
        unsigned u2 = uint8_t(in[2]) | (uint8_t(in[3]) << 8);
        if (u1 >= 0xD800 && u1 <= 0xDBFF && u2 >= 0xDC00 && u2 <= 0xDFFF) skip = 4;
      }
      in += skip;
      inLeft -= skip;
      putQuestionMark();
    } else {  // EINVAL: a high surrogate at the very end
      in += inLeft;
      // Emptying the input ends the loop, and the incomplete character still leaves a '?'.
      inLeft = 0;
      putQuestionMark();
    }
  }
  while (cv.Flush(out.Ptr(), out.Left()) == size_t(-1) && errno == E2BIG) out.Grow();
  out.End();
  return std::string(out.View());
}

// ---------------------------------------------------------------------------
// Exact single-byte tables
// ---------------------------------------------------------------------------

struct TSingleByteTable {
  // Indexed by the byte. After building, all 256 entries are filled, so decoding cannot fail.
  std::array<WChar, 256> decode{};
  std::array<std::pair<WChar, uint8_t>, 256> encode{};  // sorted by unit
  // Entries of encode from this index on are leftovers of the duplicate removal and must not be
  // searched.
  size_t encodeCount = 0;
  bool asciiSame = false;  // every byte below 0x80 decodes to its own unit
};

// Asks iconv for each byte on its own, fills the gaps, then derives the sorted reverse table.
// Returns nullptr when iconv does not know the page.
std::unique_ptr<TSingleByteTable> BuildSingleByteTable(const char* name) {
  TIconv cv("UTF-16LE", name);
  if (!cv.valid()) return nullptr;
  auto table = std::make_unique<TSingleByteTable>();
  std::array<bool, 256> defined{};
  // Indexed by UTF-16 unit: marks the units already taken by a byte, so that a gap is not given
  // the same one.
  std::vector<bool> used(0x10000, false);
  for (int b = 0; b < 256; ++b) {
    char byte = char(b);
    const char* in = &byte;
    size_t inLeft = 1;
    char buf[16];
    char* out = buf;
    size_t outLeft = sizeof buf;
    // Every byte starts from the initial state, so a failed or held-back byte cannot affect the
    // next one.
    cv.Reset();
    bool ok = cv.Convert(&in, &inLeft, &out, &outLeft) != size_t(-1) &&
              cv.Flush(&out, &outLeft) != size_t(-1);
    // Accepts exactly one UTF-16 unit. A byte that gives nothing, or more than one unit, counts as
    // undefined.
    if (ok && out - buf == 2) {
      WChar u = WChar(uint8_t(buf[0]) | (uint8_t(buf[1]) << 8));
      if (u < 0xD800 || u > 0xDFFF) {
        table->decode[size_t(b)] = u;
        defined[size_t(b)] = true;
        used[u] = true;
      }
    }
  }
  // Bytes the page leaves undefined decode to the unit of the same number,
  // or to a private-use unit when the page already uses that one, so that
  // decoding stays one-to-one and every byte round-trips.
  for (int b = 0; b < 256; ++b) {
    if (defined[size_t(b)]) continue;
    // Byte 0x98 becomes U+0098 if that unit is free, otherwise U+F798.
    WChar u = used[size_t(b)] ? WChar(0xF700 + b) : WChar(b);
    table->decode[size_t(b)] = u;
    used[u] = true;
  }
  for (int b = 0; b < 256; ++b) table->encode[size_t(b)] = {table->decode[size_t(b)], uint8_t(b)};
  // Entries go in by byte value and a stable sort keeps that order among equal units, so if two
  // bytes share a unit, std::unique keeps the lower byte for encoding.
  std::stable_sort(table->encode.begin(), table->encode.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto last = std::unique(table->encode.begin(), table->encode.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; });
  table->encodeCount = size_t(last - table->encode.begin());
  table->asciiSame = true;
  for (int b = 0; b < 0x80; ++b) table->asciiSame = table->asciiSame && table->decode[size_t(b)] == WChar(b);
  return table;
}

// Builds a page's table on first request and caches it. The lock is held during the build, so two
// threads do not build the same table. A failed build is cached as null and not retried. The
// returned pointer outlives the lock because entries are never removed or replaced.
const TSingleByteTable* SingleByteTable(const TCodePageInfo& info) {
  static std::mutex mutex;
  static std::unordered_map<int, std::unique_ptr<TSingleByteTable>> tables;
  std::lock_guard lock(mutex);
  auto it = tables.find(info.cp);
  if (it == tables.end()) it = tables.emplace(info.cp, BuildSingleByteTable(info.name)).first;
  return it->second.get();
}

// One byte gives one unit, so the result has the length of the input.
WString TableDecode(std::string_view bytes, const TSingleByteTable& t) {
  WString r(bytes.size(), 0);
  size_t i = 0;
#if defined(__SSE2__)
  // Where the page keeps ASCII, runs of ASCII (most of a page's bytes) are
  // widened sixteen at a time.
  if (t.asciiSame) {
    const __m128i zero = _mm_setzero_si128();
    while (bytes.size() - i >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
      // The mask collects the top bit of each byte. Nonzero means that some byte is 0x80 or above,
      // and the block then goes through the table.
      if (_mm_movemask_epi8(v) != 0) {
        for (const size_t stop = i + 16; i < stop; ++i) r[i] = t.decode[uint8_t(bytes[i])];
        continue;
      }
      // Interleaving with zero bytes widens each character: 0x41 becomes 0x41 0x00, which is
      // U+0041 on this little-endian target.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.data() + i), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.data() + i + 8), _mm_unpackhi_epi8(v, zero));
      i += 16;
    }
  }
#endif
  // Handles the last bytes that do not fill a block, or the whole text when the fast path does not
  // apply.
  for (; i < bytes.size(); ++i) r[i] = t.decode[uint8_t(bytes[i])];
  return r;
}

std::string TableEncode(WStringView text, const TSingleByteTable& t) {
  std::string r;
  r.reserve(text.size());
  auto begin = t.encode.begin();
  auto end = begin + ptrdiff_t(t.encodeCount);
  for (size_t i = 0; i < text.size(); ++i) {
    WChar u = text[i];
    // ASCII that the page keeps skips the search. A page that gives the byte another meaning fails
    // the second test and is searched like other units.
    if (u < 0x80 && t.decode[u] == u) {
      r.push_back(char(u));
      continue;
    }
    auto it = std::lower_bound(begin, end, u, [](const auto& e, WChar v) { return e.first < v; });
    if (it != end && it->first == u) {
      r.push_back(char(it->second));
    } else {
      r.push_back('?');
      // A surrogate pair is one character.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    }
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public conversions
// ---------------------------------------------------------------------------

int GetDefaultCodePage() { return 0; }

WString DecodeUTF8(std::string_view s) { return Utf8ToWide(s); }

// UTF-8 is tested first because it is missing from the page table. An empty input and an unknown
// page both give an empty text, so callers that must tell them apart need IsCodePageSupported.
WString CodePageToWide(std::string_view bytes, int cp) {
  cp = ResolveCodePage(cp);
  if (cp == kUtf8) return Utf8ToWide(bytes);
  const TCodePageInfo* info = FindCodePage(cp);
  if (!info || bytes.empty()) return {};
  if (info->singleByte) {
    const TSingleByteTable* t = SingleByteTable(*info);
    return t ? TableDecode(bytes, *t) : WString();
  }
  return IconvDecode(bytes, info->name);
}

std::string WideToCodePage(WStringView text, int cp) {
  cp = ResolveCodePage(cp);
  if (cp == kUtf8) return WideToUtf8(text);
  const TCodePageInfo* info = FindCodePage(cp);
  if (!info || text.empty()) return {};
  if (info->singleByte) {
    const TSingleByteTable* t = SingleByteTable(*info);
    return t ? TableEncode(text, *t) : std::string();
  }
  return IconvEncode(text, info->name);
}

bool IsCodePageSupported(int cp) {
  cp = ResolveCodePage(cp);
  if (cp == kUtf8) return true;
  const TCodePageInfo* info = FindCodePage(cp);
  if (!info) return false;
  // A table serves both directions, so building it is enough of a test. The other pages need a
  // converter each way, and both are opened to find out.
  if (info->singleByte) return SingleByteTable(*info) != nullptr;
  TIconv a("UTF-16LE", info->name);
  TIconv b(info->name, "UTF-16LE");
  return a.valid() && b.valid();
}

std::string ConvertCodePage(std::string_view s, int fromCP, int toCP) {
  // Checked before any conversion, so a negative page raises even when the text is empty.
  if (fromCP < 0 || toCP < 0) HtRaise<ERangeError>("Range check error");
  WString wide = CodePageToWide(s, fromCP);
  // Covers both an empty input and an unknown source page.
  if (wide.empty()) return {};
  return WideToCodePage(wide, toCP);
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

namespace {

// Whole files are read into one string; beyond this a text cannot be held.
constexpr size_t kMaxFileSize = size_t(0x7FFFFFFF);

// Files are read and written as bytes: no newline translation on Windows,
// not inherited by child processes elsewhere.
#if defined(_WIN32)
constexpr int kOpenMode = O_BINARY;
#else
constexpr int kOpenMode = O_CLOEXEC;
#endif

// Closes its descriptor on every way out, including when an exception is raised in the middle of a
// read or write.
class TFile {
 public:
  explicit TFile(int fd) : fd_(fd) {}
  ~TFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  int fd() const { return fd_; }
  // Closes now, reporting a failure (delayed write errors show up here).
  bool Close() {
    int fd = fd_;
    // Cleared before closing, so the destructor does not close the same number again, which
    // another thread might have been given by then.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string ErrorText(int err) { return std::generic_category().message(err); }

std::string ReadAll(std::string_view fileName) {
  // open needs a terminating zero, which a string_view does not promise.
  std::string name(fileName);
  TFile file(::open(name.c_str(), O_RDONLY | kOpenMode));
  if (file.fd() < 0) HtRaise<EInOutError>("Cannot open file \"{}\". {}", name, ErrorText(errno));
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) HtRaise<EInOutError>("Cannot open file \"{}\". {}", name, ErrorText(errno));
  // Opening a directory for reading can succeed, so it is refused here with the open error instead
  // of failing later as a read error.
  if (S_ISDIR(st.st_mode)) HtRaise<EInOutError>("Cannot open file \"{}\". {}", name, ErrorText(EISDIR));
  std::string data;
  // Only a regular file has a meaningful size up front. Pipes and devices are read until they end.
  if (S_ISREG(st.st_mode)) {
    if (uint64_t(st.st_size) > kMaxFileSize) HtRaise<EInOutError>("Cannot open file \"{}\". File too large", name);
    data.reserve(size_t(st.st_size));
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(file.fd(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      HtRaise<EInOutError>("Stream read error");
    }
    if (n == 0) break;
    // Checked again while reading, because the file may have grown and other kinds of file gave no
    // size.
    if (data.size() + size_t(n) > kMaxFileSize) HtRaise<EInOutError>("Cannot open file \"{}\". File too large", name);
    data.append(buf, size_t(n));
  }
  return data;
}

// Truncates the file, then writes the parts one after another. The old content is gone as soon as
// the open succeeds.
void WriteAll(std::string_view fileName, std::initializer_list<std::string_view> parts) {
  std::string name(fileName);
  TFile file(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kOpenMode, 0666));
  if (file.fd() < 0) HtRaise<EInOutError>("Cannot create file \"{}\". {}", name, ErrorText(errno));
  for (std::string_view part : parts) {
    const char* p = part.data();
    size_t left = part.size();
    // write may accept fewer bytes than asked, so the loop goes on with the remainder.
    while (left > 0) {
      ssize_t n = ::write(file.fd(), p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        HtRaise<EInOutError>("Stream write error");
      }
      p += n;
      left -= size_t(n);
    }
  }
  // Closed explicitly, since the destructor ignores the result of its close.
  if (!file.Close()) HtRaise<EInOutError>("Stream write error");
}

WString Utf16FromBytes(std::string_view b, bool bigEndian) {
  WString r(b.size() / 2, 0);
  // Offset of the high byte within each pair: for big-endian 04 10 it is 0, giving U+0410.
  const int hi = bigEndian ? 0 : 1;
  for (size_t i = 0; i < r.size(); ++i)
    r[i] = WChar((uint8_t(b[2 * i + size_t(hi)]) << 8) | uint8_t(b[2 * i + size_t(1 - hi)]));
  return r;
}

}  // namespace

std::string LoadFileAsString(std::string_view fileName) { return ReadAll(fileName); }

WString LoadTextFile(std::string_view fileName) {
  std::string b = ReadAll(fileName);
  std::string_view v(b);
  // A single byte cannot be UTF-16: read it as a character, not as nothing.
  if (v.size() < 2) return CodePageToWide(v, 0);
  // The first byte is the low half, so the mark FF FE reads as 0xFEFF and FE FF as 0xFFFE.
  unsigned w = uint8_t(v[0]) | (uint8_t(v[1]) << 8);
  if (w == 0xFEFF) return Utf16FromBytes(v.substr(2), false);
  if (w == 0xFFFE) return Utf16FromBytes(v.substr(2), true);
  // A zero second byte, as in 41 00 for "A", is taken as little-endian UTF-16, and nothing is
  // skipped because there is no mark.
  if (w < 0x0100) return Utf16FromBytes(v, false);
  // The limit matters for a file of just EF BB: substr(3) on two bytes would throw, while
  // substr(2) gives an empty text.
  if (w == 0xBBEF) return Utf8ToWide(v.substr(std::min<size_t>(3, v.size())));
  return CodePageToWide(v, 0);
}

WString LoadTextFile(WStringView fileName) { return LoadTextFile(WideToUtf8(fileName)); }

void SaveTextFileUTF16(WStringView text, std::string_view fileName) {
  // The temporary string from ToUtf16LE lives until the call ends, so the view of it in the list
  // stays valid while it is written.
  WriteAll(fileName, {std::string_view("\xFF\xFE", 2), ToUtf16LE(text)});
}

void SaveAnsiToFile(std::string_view s, std::string_view fileName) { WriteAll(fileName, {s}); }

void SaveUTF8ToFile(std::string_view s, std::string_view fileName) { WriteAll(fileName, {s}); }

}  // namespace ht
