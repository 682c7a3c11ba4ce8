// The editor's unit: registers the program resources the context items
// show (the emoji pictures, compiled in by CMake).
#include "editor/htmledit_items_misc.h"

namespace ht {

// Written by CMake from editor/resources/emoji.
void HtRegisterEmojiResources();

namespace {

void StartEditorResources(IHtHost&) { HtRegisterEmojiResources(); }
void StopEditorResources() {}

}  // namespace

const THtUnit& HtEditorResourcesUnit() {
  static constexpr THtUnit unit{"editor resources", 6, &StartEditorResources, &StopEditorResources};
  return unit;
}

}  // namespace ht
