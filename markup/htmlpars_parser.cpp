#include "markup/htmlpars_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/htdictionary.h"
#include "base/htutils_charset.h"
#include "base/htutils_codepage.h"
#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_sniff.h"
#include "markup/htmlpars_tagname.h"

namespace ht {

namespace {

using enum THtmlTokenKind;

}  // namespace

// ---------------------------------------------------------------------------
// Parser
// ---------------------------------------------------------------------------

namespace {

// The first unit of [P, End) above Last (U+007F or U+00FF), or End.
template <WChar Last = 0x7F>
const WChar* FirstAbove(const WChar* P, const WChar* End) {
  static_assert(Last == 0x7F || Last == 0xFF);
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(int16_t(uint16_t(~Last)));
  const __m128i zero = _mm_setzero_si128();
  // Thirty-two units a round while all are ASCII (a page's rest mostly
  // is, and is read whole): one test for four vectors.
  while (End - P >= 32) {
    const __m128i v = _mm_or_si128(
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 8))),
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 24))));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF) break;
    P += 32;
  }
  while (End - P >= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const unsigned ascii = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)));
    if (ascii != 0xFFFF) return P + std::countr_zero(~ascii & 0xFFFFu) / 2;
    P += 8;
  }
#endif
  while (P < End && *P <= Last) ++P;
  return P;
}

const WChar* FirstNonAscii(const WChar* P, const WChar* End) { return FirstAbove<0x7F>(P, End); }

// The bytes of N units up to U+00FF, to Out.
void NarrowLatin1(const WChar* P, size_t N, char* Out) {
  const WChar* const end = P + N;
#if defined(__SSE2__)
  while (end - P >= 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(a, b));
    P += 16;
    Out += 16;
  }
#endif
  while (P < end) *Out++ = char(*P++);
}

// Whether the N units at A and B are the same: four at a time, for the
// few units of a name that a library call would cost more than.
inline bool SameUnits(const WChar* A, const WChar* B, size_t N) {
  for (; N >= 4; A += 4, B += 4, N -= 4) {
    uint64_t a, b;
    std::memcpy(&a, A, sizeof a);
    std::memcpy(&b, B, sizeof b);
    if (a != b) return false;
  }
  for (; N > 0; ++A, ++B, --N)
    if (*A != *B) return false;
  return true;
}

// False when the text Rest, read back as the bytes its characters stand
// for (UnreadBytes), is certainly not taken as UTF-8 by IsValidUTF8: when
// it is all ASCII (no multi-byte sequence is seen) or when its first
// character above U+007F does not begin a well-formed sequence. That
// settles it at once for text decoded from real Unicode, which holds no
// such sequences; true when the whole check must run.
bool MayReadAsUtf8(WStringView Rest) {
  const WChar* end = Rest.data() + Rest.size();
  const WChar* p = FirstNonAscii(Rest.data(), end);
  if (p == end) return false;
  const int lead = ByteOfUnit(*p);
  if (lead < 0xC2 || lead > 0xF4) return false;  // no byte, a continuation byte, C0, C1 or F5..FF
  const int count = lead <= 0xDF ? 1 : lead <= 0xEF ? 2 : 3;
  const int lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const int hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (int k = 1; k <= count; ++k) {
    if (end - p <= k) return false;
    const int b = ByteOfUnit(p[k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
  }
  return true;
}

// The units of a byte-order mark at the start of text: a UTF-8 mark read
// as three units (utf8Mark set) or U+FEFF.
size_t ByteOrderMarkLength(WStringView text, bool& utf8Mark) {
  utf8Mark = text.size() > 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF;
  if (utf8Mark) return 3;
  return text.size() > 1 && text[0] == 0xFEFF ? 1 : 0;
}

WString WithoutByteOrderMark(WString text, bool& utf8Mark) {
  if (const size_t mark = ByteOrderMarkLength(text, utf8Mark)) text.erase(0, mark);
  return text;
}

}  // namespace

THtmlParser::THtmlParser(WString text, bool strict) : strict_(strict) {
  THtTagName::SharedCount();  // the names SetTagName finds
  bool utf8Mark;
  tokenizer_ = std::make_unique<THTMLTokenizer>(WithoutByteOrderMark(std::move(text), utf8Mark), strict);
  if (utf8Mark) SetEncoding(THtmlEncoding::heUTF8);
}

THtmlParser::THtmlParser(THtBorrowedText text, bool strict) : strict_(strict) {
  THtTagName::SharedCount();  // the names SetTagName finds
  bool utf8Mark;
  const size_t mark = ByteOrderMarkLength(text.Text, utf8Mark);
  tokenizer_ = std::make_unique<THTMLTokenizer>(THtBorrowedText{text.Text.substr(mark)}, strict);
  if (utf8Mark) SetEncoding(THtmlEncoding::heUTF8);
}

THtmlParser::~THtmlParser() = default;

std::unique_ptr<THtmlParser> THtmlParser::FromBytes(std::string bytes, bool strict) {
  std::string_view b = bytes;
  size_t base = 0;
  THtmlEncoding encoding = THtmlEncoding::heDefault;
  uint32_t codePage = 0;
  WString text;
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") {
    base = 3;
    encoding = THtmlEncoding::heUTF8;
    text = Utf8ToWide(b.substr(3));
  } else if (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF")) {
    base = 2;
    encoding = THtmlEncoding::heUTF16;
    text = DecodeUTF16(b.substr(2), b[0] == '\xFE');
  } else if (IsWholeUTF8(b)) {
    encoding = THtmlEncoding::heUTF8;
    text = Utf8ToWide(b);
  } else if (const uint32_t guess = DeclaresCharset(b) ? 0 : GuessLegacyCodePage(b)) {
    encoding = THtmlEncoding::heANSI;
    codePage = guess;
    text = CodePageToWide(b, int(guess));
  } else {
    text = CodePageToWide(b, int(kCodePageWindows1252));
  }
  size_t byteCount = b.size() - base;
  bool oneUnitPerByte = text.size() == byteCount && encoding != THtmlEncoding::heUTF16;
  auto parser = std::make_unique<THtmlParser>(WString(), strict);
  parser->tokenizer_ = std::make_unique<THTMLTokenizer>(std::move(text), strict);
  parser->Encoding = encoding;
  parser->CodePage = codePage;
  parser->hasBytes_ = true;
  parser->oneUnitPerByte_ = oneUnitPerByte;
  parser->bytes_ = std::move(bytes);
  parser->bytesBase_ = base;
  return parser;
}

