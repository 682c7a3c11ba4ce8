// The CSS properties the engine knows, as one X-macro list. Each line is
// one property:
//
//   X(CSS name, C++ name, id, kind, inherited, percentage base, needs layout,
//     keyword enumeration, keyword prefix, members)
//
// - the CSS name is lower case, as written in style sheets;
// - the C++ name becomes cssprop::<name> (css/htmlcss_propids.h);
// - the id is the property's number in computed styles (Present, Values
//   slots, value caches); ids are unique and are not in list order;
// - the kind is a TCSSPropKind without its "pk" (Length, Number, Color,
//   String, Keyword, Compound);
// - inherited and needs layout are Y or n;
// - the percentage base is a TCSSPercentBase without its "pb";
// - the keyword enumeration is a type declared with HT_CSS_KEYWORDS, or
//   void for none, and the prefix is that of its value names ("" for none);
// - the members of a shorthand are the CSS names of its longhands,
//   separated by single spaces ("" for none).
//
// The list is in registration order: every longhand comes before the
// shorthands that name it (css/htmlcss_props.cpp checks this, and that ids
// and names are unique, at compile time). Adding a property is adding its
// line here.
//
// Ids 124 to 132 and 134 to 140 are kept for the SVG subsystem's
// properties.
#pragma once

