// The selector side of the CSS parser: a selector's tokens gathered up to
// "{" or "," and built into a chain of compound selectors, each compiled as
// it is completed.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "base/htutils_pool_prefetch.h"
#include "css/htmlcss_classhash.h"
#include "css/htmlcss_parser.h"
#include "css/htmlcss_text.h"

namespace ht {

using enum TCSSTokenType;

namespace {

// The token that ends a run of plain tokens when it is no single
// character (a hash, a number, anything beyond ASCII): read by the
// tokenizer's general reader, out of line, which keeps the selector
// reader's loop short.
[[gnu::noinline, gnu::hot]] bool ReadSelectorToken(TCSSTokenizer& Tokenizer, TCSSToken& Token) {
  return Tokenizer.ReadInto(Token);
}

}  // namespace

[[gnu::hot]] void TCSSParser::ParseSelector() {
  if (Section->Selectors.Items.empty()) Section->TextStart = Current().StartPos;
  // The records are written through a local pointer, which the compiler
  // keeps in a register while the tokenizer writes its token; the
  // tokenizer and its token are reached through locals too, which the
  // records' writes cannot be taken to change.
  TCSSSelectorToken* out = SelectorTokens_.data();
  TCSSSelectorToken* limit = out + SelectorTokens_.size();
  TCSSTokenizer& tokenizer = *Tokenizer;
  TCSSToken& token = tokenizer.Token;
  const auto append = [&](const TCSSToken& c) __attribute__((always_inline)) {
    // The tokenizer's texts are views into its store (the slow path keeps
    // any other text there, and grows the array).
    if (out == limit || !c.Text.IsView()) [[unlikely]] {
      out = AppendSelectorTokenSlow(out);  // of *Cur_, which is c
      limit = SelectorTokens_.data() + SelectorTokens_.size();
      return;
    }
    out->Text = c.Text.begin();
    out->Size = uint32_t(c.Text.size());
    std::memcpy(&out->StartPos, &c.StartPos, TCSSToken::kFieldBytes);
    ++out;
  };
  const TCSSTokenType first = Type();
  if (first != ctComment && first != ctSlash) append(*Cur_);
  int32_t depth = first == ctOpenPar ? 1 : 0;
  // The types that end the selector, are left out of it or change the
  // depth; every other token is simply kept.
  constexpr auto bit = [](TCSSTokenType Type) { return uint32_t(1) << unsigned(Type); };
  constexpr uint32_t kHandled = bit(ctComment) | bit(ctSlash) | bit(ctComma) | bit(ctBlockStart) | bit(ctOpenPar) |
                                bit(ctClosePar) | bit(ctBlockEnd) | bit(ctURI) | bit(ctCDO) | bit(ctCDC) |
                                bit(ctSemicolon);
  static_assert(HtEnumNames(TCSSTokenType{}).size() <= 32);
  for (bool reading = true; reading;) {
    // The plain tokens (names, white space, "." and the like) straight
    // into the records; the token that ends the run is read as any other.
    TCSSSelectorToken* const run = out;
    out = tokenizer.ReadPlainRun(out, limit, kHandled);
    if (!tokenizer.ReadSingleInto(token) && !ReadSelectorToken(tokenizer, token)) [[unlikely]] {
      if (out != run) tokenizer.TakeRecord(out[-1]);
      break;
    }
    Cur_ = &token;
    const TCSSTokenType type = tokenizer.LastType();  // the token's type, known sooner
    assert(type == token.TokenType);
    if (!(kHandled >> unsigned(type) & 1)) [[likely]] {
      append(token);
      continue;
    }
    switch (type) {
      case ctComment: case ctSlash:
        break;
      case ctComma:
        // A comma inside parentheses, as in :not(a, b), belongs to the
        // selector.
        if (depth > 0) {
          append(token);
          break;
        }
        reading = false;
        break;
      case ctBlockStart:
        reading = false;
        break;
      case ctOpenPar:
        ++depth;
        append(token);
        break;
      case ctClosePar:
        if (depth > 0) --depth;
        append(token);
        break;
      case ctBlockEnd: case ctURI: case ctCDO: case ctCDC: case ctSemicolon:
        SelectorCount_ = size_t(out - SelectorTokens_.data());
        SkipToBlockEnd();
        return;
      default:
        append(token);
        break;
    }
  }
  const TCSSSelectorToken* begin = SelectorTokens_.data();
  while (out > begin && out[-1].TokenType == ctSpace) --out;
  SelectorCount_ = size_t(out - begin);
  if (SelectorCount_ == 0) return;
  if (int32_t(Section->Selectors.Items.size()) >= kMaxSelectors) {
    DropRule_ = true;
    return;
  }
  // A record past the last that no reader takes into a compound
  // ("{" ends the gathering, so none of the records is one): the builder's
  // loops stop at it without testing the count.
  if (out == limit) SelectorTokens_.resize(SelectorCount_ * 2 + 32);
  SelectorTokens_[SelectorCount_].TokenType = ctBlockStart;
  BuildCompounds();
}

TCSSSelectorToken* TCSSParser::AppendSelectorTokenSlow(TCSSSelectorToken* Out) {
  const size_t count = size_t(Out - SelectorTokens_.data());
  if (count == SelectorTokens_.size()) SelectorTokens_.resize(count * 2 + 32);
  const TCSSToken& c = *Cur_;
  // A text of the token's own lives only as long as the current token.
  const WStringView text = c.Text.IsView() ? c.Text.View() : Tokenizer->Store->Keep(c.Text);
  TCSSSelectorToken& t = SelectorTokens_[count];
  t.Text = text.data();
  t.Size = uint32_t(text.size());
  std::memcpy(&t.StartPos, &c.StartPos, TCSSToken::kFieldBytes);
  return &t + 1;
}

namespace {

// The arena that keeps the longer texts of the compound C: C's own, when
// C was made in one (then the arena of the sheet being read), else none.
TCSSArena* TextArena(const TCSSSelector& C) {
  return css_arena_internal::InArena(&C) ? css_arena_internal::tCurrent : nullptr;
}

// AssignUtf8 for a name that is empty, longer than a compound keeps inside
// or not ASCII. A long name is narrowed as it is tested: nearly every one
// is ASCII; any other is converted again, in full.
template <bool Lower>
[[gnu::noinline]] void AssignUtf8Long(const TCSSSelector& C, TCSSSelectorText& Out, WStringView Text) {
  const size_t n = Text.size();
  const WChar* s = Text.data();
  if (n == 0) {
    Out.clear();
    return;
  }
  if (n > TCSSSelectorText::kInline) {
    char* p = Out.ResetIn(n, TextArena(C));
    uint32_t any = 0;
    for (size_t i = 0; i < n; ++i) {
      any |= s[i];
      p[i] = char(Lower ? AsciiLower(s[i]) : s[i]);
    }
    if (any < 0x80) [[likely]]
      return;
  }
  // (A block of the pool made above is given back by the assignment.)
  Out.AssignIn(Lower ? CSSLowerUtf8(Text) : WideToUtf8(Text), TextArena(C));
}

// Out, a text of the compound C, becomes Text as UTF-8, with ASCII letters
// lower-cased when Lower. A name in ASCII (nearly every one, and short) is
// written in place, without the general conversion.
template <bool Lower>
[[gnu::always_inline]] inline void AssignUtf8(const TCSSSelector& C, TCSSSelectorText& Out, WStringView Text) {
  const size_t n = Text.size();
  const WChar* s = Text.data();
  if (n - 1 < TCSSSelectorText::kInline) {
    // A short name (nearly every element name, many ids): tested and
    // packed in one pass, from the last character to the first, which
    // lands in the lowest byte; then lower-cased as one word.
    uint64_t packed = 0;
    uint32_t any = 0;
    for (size_t i = n; i-- > 0;) {
      any |= s[i];
      packed = packed << 8 | uint8_t(s[i]);
    }
    if (any < 0x80) [[likely]] {
      if constexpr (Lower) {
        // Every byte is below 0x80, so the sums carry into no other byte:
        // the top bit of a byte of the first is set from "A" on, of the
        // second past "Z".
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        const uint64_t fromA = packed + kOnes * (0x80 - 'A');
        const uint64_t pastZ = packed + kOnes * (0x80 - 'Z' - 1);
        packed |= (fromA & ~pastZ & kOnes * 0x80) >> 2;
      }
      Out.SetInline(packed, n);
      return;
    }
  }
  AssignUtf8Long<Lower>(C, Out, Text);
}

// The token is the delimiter Ch alone.
bool IsDelimiter(const TCSSSelectorToken& t, WChar Ch) {
  return t.TokenType == ctDelimiter && t.Size == 1 && t.Text[0] == Ch;
}

// Reads the compound parts that :not() and ordinary compounds share, at
// Tokens[I]; returns the index after the part, or I when the token is no
// such part.
class TPartReader {
 public:
  TPartReader(const TCSSSelectorToken* ATokens, size_t ACount) : Tokens(ATokens), N(ACount) {}