bool THtmlParser::UnreadBytes(std::string& bytes) const {
  const THTMLTokenizer& tok = *tokenizer_;
  if (hasBytes_) {
    if (!oneUnitPerByte_) return false;
    bytes.assign(bytes_, std::min(bytes_.size(), bytesBase_ + tok.Offset()));
    return true;
  }
  // Checked before anything is allocated: a text that holds a character no
  // byte stands for (any text beyond Latin-1 and windows-1252) is answered
  // at its first such character.
  // Units up to U+00FF are passed over (and narrowed) eight and sixteen at
  // a time; only those above are looked up.
  WStringView rest = tok.Rest();
  const WChar* const end = rest.data() + rest.size();
  for (const WChar* p = FirstAbove<0xFF>(rest.data(), end); p != end; p = FirstAbove<0xFF>(p + 1, end))
    if (ByteOfUnit(*p) < 0) return false;
  bytes.resize(rest.size());
  const WChar* from = rest.data();
  char* out = bytes.data();
  for (const WChar* p = FirstAbove<0xFF>(from, end);; p = FirstAbove<0xFF>(p + 1, end)) {
    NarrowLatin1(from, size_t(p - from), out + (from - rest.data()));
    if (p == end) break;
    out[p - rest.data()] = char(ByteOfUnit(*p));
    from = p + 1;
  }
  return true;
}

void THtmlParser::ReplaceRest(std::string&& bytes, WString decoded) {
  KeepEventText();  // the tokenizer's characters go with its old source
  size_t byteCount = bytes.size();
  if (hasBytes_) {
    bytesBase_ += tokenizer_->Offset();
  } else {
    bytes_ = std::move(bytes);
    bytesBase_ = 0;
    hasBytes_ = true;
  }
  oneUnitPerByte_ = decoded.size() == byteCount;
  tokenizer_->SetText(std::move(decoded));
}

void THtmlParser::SetEncoding(THtmlEncoding encoding, uint32_t) {
  if (encoding != THtmlEncoding::heUTF8 || Encoding == THtmlEncoding::heUTF8) return;
  // A source declared as UTF-16 is Unicode already; its text is not bytes.
  if (Encoding == THtmlEncoding::heUTF16) return;
  std::string bytes;
  if ((hasBytes_ || MayReadAsUtf8(tokenizer_->Rest())) && UnreadBytes(bytes) &&
      IsValidUTF8(std::string_view(bytes))) {
    WString decoded = Utf8ToWide(bytes);
    ReplaceRest(std::move(bytes), std::move(decoded));
    if (OnRecode) OnRecode(THtmlEncoding::heUTF8, 0);
  }
  Encoding = THtmlEncoding::heUTF8;
}

