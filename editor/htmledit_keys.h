// Key codes and the actions of the editor's shortcut table. A window maps
// its key events on these codes; letters and digits are their upper-case
// ASCII codes. The Shift key itself is ekShiftKey for the left (or an
// unknown) Shift key and ekRightShiftKey for the right one.
#pragma once

#include <cstdint>

#include "base/htutils_base.h"

namespace ht {

enum THtEditorKey : int32_t {
  ekBackspace = 8, ekTab = 9, ekEnter = 13, ekShiftKey = 16, ekSpace = 32, ekPageUp = 33, ekPageDown = 34,
  ekEnd = 35, ekHome = 36, ekLeft = 37, ekUp = 38, ekRight = 39, ekDown = 40, ekInsert = 45, ekDelete = 46,
  ekNumAdd = 107, ekNumSubtract = 109, ekF7 = 118, ekRightShiftKey = 161, ekEquals = 187, ekMinus = 189, ekPeriod = 190,
};

#define HT_KEY_ACTION(X)                                                                                          \
  X(kaNone) X(kaPageUp) X(kaPageDown) X(kaDocumentEnd) X(kaRowEnd) X(kaLineEnd) X(kaDocumentStart)              \
  X(kaRowStart) X(kaLineStart) X(kaPreviousWord) X(kaLeft) X(kaParagraphStart) X(kaLineUp) X(kaNextWord)        \
  X(kaRight) X(kaParagraphEnd) X(kaLineDown) X(kaNoBreakSpace) X(kaCopy) X(kaPaste) X(kaCut) X(kaDelete)        \
  X(kaCutSelection) X(kaZoomReset) X(kaZoomIn) X(kaZoomOut) X(kaHeading1) X(kaHeading2) X(kaHeading3)           \
  X(kaHeading4) X(kaHeading5) X(kaLineHeight100) X(kaLineHeight200) X(kaLineHeight150) X(kaTransformUpper)      \
  X(kaTransformLower) X(kaSelectAll) X(kaBold) X(kaItalic) X(kaUnderline) X(kaSubscript) X(kaSuperscript)       \
  X(kaCopyright) X(kaRegistered) X(kaTrademark) X(kaEnDash) X(kaEmDash) X(kaEllipsis) X(kaAlignCenter)          \
  X(kaAlignLeft) X(kaAlignRight) X(kaIndent) X(kaUndo) X(kaSpellNext) X(kaDirectionLtr) X(kaDirectionRtl)
HT_DEFINE_ENUM(THtKeyAction, uint8_t, HT_KEY_ACTION)

// The action of the first table row that Key with the HtShift bits Shift
// matches (AltGr: the right Alt key is down); kaNone when none does.
THtKeyAction FindKeyAction(int32_t Key, uint32_t Shift, bool AltGr);
// Whether the action changes the document (refused when read-only).
bool KeyActionNeedsEditing(THtKeyAction Action);

}  // namespace ht
