// Further property ids the computed style and its readers use as constants
// (the ids of the property table).
#pragma once

#include <cstdint>

#include "css/htmlcss_props.h"

namespace ht::cssprop {
inline constexpr uint8_t Page = 3, ColumnGap = 8, ColumnWidth = 9, ColumnCount = 10, Transition = 11,
                         TransitionDelay = 12, ContentEditable = 13, Appearance = 14, MinWidth = 15,
                         MaxWidth = 16, MinHeight = 17, MaxHeight = 18, BorderSpacing = 24, Left = 25, Top = 26,
                         Right = 27, Bottom = 28, MarginLeft = 29, MarginTop = 30, MarginRight = 31,
                         MarginBottom = 32, Margin = 33, PaddingLeft = 34, PaddingTop = 35, PaddingRight = 36,
                         PaddingBottom = 37, Padding = 38, Width = 39, Height = 40, TableLayout = 41,
                         TextOverflow = 42, Draggable = 43, TextDecorationColor = 45, TextDecorationStyle = 46,
                         TextDecorationLine = 47, TextDecoration = 48, PageBreakBefore = 49, PageBreakAfter = 50,
                         PageBreakInside = 51, Resize = 52, Border = 54, BorderRadius = 55, BorderTopWidth = 66,
                         BorderRightWidth = 67, BorderBottomWidth = 68, BorderLeftWidth = 69, BorderStyle = 70,
                         BorderTopStyle = 71, BorderLeftStyle = 74, BorderRight = 76, BorderBottom = 77,
                         FlexDirection = 81, JustifyContent = 82, AlignItems = 83, AlignSelf = 84,
                         FlexBasis = 85, FlexGrow = 86, FlexShrink = 87, FlexWrap = 88, TextTransform = 90,
                         Cursor = 91, BorderCollapse = 92, TextAlign = 93, FontStyle = 95,
                         ListStylePosition = 156, BoxSizing = 100, VerticalAlign = 101, OverflowX = 102,
                         OverflowY = 103, Overflow = 104, Background = 105, BackgroundColor = 106,
                         BackgroundImage = 107, BackgroundPositionX = 108, BackgroundPositionY = 109,
                         BackgroundPosition = 110, BackgroundRepeat = 111, BackgroundAttachment = 112,
                         BackgroundOrigin = 113, BackgroundSize = 114, WritingMode = 115, Visibility = 119,
                         ZIndex = 120, Direction = 121, WordWrap = 122, WordBreak = 123, WhiteSpace = 141,
                         Filter = 143, Hyphens = 144, TabStops = 145, TabInterval = 146, Animation = 147,
                         AnimationName = 148, AnimationDuration = 149, AnimationTimingFunction = 150,
                         Clear = 151, CounterReset = 152, CounterIncrement = 153, TransitionDuration = 154;
}  // namespace ht::cssprop