void THtmlParser::DetectCharset() {
  if (!Attributes || Attributes->Count() == 0 || charsetFound_) return;
  WString candidate;
  if (AsciiEqualsIgnoreCase<WChar>(Attributes->GetValue(u"http-equiv"), u"content-type"))
    candidate = Attributes->GetValue(u"content");
  if (candidate.empty()) candidate = Attributes->GetValue(u"charset");
  if (candidate.empty()) return;
  AsciiLowerInPlace(candidate);
  uint32_t cp = CharsetToCodePage(WStringView(candidate));
  // A declaration without a charset this system can read does not count: a
  // later one may still name it.
  if (cp == 0 || !IsCodePageSupported(int(cp))) return;
  UseDeclaredCharset(cp);
}

void THtmlParser::UseDeclaredCharset(uint32_t cp) {
  charsetFound_ = true;
  if (cp == kCodePageUTF8) {
    SetEncoding(THtmlEncoding::heUTF8);
    return;
  }
  if (Encoding != THtmlEncoding::heDefault) return;
  std::string bytes;
  bool fromBytes = UnreadBytes(bytes);
  if (fromBytes) {
    WString decoded = CodePageToWide(bytes, int(cp));
    if (!decoded.empty()) ReplaceRest(std::move(bytes), std::move(decoded));
  }
  Encoding = THtmlEncoding::heANSI;
  CodePage = cp;
  // Text already read came from the same bytes; a source of real Unicode
  // text is left alone.
  if (fromBytes && OnRecode) OnRecode(THtmlEncoding::heANSI, cp);
}

void THtmlParser::RaiseValueExpected(WStringView name) {
  const THTMLTokenizer& tok = *tokenizer_;
  HtRaise<EHtmlParserException>("Attribute {} value expected but {} found. Line {} position {}",
                                WideToUtf8(name), WideToUtf8(tok.Token().Text), tok.LineNumber(),
                                tok.Position());
}

namespace {

// The attribute names kept for the process (THtAttrName::IsShared) that
// the parsers of this thread met last, a few by their length and first
// and last characters as a parser's own slots are: a parser starts with
// empty slots, and the next page's names, mostly those of the pages
// before, are found here instead of being hashed and looked up again.
// A slot is one word, the name's (THtAttrName::SharedWord, whose blocks
// are aligned to four bytes) with the list's lower-cased mode in bit 0
// and whether the name holds a "{" in bit 1; 0 is an empty slot. The
// names are never freed, so the words stay good; only this thread reads
// and writes its slots.
constexpr size_t kThreadNameSlots = 256;
thread_local constinit uintptr_t tThreadNames[kThreadNameSlots] = {};

// AssignAttrName for a name its slot does not hold: out becomes name (in
// the list's case when lower), and so does the slot.
[[gnu::noinline]] bool RefillNameSlot(THtAttrName& slot, bool& slotLower, bool& slotBrace, THtAttrName& out,
                                      WStringView name, bool lower) {
  const size_t n = name.size();
  uintptr_t& t = tThreadNames[(n * 31 + AsciiLower(name[0]) * 7 + AsciiLower(name.back()) * 3) % kThreadNameSlots];
  if (t != 0 && (t & 1) == uintptr_t(lower)) {
    THtAttrName kept = THtAttrName::FromSharedWord(t & ~uintptr_t(3));
    if (kept.size() == n && (SameUnits(kept.data(), name.data(), n) || (lower && AsciiLowerEquals(name, kept.view())))) {
      const bool brace = (t & 2) != 0;
      out = kept;
      slot = std::move(kept);
      slotLower = lower;
      slotBrace = brace;
      return brace;
    }
  }
  out.AssignRead(name, lower);
  slot = out;
  slotLower = lower;
  slotBrace = name.find(u'{') != WStringView::npos;
  const uintptr_t word = out.SharedWord();
  if (out.IsShared() && (word & 3) == 0) t = word | uintptr_t(lower) | (uintptr_t(slotBrace) << 1);
  return slotBrace;
}

}  // namespace

