// Declarations: preparing a declaration just read, writing it back as CSS
// text, and editing and searching the declarations of a rule section.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/htutils_colors.h"
#include "css/htmlcss_media.h"
#include "css/htmlcss_parser.h"
#include "css/htmlcss_prepare.h"
#include "css/htmlcss_rules.h"
#include "css/htmlcss_selectors.h"
#include "css/htmlcss_text.h"
#include "css/htmlcss_values.h"

namespace ht {

using enum TCSSTokenType;

namespace {

const TMeasure& InitialMeasure() {
  static const TMeasure initial = [] {
    TMeasure m;
    m.Flags = {TMeasureFlag::mfInitial};
    return m;
  }();
  return initial;
}

}  // namespace

const TMeasure& TCSSValueExtra::InitialMeasure() { return ht::InitialMeasure(); }

namespace cssdecl {

uint32_t TextDecorationBits(WStringView Text) {
  if (CSSTextIs(Text, "underline")) return 4;
  if (CSSTextIs(Text, "line-through")) return 8;
  if (CSSTextIs(Text, "underline line-through") || CSSTextIs(Text, "line-through underline ")) return 12;
  return 0;
}

// The colour of a hash token's text ("fff" is #fff), as the colour parser
// reads "#" and the text: hex digits only, 3, 4, 6 or 8 of them, or more,
// of which the first eight count.
// The value of each ASCII hex digit, 0xFF for every other character.
struct THexDigits {
  uint8_t Value[128] = {};
  constexpr THexDigits() {
    for (auto& v : Value) v = 0xFF;
    for (int c = 0; c < 10; ++c) Value['0' + c] = uint8_t(c);
    for (int c = 0; c < 6; ++c) Value['a' + c] = Value['A' + c] = uint8_t(10 + c);
  }
};
constexpr THexDigits kHexDigits;

uint32_t HashColor(WStringView Text) {
  const size_t n = Text.size();
  const WChar* t = Text.data();
  auto hex = [](WChar C) { return uint32_t(C < 128 ? kHexDigits.Value[C] : 0xFF); };
  // The usual colours, six or three digits, without the loop: a character
  // that is no hex digit gives 0xFF, which the digits' OR shows.
  if (n == 6) {
    const uint32_t d0 = hex(t[0]), d1 = hex(t[1]), d2 = hex(t[2]), d3 = hex(t[3]), d4 = hex(t[4]), d5 = hex(t[5]);
    if ((d0 | d1 | d2 | d3 | d4 | d5) > 15) return HtColorInvalid;
    return 0xFF000000u | d0 << 20 | d1 << 16 | d2 << 12 | d3 << 8 | d4 << 4 | d5;
  }
  if (n == 3) {
    const uint32_t d0 = hex(t[0]), d1 = hex(t[1]), d2 = hex(t[2]);
    if ((d0 | d1 | d2) > 15) return HtColorInvalid;
    return 0xFF000000u | (d0 * 17 << 16) | (d1 * 17 << 8) | d2 * 17;
  }
  uint8_t digits[8];
  for (size_t i = 0; i < n; ++i) {
    const WChar c = Text[i];
    const uint8_t v = c < 128 ? kHexDigits.Value[c] : 0xFF;
    if (v == 0xFF) return HtColorInvalid;
    if (i < 8) digits[i] = v;
  }
  auto d = [&](size_t I) { return uint32_t(digits[I]); };
  switch (n) {
    case 0: case 1: case 2: case 5:
      return HtColorInvalid;
    case 3:
      return 0xFF000000u | (d(0) * 17 << 16) | (d(1) * 17 << 8) | d(2) * 17;
    case 4:
      return (d(3) * 17 << 24) | (d(0) * 17 << 16) | (d(1) * 17 << 8) | d(2) * 17;
    case 6: case 7:
      return 0xFF000000u | (d(0) << 20) | (d(1) << 16) | (d(2) << 12) | (d(3) << 8) | (d(4) << 4) | d(5);
    default:  // rrggbbaa, the rest ignored
      return (d(6) << 28) | (d(7) << 24) | (d(0) << 20) | (d(1) << 16) | (d(2) << 12) | (d(3) << 8) | (d(4) << 4) |
             d(5);
  }
}

bool ReadOtherColor(TCSSValue& D) {
  TCSSToken& first = D.Tokens.front();
  TCSSTokenSequence cursor(D.Tokens);
  uint32_t color = first.Code;
  const bool read = cursor.ReadColor(color);
  // A name that is no colour drops the declaration.
  if (first.TokenType == ctIdent && first.Code == HtColorInvalid) return false;
  first.Code = color;
  return read;
}

bool ReadOtherLength(TCSSValue& D, TCSSSection* ASection) {
  const TCSSPropRec* Prop = D.Prop;
  TCSSToken& first = D.Tokens.front();
  TCSSTokenSequence cursor(D.Tokens);
  D.Measure.SetFromTokens(cursor);
  TMeasure* second = nullptr;
  if (!cursor.AtEnd && CSSTextIs(cursor.Current->Text, "/")) {
    cursor.Advance(1);
    second = &D.Extra.MakeMeasure2();
    second->SetFromTokens(cursor);
  } else {
    D.Extra.ResetMeasure2();
  }
  // A calc() length of a rule points at the rule's compact form of the
  // expression, not at the declaration's tokens, which may go before the
  // styles computed from them.
  if (ASection && (D.Measure.Calc || (second && second->Calc))) {
    const TCSSCalcExpr* expr = ASection->ShareCalc(D.Tokens);
    if (D.Measure.Calc) D.Measure.Calc = expr;
    if (second && second->Calc) second->Calc = expr;
  }
  if (Prop->Id == cssprop::LineHeight && first.TokenType != ctPercentage && first.TokenType != ctDimension)
    D.Measure.Unit = TMeasureUnit::muNone;
  if (Prop->Id == cssprop::FontSize && CSSTextIs(first.Text, "medium")) D.Measure.SetPixels(18);
  return true;
}

namespace {

// Whether Text has an ASCII capital. The names that come here are mostly
// vendor names ("-ms-flex-order"): eight characters at a time.
bool HasAsciiCapitals(WStringView Text) {
  const WChar* p = Text.data();
  const size_t n = Text.size();
#if defined(__SSE2__)
  if (n >= 8) {
    // c - 'A' is at most 25 (unsigned) exactly for the capitals.
    auto capitals = [](const WChar* Q) {
      const __m128i c = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Q)), _mm_set1_epi16(u'A'));
      return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(c, _mm_set1_epi16(25)), _mm_setzero_si128())) != 0;
    };
    for (size_t i = 0; i + 8 < n; i += 8)
      if (capitals(p + i)) return true;
    return capitals(p + n - 8);
  }
