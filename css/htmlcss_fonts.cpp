// The font of the computed style: the first family and the line height
// (the size is read in htmlcss_style.cpp, the style bits when declarations
// are applied).
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;

bool IsQuirks(TBaseElementStyle& S) { return S.Element && S.Element->GetQuirksMode(); }

}  // namespace

void TBaseElementStyle::GetFontFamily(std::string& Text) {
  for (TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (!s->Present.test(cssprop::FontFamily)) continue;
    const TCSSValue* decl = s->FindValue(cssprop::FontFamily);
    if (!decl || decl->Tokens.empty() || CSSTextIsIgnoreCase(decl->Tokens[0].Text, "inherit")) break;
    WString family;
    for (const TCSSToken& t : decl->Tokens) {
      if (t.TokenType == ctComma) break;
      if (!family.empty()) family += u' ';
      family += t.Text;
    }
    while (!family.empty() && family.back() <= u' ') family.pop_back();
    Text = WideToUtf8(family);
    return;
  }
  Text.clear();
  if (Element)
    Element->GetDefaultFontFamily(Text);
  else
    Text = "Arial";
}

void TBaseElementStyle::GetLineHeightMeasure(TMeasure& M) {
  M.Init(this);
  M.Flags = {TMeasureFlag::mfInitial};
  const bool quirks = IsQuirks(*this);
  const bool isInline = Display == TDisplayStyle::dsInline;
  auto own = [&] {
    M.Style = this;
    M.Base = &FontSize;
  };
  auto atLeastNormal = [&] {
    if (M.Unit == TMeasureUnit::muNone && !M.Flags.Contains(TMeasureFlag::mfInherit) && M.Value < 1.2f)
      M.Value = 1.2f;
  };
  for (TBaseElementStyle* e = this; e; e = e->ParentStyle()) {
    if (e->Present.test(cssprop::LineHeight) || e->Present.test(cssprop::Font)) {
      for (TCSSValue* decl : e->Values) {
        const uint8_t id = decl->Prop ? decl->Prop->Id : 0;
        if (id == cssprop::LineHeight) {
          if (decl->IsInherit) continue;
          M.Assign(decl->Measure);
          own();
          if (M.Flags.Contains(TMeasureFlag::mfNotAuto) && M.Flags.Contains(TMeasureFlag::mfInitial)) {
            M.Value = 1.2f;  // "normal"
            M.Unit = TMeasureUnit::muNone;
          }
          if (!quirks && isInline) atLeastNormal();
          return;
        }
        if (id != cssprop::Font) continue;
        TCSSTokenSequence cursor(decl->Tokens);
        while (cursor.Current && cursor.Current->TokenType != ctSlash &&
               !CSSTextIs(cursor.Current->Text, "/"))
          cursor.Advance(1);
        if (!cursor.Current) break;  // no line height here: on to the parent
        cursor.Advance(1);
        M.SetFromTokens(cursor);
        own();
        const TCSSToken* t = cursor.Current;
        const bool hasUnit = t && (t->TokenType == ctPercentage || t->TokenType == ctDimension);
        if (!hasUnit && !M.Flags.Contains(TMeasureFlag::mfInherit)) M.Unit = TMeasureUnit::muNone;
        if (M.Flags.Contains(TMeasureFlag::mfInherit) && !(Element && Element->StyledParent()))
          M.Flags.Include(TMeasureFlag::mfInitial);
        if (!quirks) atLeastNormal();
        return;
      }
    }
    if (quirks && isInline && e->Display != TDisplayStyle::dsInline) break;
  }
  M.Init(this);
  M.Value = 1.2f;
  M.Unit = TMeasureUnit::muNone;
  M.Flags = {TMeasureFlag::mfNotAuto};
  own();
}

}  // namespace ht