// Inline where the parser lists a tag's names: a name found in its slot
// costs a few instructions, a call would be a good part of them.
[[gnu::always_inline]] inline bool THtmlParser::AssignAttrName(THtAttrName& out, WStringView name) {
  const bool lower = !CaseSensitive;
  if (name.empty()) {
    out.Assign(name, lower);
    return false;
  }
  // The slot of a name: its length and its first and last characters
  // (lower-cased, so that every spelling of a name meets in one slot).
  const size_t slot =
      (name.size() * 7 + AsciiLower(name[0]) * 3 + AsciiLower(name.back())) % kNameCacheSlots;
  TNameCacheEntry& e = nameCache_[slot];
  if (e.lower == lower && e.name.size() == name.size()) {
    // Names are mostly written as the list keeps them: the plain
    // comparison settles them, the one that lower-cases the rest.
    const WStringView kept = e.name.view();
    if (SameUnits(kept.data(), name.data(), name.size()) ||
        (lower && AsciiLowerEquals(name, kept))) {
      out = e.name;
      return e.brace;
    }
  }
  return RefillNameSlot(e.name, e.lower, e.brace, out, name, lower);
}

THtmlParser::TPendingAttribute& THtmlParser::PendingSlot(WStringView name) {
  if (pendingCount_ == pending_.size()) pending_.emplace_back();
  TPendingAttribute& a = pending_[pendingCount_];
  a.asRead = AssignAttrName(a.name, name) && !CaseSensitive;
  return a;
}

void THtmlParser::QueueAttribute(bool bare) {
  pending_[pendingCount_++].bare = bare;
}

void THtmlParser::FlushAttributes() {
  if (pendingCount_ == 0) return;
  if (!Attributes || Attributes->IsCaseSensitive() != CaseSensitive)
    Attributes = THtAttributes::Create(CaseSensitive, int(std::min<size_t>(pendingCount_, INT32_MAX)));
  else
    Attributes->Reserve(Attributes->Count() + int(pendingCount_));
  if (pendingCount_ == 1 && Attributes->Count() == 0) {
    // The most frequent case: one attribute, nothing to order.
    TPendingAttribute& a = pending_[0];
    Attributes->InsertAt(0, std::move(a.name), std::move(a.value));
    pendingCount_ = 0;
    return;
  }
  if (Attributes->Count() == 0) {
    // Names mostly come in the list's order already, each after the one
    // before: entered as they come, each lands at the end of the list.
    const THtAttributes& list = *Attributes;
    size_t i = 1;
    while (i < pendingCount_ && list.Compare(pending_[i - 1].name, pending_[i].name) < 0) ++i;
    if (i == pendingCount_) {
      for (size_t k = 0; k < pendingCount_; ++k)
        Attributes->InsertAt(int(k), std::move(pending_[k].name), std::move(pending_[k].value));
      pendingCount_ = 0;
      return;
    }
  }
  // Entered in the list's own order, each attribute lands at the end of the
  // list and nothing shifts: a tag with very many attributes costs n log n,
  // not n squared. The sort is stable, so the occurrences of one name are
  // still seen in source order.
  pendingOrder_.resize(pendingCount_);
  for (uint32_t i = 0; i < pendingOrder_.size(); ++i) pendingOrder_[i] = i;
  const THtAttributes& list = *Attributes;
  auto less = [&](uint32_t x, uint32_t y) { return list.Compare(pending_[x].name, pending_[y].name) < 0; };
  if (pendingOrder_.size() <= 16) {
    // The usual few attributes: an insertion sort, stable and without the
    // buffer that stable_sort allocates.
    for (size_t i = 1; i < pendingOrder_.size(); ++i) {
      uint32_t v = pendingOrder_[i];
      size_t j = i;
      for (; j > 0 && less(v, pendingOrder_[j - 1]); --j) pendingOrder_[j] = pendingOrder_[j - 1];
      pendingOrder_[j] = v;
    }
  } else {
    std::stable_sort(pendingOrder_.begin(), pendingOrder_.end(), less);
  }
  if (list.Count() == 0) {
    // A list filled from empty in its own order: a name is either new, and
    // goes at the end, or the name entered last (what Find would find).
    THtAttributes& fresh = *Attributes;
    for (uint32_t i : pendingOrder_) {
      TPendingAttribute& a = pending_[i];
      const int last = fresh.Count() - 1;
      if (last < 0 || fresh.Compare(fresh.GetName(last), a.name) != 0)
        fresh.InsertAt(last + 1, std::move(a.name), std::move(a.value));
      else if (a.bare && fresh.GetValueByIndex(last) != a.value.view())
        fresh.SetValueByIndex(last, std::move(a.value));
    }
    pendingCount_ = 0;
    return;
  }
  for (uint32_t i : pendingOrder_) {
    TPendingAttribute& a = pending_[i];
    int index;
    if (!Attributes->Find(a.name, index))
      Attributes->InsertAt(index, std::move(a.name), std::move(a.value));
    else if (a.bare && Attributes->GetValueByIndex(index) != a.value.view())
      Attributes->SetValueByIndex(index, std::move(a.value));  // a later bare attribute replaces an earlier one
    // else: of valued occurrences the first wins
  }
  pendingCount_ = 0;
}