#endif
  return std::any_of(p, p + n, [](WChar c) { return IsAsciiUpper(c); });
}

}  // namespace

bool PrepareOtherName(TCSSValue& D, TCSSSection* ASection, const TCSSPropRec* Known, bool HashesRead) {
  // The name as written is in Name, unless an earlier Prepare moved it.
  const bool capitals = HasAsciiCapitals(D.Name);
  if (capitals) {
    WString lower = AsciiLowerCopy(D.Name.View());
    D.Extra.SetWritten(D.Name);
    D.Name = lower;
  }
  D.ApplyHook = nullptr;
  if (D.Name.empty() || D.Tokens.empty()) return true;
  if (!HashesRead) ReadHashColors(D.Tokens);
  TCSSToken& first = D.Tokens.front();
  D.ApplyHook = NameHook(CSSNameRole(D.Name), first);
  D.IsCustom = D.Name[0] == u'-';
  D.IsInherit = CSSTextIs(first.Text, "inherit");
  // Without capitals, the table was asked for this very name before.
  const TCSSPropRec* prop = Known ? Known : capitals ? FindCSSProperty(D.Name) : FindCSSPropertyBeyondTable(D.Name);
  if (!prop) prop = UnknownCSSProperty();
  D.Prop = prop;
  if (D.ApplyHook == &DefaultApplyHook && !(prop && prop->KeepsDefaultHook)) D.ApplyHook = nullptr;
  return ReadValue(D, ASection);
}