  const TCSSSelectorToken* Tokens;
  size_t N;

  // The readers of the rarer parts are out of line: the compound builder's
  // loop, which reads names, classes and pseudo-classes by the thousand,
  // stays short.

  // Index after the ")" that closes the group whose content starts at I.
  [[gnu::noinline, gnu::cold]] size_t PastClose(size_t I) const {
    int depth = 0;
    for (; I < N; ++I) {
      const TCSSTokenType type = Tokens[I].TokenType;
      if (type == ctOpenPar) {
        ++depth;
      } else if (type == ctClosePar) {
        if (depth == 0) return I + 1;
        --depth;
      }
    }
    return N;
  }

  // "(" ... ")" or a function's arguments: the texts up to ")" go into
  // the attribute text.
  [[gnu::noinline, gnu::cold]] size_t ReadParenGroup(TCSSSelector& C, size_t I) const {
    WString text;
    for (++I; I < N && Tokens[I].TokenType != ctClosePar; ++I) text += Tokens[I].View();
    C.AttributeText.AssignIn(C.AttributeText.str() + WideToUtf8(text), TextArena(C));
    return std::min(I + 1, N);
  }

  // "[" ... "]": one attribute group; strings without quotes, white space
  // as one space.
  [[gnu::noinline]] size_t ReadBracketGroup(TCSSSelector& C, size_t I) const {
    // Nearly every group is short and ASCII, which is its own UTF-8: its
    // characters are narrowed in one pass straight after the compound's
    // earlier text, on the stack. Any other group is converted as one text
    // (a surrogate pair may span two tokens).
    char buffer[256];
    char* const stop = buffer + sizeof buffer;
    const std::string_view before = C.AttributeText.View();
    if (before.size() >= sizeof buffer - 1) [[unlikely]]
      return ReadBracketGroupSlow(C, I);
    char* p = buffer;
    if (!before.empty()) {
      std::memcpy(p, before.data(), before.size());
      p += before.size();
      *p++ = '\x01';
    }
    uint32_t any = 0;
    size_t j = I + 1;
    for (; j < N && Tokens[j].TokenType != ctCloseBr; ++j) {
      const TCSSSelectorToken& t = Tokens[j];
      if (t.TokenType == ctSpace) {
        if (p == stop) [[unlikely]]
          return ReadBracketGroupSlow(C, I);
        *p++ = ' ';
        continue;
      }
      if (t.Size > size_t(stop - p)) [[unlikely]]
        return ReadBracketGroupSlow(C, I);
      for (uint32_t k = 0; k < t.Size; ++k) {
        any |= t.Text[k];
        p[k] = char(t.Text[k]);
      }
      p += t.Size;
    }
    if (any >= 0x80) [[unlikely]]
      return ReadBracketGroupSlow(C, I);
    C.AttributeText.AssignIn(std::string_view(buffer, size_t(p - buffer)), TextArena(C));
    return std::min(j + 1, N);
  }