// Attributes and the end of a tag, after its name (TagName). False when the
// text ends inside the tag.
[[gnu::hot]] bool THtmlParser::ReadTag() {
  THTMLTokenizer& tok = *tokenizer_;
  auto kind = [&] { return tok.Token().Kind; };
  auto skip = [&](bool valueExpected, bool processingToo) {
    while (kind() == tkBlank || kind() == tkComment || (processingToo && kind() == tkProcessing))
      if (!tok.Next(valueExpected)) return false;
    return true;
  };

  bool ok = tok.Next(false);
  while (ok) {
    switch (kind()) {
      case tkName: {
        if (EndTag) {
          ok = tok.Next(false);
          break;
        }
        // The name and value go straight from the tokens into the queued
        // entry, and from there into the list without another copy.
        const WStringView name = tok.Token().Text;
        TPendingAttribute& a = PendingSlot(name);
        if (a.asRead) a.value.assign(name);
        if (!tok.Next(false) || !skip(false, true)) return false;
        if (kind() != tkEquals) {
          // A bare attribute: its value is its name; a later one replaces an
          // earlier one. The current token is handled next round.
          if (!a.asRead) a.value.assign(a.name.view());
          QueueAttribute(true);
          break;
        }
        if (!tok.Next(true) || !skip(true, false)) return false;
        if (strict_ && kind() != tkText) RaiseValueExpected(a.asRead ? a.value.view() : a.name.view());
        a.value.clear();
        if (kind() == tkSlash) {
          a.value.assign(u"/");
          if (!tok.Next(true)) return false;
        } else if (!skip(true, true)) {
          return false;
        }
        if (kind() == tkText) {
          a.value.append(tok.Token().Text);
          QueueAttribute(false);
          ok = tok.Next(false);
        } else if (kind() == tkName) {
          // An unquoted value runs to a blank or the end of the tag.
          a.value.append(tok.Token().Text);
          while ((ok = tok.Next(false))) {
            THtmlTokenKind k = kind();
            if (k == tkBlank || k == tkTagClose || k == tkScript || k == tkStyle) break;
            if (k == tkSlash) a.value.push_back(u'/');
            else if (k == tkEquals) a.value.push_back(u'=');
            else if (k == tkTagOpen) a.value.push_back(u'<');
            else a.value.append(tok.Token().Text);
          }
          if (a.value.find(u'&') != WStringView::npos) a.value.assign(DecodeCharacterReferences(a.value, true));
          QueueAttribute(false);
        } else if (a.value == u"/") {
          QueueAttribute(false);  // "<a href=/>": the value is the slash
        }
        break;
      }
      case tkTagOpen:
        tok.StepBack();  // this "<" starts the next event
        return true;
      case tkTagClose:
        return true;
      case tkSlash:
        SelfClosed = true;
        ok = tok.Next(false);
        break;
      case tkScript:
      case tkStyle:
        if (!SelfClosed) {
          // The tokenizer delivers the raw content in place of the ">".
          EventKind = kind();
          Text.assign(tok.Token().Text);
          return true;
        }
        ok = tok.Next(false);
        break;
      default:
        ok = tok.Next(false);
        break;
    }
  }
  return false;
}

namespace {

// The token that names a raw-text element's end tag: the name in any case;
// as a name token also followed by what the tokenizer accepts after the
// name ("/" or a character up to U+0020), which the attribute-name reader
// keeps in the token ("</style/x>", "</style\f>").
bool IsRawEndName(const THTMLToken& t, std::u16string_view name) {
  WStringView text = t.Text;
  if (text.size() < name.size() || !AsciiEqualsIgnoreCase<WChar>(text.substr(0, name.size()), name)) return false;
  if (text.size() == name.size()) return true;
  return t.Kind == tkName && (text[name.size()] == u'/' || text[name.size()] <= 0x20);
}

}  // namespace