bool PrepareCustomName(TCSSValue& D, TCSSSection* ASection, bool HashesRead) {
  if (D.Tokens.empty() || HasAsciiCapitals(D.Name)) [[unlikely]]
    return PrepareOtherName(D, ASection, nullptr, HashesRead);
  if (!HashesRead) ReadHashColors(D.Tokens);
  const TCSSToken& first = D.Tokens.front();
  // No role starts with "-": the hook is the default one, kept only for a
  // record that keeps it.
  D.IsCustom = true;
  D.IsInherit = CSSTextIs(first.Text, "inherit");
  const TCSSPropRec* prop = FindCSSPropertyBeyondTable(D.Name);
  if (!prop) prop = UnknownCSSProperty();
  D.Prop = prop;
  if (prop && prop->KeepsDefaultHook)
    D.ApplyHook = &DefaultApplyHook;
  else
    D.ApplyHook = nullptr;
  return ReadValue(D, ASection);
}

}  // namespace cssdecl

bool TCSSValue::Prepare(TCSSSection* ASection, const TCSSPropRec* Known) {
  return cssdecl::Prepare(*this, ASection, Known);
}

void TCSSValue::GetAsText(WString& Text) const {
  Text = WrittenName();
  Text += u':';
  bool quote = false;
  if (!Tokens.empty() && Tokens.front().TokenType != ctURI)
    for (const TCSSToken& t : Tokens)
      if (t.TokenType == ctSpace || t.Text.find(u' ') != WString::npos) {
        quote = true;
        break;
      }
  if (quote) Text += u'\'';
  for (size_t i = 0; i < Tokens.size(); ++i) {
    const TCSSToken& t = Tokens[i];
    switch (t.TokenType) {
      case ctBlockStart: case ctBlockEnd: case ctColon: case ctSemicolon: case ctComma:
      case ctOpenPar: case ctClosePar: case ctOpenBr: case ctCloseBr:
        Text += t.Text;
        break;
      case ctHash:
        Text += u" #";
        Text += t.Text;
        break;
      case ctURI:
        Text += u"url('";
        Text += t.Text;
        Text += u"')";
        break;
      case ctSpace:
        Text += u' ';
        break;
      default:
        if (i > 0) Text += u' ';
        Text += t.Text;
        break;
    }
  }
  if (quote) Text += u'\'';
  if (Important) {
    Text += u"!important;";
  } else {
    while (!Text.empty() && Text.back() <= 0x20) Text.pop_back();
    Text += u';';
  }
}

// ---------------------------------------------------------------------------
// Sections
// ---------------------------------------------------------------------------

namespace {

// A new expression read from Tokens, with its count, in one block of the
// small-block pool: a sheet reads them by the hundred, and many are equal
// to one its rule holds and freed straight away.
std::shared_ptr<const TCSSCalcExpr> MakeCalcExpr(const TCSSTokens& Tokens) {
  return std::allocate_shared<const TCSSCalcExpr>(THtPoolAllocator<TCSSCalcExpr>(), Tokens);
}

}  // namespace

namespace {

// Gives the class names of S, of the compounds to its left and of its
// negations texts of their own.
void OwnClassNames(TCSSSelector& S) {
  for (TCSSSelector* c = &S; c; c = c->Next.get()) {
    for (TCSSClassRec& k : c->Classes) k.Name = WStringView(k.Name);
    for (auto& n : c->NotSelectors) OwnClassNames(*n);
  }
}

}  // namespace