  // The same for any group, through a string.
  [[gnu::noinline, gnu::cold]] size_t ReadBracketGroupSlow(TCSSSelector& C, size_t I) const {
    std::string out(C.AttributeText.View());
    if (!out.empty()) out += '\x01';
    WString text;
    for (++I; I < N && Tokens[I].TokenType != ctCloseBr; ++I) {
      if (Tokens[I].TokenType == ctSpace)
        text += u' ';
      else
        text += Tokens[I].View();
    }
    out += WideToUtf8(text);
    C.AttributeText.AssignIn(out, TextArena(C));
    return std::min(I + 1, N);
  }
};

}  // namespace

// The pseudo-class Name at Tokens[I - 1], followed by "(": the index
// moves past its ")". :not() reads its negated compounds.
[[gnu::noinline]] static size_t ReadPseudoArgument(TCSSParser& Parser, const TPartReader& R, TCSSSelector& C,
                                                   size_t I, WStringView Name, bool AllowNot,
                                                   size_t (TCSSParser::*NotList)(TCSSSelector&, size_t)) {
  I += 2;
  if (I < R.N && R.Tokens[I].TokenType == ctClosePar) {
    C.AddPseudoClass(Name, nullptr);
    return I + 1;
  }
  if (CSSTextIsIgnoreCase(R.Tokens[I - 2].View(), "not")) {
    if (AllowNot) return (Parser.*NotList)(C, I);
    // A negation inside a negation is not supported: the compound never
    // matches.
    C.AddPseudoClass("-unknown-", nullptr);
    return R.PastClose(I);
  }
  if (I < R.N) {
    const TCSSSelectorToken& a = R.Tokens[I];
    TCSSToken argument;
    argument.Text.SetView(a.Text, a.Size);
    std::memcpy(&argument.StartPos, &a.StartPos, TCSSToken::kFieldBytes);
    // An argument of several tokens ("2n+1", "-n + 3") goes as its text.
    WString text;
    if (I + 1 < R.N && R.Tokens[I + 1].TokenType != ctClosePar) {
      for (size_t j = I; j < R.N && R.Tokens[j].TokenType != ctClosePar; ++j)
        text += R.Tokens[j].TokenType == ctSpace ? WStringView(u" ") : R.Tokens[j].View();
      argument.Text.SetView(text.data(), text.size());
      argument.TokenType = ctIdent;
    }
    C.AddPseudoClass(Name, &argument);
  } else {
    C.AddPseudoClass(Name, nullptr);
  }
  return R.PastClose(I);
}

// The pseudo-class at Tokens[I] (a ":"); with an argument the index moves
// past its ")".
[[gnu::always_inline]] static inline size_t ReadPseudo(TCSSParser& Parser, const TPartReader& R, TCSSSelector& C,
                                                      size_t I, bool AllowNot,
                                                      size_t (TCSSParser::*NotList)(TCSSSelector&, size_t)) {
  ++I;
  if (I < R.N && R.Tokens[I].TokenType == ctColon) ++I;
  if (I >= R.N) return I;
  const WStringView name = R.Tokens[I].View();
  if (I + 1 < R.N && R.Tokens[I + 1].TokenType == ctOpenPar) [[unlikely]]
    return ReadPseudoArgument(Parser, R, C, I, name, AllowNot, NotList);
  C.AddPseudoClass(name, nullptr);
  return I + 1;
}

size_t TCSSParser::ParseNotList(TCSSSelector& C, size_t I) {
  const TPartReader r(SelectorTokens_.data(), SelectorCount_);
  const TCSSSelectorToken* tokens = r.Tokens;
  auto x = std::make_unique<TCSSSelector>();
  TCSSSelector* X = x.get();
  C.NotSelectors.push_back(std::move(x), TextArena(C));
  while (I < r.N) {
    const TCSSSelectorToken& t = tokens[I];
    switch (t.TokenType) {
      case ctClosePar:
        return I + 1;
      case ctColon:
        I = ReadPseudo(*this, r, *X, I, false, &TCSSParser::ParseNotList);
        continue;
      case ctHash:
        AssignUtf8<false>(*X, X->Id, t.View());
        break;
      case ctFunction: case ctOpenPar:
        I = r.ReadParenGroup(*X, I);
        continue;
      case ctOpenBr:
        I = r.ReadBracketGroup(*X, I);
        continue;
      case ctIdent:
        // An element name: the negation tests it like any compound.
        AssignUtf8<true>(*X, X->Tag, t.View());
        break;
      case ctSpace:
        break;
      case ctComma: {
        auto more = std::make_unique<TCSSSelector>();
        X = more.get();
        C.NotSelectors.push_back(std::move(more), TextArena(C));
        break;
      }
      case ctDelimiter:
        if (IsDelimiter(t, u'*')) {
          X->Tag = "*";
          X->Universal = true;
          break;
        }
        if (IsDelimiter(t, u'.')) {
          if (I + 1 < r.N && tokens[I + 1].TokenType == ctIdent)
            ShareClassInline(*X, tokens[++I].View(), Tokenizer->Store.get());
          break;
        }
        [[fallthrough]];
      default:
        // Combinators and other selectors inside a negation are not
        // supported: the compound never matches.
        C.AddPseudoClass("-unknown-", nullptr);
        return r.PastClose(I);
    }
    ++I;
  }
  return I;
}

namespace {

// CSSTrim, inline in the condition reader.
[[gnu::always_inline]] inline std::string_view TrimBlanks(std::string_view Text) {
  size_t b = 0, e = Text.size();
  while (b < e && uint8_t(Text[b]) <= 0x20) ++b;
  while (e > b && uint8_t(Text[e - 1]) <= 0x20) --e;
  return std::string_view(Text.data() + b, e - b);
}

// The attribute texts are read eight bytes at a time.
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kByteOnes = 0x0101010101010101ull;
inline uint64_t LoadWord(const char* P) {
  uint64_t w;
  std::memcpy(&w, P, sizeof w);
  return w;
}
// The top bit of each byte of W that equals the byte of Pattern (which
// holds it in every byte), and no other bit.
inline uint64_t ByteMatches(uint64_t W, uint64_t Pattern) {
  const uint64_t x = W ^ Pattern;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}
// The place of the first byte that a mark of ByteMatches stands for.
inline size_t FirstMarked(uint64_t Marks) {
  return size_t(std::endian::native == std::endian::little ? std::countr_zero(Marks) : std::countl_zero(Marks)) / 8;
}

// The number of separators (the character 1) in Text.
inline size_t CountSeparators(std::string_view Text) {
  size_t count = 0, i = 0;
  // The marks, moved to the bytes' lowest bits, summed into the top byte.
  for (; i + 8 <= Text.size(); i += 8)
    count += size_t(((ByteMatches(LoadWord(Text.data() + i), kByteOnes) >> 7) * kByteOnes) >> 56);
  for (; i < Text.size(); ++i) count += Text[i] == '\x01';
  return count;
}

// The place of the first separator in Text (its size when there is none)
// and of the first "=" before it (npos when there is none).
inline void FindGroupEnd(std::string_view Text, size_t& Sep, size_t& Eq) {
  size_t i = 0, eq = std::string_view::npos;
  for (; i + 8 <= Text.size(); i += 8) {
    const uint64_t w = LoadWord(Text.data() + i);
    const uint64_t seps = ByteMatches(w, kByteOnes);
    const uint64_t eqs = eq == std::string_view::npos ? ByteMatches(w, kByteOnes * '=') : 0;
    const size_t sep = seps ? i + FirstMarked(seps) : std::string_view::npos;
    if (eqs && i + FirstMarked(eqs) < sep) eq = i + FirstMarked(eqs);
    if (seps) {
      Sep = sep;
      Eq = eq;
      return;
    }
  }
  for (; i < Text.size() && Text[i] != '\x01'; ++i)
    if (Text[i] == '=' && eq == std::string_view::npos) eq = i;
  Sep = i;
  Eq = eq;
}

}  // namespace

void TCSSConditions::Read(std::string_view Text, TCSSArena* Arena) {
  Release();
  if (Text.empty()) return;
  // One group per separator and one more; the names need at most the
  // text's bytes, the values as many characters (UTF-8 never takes fewer
  // units than UTF-16).
  const size_t count = 1 + CountSeparators(Text);
  const size_t valuesAt = kHeadBytes + count * sizeof(TCSSCondition);
  const size_t bytes = valuesAt + Text.size() * (sizeof(WChar) + 1);
  char* block = static_cast<char*>(Arena ? Arena->Allocate(bytes) : THtPool::Allocate(bytes));
  block_ = new (block) THead{0, uint32_t(bytes), Arena != nullptr};
  TCSSCondition* out = Items();
  WChar* values = reinterpret_cast<WChar*>(block + valuesAt);
  char* names = reinterpret_cast<char*>(values + Text.size());
  const auto keepName = [&](std::string_view Name) __attribute__((always_inline)) {
    for (size_t i = 0; i < Name.size(); ++i) names[i] = Name[i];
    const std::string_view kept(names, Name.size());
    names += Name.size();
    return kept;
  };
  uint32_t size = 0;
  while (!Text.empty()) {
    // The group up to the separator, and where its first "=" is.
    size_t sep, eq;
    FindGroupEnd(Text, sep, eq);
    const std::string_view group = Text.substr(0, sep);
    Text = sep == Text.size() ? std::string_view() : Text.substr(sep + 1);
    TCSSCondition& c = *new (out + size++) TCSSCondition();
    if (eq == std::string_view::npos) {
      c.Name = keepName(TrimBlanks(group));
      continue;
    }
    std::string_view name = TrimBlanks(group.substr(0, eq));
    uint8_t op = 0;
    if (!name.empty()) {
      switch (name.back()) {
        case '^': op = 1; break;
        case '$': op = 2; break;
        case '*': op = 3; break;
        case '~': op = 4; break;
        case '|': op = 5; break;
        case '!': op = 6; break;
        default: break;
      }
    }
    if (op != 0) {
      c.Op = op;
      // White space may stand between the name and the operator.
      name = TrimBlanks(name.substr(0, name.size() - 1));
    }
    c.Name = keepName(name);
    // The value widened: an ASCII text (nearly every attribute value)
    // character by character, any other by the general conversion.
    const std::string_view value = TrimBlanks(group.substr(eq + 1));
    size_t n = value.size();
    uint32_t any = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t ch = uint8_t(value[i]);
      any |= ch;
      values[i] = WChar(ch);
    }
    if (any >= 0x80) [[unlikely]] {
      const WString wide = Utf8ToWide(value);
      n = wide.size();
      std::copy(wide.begin(), wide.end(), values);
    }
    c.Value = WStringView(values, n);
    values += n;
  }
  block_->Size = size;
}