// After a script or style start tag: gathers any text up to the element's
// end tag and consumes that end tag.
void THtmlParser::ReadRawElementEnd(std::u16string_view name, THtmlTokenKind kind) {
  THTMLTokenizer& tok = *tokenizer_;
  SelfClosed = true;
  if (EventKind == tkName) {
    EventKind = kind;
    Text.clear();
    // The tag ended with ">" but the tokenizer read no raw content: a "/"
    // in an unquoted value ("<script src=/a.js>") looked to it like the
    // "/" of an empty element. The element is open, so its content is raw.
    if (tok.Token().Kind == tkTagClose) {
      tok.ReadRawText(kind == tkScript);
      Text.assign(tok.Token().Text);
    }
  }
  while (tok.Next(true)) {
    const THTMLToken& t = tok.Token();
    if (t.Kind == tkText || t.Kind == tkStyle || t.Kind == tkCData) Text += t.Text;
    if (IsRawEndName(t, name)) break;
  }
  while (tok.Token().Kind != tkTagClose && tok.Next(true)) {
  }
}

namespace {

// Attribute values longer than this take a block of their own unless the
// list lends them room (ListSimpleTagAttributes).
constexpr size_t kLentValueMin = THtPooledString::kInlineChars;

constexpr WStringView kStyle = u"style", kScript = u"script", kMeta = u"meta";
constexpr uint32_t kStyleHash = RSHash(kStyle), kScriptHash = RSHash(kScript), kMetaHash = RSHash(kMeta);

}  // namespace

[[gnu::hot]] void THtmlParser::SetTagName(WStringView name) {
  EventKind = tkName;
  // A short name is read as one vector when the source goes on for that
  // long after its start (it lies in the source); the string keeps its
  // capacity from name to name, so it allocates nothing after the first
  // long name.
  const WChar* const s = name.data();
  const size_t n = name.size();
  const WStringView source = tokenizer_->Source();
  const uintptr_t readable = uintptr_t(source.data() + source.size());
  if (uintptr_t(s) >= uintptr_t(source.data()) && uintptr_t(s) <= readable &&
      (readable - uintptr_t(s)) / sizeof(WChar) >= THtTagName::kShortName) {
    WChar lower[THtTagName::kShortName];
    bool upper;
    if (THtTagName::ResolveShort(s, n, lower, upper, TagHash, TagShared) && !(upper && CaseSensitive)) {
      TagName.clear();
      TagName.append(lower, n);
      return;
    }
  }
  if (n == 0 || n > kLongTagChars) {
    // Copied, lowered (unless case-sensitive) and hashed in one pass.
    TagShared = THtTagName::Resolve(name, CaseSensitive, TagName, TagHash);
    return;
  }
  const size_t slot = (n * 7 + s[0] * 3 + s[n - 1]) % kLongTagSlots;
  TLongTagEntry& e = longTags_[slot];
  if (longTagSizes_[slot] == n && e.caseSensitive == CaseSensitive && SameUnits(e.read, s, n)) {
    TagName.assign(e.name, n);
    TagHash = e.hash;
    TagShared = e.shared;
    return;
  }
  TagShared = THtTagName::Resolve(name, CaseSensitive, TagName, TagHash);
  std::memcpy(e.read, s, n * sizeof(WChar));
  std::memcpy(e.name, TagName.data(), n * sizeof(WChar));
  longTagSizes_[slot] = uint32_t(n);
  e.caseSensitive = CaseSensitive;
  e.hash = TagHash;
  e.shared = TagShared;
}

namespace {

// Whether the attribute named A as read goes before the one named B in a
// list (THtAttributes::Compare on the names in the list's case): by first
// units, then by the whole names, A-Z folded unless caseSensitive. Names
// read from a tag are never empty.
inline bool ReadNameBefore(WStringView A, WStringView B, bool caseSensitive) {
  WChar a = A[0], b = B[0];
  if (!caseSensitive) a = AsciiLower(a), b = AsciiLower(b);
  if (a != b) return a < b;
  const size_t common = std::min(A.size(), B.size());
  for (size_t i = 1; i < common; ++i) {
    a = A[i], b = B[i];
    if (a == b) continue;
    if (!caseSensitive) a = AsciiUpper(a), b = AsciiUpper(b);
    if (a != b) return a < b;
  }
  return A.size() < B.size();
}

}  // namespace

