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

// Property ids whose declarations keep the default apply hook.
bool KeepsDefaultHook(uint8_t Id) {
  switch (Id) {
    case 6: case 11: case 47: case 48: case 95: case 106: case 107: case 108: case 109: case 110: case 112:
    case 114: case 119: case 120: case 121: case 122: case 123: case 142: case 144: case 147: case 148:
    case 149: case 150: case 151: case 152: case 153: case 154:
    // The SVG subsystem's properties.
    case 124: case 125: case 126: case 128: case 129: case 130: case 132: case 134: case 135: case 136:
    case 137: case 138: case 139: case 140:
      return true;
    default:
      return false;
  }
}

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

// The colour of a hash token's text ("fff" is #fff). Short ASCII texts, the
// usual ones, are read without building a string.
uint32_t HashColor(WStringView Text) {
  char buf[32];
  if (Text.size() < sizeof(buf) &&
      std::all_of(Text.begin(), Text.end(), [](WChar c) { return c < 0x80; })) {
    buf[0] = '#';
    for (size_t i = 0; i < Text.size(); ++i) buf[i + 1] = char(Text[i]);
    return StrToHTMLColor(std::string_view(buf, Text.size() + 1));
  }
  return StrToHTMLColor("#" + WideToUtf8(Text));
}

}  // namespace

const TMeasure& TCSSSecondMeasure::Initial() { return InitialMeasure(); }

bool TCSSValue::Prepare(TCSSSection* ASection, const TCSSPropRec* Known) {
  const WStringView written = NameToken.Text;
  if (std::any_of(written.begin(), written.end(), [](WChar c) { return c >= u'A' && c <= u'Z'; })) {
    WString lower(written);
    for (WChar& c : lower) c = AsciiLower(c);
    Name = lower;
  } else {
    Name.Share(NameToken.Text);
  }
  ApplyHook = nullptr;
  if (Name.empty() || Tokens.empty()) return true;
  ApplyHook = &DefaultApplyHook;
  for (TCSSToken& t : Tokens)
    if (t.TokenType == TT::ctHash && t.Code == 0) {
      const uint32_t color = HashColor(t.Text);
      if (color != HtColorInvalid) t.Code = color;
    }
  TCSSToken& first = Tokens.front();
  if (CSSTextIs(Name, "background"))
    ApplyHook = &ApplyBackground;
  else if (CSSTextIs(Name, "display"))
    ApplyHook = &ApplyDisplay;
  else if (CSSTextIs(Name, "font-weight"))
    ApplyHook = &ApplyFontWeight;
  else if (CSSTextIs(Name, "white-space"))
    ApplyHook = &ApplyWhiteSpace;
  else if (CSSTextIs(Name, "text-decoration") || CSSTextIs(Name, "text-decoration-line"))
    first.Code = TextDecorationBits(first.Text);
  IsCustom = Name[0] == u'-';
  IsInherit = CSSTextIs(first.Text, "inherit");
  Prop = Known ? Known : FindCSSProperty(Name);
  if (!Prop) Prop = FindCSSProperty(u"unknown");
  if (ApplyHook == &DefaultApplyHook && !(Prop && KeepsDefaultHook(Prop->Id))) ApplyHook = nullptr;
  if (IsInherit) {
    first.Code = CSSValueInherit;
    return true;
  }
  if (!Prop) return true;  // no property table
  switch (Prop->Kind) {
    case TCSSPropKind::pkColor: {
      TCSSTokenSequence cursor(Tokens);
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
      TCSSTokens* tokens = &Tokens;
      if (first.TokenType == TT::ctFunction && CSSTextIsIgnoreCase(first.Text, "calc") && ASection) {
        auto calc = std::make_unique<TCSSCalcValueObject>();
        calc->Tokens = Tokens;
        tokens = &calc->Tokens;
        ASection->CalcObjects.push_back(std::move(calc));
      }
      TCSSTokenSequence cursor(*tokens);
      Measure.SetFromTokens(cursor);
      if (!cursor.AtEnd && CSSTextIs(cursor.Current->Text, "/")) {
        cursor.Advance(1);
        Measure2.Make().SetFromTokens(cursor);
      } else {
        Measure2.Reset();
      }
      if (Prop->Id == cssprop::LineHeight && first.TokenType != TT::ctPercentage &&
          first.TokenType != TT::ctDimension)
        Measure.Unit = TMeasureUnit::muNone;
      if (Prop->Id == cssprop::FontSize && CSSTextIs(first.Text, "medium")) Measure.SetPixels(18);
      return true;
    }
    default:
      return true;
  }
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