void TCSSConditions::CopyFrom(const TCSSConditions& Other) {
  block_ = nullptr;
  if (!Other.block_) return;
  // The texts lie in the block: the copy's views are moved by the
  // distance between the blocks.
  const size_t bytes = Other.block_->Bytes;
  char* block = static_cast<char*>(THtPool::Allocate(bytes));
  std::memcpy(block, Other.block_, bytes);
  const char* from = reinterpret_cast<const char*>(Other.block_);
  block_ = reinterpret_cast<THead*>(block);
  block_->InArena = false;
  // A presence test has no value at all (a view of nothing).
  const auto moved = [&](const void* P) { return P ? block + (static_cast<const char*>(P) - from) : nullptr; };
  for (TCSSCondition* c = Items(); c != Items() + block_->Size; ++c) {
    c->Name = std::string_view(moved(c->Name.data()), c->Name.size());
    c->Value = WStringView(reinterpret_cast<const WChar*>(moved(c->Value.data())), c->Value.size());
  }
}

namespace {

// CompileCompound's work, inline in the compound builder, which compiles
// each compound as it completes it.
[[gnu::always_inline]] inline void CompileParts(TCSSSelector& S) {
  using M = TCSSSelectorMatcher;
  if (!S.AttributeText.empty()) S.Conditions.Read(S.AttributeText, TextArena(S));
  // Negated compounds keep the general matcher, but their attribute
  // conditions must be read too, or ":not([a])" would test nothing.
  for (const auto& negation : S.NotSelectors)
    if (!negation->AttributeText.empty() && negation->Conditions.empty())
      negation->Conditions.Read(negation->AttributeText, TextArena(*negation));
  const TCSSPseudoClasses p = S.PseudoClasses - kCSSPseudoElements;
  const bool tag = !S.Tag.empty(), id = !S.Id.empty(), attr = !S.AttributeText.empty(),
             classes = !S.Classes.empty(), pseudo = !p.Empty();
  // Each operation but the general one stands for exactly one set of
  // parts; the tests are nested so that the common sets are told apart in
  // few steps.
  if (S.Universal)
    S.Matcher = !id && !attr && !classes && !pseudo ? M::Any : M::General;
  else if (!attr && !pseudo)
    S.Matcher = id ? (!tag && !classes ? M::Id : M::General)
                   : tag ? (classes ? M::TagAndClasses : M::Tag) : classes ? M::Classes : M::General;
  else if (tag || id)
    S.Matcher = M::General;
  else if (attr)
    S.Matcher = classes ? M::General : pseudo ? M::AttributesAndPseudo : M::Attributes;
  else
    S.Matcher = classes ? M::ClassesAndPseudo : M::General;
}

}  // namespace