[[gnu::hot]] void THtmlParser::ListSimpleTagAttributes() {
  const int n = simpleTag_.Count;
  const THTMLSimpleTag::TAttribute* const attrs = simpleTag_.Attributes;
  // The list's order on two names of the same first unit (CompareNames,
  // or CompareNamesIgnoreCase: the names are lower-cased then, so their
  // first differing units are the first that differ folded as well).
  auto compareRest = [this](WStringView a, WStringView b) {
    const size_t common = std::min(a.size(), b.size());
    size_t i = 1;
    while (i < common && a[i] == b[i]) ++i;
    if (i == common) return int(a.size()) - int(b.size());
    return CaseSensitive ? int(a[i]) - int(b[i]) : int(AsciiUpper(a[i])) - int(AsciiUpper(b[i]));
  };
  // The values too long to live in their strings are copied into the
  // list's own block after the entries, each followed by a NUL, and lent
  // to the entries: one block for the element's attributes instead of one
  // per value. What the block has no room for takes a block of its own.
  size_t units = 0;
  // Whether the names come in the list's order, each after the one before
  // (mostly they do): the entries are then made in place at the list's
  // end, in source order. Told from the names as read: the list's order
  // folds A-Z in a list that lower-cases, so it is the same on them.
  bool inOrder = true;
  for (int i = 0; i < n; ++i) {
    const THTMLSimpleTag::TAttribute& t = attrs[i];
    if (!t.Bare && t.Value.size() > kLentValueMin) units += t.Value.size() + 1;
    if (i > 0 && inOrder) inOrder = ReadNameBefore(attrs[i - 1].Name, t.Name, CaseSensitive);
  }
  // Read left the list empty (Clear keeps its room).
  WChar* lend = nullptr;
  size_t room = 0;
  if (!Attributes || Attributes->IsCaseSensitive() != CaseSensitive) {
    Attributes = units ? THtAttributes::Create(CaseSensitive, n, units) : THtAttributes::Create(CaseSensitive, n);
    lend = Attributes->LentText();
    room = Attributes->LentTextUnits();
  } else {
    Attributes->Reserve(n);
  }
  THtAttributes& list = *Attributes;
  // The value of an entry: lent from the list's room when it is long and
  // fits there.
  auto makeValue = [&](THtPooledString& v, WStringView value, bool bare) {
    const size_t size = value.size();
    if (!bare && size > kLentValueMin && size < room) {
      std::memcpy(lend, value.data(), size * sizeof(WChar));
      lend[size] = 0;
      v.AssignBorrowed(lend, size);
      lend += size + 1;
      room -= size + 1;
    } else {
      v.assign(value);
    }
  };
  if (inOrder) {
    for (int i = 0; i < n; ++i) {
      const THTMLSimpleTag::TAttribute& t = attrs[i];
      THtAttribute& e = list.AppendEmpty();
      // A bare attribute's value is its name: as read when the name holds
      // a "{" (and the list lower-cases), else as the list keeps it.
      const bool asRead = AssignAttrName(e.Name, t.Name) && !CaseSensitive;
      makeValue(e.Value, !t.Bare ? t.Value : asRead ? t.Name : e.Name.view(), t.Bare);
    }
    return;
  }

  // The names in the list's case, sorted. (Only the n names read are made
  // and destroyed: the array is raw room.)
  union TNameRoom {
    THtAttrName name;
    TNameRoom() noexcept {}
    ~TNameRoom() {}
  } nameRoom[THTMLSimpleTag::kMaxAttributes];
  struct TNames {
    TNameRoom* room;
    int made = 0;
    ~TNames() {
      for (int i = 0; i < made; ++i) room[i].name.~THtAttrName();
    }
    THtAttrName& operator[](int i) { return room[i].name; }
  } names{nameRoom};
  bool asRead[THTMLSimpleTag::kMaxAttributes];
  for (int k = 0; k < n; ++k) {
    ::new (&nameRoom[k].name) THtAttrName();
    names.made = k + 1;
    asRead[k] = AssignAttrName(names[k], attrs[k].Name) && !CaseSensitive;
  }
  // Stably sorted (the occurrences of a name stay in source order).
  uint8_t order[THTMLSimpleTag::kMaxAttributes];
  for (int k = 0; k < n; ++k) {
    const THtAttrName& name = names[k];
    int j = k;
    for (; j > 0; --j) {
      const THtAttrName& before = names[order[j - 1]];
      if (before[0] < name[0] || (before[0] == name[0] && compareRest(before, name) <= 0)) break;
      order[j] = order[j - 1];
    }
    order[j] = uint8_t(k);
  }
  for (int k = 0; k < n;) {
    const int first = order[k];
    // Of the occurrences of one name, the first valued one wins, and a
    // later bare one replaces it: the entry takes the last bare occurrence
    // after the first, else the first.
    int pick = first;
    int m = k + 1;
    for (; m < n && names[order[m]][0] == names[first][0] && compareRest(names[order[m]], names[first]) == 0; ++m)
      if (attrs[order[m]].Bare) pick = order[m];
    const THTMLSimpleTag::TAttribute& t = attrs[pick];
    // A bare attribute's value is its name: as read when the name holds a
    // "{", else as the list keeps it.
    const WStringView value = !t.Bare ? t.Value : asRead[pick] ? t.Name : names[pick].view();
    THtPooledString v;
    makeValue(v, value, t.Bare);
    list.InsertAt(list.Count(), std::move(names[first]), std::move(v));
    k = m;
  }
}

