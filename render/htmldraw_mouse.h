// The mouse vocabulary shared by the element code and the document's mouse
// routing: shift-state bits, platform cursor values, the current mouse
// event, the drag and resize state the document keeps for its elements,
// and the resize handles of a box.
//
// Resize handles are numbered 1 top left, 2 top middle, 3 top right, 4
// middle left, 5 middle right, 6 bottom left, 7 bottom middle, 8 bottom
// right; 0 is none.
#pragma once

#include <cstdint>

#include "base/htutils_geometry.h"
#include "css/htmlcss_types.h"

namespace ht {

class TElement;

// Mouse and key state of a mouse call (the platform's shift-state bits).
namespace HtShift {
constexpr uint32_t ssShift = 0x01;
constexpr uint32_t ssAlt = 0x02;
constexpr uint32_t ssCtrl = 0x04;
constexpr uint32_t ssLeft = 0x08;
constexpr uint32_t ssRight = 0x10;
constexpr uint32_t ssMiddle = 0x20;
constexpr uint32_t ssDouble = 0x40;
}  // namespace HtShift

// Platform cursor values; a host maps them to its own cursors.
namespace HtCursor {
constexpr int16_t crDefault = 0;
constexpr int16_t crCross = -3;
constexpr int16_t crIBeam = -4;
constexpr int16_t crSizeNESW = -6;
constexpr int16_t crSizeNS = -7;
constexpr int16_t crSizeNWSE = -8;
constexpr int16_t crSizeWE = -9;
constexpr int16_t crHSplit = -14;
constexpr int16_t crVSplit = -15;
constexpr int16_t crHelp = -20;
constexpr int16_t crHandPoint = -21;
}  // namespace HtCursor

// The platform cursor for a CSS cursor value.
int16_t CSSCursorToCursor(TCSSCursor Cursor);
// The handle of R under the point (4 px outside to 8 px inside an edge, 4
// px either side of a middle), 0 when none.
uint8_t ResizeHandleAt(const TRectF& R, int32_t X, int32_t Y);
// The cursor of a handle; crDefault for 0.
int16_t ResizeHandleCursor(uint8_t Handle);
// What a handle changes: the width, the height, and which edges move.
bool HandleChangesWidth(uint8_t Handle);
bool HandleChangesHeight(uint8_t Handle);
bool HandleMovesLeft(uint8_t Handle);
bool HandleMovesTop(uint8_t Handle);

// The document's current mouse event.
struct THtMouseEvent {
  int32_t Button = 0;  // 1 left, 2 middle, 3 right, 0 none
  int32_t PageX = 0, PageY = 0;      // document pixels, rounded
  int32_t ClientX = 0, ClientY = 0;  // host-window pixels
  TElement* Target = nullptr;        // the element under the mouse
  uint32_t Shift = 0;
  bool StopProcessing = false;  // ends the drain of the event queue
};

// The mouse state of a document that its elements read and write while
// they are hovered, pressed, dragged and resized.
struct THtMouseState {
  THtMouseEvent Event;
  // The cursor to show, and the one shown when nothing asks for another.
  int16_t Cursor = HtCursor::crDefault;
  int16_t DefaultCursor = HtCursor::crDefault;
  // The element whose drag is armed or running; where the drag started
  // (document px) and the element's computed position at that moment.
  TElement* DragElement = nullptr;
  int32_t DragStartX = 0, DragStartY = 0;
  TElementPosition DragPosition = TElementPosition::epStatic;
  // Handle of the running resize; image crop and aspect options.
  uint8_t ResizeHandle = 0;
  bool CropOnResize = false;
  bool KeepAspectRatio = false;
  // Elements may be resized by their edges and handles.
  bool ResizeEnabled = true;
  // Edit frames: nothing is painted while the colour's alpha is 0.
  uint32_t HighlightColor = 0;
  bool HighlightCurrentBlock = false;  // tint and frame of the caret's block
  bool Editable = false;               // resize handles are shown
  bool ImageHandles = false;           // images get corner handles only
  bool HandlePressed = false;          // a handle is being dragged
  uint8_t HandleKind = 0;              // 1: round knobs, else square
  // An element a drop has used up (a group tag that ungrouped a table):
  // the document removes it once the release has been handled.
  TElement* RemoveAfterDrop = nullptr;
};

}  // namespace ht