void TCSSSelector::CompileCompound() { CompileParts(*this); }

[[gnu::hot]] void TCSSParser::BuildCompounds() {
  const TPartReader r(SelectorTokens_.data(), SelectorCount_);
  // The record after the last (see ParseSelector) belongs to no compound:
  // each test of a record below stops at it, and the index never passes it.
  const TCSSSelectorToken* tokens = r.Tokens;
  TCSSTextStore* store = Tokenizer->Store.get();
  auto c = std::make_unique<TCSSSelector>();
  CSSArenaPrefetchNext<sizeof(TCSSSelector)>();
  int32_t compounds = 1;
  size_t i = 0;
  // Every compound is made in the current arena, if any; whether the
  // selector stays plain (see PlainSelectors) is told as it is read.
  bool plain = css_arena_internal::tCurrent != nullptr;
  for (;;) {
    const size_t start = i;
    TCSSSelector& C = *c;
    if (tokens[i].TokenType == ctSpace) ++i;
    if (tokens[i].TokenType == ctDelimiter) {
      // A delimiter other than "." and "*" is a combinator (an unknown
      // one reads as the descendant combinator).
      const WChar d = tokens[i].Size == 1 ? tokens[i].Text[0] : 0;
      if (d != u'.' && d != u'*') {
        if (d == u'+')
          C.Combinator = 2;
        else if (d == u'>')
          C.Combinator = 1;
        else if (d == u'~')
          C.Combinator = 3;
        ++i;
        while (tokens[i].TokenType == ctSpace) ++i;
      }
    }
    {
      const TCSSSelectorToken& t = tokens[i];
      switch (t.TokenType) {
        case ctIdent: case ctAtKeyword: case ctString: case ctNumber: case ctPercentage:
        case ctDimension:
          AssignUtf8<true>(C, C.Tag, t.View());
          // Every compound that names "*" is universal, not just the
          // subject (an escaped "*" names it too).
          C.Universal = t.Size == 1 && t.Text[0] == u'*';
          ++i;
          break;
        case ctDelimiter:
          if (IsDelimiter(t, u'*')) {
            C.Tag = "*";
            C.Universal = true;
            ++i;
          }
          break;
        default:
          break;
      }
    }
    for (bool inCompound = true; inCompound;) {
      const TCSSSelectorToken& t = tokens[i];
      switch (t.TokenType) {
        case ctColon:
          i = ReadPseudo(*this, r, C, i, true, &TCSSParser::ParseNotList);
          break;
        case ctHash:
          AssignUtf8<false>(C, C.Id, t.View());
          ++i;
          break;
        case ctFunction: case ctOpenPar:
          i = r.ReadParenGroup(C, i);
          plain = false;
          break;
        case ctOpenBr:
          i = r.ReadBracketGroup(C, i);
          plain = false;
          break;
        case ctClosePar: case ctCloseBr:
          ++i;
          inCompound = false;
          break;
        case ctDelimiter:
          if (t.Size == 1 && t.Text[0] == u'.') {
            if (tokens[i + 1].TokenType == ctIdent && !ShareClassInline(C, tokens[++i].View(), store)) plain = false;
            ++i;
          } else {
            inCompound = false;
          }
          break;
        default:
          inCompound = false;
          break;
      }
    }
    if (i == start) {  // a token that fits nowhere
      ++i;
      plain = false;
    }
    if (!C.NotSelectors.empty()) plain = false;
    // The compound is complete: the next one only links to it.
    CompileParts(C);
    if (i >= r.N) break;
    if (++compounds > kMaxCompounds) {
      DropRule_ = true;
      return;
    }
    c = std::make_unique<TCSSSelector>(std::move(c));
    CSSArenaPrefetchNext<sizeof(TCSSSelector)>();
  }
  c->TextStart = tokens[0].StartPos;
  c->TextEnd = tokens[r.N - 1].EndPos;
  // The rule's first selector starts its marks afresh.
  const size_t index = Section->Selectors.Items.size();
  if (index == 0) PlainSelectors_ = 0;
  if (plain && index < 32) PlainSelectors_ |= uint32_t(1) << index;
  if (index == Section->Selectors.Items.capacity()) [[unlikely]]
    MakeSelectorRoom();
  Section->AddSelector(std::move(c));
}

}  // namespace ht