void TCSSSection::AdoptTextStore(const TCSSTextStorePtr& Store) {
  if (TextStore == Store) return;
  if (TextStore) {
    for (auto& d : Declarations) {
      d->Name = WStringView(d->Name);
      for (TCSSToken& t : d->Tokens) t.Text = WStringView(t.Text);
      d->ViewTokens.Reset();
    }
    for (TCSSSelector* s : Selectors.Items) OwnClassNames(*s);
    Selectors.RecheckLeftToArena();
  }
  TextStore = Store;
  ExpandShorthands();
}

void TCSSSection::AppendValue(const TCSSValue& Declaration) {
  // The expanded list stays as it was before the copy came.
  SettleExpansion();
  auto copy = std::make_unique<TCSSValue>(Declaration);
  copy->Section = this;
  // The copy shares the calc() expressions of the original, which stay as
  // long as either rule holds them.
  TMeasure* const second = copy->Extra.FindMeasure2();
  for (TMeasureCalc* calc : {&copy->Measure.Calc, second ? &second->Calc : nullptr}) {
    if (!calc || !*calc) continue;
    std::shared_ptr<const TCSSCalcExpr> expr =
        calc->Expr() ? calc->Expr()->shared_from_this() : MakeCalcExpr(*calc->Tokens());
    *calc = expr.get();
    AddCalcObject(std::move(expr));
  }
  Declarations.push_back(std::move(copy));
}

void TCSSSection::DeleteValue(int32_t Index) {
  SettleExpansion();
  if (Index < 0 || size_t(Index) >= Declarations.size()) return;
  Declarations.erase(Declarations.begin() + Index);
  ExpandShorthands();
}

TCSSValue* TCSSSection::FindValue(std::string_view Name) const {
  // Expansion completes some value tokens (colour functions of border,
  // "inherit" in text-decoration): they read as after it.
  SettleExpansion();
  // An ASCII name (every caller's) is compared as it stands, without a
  // wide copy made for it.
  if (std::all_of(Name.begin(), Name.end(), [](char c) { return uint8_t(c) < 0x80; })) {
    for (const auto& d : Declarations)
      if (AsciiEqualsIgnoreCase(d->WrittenName(), Name)) return d.get();
    return nullptr;
  }
  const WString name = Utf8ToWide(Name);
  for (const auto& d : Declarations) {
    const WStringView text = d->WrittenName();
    if (AsciiEqualsIgnoreCase<WChar>(text, name)) return d.get();
  }
  return nullptr;
}

void TCSSSection::GetPropertyTokens(std::string_view Name, TCSSTokens& Tokens) const {
  const TCSSValue* value = FindValue(Name);
  if (value)
    Tokens = value->Tokens;
  else
    Tokens.clear();
}

const TCSSCalcExpr* TCSSSection::ShareCalc(const TCSSTokens& Tokens) {
  auto expr = MakeCalcExpr(Tokens);
  // The members of one shorthand come one after the other, and an
  // expansion made again reads the rule's expressions in their order: a
  // look at the last few finds them.
  const TCalcObjects& held = CalcObjects();
  const size_t look = std::min<size_t>(held.size(), 16);
  for (size_t i = held.size(); i > held.size() - look; --i)
    if (*held[i - 1] == *expr) return held[i - 1].get();
  const TCSSCalcExpr* made = expr.get();
  AddCalcObject(std::move(expr));
  return made;
}

const TCSSSection::TCalcObjects& TCSSSection::NoCalcObjects() {
  static const TCalcObjects none;
  return none;
}

WString TCSSSection::GetAsText() const {
  SettleExpansion();
  WString all, one;
  for (const auto& d : Declarations) {
    d->GetAsText(one);
    all += one;
  }
  return WString(CSSTrim(all));
}

bool TCSSMediaSet::AddNextToken(TCSSTokenizer& Tokenizer) {
  Tokenizer.NextToken();
  if (Tokenizer.AtEnd) return false;
  const TCSSTokenType type = Tokenizer.Token.TokenType;
  if (type != ctBlockStart && type != ctSemicolon) Tokens.push_back(Tokenizer.Token);
  return true;
}

}  // namespace ht
