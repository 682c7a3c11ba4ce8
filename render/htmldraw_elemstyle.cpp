#include "render/htmldraw_elemstyle.h"

#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_text.h"
#include "render/htmldraw.h"

namespace ht {

namespace {

using enum TCSSTokenType;

bool IsVarCall(const TCSSToken* T) {
  return T && T->TokenType == ctFunction && CSSTextIsIgnoreCase(T->Text, "var");
}

}  // namespace

const TBaseElementStyleClass& TElementStyle::ClassInfo() {
  static const TBaseElementStyleClass info("TElementStyle", &TBaseElementStyle::ClassInfo(),
                                           &HtFactory<TBaseElementStyle, TElementStyle>);
  return info;
}

TElement* TElementStyle::OwnerElement() const { return TElement::From(Element); }

bool TElementStyle::IsShareable() const { return TBaseElementStyle::IsShareable(); }

bool TElementStyle::HoldsSameValuesAs(const TBaseElementStyle& Other) const {
  const auto* o = dynamic_cast<const TElementStyle*>(&Other);
  return o && CustomProperties == o->CustomProperties && TBaseElementStyle::HoldsSameValuesAs(Other);
}

void TElementStyle::CopyValuesFrom(const TBaseElementStyle& Other) {
  TBaseElementStyle::CopyValuesFrom(Other);
  if (const auto* o = dynamic_cast<const TElementStyle*>(&Other)) {
    CustomProperties = o->CustomProperties;
    // The copied values may point into the other's substituted declarations.
    if (o->Vars_) Vars().Sections = o->Vars_->Sections;
  }
}

void TElementStyle::ResolveVariable(TCSSTokenSequence& Cursor) {
  // The element's own custom properties once a restyle computed them;
  // before that, the document-wide table of the sheet.
  const TCustomProperties* variables = CustomProperties.get();
  TElement* element = OwnerElement();
  TCSSStyleSheet* sheet = element && element->Document ? element->Document->GetStyleSheet() : nullptr;
  auto* table = !variables && sheet ? sheet->Variables.get() : nullptr;
  // Names substituted so far in this chain, to stop at a cycle.
  std::vector<WStringView> seen;
  while (IsVarCall(Cursor.Current)) {
    const int32_t start = Cursor.Index;
    Cursor.Advance(2);  // past var and the parenthesis, onto the name
    const TCSSTokens* found = nullptr;
    if ((variables || table) && Cursor.Current && Cursor.Current->Text.size() >= 2) {
      const WStringView name = Cursor.Current->Text;
      if (std::find(seen.begin(), seen.end(), name) != seen.end() ||
          int(seen.size()) >= kMaxVariableDepth) {
        Cursor.Current = nullptr;  // a cycle: the declaration is invalid
        Cursor.AtEnd = true;
        return;
      }
      if (variables) {
        found = variables->Find(name);
      } else {
        const WStringView bare = name.substr(2);  // the table files --x as x
        const int32_t slot = table->FindIndex(table->Hash(bare), bare);
        if (slot >= 0) found = &table->Table()[slot].Value->Tokens;
      }
      if (found) seen.push_back(name);
    }
    if (found) {
      Cursor.Init(const_cast<TCSSTokens&>(*found));
      continue;  // a value that is itself a var() resolves the same way
    }
    // Missing: a fallback after a comma stands in for the reference, up to
    // the parenthesis that closes var().
    TCSSTokens& tokens = *Cursor.Tokens;
    const int32_t comma = start + 3;
    if (comma + 1 < int32_t(tokens.size()) && tokens[comma].TokenType == ctComma) {
      int32_t end = comma + 1, depth = 0;
      for (; end < int32_t(tokens.size()); ++end) {
        const TCSSTokenType type = tokens[end].TokenType;
        if (type == ctOpenPar) ++depth;
        if (type == ctClosePar && depth-- == 0) break;
      }
      if (end > comma + 1) {
        // Copied first: the cursor may already run over the kept fallback.
        TCSSTokens fallback(tokens.begin() + comma + 1, tokens.begin() + end);
        TCSSTokens& kept = Vars().Fallback;
        kept = std::move(fallback);
        Cursor.Init(kept);
        return;
      }
    }
    Cursor.Index = start;  // no fallback: the reference stays as written
    Cursor.Current = &tokens[start];
    Cursor.AtEnd = false;
    return;
  }
}

void TElementStyle::GetFontFamily(std::string& Text) {
  const TCSSValue* decl = FindValueInherited(cssprop::FontFamily, true);
  if (!decl || decl->Tokens.empty() || CSSTextIsIgnoreCase(decl->Tokens[0].Text, "inherit")) {
    Text.clear();
    if (Element)
      Element->GetDefaultFontFamily(Text);
    else
      Text = "Arial";
    return;
  }
  TElement* element = OwnerElement();
  THtCanvas* canvas = element && element->Document ? element->Document->GetCanvas() : nullptr;
  const THtCanvasClass* canvasClass = canvas ? &canvas->ClassType() : HtDefaultCanvasClass();
  WString entry, last;
  auto finish = [&]() -> bool {
    while (!entry.empty() && entry.back() <= u' ') entry.pop_back();
    // A generic family always has a face: the list ends there even when
    // the family it maps to is installed under another name.
    static constexpr std::string_view kGeneric[] = {"serif", "sans-serif", "monospace", "cursive", "fantasy",
                                                    "system-ui"};
    const bool generic = std::any_of(std::begin(kGeneric), std::end(kGeneric),
                                     [&](std::string_view g) { return CSSTextIsIgnoreCase(entry, g); });
    if (canvasClass) canvasClass->MapGenericFontFamily(entry);
    last = std::move(entry);
    entry.clear();
    return generic || (canvasClass && canvasClass->FontExists(last));
  };
  for (const TCSSToken& t : decl->Tokens) {
    if (t.TokenType == ctComma) {
      if (finish()) break;
      continue;
    }
    if (t.TokenType == ctSpace) continue;
    if (!entry.empty()) entry += u' ';
    entry += t.Text;
  }
  if (!entry.empty()) finish();
  Text = WideToUtf8(last);
}

THtFont* TElementStyle::GetFont() {
  TElement* element = OwnerElement();
  THtFontCollection* fonts = element && element->Document ? element->Document->GetFontCollection() : nullptr;
  if (!fonts) return nullptr;
  TMeasure size;
  GetFontSizeMeasure(size);
  std::string family;
  GetFontFamily(family);
  // In CSS pixels: the canvas applies the document's zoom when it draws.
  THtFont& font = fonts->GetFont(element->Document->ResolveFontFamily(Utf8ToWide(family)), GetFontStylesWithoutLines(),
                                 size.ToPixels() * Zoom);
  font.SetScale(element->GetPixelScale());
  return &font;
}

uint32_t TElementStyle::ApplyOpacity(uint32_t Colour, float Opacity) {
  if (Opacity == 1.0f) return Colour;
  const int32_t alpha = RoundHalfAwayFromZero(float(Colour >> 24) * Opacity);
  const uint32_t a = uint32_t(std::clamp(alpha, int32_t(0), int32_t(255)));
  return (a << 24) | (Colour & 0x00FFFFFFu);
}

THtBrush* TElementStyle::GetOpacityBrush(uint32_t Colour, float Opacity) {
  TElement* element = OwnerElement();
  THtCanvas* canvas = element && element->Document ? element->Document->GetCanvas() : nullptr;
  return canvas ? &canvas->GetSolidBrush(ApplyOpacity(Colour, Opacity)) : nullptr;
}

bool HtStyleElementCSS(WStringView Type, WStringView Text, WString& CSS) {
  WStringView css;
  const bool used = HtStyleElementCSS(Type, Text, css);
  CSS.assign(css);
  return used;
}

bool HtStyleElementCSS(WStringView Type, WStringView Text, WStringView& CSS) {
  CSS = {};
  if (!Type.empty() && !CSSTextIsIgnoreCase(Type, "text/css")) return false;
  while (!Text.empty() && Text.front() <= u' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() <= u' ') Text.remove_suffix(1);
  size_t open = 0;
  if (Text.starts_with(u"<!--"))
    open = 4;
  else if (Text.starts_with(u"<![CDATA["))
    open = 9;
  if (open) {
    // The closing marker is taken as three characters; a text too short to
    // hold both markers yields nothing rather than overlapping them.
    const size_t end = Text.size() >= open + 3 ? Text.size() - 3 : open;
    Text = Text.substr(open, end - open);
  }
  CSS = Text;
  return true;
}

}  // namespace ht