bool THtmlParser::Next() { return Read(false); }

[[gnu::hot]] bool THtmlParser::Read(bool textInPlace) {
  THTMLTokenizer& tok = *tokenizer_;
  if (Pushback) {
    Pushback = false;
    if (!textInPlace) KeepEventText();
    return lastComplete_;
  }
  lastComplete_ = false;
  textInPlace_ = false;
  // An XML declaration counts only as the very first thing of the text
  // (after a byte-order mark).
  bool leading = tok.Offset() == 0 && !charsetFound_ && !NoCharset;
  bool more = tok.Next(true);
  if (Attributes) Attributes->Clear();
  pendingCount_ = 0;
  TagName.clear();
  TagHash = 0;
  TagShared = nullptr;
  SelfClosed = false;
  EndTag = false;

  while (more) {
    THtmlTokenKind k = tok.Token().Kind;
    const bool first = leading;
    leading = false;
    if (k == tkText || (k >= tkScript && k <= tkDeclaration)) {
      EventKind = k;
      if (textInPlace) {
        textInPlace_ = true;
      } else {
        Text.assign(tok.Token().Text);
      }
      SelfClosed = true;
      // The encoding an XML declaration names is the document's charset,
      // as a meta element's would be.
      if (first && k == tkProcessing)
        if (const uint32_t cp = XmlDeclarationCodePage(tok.Token().Text)) UseDeclaredCharset(cp);
      break;
    }
    if (k != tkTagOpen) {
      more = tok.Next(true);
      continue;
    }
    // A "</" that found no name ("</>", "</ >") must not make the next tag
    // an end tag.
    EndTag = false;
    if (tok.ReadSimpleTag(simpleTag_)) {
      // The common form, read in one pass; the same event as below.
      EndTag = simpleTag_.EndTag;
      SelfClosed = simpleTag_.SelfClosed;
      SetTagName(simpleTag_.Name);
      if (!EndTag && simpleTag_.Count != 0) ListSimpleTagAttributes();
      const THtmlTokenKind closing = tok.Token().Kind;
      if (closing == tkScript || closing == tkStyle) {
        // The tokenizer delivers the raw content in place of the ">".
        EventKind = closing;
        Text.assign(tok.Token().Text);
      }
    } else {
      if (!tok.Next(false)) return false;
      if (tok.Token().Kind == tkSlash) {
        EndTag = true;
        if (!tok.Next(false)) return false;
      }
      if (tok.Token().Kind != tkName) continue;  // handle this token again
      SetTagName(tok.Token().Text);
      if (!ReadTag()) return false;
    }
    if (pendingCount_ != 0) FlushAttributes();
    if (!EndTag && !strict_) {
      // TagHash is that of the lower-cased name: names of another hash
      // need no comparison.
      if (!SelfClosed && TagHash == kStyleHash && AsciiEqualsIgnoreCase(WStringView(TagName), kStyle))
        ReadRawElementEnd(kStyle, tkStyle);
      else if (!SelfClosed && TagHash == kScriptHash && AsciiEqualsIgnoreCase(WStringView(TagName), kScript))
        ReadRawElementEnd(kScript, tkScript);
      else if (!NoCharset && TagHash == kMetaHash && AsciiEqualsIgnoreCase(WStringView(TagName), kMeta))
        DetectCharset();
    }
    break;
  }
  if (!more) return false;
  SourcePos = tok.Token().StartPos;
  lastComplete_ = true;
  return true;
}

}  // namespace ht
