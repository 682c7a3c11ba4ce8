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
    if (!s->Present.test(cssprop::FontFamily)) {
      if (s->NoneAbove(cssprop::FontFamily)) break;
      continue;
    }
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

namespace {

enum : uint8_t { kNoLineHeight = 0, kLineHeightDeclared = 1, kLineHeightInFont = 2 };

// The line height S's own declarations give: a line-height declaration
// (not "inherit") or the part after the slash of a font shorthand, read
// into M (as Init left it). HasUnit: the shorthand's value had a unit.
uint8_t OwnLineHeight(const TBaseElementStyle& S, TMeasure& M, bool& HasUnit) {
  if (!S.Present.test(cssprop::LineHeight) && !S.Present.test(cssprop::Font)) return kNoLineHeight;
  for (TCSSValue* decl : S.Values) {
    const uint8_t id = decl->Prop ? decl->Prop->Id : 0;
    if (id == cssprop::LineHeight) {
      if (decl->IsInherit) continue;
      M.Assign(decl->Measure);
      return kLineHeightDeclared;
    }
    if (id != cssprop::Font) continue;
    TCSSTokenSequence cursor(decl->Tokens);
    while (cursor.Current && cursor.Current->TokenType != ctSlash && !CSSTextIs(cursor.Current->Text, "/"))
      cursor.Advance(1);
    if (!cursor.Current) break;  // no line height here: on to the parent
    cursor.Advance(1);
    M.SetFromTokens(cursor);
    const TCSSToken* t = cursor.Current;
    HasUnit = t && (t->TokenType == ctPercentage || t->TokenType == ctDimension);
    return kLineHeightInFont;
  }
  return kNoLineHeight;
}

}  // namespace

TBaseElementStyle::TLineHeightAbove TBaseElementStyle::LineHeightFrom(const TBaseElementStyle& S) {
  for (const TBaseElementStyle* s = &S; s; s = s->ParentStyle()) {
    TMeasure m;
    m.Init(nullptr);
    m.Flags = {TMeasureFlag::mfInitial};
    bool hasUnit = false;
    if (const uint8_t kind = OwnLineHeight(*s, m, hasUnit)) {
      TLineHeightAbove found;
      found.Known = m.Calc == nullptr;
      found.Kind = kind;
      found.HasUnit = hasUnit;
      found.Value = m.Value;
      found.Unit = m.Unit;
      found.Flags = m.Flags;
      return found;
    }
    if (s->AboveKnown) return s->LineHeightAbove;
  }
  TLineHeightAbove none;
  none.Known = true;
  return none;
}

void TBaseElementStyle::GetLineHeightMeasure(TMeasure& M) {
  M.Init(this);
  M.Flags = {TMeasureFlag::mfInitial};
  const bool quirks = IsQuirks(*this);
  const bool isInline = Display == TDisplayStyle::dsInline;
  // In quirks mode an inline box reads no further than its block.
  const bool toBlock = quirks && isInline;
  uint8_t kind = kNoLineHeight;
  bool hasUnit = false;
  for (TBaseElementStyle* e = this; e; e = e->ParentStyle()) {
    kind = OwnLineHeight(*e, M, hasUnit);
    if (kind != kNoLineHeight) break;
    if (toBlock && e->Display != TDisplayStyle::dsInline) break;
    // What the styles above give was read when this one inherited.
    if (!toBlock && e->AboveKnown && e->LineHeightAbove.Known) {
      const TLineHeightAbove& above = e->LineHeightAbove;
      kind = above.Kind;
      hasUnit = above.HasUnit;
      M.Value = above.Value;
      M.Unit = above.Unit;
      M.Flags = above.Flags;
      M.Calc = nullptr;
      break;
    }
    if (e->NoneAbove(cssprop::LineHeight) && e->NoneAbove(cssprop::Font)) break;
  }
  M.Style = this;
  M.Base = &FontSize;
  auto atLeastNormal = [&] {
    if (M.Unit == TMeasureUnit::muNone && !M.Flags.Contains(TMeasureFlag::mfInherit) && M.Value < 1.2f)
      M.Value = 1.2f;
  };
  if (kind == kLineHeightDeclared) {
    if (M.Flags.Contains(TMeasureFlag::mfNotAuto) && M.Flags.Contains(TMeasureFlag::mfInitial)) {
      M.Value = 1.2f;  // "normal"
      M.Unit = TMeasureUnit::muNone;
    }
    if (!quirks && isInline) atLeastNormal();
    return;
  }
  if (kind == kLineHeightInFont) {
    if (!hasUnit && !M.Flags.Contains(TMeasureFlag::mfInherit)) M.Unit = TMeasureUnit::muNone;
    if (M.Flags.Contains(TMeasureFlag::mfInherit) && !(Element && Element->StyledParent()))
      M.Flags.Include(TMeasureFlag::mfInitial);
    if (!quirks) atLeastNormal();
    return;
  }
  M.Init(this);
  M.Value = 1.2f;
  M.Unit = TMeasureUnit::muNone;
  M.Flags = {TMeasureFlag::mfNotAuto};
  M.Style = this;
  M.Base = &FontSize;
}

}  // namespace ht
