// The apply hooks the parser gives declarations. Until the computed style
// reads display, background, font-weight and white-space into fields of
// its own, those hooks hand the declaration to ApplyValue like the default
// hook does.
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_style.h"

namespace ht {

void DefaultApplyHook(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor) {
  Style.ApplyValue(Declaration, Cursor);
}

void ApplyBackground(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor) {
  Style.ApplyValue(Declaration, Cursor);
}

void ApplyDisplay(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor) {
  Style.ApplyValue(Declaration, Cursor);
}

void ApplyFontWeight(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor) {
  Style.ApplyValue(Declaration, Cursor);
}

void ApplyWhiteSpace(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor) {
  Style.ApplyValue(Declaration, Cursor);
}

}  // namespace ht
