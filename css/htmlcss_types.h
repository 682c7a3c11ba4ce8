// The enumerations shared by the whole CSS engine and by the subsystems that
// read computed styles: token kinds, length units, property kinds, the
// keyword enumerations of the property table, pseudo-classes, media types,
// transform functions and background sizes.
//
// Keyword enumerations are declared with HT_CSS_KEYWORDS, which adds a
// TCSSKeywordType descriptor to the X-macro name table: the property table
// refers to an enumeration through it, and a keyword matches a value when
// the property's prefix followed by the keyword with every "-" removed equals
// the value's name, ignoring ASCII case ("inline-block" under "ds" is
// dsInlineBlock).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

// A keyword enumeration as the property table sees it: its type name and
// its value names in ordinal order.
struct TCSSKeywordType {
  std::string_view Name;
  std::span<const std::string_view> ValueNames;
};

#define HT_CSS_KEYWORDS(Type, LIST)                                                   \
  HT_DEFINE_ENUM(Type, uint8_t, LIST)                                                  \
  inline constexpr TCSSKeywordType Type##_Keywords_{#Type, Type##_Names_};             \
  constexpr const TCSSKeywordType* CSSKeywordTypeOf(Type) { return &Type##_Keywords_; }

// The descriptor of a keyword enumeration: CSSKeywordType<TDisplayStyle>().
template <class E>
constexpr const TCSSKeywordType* CSSKeywordType() {
  return CSSKeywordTypeOf(E{});
}

// Codes that stand in a declaration's first value token in place of a
// keyword ordinal, colour or number.
inline constexpr uint32_t CSSValueInherit = 888;  // the keyword "inherit"
inline constexpr uint32_t CSSValueUnknown = 999;  // a keyword the enumeration lacks

// ---------------------------------------------------------------------------
// Tokens and lengths
// ---------------------------------------------------------------------------

// Token kinds; consumers use the ordinals as numbers.
#define HT_CSS_TOKEN_TYPE(X)                                                              \
  X(ctUnknown) X(ctIdent) X(ctAtKeyword) X(ctString) X(ctBlockStart) X(ctBlockEnd)        \
  X(ctHash) X(ctNumber) X(ctPercentage) X(ctDimension) X(ctURI) X(ctCDO) X(ctCDC)        \
  X(ctComment) X(ctFunction) X(ctColon) X(ctSemicolon) X(ctComma) X(ctOpenPar)           \
  X(ctClosePar) X(ctDelimiter) X(ctOpenBr) X(ctCloseBr) X(ctSlash) X(ctSpace)
HT_DEFINE_ENUM(TCSSTokenType, uint8_t, HT_CSS_TOKEN_TYPE)
#undef HT_CSS_TOKEN_TYPE

// Units of a length; muNone is a bare number (a line-height factor, a
// factor inside calc()).
#define HT_MEASURE_UNIT(X)                                                                \
  X(muPX) X(muPercent) X(muIN) X(muMM) X(muPt) X(muCM) X(muEM) X(muEX) X(muPC) X(muMS)    \
  X(muS) X(muREM) X(muVW) X(muVH) X(muDeg) X(muNone)
HT_DEFINE_ENUM(TMeasureUnit, uint8_t, HT_MEASURE_UNIT)
#undef HT_MEASURE_UNIT

// Bits of TMeasureFlags. Without mfNotAuto a length is auto; mfZero marks a
// value of 0; mfChanged is kept for its users and never set by TMeasure.
#define HT_MEASURE_FLAG(X)                                                                \
  X(mfNotAuto) X(mfInherit) X(mfInitial) X(mfLeft) X(mfRight) X(mfCenter) X(mfTop)        \
  X(mfBottom) X(mfChanged) X(mfZero)
HT_DEFINE_ENUM(TMeasureFlag, uint8_t, HT_MEASURE_FLAG)
#undef HT_MEASURE_FLAG
using TMeasureFlags = THtSet<TMeasureFlag, uint16_t>;

// ---------------------------------------------------------------------------
// Property table
// ---------------------------------------------------------------------------

// How the value of a declaration is read.
#define HT_CSS_PROP_KIND(X) X(pkLength) X(pkNumber) X(pkColor) X(pkString) X(pkKeyword) X(pkCompound)
HT_DEFINE_ENUM(TCSSPropKind, uint8_t, HT_CSS_PROP_KIND)
#undef HT_CSS_PROP_KIND

// What a percentage of a length property refers to.
#define HT_CSS_PERCENT_BASE(X) X(pbOwnWidth) X(pbOwnHeight) X(pbFontSize) X(pbBlockWidth) X(pbBlockHeight)
HT_DEFINE_ENUM(TCSSPercentBase, uint8_t, HT_CSS_PERCENT_BASE)
#undef HT_CSS_PERCENT_BASE

// The keyword enumerations of the property table, with their prefixes in
// the comments.
#define HT_KW(X) X(dsInline) X(dsBlock) X(dsInlineBlock) X(dsNone) X(dsTable) X(dsTableRow) \
  X(dsTableRowGroup) X(dsTableCell) X(dsListItem) X(dsFlex) X(dsInlineFlex) X(dsInlineTable)
HT_CSS_KEYWORDS(TDisplayStyle, HT_KW)  // "ds"
#undef HT_KW
#define HT_KW(X) X(fNone) X(fLeft) X(fRight) X(fFootNote)
HT_CSS_KEYWORDS(TFloat, HT_KW)  // "f"
#undef HT_KW
#define HT_KW(X) X(peAuto) X(peNone)
HT_CSS_KEYWORDS(TCSSPointerEvents, HT_KW)  // "pe"
#undef HT_KW
#define HT_KW(X) X(epStatic) X(epRelative) X(epAbsolute) X(epFixed) X(epRunning)
HT_CSS_KEYWORDS(TElementPosition, HT_KW)  // "ep"
#undef HT_KW
#define HT_KW(X) X(caNone) X(caButton) X(caCheckbox) X(caRadio)
HT_CSS_KEYWORDS(TCSSAppearance, HT_KW)  // "ca"
#undef HT_KW
#define HT_KW(X) X(tlAuto) X(tlFixed)
HT_CSS_KEYWORDS(TCSSTableLayout, HT_KW)  // "tl"
#undef HT_KW
#define HT_KW(X) X(toClip) X(toEllipsis)
HT_CSS_KEYWORDS(TCSSTextOverflow, HT_KW)  // "to"
#undef HT_KW
#define HT_KW(X) X(dgFalse) X(dgTrue) X(dgAuto)
HT_CSS_KEYWORDS(TCSSDraggable, HT_KW)  // "dg"
#undef HT_KW
#define HT_KW(X) X(tsSolid) X(tsDouble) X(tsDotted) X(tsDashed) X(tsWavy)
HT_CSS_KEYWORDS(TCSSTextDecorationStyle, HT_KW)  // "ts"
#undef HT_KW
#define HT_KW(X) X(tlNone) X(tlUnderline) X(tlOverLine) X(tlLineThrough)
HT_CSS_KEYWORDS(TCSSTextDecorationLine, HT_KW)  // "tl"
#undef HT_KW
#define HT_KW(X) X(pbAuto) X(pbAlways) X(pbAvoid) X(pbLeft) X(pbRight)
HT_CSS_KEYWORDS(TCSSPageBreak, HT_KW)  // "pb"
#undef HT_KW
#define HT_KW(X) X(erNone) X(erBoth) X(erHorizontal) X(erVertical)
HT_CSS_KEYWORDS(TElementResize, HT_KW)  // "er"
#undef HT_KW
#define HT_KW(X) X(lsNone) X(lsHidden) X(lsSolid) X(lsDotted) X(lsDashed) X(lsDouble) X(lsGroove) \
  X(lsRidge) X(lsInset) X(lsOutset)
HT_CSS_KEYWORDS(TLineStyle, HT_KW)  // "ls"
#undef HT_KW
#define HT_KW(X) X(fdRow) X(fdRowReverse) X(fdColumn) X(fdColumnReverse)
HT_CSS_KEYWORDS(TCSSFlexDirection, HT_KW)  // "fd"
#undef HT_KW
#define HT_KW(X) X(jcFlexStart) X(jcFlexEnd) X(jcCenter) X(jcSpaceBetween) X(jcSpaceAround)
HT_CSS_KEYWORDS(TCSSJustifyContent, HT_KW)  // "jc"
#undef HT_KW
#define HT_KW(X) X(aiNormal) X(aiFlexStart) X(aiFlexEnd) X(aiCenter) X(aiStretch) X(aiBaseLine) X(aiInherit)
HT_CSS_KEYWORDS(TCSSAlignItems, HT_KW)  // "ai"
#undef HT_KW
#define HT_KW(X) X(fwNowrap) X(fwWrap) X(fwReverse)
HT_CSS_KEYWORDS(TCSSFlexWrap, HT_KW)  // "fw"
#undef HT_KW
#define HT_KW(X) X(cttNone) X(cttLowerCase) X(cttUpperCase) X(cttCapitalize)
HT_CSS_KEYWORDS(TCSSTextTransform, HT_KW)  // "ctt"
#undef HT_KW
#define HT_KW(X) X(ecAuto) X(ecCrossHair) X(ecDefault) X(ecPointer) X(ecText) X(ecHelp) X(ecWResize) \
  X(ecEResize) X(ecNResize) X(ecSResize)
HT_CSS_KEYWORDS(TCSSCursor, HT_KW)  // "ec"
#undef HT_KW
#define HT_KW(X) X(bcSeparate) X(bcCollapse)
HT_CSS_KEYWORDS(TBorderCollapse, HT_KW)  // "bc"
#undef HT_KW
#define HT_KW(X) X(thInherit) X(thStart) X(thEnd) X(thLeft) X(thRight) X(thCenter) X(thJustify) X(thXCenter)
HT_CSS_KEYWORDS(THAlign, HT_KW)  // "th"
#undef HT_KW
#define HT_KW(X) X(cfsNormal) X(cfsItalic) X(cfsOblique)
HT_CSS_KEYWORDS(TCSSFontStyle, HT_KW)  // "cfs"
#undef HT_KW
#define HT_KW(X) X(fwNormal) X(fwBold) X(fwLighter) X(fwBolder) X(fw100) X(fw200) X(fw300) X(fw400) \
  X(fw500) X(fw600) X(fw700) X(fw800) X(fw900)
HT_CSS_KEYWORDS(TCSSFontWeight, HT_KW)  // "fw"
#undef HT_KW
#define HT_KW(X) X(lstCircle) X(lstNone) X(lstDisk) X(lstSquare) X(lstDecimal) X(lstLowerAlpha) \
  X(lstUpperAlpha) X(lstLowerLatin) X(lstUpperLatin) X(lstLowerRoman) X(lstUpperRoman)
HT_CSS_KEYWORDS(TListStyleType, HT_KW)  // "lst"
#undef HT_KW
#define HT_KW(X) X(bsContentbox) X(bsBorderbox) X(bsPaddingbox)
HT_CSS_KEYWORDS(TBoxSizing, HT_KW)  // "bs"
#undef HT_KW
#define HT_KW(X) X(vaBaseLine) X(vaTop) X(vaBottom) X(vaMiddle) X(vaSub) X(vaSuper) X(vaTextTop) X(vaTextBottom)
HT_CSS_KEYWORDS(TVAlign, HT_KW)  // "va"
#undef HT_KW
#define HT_KW(X) X(eoVisible) X(eoHidden) X(eoScroll) X(eoAuto)
HT_CSS_KEYWORDS(TElementOverflow, HT_KW)  // "eo"
#undef HT_KW
#define HT_KW(X) X(brRepeat) X(brRepeatX) X(brRepeatY) X(brNoRepeat)
HT_CSS_KEYWORDS(TBackgroundRepeat, HT_KW)  // "br"
#undef HT_KW
#define HT_KW(X) X(baScroll) X(baFixed)
HT_CSS_KEYWORDS(TBackgroundAttachment, HT_KW)  // "ba"
#undef HT_KW
#define HT_KW(X) X(boPaddingBox) X(boBorderBox) X(boContentBox)
HT_CSS_KEYWORDS(TBackgroundOrigin, HT_KW)  // "bo"
#undef HT_KW
#define HT_KW(X) X(wmHorizontalTB) X(wmVerticalRL) X(wmVerticalLR) X(wmSidewaysRL) X(wmSidewaysLR)
HT_CSS_KEYWORDS(TCSSWritingMode, HT_KW)  // "wm"
#undef HT_KW
#define HT_KW(X) X(cvVisible) X(cvHidden)
HT_CSS_KEYWORDS(TCSSVisibility, HT_KW)  // "cv"
#undef HT_KW
#define HT_KW(X) X(cdLTR) X(cdRTL)
HT_CSS_KEYWORDS(TCSSDirection, HT_KW)  // "cd"
#undef HT_KW
#define HT_KW(X) X(wwNormal) X(wwBreakWord) X(wwAnywhere)
HT_CSS_KEYWORDS(TCSSWordWrap, HT_KW)  // "ww"
#undef HT_KW
#define HT_KW(X) X(wbNormal) X(wbBreakWord) X(wbBreakAll) X(wbKeepAll) X(wbHyphens)
HT_CSS_KEYWORDS(TCSSWordBreak, HT_KW)  // "wb"
#undef HT_KW
#define HT_KW(X) X(cbaAuto) X(cbaAvoid) X(cbaAlways) X(cbaAll) X(cbaAvoidPage) X(cbaPage) X(cbaLeft) \
  X(cbaRight) X(cbaRecto) X(cbaVerso) X(cbaAvoidColumn) X(cbaColumn) X(cbaAvoidRegion) X(cbaRegion)
HT_CSS_KEYWORDS(TCSSBreakAfter, HT_KW)  // "cba"
#undef HT_KW
#define HT_KW(X) X(wsNormal) X(wsNowrap) X(wsPre) X(wsPreLine) X(wsPreWrap)
HT_CSS_KEYWORDS(TWhiteSpace, HT_KW)  // "ws"
#undef HT_KW
#define HT_KW(X) X(chNone) X(chManual) X(chAuto)
HT_CSS_KEYWORDS(TCSSHyphens, HT_KW)  // "ch"
#undef HT_KW
#define HT_KW(X) X(tmEase) X(tmEaseIn) X(tmEaseOut) X(tmEaseInOut) X(tmLinear)
HT_CSS_KEYWORDS(TCSSTiming, HT_KW)  // "tm"
#undef HT_KW
#define HT_KW(X) X(lspOutside) X(lspInside)
HT_CSS_KEYWORDS(TCSSListStylePosition, HT_KW)  // "lsp"
#undef HT_KW
#define HT_KW(X) X(kmAuto) X(kmNormal) X(kmNone)
HT_CSS_KEYWORDS(TFontKerningMode, HT_KW)  // "km"
#undef HT_KW

// ---------------------------------------------------------------------------
// Selectors, media, transforms, backgrounds
// ---------------------------------------------------------------------------

// Pseudo-classes and pseudo-elements; a set of them is 32 bits, bit n for
// ordinal n (so pcBefore is 64, pcAfter 128, pcMarker 4194304). Names are
// looked up with the prefix "pc". pcUnknown stands for a name that is none
// of these and is never in an element's state. The two unused ordinals keep
// the fixed ordinals in place; their names cannot match a keyword.
#define HT_CSS_PSEUDO_CLASS(X)                                                          \
  X(pcNone) X(pcLink) X(pcHover) X(pcActive) X(pcFocus) X(pcChecked) X(pcBefore)         \
  X(pcAfter) X(pcNthChild) X(pcFirstChild) X(pcLastChild) X(pcOnlyChild) X(pcNthOfType)  \
  X(pcFocusWithin) X(pcFirstOfType) X(pcValid) X(pcEmpty) X(pcInvalid) X(pcUnknown)      \
  X(pcRoot) X(Unused20) X(pcOnlyOfType) X(pcMarker)
HT_DEFINE_ENUM(TCSSPseudoClass, uint8_t, HT_CSS_PSEUDO_CLASS)
#undef HT_CSS_PSEUDO_CLASS
using TCSSPseudoClasses = THtSet<TCSSPseudoClass, uint32_t>;
static_assert(int(TCSSPseudoClass::pcBefore) == 6 && int(TCSSPseudoClass::pcAfter) == 7 &&
              int(TCSSPseudoClass::pcFirstChild) == 9 && int(TCSSPseudoClass::pcFirstOfType) == 14 &&
              int(TCSSPseudoClass::pcEmpty) == 16 && int(TCSSPseudoClass::pcOnlyOfType) == 21 &&
              int(TCSSPseudoClass::pcMarker) == 22);

// Media types of @media rules and of the document (prefix "cm").
#define HT_CSS_MEDIA(X) X(cmAll) X(cmAural) X(cmBraille) X(cmHandheld) X(cmPrint) X(cmProjection) \
  X(cmScreen) X(cmTV) X(cmUnknown)
HT_DEFINE_ENUM(TCSSMedia, uint8_t, HT_CSS_MEDIA)
#undef HT_CSS_MEDIA
using TCSSMediaTypes = THtSet<TCSSMedia, uint16_t>;

// Transform functions (prefix "tt").
#define HT_TRANSFORM_TYPE(X) X(ttNone) X(ttTranslate) X(ttTranslateX) X(ttTranslateY) X(ttTranslateZ) \
  X(ttTranslate3d) X(ttRotate) X(ttRotateX) X(ttSkew) X(ttScale) X(ttScaleX) X(ttScaleY) X(ttMatrix)
HT_DEFINE_ENUM(TTransformType, uint8_t, HT_TRANSFORM_TYPE)
#undef HT_TRANSFORM_TYPE

// How a background image is sized (prefix "bs", apart from TBoxSizing).
#define HT_BACKGROUND_SIZE(X) X(bsAuto) X(bsSize) X(bsCover) X(bsContain)
HT_DEFINE_ENUM(TBackgroundSize, uint8_t, HT_BACKGROUND_SIZE)
#undef HT_BACKGROUND_SIZE
static_assert(int(TBackgroundSize::bsCover) == 2 && int(TBackgroundSize::bsContain) == 3);

}  // namespace ht
