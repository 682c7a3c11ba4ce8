// Declarations: preparing a declaration just read, writing it back as CSS
// text, and editing and searching the declarations of a rule section.
#include <algorithm>

#include "css/htmlcss_parser.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_text.h"
#include "markup/htutils_colors.h"

namespace ht {

using TT = TCSSTokenType;

namespace {

const TMeasure& InitialMeasure() {
  static const TMeasure initial = [] {
    TMeasure m;
    m.Flags = {TMeasureFlag::mfInitial};
    return m;
  }();
  return initial;
}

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
  uint8_t digits[8];
  const size_t n = Text.size();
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

}  // namespace

const TMeasure& TCSSSecondMeasure::Initial() { return InitialMeasure(); }

namespace {

// The colours of hash tokens, once per declaration.
inline void ReadHashColors(TCSSTokens& Tokens) {
  TCSSToken* t = Tokens.data();
  for (size_t i = 0, n = Tokens.size(); i < n; ++i)
    if (t[i].TokenType == TT::ctHash && t[i].Code == 0) {
      const uint32_t color = HashColor(t[i].Text);
      if (color != HtColorInvalid) t[i].Code = color;
    }
}

// What the declaration's name decides before the property: its own apply
// hook, or text-decoration's line bits in the first token.
inline TCSSApplyHook NameHook(TCSSNameRole Role, TCSSToken& First) {
  switch (Role) {
    case TCSSNameRole::Background: return &ApplyBackground;
    case TCSSNameRole::Display: return &ApplyDisplay;
    case TCSSNameRole::FontWeight: return &ApplyFontWeight;
    case TCSSNameRole::WhiteSpace: return &ApplyWhiteSpace;
    case TCSSNameRole::TextDecoration: First.Code = TextDecorationBits(First.Text); break;
    case TCSSNameRole::None: break;
  }
  return &DefaultApplyHook;
}

// The value as its property's kind reads it, once Prop, the hook and the
// flags are set; false means the declaration is to be dropped.
[[gnu::always_inline]] inline bool ReadValue(TCSSValue& D, TCSSSection* ASection) {
  const TCSSPropRec* Prop = D.Prop;
  TCSSToken& first = D.Tokens.front();
  if (D.IsInherit) {
    first.Code = CSSValueInherit;
    return true;
  }
  if (!Prop) return true;  // no property table
  switch (Prop->Kind) {
    case TCSSPropKind::pkColor: {
      // A hash token's colour was read with the others: the colour reader
      // takes it as it is, when there is one.
      if (first.TokenType == TT::ctHash) return first.Code != 0;
      TCSSTokenSequence cursor(D.Tokens);
      uint32_t color = first.Code;
      const bool read = cursor.ReadColor(color);
      // A name that is no colour drops the declaration.
      if (first.TokenType == TT::ctIdent && first.Code == HtColorInvalid) return false;
      first.Code = color;
      return read;
    }
    case TCSSPropKind::pkKeyword: {
      if (!Prop->KeywordType) {
        first.Code = 0;
        return true;
      }
      int ordinal = 0;
      if (Prop->MatchKeyword(first.Text, ordinal)) {
        first.Code = uint32_t(ordinal);
        return true;
      }
      first.Code = CSSValueUnknown;
      return Prop->Id != cssprop::FontWeight;
    }
    case TCSSPropKind::pkLength: {
      if (first.TokenType == TT::ctNumber || first.TokenType == TT::ctPercentage ||
          first.TokenType == TT::ctDimension) {
        // The common value: one number, never followed by a second measure
        // since the reader stays on it.
        D.Measure.SetFromNumber(first);
        D.Measure2.Reset();
        if (Prop->Id == cssprop::LineHeight && first.TokenType == TT::ctNumber) D.Measure.Unit = TMeasureUnit::muNone;
        return true;
      }
      TCSSTokens* tokens = &D.Tokens;
      if (first.TokenType == TT::ctFunction && CSSTextIsIgnoreCase(first.Text, "calc") && ASection) {
        auto calc = std::make_unique<TCSSCalcValueObject>();
        calc->Tokens = D.Tokens;
        tokens = &calc->Tokens;
        ASection->CalcObjects.push_back(std::move(calc));
      }
      TCSSTokenSequence cursor(*tokens);
      D.Measure.SetFromTokens(cursor);
      if (!cursor.AtEnd && CSSTextIs(cursor.Current->Text, "/")) {
        cursor.Advance(1);
        D.Measure2.Make().SetFromTokens(cursor);
      } else {
        D.Measure2.Reset();
      }
      if (Prop->Id == cssprop::LineHeight && first.TokenType != TT::ctPercentage &&
          first.TokenType != TT::ctDimension)
        D.Measure.Unit = TMeasureUnit::muNone;
      if (Prop->Id == cssprop::FontSize && CSSTextIs(first.Text, "medium")) D.Measure.SetPixels(18);
      return true;
    }
    default:
      return true;
  }
}

}  // namespace

bool TCSSValue::Prepare(TCSSSection* ASection, const TCSSPropRec* Known) {
  const WStringView written = NameToken.Text;
  // Nearly every name is one of the property table's, written in lower
  // case, or a shorthand member's named by its record: then the name is
  // the record's, and the record tells what the name decides.
  const TCSSPropRec* named;
  if (Known)
    named = Known->LowerCaseName && written.size() == Known->Name.size() &&
                    (written.data() == Known->Name.data() || written == WStringView(Known->Name))
                ? Known
                : nullptr;
  else
    named = FindTableCSSProperty(written);
  if (named && !written.empty()) {
    Name.Share(NameToken.Text);
    ApplyHook = nullptr;
    if (Tokens.empty()) return true;
    ReadHashColors(Tokens);
    TCSSToken& first = Tokens.front();
    if (named->NameRole == TCSSNameRole::None)
      ApplyHook = named->KeepsDefaultHook ? &DefaultApplyHook : nullptr;
    else if ((ApplyHook = NameHook(named->NameRole, first)) == &DefaultApplyHook && !named->KeepsDefaultHook)
      ApplyHook = nullptr;
    IsCustom = written[0] == u'-';
    IsInherit = CSSTextIs(first.Text, "inherit");
    Prop = named;
    return ReadValue(*this, ASection);
  }
  const bool capitals =
      std::any_of(written.begin(), written.end(), [](WChar c) { return c >= u'A' && c <= u'Z'; });
  if (capitals) {
    WString lower(written);
    for (WChar& c : lower) c = AsciiLower(c);
    Name = lower;
  } else {
    Name.Share(NameToken.Text);
  }
  ApplyHook = nullptr;
  if (Name.empty() || Tokens.empty()) return true;
  ReadHashColors(Tokens);
  TCSSToken& first = Tokens.front();
  ApplyHook = NameHook(CSSNameRole(Name), first);
  IsCustom = Name[0] == u'-';
  IsInherit = CSSTextIs(first.Text, "inherit");
  // Without capitals, the table was asked for this very name above.
  Prop = Known ? Known : capitals ? FindCSSProperty(Name) : FindCSSPropertyBeyondTable(Name);
  if (!Prop) Prop = UnknownCSSProperty();
  if (ApplyHook == &DefaultApplyHook && !(Prop && Prop->KeepsDefaultHook)) ApplyHook = nullptr;
  return ReadValue(*this, ASection);
}

void TCSSValue::GetAsText(WString& Text) const {
  Text = NameToken.Text;
  Text += u':';
  bool quote = false;
  if (!Tokens.empty() && Tokens.front().TokenType != TT::ctURI)
    for (const TCSSToken& t : Tokens)
      if (t.TokenType == TT::ctSpace || t.Text.find(u' ') != WString::npos) {
        quote = true;
        break;
      }
  if (quote) Text += u'\'';
  for (size_t i = 0; i < Tokens.size(); ++i) {
    const TCSSToken& t = Tokens[i];
    switch (t.TokenType) {
      case TT::ctBlockStart: case TT::ctBlockEnd: case TT::ctColon: case TT::ctSemicolon: case TT::ctComma:
      case TT::ctOpenPar: case TT::ctClosePar: case TT::ctOpenBr: case TT::ctCloseBr:
        Text += t.Text;
        break;
      case TT::ctHash:
        Text += u" #";
        Text += t.Text;
        break;
      case TT::ctURI:
        Text += u"url('";
        Text += t.Text;
        Text += u"')";
        break;
      case TT::ctSpace:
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
      d->NameToken.Text = WStringView(d->NameToken.Text);
      for (TCSSToken& t : d->Tokens) t.Text = WStringView(t.Text);
    }
    for (auto& s : Selectors.Owned) OwnClassNames(*s);
  }
  TextStore = Store;
  ExpandShorthands();
}

void TCSSSection::AppendValue(const TCSSValue& Declaration) {
  auto copy = std::make_unique<TCSSValue>(Declaration);
  copy->Section = this;
  // calc() tokens belong to the section of the declaration; the copy gets
  // its own so that it outlives the original's section.
  for (TMeasure* m : {&copy->Measure, copy->Measure2.Find()})
    if (m && m->Calc) {
      auto calc = std::make_unique<TCSSCalcValueObject>();
      calc->Tokens = *m->Calc;
      m->Calc = &calc->Tokens;
      CalcObjects.push_back(std::move(calc));
    }
  Declarations.push_back(std::move(copy));
}

void TCSSSection::DeleteValue(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Declarations.size()) return;
  Declarations.erase(Declarations.begin() + Index);
  ExpandShorthands();
}

TCSSValue* TCSSSection::FindValue(std::string_view Name) const {
  const WString name = Utf8ToWide(Name);
  for (const auto& d : Declarations) {
    const WStringView text = d->NameToken.Text;
    if (text.size() == name.size() &&
        std::equal(text.begin(), text.end(), name.begin(), [](WChar a, WChar b) { return AsciiLower(a) == AsciiLower(b); }))
      return d.get();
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

WString TCSSSection::GetAsText() const {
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
  const TT type = Tokenizer.Token.TokenType;
  if (type != TT::ctBlockStart && type != TT::ctSemicolon) Tokens.push_back(Tokenizer.Token);
  return true;
}

}  // namespace ht