// clang-format off
#define HT_CSS_PROPERTIES(X) \
  X("unknown",                    Unknown,                 0,   Number,   n, OwnWidth,    n, void,                    "",    "") \
  X("display",                    Display,                 1,   Keyword,  n, OwnWidth,    Y, TDisplayStyle,           "ds",  "") \
  X("float",                      Float,                   2,   Keyword,  n, OwnWidth,    n, TFloat,                  "f",   "") \
  X("page",                       Page,                    3,   Number,   n, OwnWidth,    n, void,                    "",    "") \
  X("pointer-events",             PointerEvents,           4,   Keyword,  Y, OwnWidth,    n, TCSSPointerEvents,       "pe",  "") \
  X("size",                       Size,                    5,   Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("position",                   Position,                6,   Keyword,  n, OwnWidth,    Y, TElementPosition,        "ep",  "") \
  X("column-rule",                ColumnRule,              7,   Compound, n, OwnWidth,    Y, void,                    "",    "") \
  X("column-gap",                 ColumnGap,               8,   Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("column-width",               ColumnWidth,             9,   Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("column-count",               ColumnCount,             10,  Number,   n, OwnWidth,    Y, void,                    "",    "") \
  X("transition",                 Transition,              11,  Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("transition-delay",           TransitionDelay,         12,  Number,   n, OwnWidth,    n, void,                    "",    "") \
  X("contenteditable",            ContentEditable,         13,  Keyword,  Y, OwnWidth,    n, void,                    "",    "") \
  X("appearance",                 Appearance,              14,  Keyword,  n, OwnWidth,    Y, TCSSAppearance,          "ca",  "") \
  X("min-width",                  MinWidth,                15,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("max-width",                  MaxWidth,                16,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("min-height",                 MinHeight,               17,  Length,   n, BlockHeight, Y, void,                    "",    "") \
  X("max-height",                 MaxHeight,               18,  Length,   n, BlockHeight, Y, void,                    "",    "") \
  X("line-height",                LineHeight,              19,  Length,   Y, FontSize,    Y, void,                    "",    "") \
  X("font-size",                  FontSize,                94,  Length,   Y, FontSize,    Y, void,                    "",    "") \
  X("font-family",                FontFamily,              21,  String,   Y, OwnWidth,    Y, void,                    "",    "") \
  X("font-style",                 FontStyle,               95,  Keyword,  Y, OwnWidth,    Y, TCSSFontStyle,           "cfs", "") \
  X("font-weight",                FontWeight,              96,  Keyword,  Y, OwnWidth,    Y, TCSSFontWeight,          "fw",  "") \
  X("font",                       Font,                    20,  Compound, n, FontSize,    Y, void,                    "",    "font-style font-weight font-size font-family") \
  X("text-indent",                TextIndent,              22,  Length,   Y, OwnWidth,    Y, void,                    "",    "") \
  X("letter-spacing",             LetterSpacing,           23,  Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("word-spacing",               WordSpacing,             155, Length,   n, FontSize,    Y, void,                    "",    "") \
  X("border-spacing",             BorderSpacing,           24,  Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("left",                       Left,                    25,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("top",                        Top,                     26,  Length,   n, BlockHeight, Y, void,                    "",    "") \
  X("right",                      Right,                   27,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("bottom",                     Bottom,                  28,  Length,   n, BlockHeight, Y, void,                    "",    "") \
  X("margin-left",                MarginLeft,              29,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("margin-top",                 MarginTop,               30,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("margin-right",               MarginRight,             31,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("margin-bottom",              MarginBottom,            32,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("margin",                     Margin,                  33,  Length,   n, BlockWidth,  Y, void,                    "",    "margin-top margin-right margin-bottom margin-left") \
  X("padding-left",               PaddingLeft,             34,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("padding-top",                PaddingTop,              35,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("padding-right",              PaddingRight,            36,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("padding-bottom",             PaddingBottom,           37,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("padding",                    Padding,                 38,  Length,   n, BlockWidth,  Y, void,                    "",    "padding-top padding-right padding-bottom padding-left") \
  X("width",                      Width,                   39,  Length,   n, BlockWidth,  Y, void,                    "",    "") \
  X("height",                     Height,                  40,  Length,   n, BlockHeight, Y, void,                    "",    "") \
  X("table-layout",               TableLayout,             41,  Keyword,  n, OwnWidth,    Y, TCSSTableLayout,         "tl",  "") \
  X("text-overflow",              TextOverflow,            42,  Keyword,  n, OwnWidth,    n, TCSSTextOverflow,        "to",  "") \
  X("draggable",                  Draggable,               43,  Keyword,  n, OwnWidth,    n, TCSSDraggable,           "dg",  "") \
  X("resize",                     Resize,                  52,  Keyword,  n, OwnWidth,    n, TElementResize,          "er",  "") \
  X("color",                      Color,                   44,  Color,    Y, OwnWidth,    n, void,                    "",    "") \
  X("page-break-before",          PageBreakBefore,         49,  Keyword,  n, OwnWidth,    n, TCSSPageBreak,           "pb",  "") \
  X("page-break-after",           PageBreakAfter,          50,  Keyword,  n, OwnWidth,    n, TCSSPageBreak,           "pb",  "") \
  X("page-break-inside",          PageBreakInside,         51,  Keyword,  Y, OwnWidth,    n, TCSSPageBreak,           "pb",  "") \
  X("box-reflect",                BoxReflect,              53,  Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("border-top-left-radius",     BorderTopLeftRadius,     56,  Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("border-top-right-radius",    BorderTopRightRadius,    57,  Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("border-bottom-left-radius",  BorderBottomLeftRadius,  58,  Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("border-bottom-right-radius", BorderBottomRightRadius, 59,  Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("border-radius",              BorderRadius,            55,  Length,   n, OwnWidth,    n, void,                    "",    "border-top-left-radius border-top-right-radius border-bottom-right-radius border-bottom-left-radius") \
  X("border-top-color",           BorderTopColor,          61,  Color,    n, OwnWidth,    n, void,                    "",    "") \
  X("border-right-color",         BorderRightColor,        62,  Color,    n, OwnWidth,    n, void,                    "",    "") \
  X("border-bottom-color",        BorderBottomColor,       63,  Color,    n, OwnWidth,    n, void,                    "",    "") \
  X("border-left-color",          BorderLeftColor,         64,  Color,    n, OwnWidth,    n, void,                    "",    "") \
  X("border-color",               BorderColor,             60,  Color,    n, OwnWidth,    n, void,                    "",    "border-top-color border-right-color border-bottom-color border-left-color") \
  X("border-top-width",           BorderTopWidth,          66,  Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("border-right-width",         BorderRightWidth,        67,  Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("border-bottom-width",        BorderBottomWidth,       68,  Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("border-left-width",          BorderLeftWidth,         69,  Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("border-width",               BorderWidth,             65,  Length,   n, OwnWidth,    Y, void,                    "",    "border-top-width border-right-width border-bottom-width border-left-width") \
  X("border-top-style",           BorderTopStyle,          71,  Keyword,  n, OwnWidth,    Y, TLineStyle,              "ls",  "") \
  X("border-right-style",         BorderRightStyle,        72,  Keyword,  n, OwnWidth,    Y, TLineStyle,              "ls",  "") \
  X("border-bottom-style",        BorderBottomStyle,       73,  Keyword,  n, OwnWidth,    Y, TLineStyle,              "ls",  "") \
  X("border-left-style",          BorderLeftStyle,         74,  Keyword,  n, OwnWidth,    Y, TLineStyle,              "ls",  "") \
  X("border-style",               BorderStyle,             70,  Keyword,  n, OwnWidth,    Y, TLineStyle,              "ls",  "border-top-style border-right-style border-bottom-style border-left-style") \
  X("border-top",                 BorderTop,               75,  Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("border-right",               BorderRight,             76,  Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("border-bottom",              BorderBottom,            77,  Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("border-left",                BorderLeft,              78,  Compound, n, OwnWidth,    Y, void,                    "",    "") \
  X("border",                     Border,                  54,  Compound, n, OwnWidth,    Y, void,                    "",    "border-color border-style border-width") \
  X("box-shadow",                 BoxShadow,               79,  Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("text-shadow",                TextShadow,              80,  Compound, Y, OwnWidth,    n, void,                    "",    "") \
  X("flex-direction",             FlexDirection,           81,  Keyword,  n, OwnWidth,    Y, TCSSFlexDirection,       "fd",  "") \
  X("justify-content",            JustifyContent,          82,  Keyword,  n, OwnWidth,    Y, TCSSJustifyContent,      "jc",  "") \
  X("align-items",                AlignItems,              83,  Keyword,  n, OwnWidth,    Y, TCSSAlignItems,          "ai",  "") \
  X("align-self",                 AlignSelf,               84,  Keyword,  n, OwnWidth,    Y, TCSSAlignItems,          "ai",  "") \
  X("flex-basis",                 FlexBasis,               85,  Length,   n, OwnWidth,    Y, void,                    "",    "") \
  X("flex-grow",                  FlexGrow,                86,  Number,   n, OwnWidth,    Y, void,                    "",    "") \
  X("flex-shrink",                FlexShrink,              87,  Number,   n, OwnWidth,    Y, void,                    "",    "") \
  X("flex-wrap",                  FlexWrap,                88,  Keyword,  n, OwnWidth,    Y, TCSSFlexWrap,            "fw",  "") \
  X("flex",                       Flex,                    89,  Compound, n, OwnWidth,    Y, void,                    "",    "flex-grow flex-shrink flex-basis") \
  X("order",                      Order,                   165, Number,   n, OwnWidth,    Y, void,                    "",    "") \
  X("text-transform",             TextTransform,           90,  Keyword,  Y, OwnWidth,    Y, TCSSTextTransform,       "ctt", "") \
  X("cursor",                     Cursor,                  91,  Keyword,  Y, OwnWidth,    n, TCSSCursor,              "ec",  "") \
  X("border-collapse",            BorderCollapse,          92,  Keyword,  Y, OwnWidth,    n, TBorderCollapse,         "bc",  "") \
  X("text-align",                 TextAlign,               93,  Keyword,  Y, OwnWidth,    Y, THAlign,                 "th",  "") \
  X("opacity",                    Opacity,                 97,  Number,   n, OwnWidth,    n, void,                    "",    "") \
  X("list-style-type",            ListStyleType,           98,  Keyword,  Y, OwnWidth,    Y, TListStyleType,          "lst", "") \
  X("list-style",                 ListStyle,               99,  Compound, Y, OwnWidth,    Y, void,                    "",    "list-style-type") \
  X("list-style-position",        ListStylePosition,       156, Keyword,  Y, OwnWidth,    Y, TCSSListStylePosition,   "lsp", "") \
  X("box-sizing",                 BoxSizing,               100, Keyword,  n, OwnWidth,    n, TBoxSizing,              "bs",  "") \
  X("text-decoration-style",      TextDecorationStyle,     46,  Keyword,  n, OwnWidth,    n, TCSSTextDecorationStyle, "ts",  "") \
  X("text-decoration-color",      TextDecorationColor,     45,  Color,    n, OwnWidth,    n, void,                    "",    "") \
  X("text-decoration-line",       TextDecorationLine,      47,  Keyword,  n, OwnWidth,    n, TCSSTextDecorationLine,  "tl",  "") \
  X("text-decoration",            TextDecoration,          48,  Compound, n, OwnWidth,    n, void,                    "",    "text-decoration-line text-decoration-color text-decoration-style") \
  X("vertical-align",             VerticalAlign,           101, Keyword,  n, OwnWidth,    Y, TVAlign,                 "va",  "") \
  X("overflow-x",                 OverflowX,               102, Keyword,  n, OwnWidth,    Y, TElementOverflow,        "eo",  "") \
  X("overflow-y",                 OverflowY,               103, Keyword,  n, OwnWidth,    Y, TElementOverflow,        "eo",  "") \
  X("overflow",                   Overflow,                104, Keyword,  n, OwnWidth,    Y, void,                    "",    "overflow-x overflow-y") \
  X("background",                 Background,              105, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("background-color",           BackgroundColor,         106, Color,    n, OwnWidth,    n, void,                    "",    "") \
  X("background-image",           BackgroundImage,         107, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("background-position-x",      BackgroundPositionX,     108, Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("background-position-y",      BackgroundPositionY,     109, Length,   n, OwnHeight,   n, void,                    "",    "") \
  X("background-position",        BackgroundPosition,      110, Length,   n, OwnWidth,    n, void,                    "",    "background-position-x background-position-y") \
  X("background-repeat",          BackgroundRepeat,        111, Keyword,  n, OwnWidth,    n, TBackgroundRepeat,       "br",  "") \
  X("background-attachment",      BackgroundAttachment,    112, Keyword,  n, OwnWidth,    n, TBackgroundAttachment,   "ba",  "") \
  X("background-origin",          BackgroundOrigin,        113, Keyword,  n, OwnWidth,    n, TBackgroundOrigin,       "bo",  "") \
  X("background-size",            BackgroundSize,          114, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("content",                    Content,                 116, String,   n, OwnWidth,    n, void,                    "",    "") \
  X("transform",                  Transform,               117, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("transform-origin",           TransformOrigin,         118, Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("visibility",                 Visibility,              119, Keyword,  n, OwnWidth,    n, TCSSVisibility,          "cv",  "") \
  X("z-index",                    ZIndex,                  120, Number,   n, OwnWidth,    n, void,                    "",    "") \
  X("direction",                  Direction,               121, Keyword,  Y, OwnWidth,    Y, TCSSDirection,           "cd",  "") \
  X("word-wrap",                  WordWrap,                122, Keyword,  Y, OwnWidth,    Y, TCSSWordWrap,            "ww",  "") \
  X("word-break",                 WordBreak,               123, Keyword,  Y, OwnWidth,    Y, TCSSWordBreak,           "wb",  "") \
  X("white-space",                WhiteSpace,              141, Keyword,  Y, OwnWidth,    Y, TWhiteSpace,             "ws",  "") \
  X("zoom",                       Zoom,                    142, Number,   n, OwnWidth,    Y, void,                    "",    "") \
  X("filter",                     Filter,                  143, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("hyphens",                    Hyphens,                 144, Keyword,  Y, OwnWidth,    n, TCSSHyphens,             "ch",  "") \
  X("tab-stops",                  TabStops,                145, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("tab-interval",               TabInterval,             146, Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("break-after",                BreakAfter,              133, Keyword,  n, OwnWidth,    n, TCSSBreakAfter,          "cba", "") \
  X("writing-mode",               WritingMode,             115, Keyword,  Y, OwnWidth,    n, TCSSWritingMode,         "wm",  "") \
  X("animation",                  Animation,               147, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("animation-name",             AnimationName,           148, String,   n, OwnWidth,    n, void,                    "",    "") \
  X("animation-duration",         AnimationDuration,       149, Number,   n, OwnWidth,    n, void,                    "",    "") \
  X("animation-timing-function",  AnimationTimingFunction, 150, Keyword,  n, OwnWidth,    n, TCSSTiming,              "tm",  "") \
  X("clear",                      Clear,                   151, String,   n, OwnWidth,    n, void,                    "",    "") \
  X("counter-reset",              CounterReset,            152, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("counter-increment",          CounterIncrement,        153, String,   n, OwnWidth,    n, void,                    "",    "") \
  X("transition-duration",        TransitionDuration,      154, Number,   n, OwnWidth,    n, void,                    "",    "") \
  X("mask-image",                 MaskImage,               157, Compound, n, OwnWidth,    n, void,                    "",    "") \
  X("outline-color",              OutlineColor,            159, Color,    n, OwnWidth,    n, void,                    "",    "") \
  X("outline-style",              OutlineStyle,            160, Keyword,  n, OwnWidth,    n, TLineStyle,              "ls",  "") \
  X("outline-width",              OutlineWidth,            161, Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("outline-offset",             OutlineOffset,           162, Length,   n, OwnWidth,    n, void,                    "",    "") \
  X("outline",                    Outline,                 158, Compound, n, OwnWidth,    n, void,                    "",    "outline-style outline-color outline-width") \
  X("font-feature-settings",      FontFeatureSettings,     163, Compound, Y, OwnWidth,    n, void,                    "",    "") \
  X("font-kerning",               FontKerning,             164, Keyword,  n, OwnWidth,    n, TFontKerningMode,        "km",  "") \
  X("overflow-wrap",              OverflowWrap,            166, Compound, Y, OwnWidth,    Y, void,                    "",    "word-wrap")
// clang-format on
