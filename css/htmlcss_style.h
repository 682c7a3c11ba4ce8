// The computed style of one element. It keeps pointers to the cascaded
// declarations that won for the element rather than copies of their values,
// a set of the property ids that have one, a few dedicated fields filled when
// the declarations are applied, and a snapshot of resolved values that later
// reveals what changed. The layout subsystem derives its element style from
// it.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "css/htmlcss_propids.h"
#include "css/htmlcss_values.h"

namespace ht {

class TBaseElementStyle;
class TStyledHTMLNode;

// Class reference (virtual constructor) of computed styles.
using TBaseElementStyleClass = THtClassRef<TBaseElementStyle>;

class TAbstractAnimation;  // a value animation that drives a transition
class TBaseHtImage;        // the canvas's image (not owned here)

#define HT_GRADIENT_DIRECTION(X) X(gsTop) X(gsLeft) X(gsRight) X(gsBottom) X(gsTopLeft) X(gsTopRight) \
  X(gsBottomLeft) X(gsBottomRight)
HT_DEFINE_ENUM(TGradientDirection, uint8_t, HT_GRADIENT_DIRECTION)
#undef HT_GRADIENT_DIRECTION

struct TGradientStop {
  TMeasure Position;  // auto when not given
  uint32_t Colour = 0;
};

struct TGradient {
  uint8_t GradientKind = 0;  // 0 linear, 1 radial
  TMeasure CenterX, CenterY;  // radial centre
  TGradientDirection Direction = TGradientDirection::gsTop;
  float Angle = 180;  // degrees
  std::vector<TGradientStop> Stops;
};

// The parsed background of a computed style.
class TElementBackground : public THtObject {
 public:
  WString ImageURL;   // as written; empty for none
  WString LoadedURL;  // the reference of the image loaded now
  TBaseHtImage* Image = nullptr;
  // The image shown before a change of the background image, faded out
  // under the new one while that change's transition runs (not owned).
  TBaseHtImage* PreviousImage = nullptr;
  TGradient Gradient;
  TBackgroundRepeat Repeat = TBackgroundRepeat::brRepeat;
  TBackgroundOrigin Origin = TBackgroundOrigin::boPaddingBox;
  TBackgroundAttachment Attachment = TBackgroundAttachment::baScroll;
  TBackgroundSize SizeKind = TBackgroundSize::bsAuto;
  TMeasure SizeWidth, SizeHeight;
  TMeasure PositionX, PositionY;
  std::string BaseURL;  // of the sheet the image declaration came from

  // Reads a background shorthand or background-image value.
  void SetFromTokens(TCSSTokenSequence& Cursor);
  // ImageURL and LoadedURL empty, no gradient stops.
  void Clear();
  // Everything but LoadedURL and Image; the measures keep their owner.
  void Assign(const TElementBackground& Other);
};

// Reads a radial-gradient function at the cursor into Gradient.
void ParseRadialGradient(TGradient& Gradient, TCSSTokenSequence& Cursor);
// Reads a linear-gradient function at the cursor into Gradient.
void ParseLinearGradient(TGradient& Gradient, TCSSTokenSequence& Cursor);
// The angle in degrees of a linear gradient direction.
float GradientDirectionAngle(TGradientDirection Direction);

struct TColumnRule;
struct TShadow;
struct TTransform;

// The transition of one property of a style.
class TCSSTransition : public THtObject {
 public:
  WString Name;          // the property name; the list's sort key
  int32_t Duration = 0;  // ms
  int32_t Delay = -1;    // ms; -1 when none was given
  // Current value of a running colour / numeric (px for lengths) transition:
  // the animation thread writes them while layout and painting read them.
  std::atomic<uint32_t> Colour = 0;
  std::atomic<float> Number = 0;
  TCSSTiming Timing = TCSSTiming::tmEase;
  const TCSSPropRec* PropRec = nullptr;  // null for "all"
  bool Running = false;
  TAbstractAnimation* Animation = nullptr;  // set by the driver

  TCSSTransition();
  ~TCSSTransition() override;
  // Copies Duration, Delay, Timing and PropRec.
  void Assign(const TCSSTransition& Other);
  // How many transitions exist in the process: while there are none, the
  // readers that look for running transitions up the tree need not look.
  static int32_t LiveCount();
};

using TCSSAnimationSteps = std::vector<int32_t>;

// The keyframe animation of an element. The animation thread steps it while
// the main thread reads its interval, so the fields that stepping changes are
// atomic; Name, Duration, Timing and KeyPercents are set before the animation
// is handed to the thread (or under the lock that guards its items).
class TCSSAnimation : public THtObject {
 public:
  std::atomic<int32_t> CurrentIndex = 0;  // KeyPercents index ending the current interval
  std::atomic<int32_t> NextIndex = 0;     // the index the last step computed
  std::atomic<bool> StepTaken = false;    // the driver has read the current interval
  WString Name;
  int32_t Duration = 0;  // ms, one pass
  std::atomic<int32_t> Delay = 0;  // ms, counts down before the first pass
  TCSSTiming Timing = TCSSTiming::tmEase;
  std::atomic<int32_t> Elapsed = 0;     // ms into the pass; -1 between passes
  std::atomic<int32_t> Iterations = 1;  // passes left; -1 for infinite
  std::atomic<bool> Running = false;
  TCSSAnimationSteps KeyPercents;  // sorted keyframe percentages
  std::atomic<int32_t> StepDuration = 0;  // ms of the current interval

  // Advances the animation by ElapsedMs; true when the keyframe pair changed
  // (or a new pass starts).
  bool Step(int64_t ElapsedMs);
  // The index of the current interval's end (0 before the first pass);
  // sets StepDuration to the interval's length and marks it read.
  int32_t GetStepDuration();
  // Percent of the pass done; -1 between passes.
  float GetProgress() const;
};

// One entry of the value snapshot.
struct TCSSPropValueRec {
  TCSSValue* Declaration = nullptr;
  // Pixels for lengths, the number for numbers, the colour or ordinal for
  // colours and keywords, the compound key for compound values (raw bits).
  uint32_t Number = 0;
  float RawNumber = 0;  // a length's number before conversion
  const TCSSPropRec* Prop = nullptr;
};

// While one lives on a thread, look-ups that walk up the tree for an
// inherited value (text-shadow) remember their answers per style: a
// document's paint pass holds one, since neither styles nor the tree change
// while it paints. Each scope starts a fresh memory.
class TStyleLookupScope {
 public:
  TStyleLookupScope();
  ~TStyleLookupScope();
  TStyleLookupScope(const TStyleLookupScope&) = delete;
  TStyleLookupScope& operator=(const TStyleLookupScope&) = delete;
  // The epoch of the innermost live scope on this thread; 0 without one.
  static uint32_t Epoch();

 private:
  uint32_t saved_;
};

class TBaseElementStyle : public THtObject {
 public:
  // Zoom 1.
  TBaseElementStyle();
  ~TBaseElementStyle() override;

  static const TBaseElementStyleClass& ClassInfo();
  virtual const TBaseElementStyleClass& ClassType() const { return ClassInfo(); }

  TStyledHTMLNode* Element = nullptr;  // the owning element; null when detached
  // How many elements besides Element use this style (TStyleRef): sibling
  // elements whose computed values came out the same keep one object.
  uint32_t SharedUsers = 0;
  float FontSize = 0;                  // computed font size, px
  std::unique_ptr<TElementBackground> Background;
  // At most one declaration per property id, highest priority first.
  std::vector<TCSSValue*> Values;
  std::vector<TCSSPropValueRec> ValueCache;
  uint8_t SummaryFlags = 0;  // 1 border, 2 margins, 4 paddings, 8 background
  uint8_t PercentFlags = 0;  // 2 a margin is a percentage, 4 a padding is
  TDisplayStyle Display = TDisplayStyle::dsInline;
  TElementPosition Position = TElementPosition::epStatic;
  int32_t ZIndex = 0;
  uint8_t Clear = 0;  // 0 none, 1 left, 2 right, 3 both
  // A table display on an element that is not a table: the element stands
  // for a table whose one anonymous cell holds its content, laid out as a
  // block that starts its own formatting context, shrinks to fit its content
  // when no width is given and keeps its children's margins inside.
  bool AnonymousTable = false;
  // 1 bold, 2 italic, 4 underline, 8 line-through, 16 lighter, 32 light.
  uint8_t FontBits = 0;
  float Zoom = 1.0f;
  TWhiteSpace WhiteSpace = TWhiteSpace::wsNormal;
  TCSSWordBreak WordBreak = TCSSWordBreak::wbNormal;
  // How a word that overflows its line may break: break-word splits it at
  // the line's end only, anywhere (like word-break: break-word) also lets
  // its pieces set the minimum content width.
  TCSSWordWrap WordWrap = TCSSWordWrap::wwNormal;
  TCSSDirection Direction = TCSSDirection::cdLTR;
  float EffectiveOpacity = 0;
  TCSSVisibility Visibility = TCSSVisibility::cvVisible;
  // What the ancestors hand down, read from the parent once when the style
  // inherits, so that the readers of inherited keywords do not walk up the
  // tree. AboveKnown false (a style not inherited, or inherited from another
  // style than its parent's): the readers walk up, as far as the first
  // style that knows. Styles are computed top down, and a restyled element
  // restyles its subtree, so what a style read stays its parents' answer.
  static constexpr uint8_t kNoKeyword = 0xFF;  // none set (or no keyword)
  // The inherited keyword properties read this way (InheritedKeywordOf).
  static constexpr std::array<uint8_t, 8> kHandedDown{
      cssprop::WritingMode,     cssprop::BorderCollapse, cssprop::Direction,     cssprop::Cursor,
      cssprop::TextTransform,   cssprop::PageBreakInside, cssprop::ListStyleType, cssprop::ListStylePosition};
  bool AboveKnown = false;
  // The text-align keyword code: [0] as read from this style, [1] as read
  // past a table (where a centring keyword above it does not count).
  std::array<uint8_t, 2> AlignAbove{kNoKeyword, kNoKeyword};
  // The first keyword code of each property of kHandedDown.
  std::array<uint8_t, kHandedDown.size()> KeywordsAbove{};
  // The property ids some style above this one declares (the union of
  // their Present sets), read the same way: a reader that walks up for an
  // inherited value stops at a style whose ancestors declare none.
  std::bitset<256> PresentAbove;
  // The line height the styles above give, read the same way (see
  // GetLineHeightMeasure): Kind 0 when none declares one, 1 for a
  // line-height declaration, 2 for a font shorthand with one; the measure as
  // read there. Known false when it is not known (a calc() measure is read
  // from its declaration each time).
  struct TLineHeightAbove {
    bool Known = false;
    uint8_t Kind = 0;
    bool HasUnit = false;  // the font shorthand's value had a unit
    float Value = 0;
    TMeasureUnit Unit = TMeasureUnit::muNone;
    TMeasureFlags Flags;
  };
  TLineHeightAbove LineHeightAbove;
  TCSSPseudoClasses PseudoClassState;
  std::vector<std::unique_ptr<TCSSTransition>> Transitions;  // by property name
  std::unique_ptr<TCSSAnimation> Animation;
  // Bit N: Values holds a declaration for property id N that counts as given.
  std::bitset<256> Present;
  // Where FindValue finds a property id in Values. Most styles hold a few
  // declarations: then ShortIds holds the id of each (in the order of
  // Values), searched in a few compares. A style that held more than
  // kShortIds has a table instead, the slot of each property id: index + 1, 0 for
  // none, 255 for an index past 253 (then Values is searched), so that
  // FindValue costs the same for every property. Rebuilt by the operations
  // that change Values, and on the next lookup when Values was changed
  // directly (its size differs from SlotsFor).
  // Ids past the table's last are searched for.
  static constexpr size_t kSlotIds = cssprop::kIdEnd;
  static constexpr size_t kShortIds = 24;
  mutable std::array<uint8_t, kShortIds> ShortIds{};
  mutable std::unique_ptr<std::array<uint8_t, kSlotIds>> Slots;
  mutable uint32_t SlotsFor = 0;

  // What the layout of a box derives from this object alone (its box
  // metrics, the font of its lines), kept here for every box that uses it:
  // siblings that share the object share what was derived. A copy of the
  // values starts without it. The layout defines and checks what it holds.
  struct TLayoutReads {
    virtual ~TLayoutReads() = default;
  };
  std::unique_ptr<TLayoutReads> LayoutReads;

  // ---- Sharing among siblings ---------------------------------------------
  // Nothing in the style depends on which of the elements of one parent,
  // tag and document uses it: no background, transitions or animation, no
  // percentages (own-size ones would read its Element's box) and no
  // counters. Its class may add conditions.
  virtual bool IsShareable() const;
  // Other holds the same computed values, state and inherited knowledge.
  virtual bool HoldsSameValuesAs(const TBaseElementStyle& Other) const;
  // Takes over the computed values of a shareable style (an element that
  // leaves a shared style keeps what it showed until it is restyled).
  virtual void CopyValuesFrom(const TBaseElementStyle& Other);

  // ---- Virtual operations -------------------------------------------------
  virtual void ApplyValue(TCSSValue& Decl, TCSSTokenSequence& Cursor);
  virtual bool IsSameAs(TBaseElementStyle& Other, bool Force);
  // Replaces a var() reference at the cursor; nothing happens here.
  virtual void ResolveVariable(TCSSTokenSequence& Cursor);
  virtual void InheritFrom(TBaseElementStyle& ParentStyle);
  virtual void Reset();
  virtual void GetFontFamily(std::string& Text);

  // ---- Lookups ------------------------------------------------------------
  // The declaration for Id in Values (highest priority first), or null.
  TCSSValue* FindValue(uint8_t Id) const;
  // The float keyword of the style's own float declaration; fNone without
  // one (or for a value that is no float keyword).
  TFloat GetFloat() const;
  TCSSValue* FindValueInherited(uint8_t Id, bool Walk) const;
  void GetMeasure(uint8_t Id, TMeasure& M, const float* Base, bool Walk, bool UseAnimation);
  bool GetAnimatedMeasure(uint8_t Id, TMeasure& M);
  bool GetAnimatedNumber(uint8_t Id, float& Number);
  bool GetAnimatedColor(uint8_t Id, uint32_t& Colour);
  bool GetNumber(uint8_t Id, float& Number, bool Walk, bool UseAnimation);
  float GetPixelValue(uint8_t Id);
  const float* GetPercentBase(const TCSSPropRec& Prop);
  // The font size as a measure whose percentage base is the parent's
  // computed font size.
  void GetFontSizeMeasure(TMeasure& M);

  // ---- Application and bookkeeping ----------------------------------------
  void AssignValues(TCSSWeightList& WeightList, bool Append);
  // Drops every cascaded declaration (Values, Present and the slots).
  void ClearValues();
  // The keyframe animation, created on first use.
  TCSSAnimation& GetAnimation();
  // The transition filed under Name (ASCII case ignored), or null.
  TCSSTransition* FindTransition(WStringView Name) const;
  void RemoveProperties(const std::bitset<256>& Ids);
  void UpdateSummaryFlags();
  bool SetPseudoClassState(TCSSPseudoClass State, bool On);
  void SaveValueCache();
  bool DetectChanges(bool& NeedsLayout, bool& Changed);
  // Stores Value for the property Name in the cache: a length as a float,
  // any other kind as an integer; appends an entry when the property has a
  // declaration but no entry yet.
  void SetCachedValue(WStringView Name, float Value);
  bool FindCachedValue(uint8_t Id, uint32_t& Number, bool Walk);
  uint32_t FindCachedColor(uint8_t Id, bool Walk);

  // ---- Readers (keywords, numbers, measures, colours) ---------------------
  TCSSAppearance GetAppearance();
  TElementResize GetResize();
  TCSSTableLayout GetTableLayout();
  TCSSTextOverflow GetTextOverflow();
  TCSSTextDecorationStyle GetTextDecorationStyle();
  TCSSFlexDirection GetFlexDirection();
  TCSSJustifyContent GetJustifyContent();
  TCSSAlignItems GetAlignItems();
  TCSSAlignItems GetAlignSelf();
  TCSSFlexWrap GetFlexWrap();
  TCSSDraggable GetDraggable();
  TCSSPageBreak GetPageBreakBefore();
  TCSSPageBreak GetPageBreakAfter();
  TBackgroundRepeat GetBackgroundRepeat();
  TBackgroundOrigin GetBackgroundOrigin();
  TBackgroundAttachment GetBackgroundAttachment();
  TCSSWritingMode GetWritingMode();
  TBorderCollapse GetBorderCollapse();
  TCSSDirection GetDirection();
  TCSSCursor GetCursor();
  TCSSTextTransform GetTextTransform();
  TCSSPageBreak GetPageBreakInside();
  TListStyleType GetListStyleType();
  TCSSListStylePosition GetListStylePosition();
  TBoxSizing GetBoxSizing();
  TElementOverflow GetOverflowX();
  TElementOverflow GetOverflowY();
  int32_t GetColumnCount();
  float GetFlexGrow();
  float GetFlexShrink();
  float GetOpacity();
  TCSSValue* GetFilter() { return FindValue(cssprop::Filter); }
  TCSSValue* GetTabStops() { return FindValue(cssprop::TabStops); }
  WString GetRunningName();
  int32_t GetPageSelector();
  int32_t GetTransitionDelay();
  bool AllowsEditing();
  THAlign GetTextAlignment();
  // The text-align keyword code that holds here before the direction and
  // the element's default are applied; kNoKeyword when nothing sets one.
  // PassedTable: the reading started below a table, inside it.
  uint8_t ResolveTextAlign(bool PassedTable) const;
  // The code of the first declaration of Id from this style up that is not
  // "inherit"; kNoKeyword without one (or for a code past 254).
  uint8_t ResolveInheritedKeyword(uint8_t Id) const;
  TVAlign GetVerticalAlign();
  void GetWidthMeasure(TMeasure& M);
  void GetHeightMeasure(TMeasure& M);
  void GetMinWidthMeasure(TMeasure& M);
  void GetMaxWidthMeasure(TMeasure& M);
  void GetMinHeightMeasure(TMeasure& M);
  void GetMaxHeightMeasure(TMeasure& M);
  void GetLeftMeasure(TMeasure& M);
  void GetRightMeasure(TMeasure& M);
  void GetTopMeasure(TMeasure& M);
  void GetBottomMeasure(TMeasure& M);
  void GetFlexBasisMeasure(TMeasure& M);
  void GetColumnWidthMeasure(TMeasure& M);
  void GetColumnGapMeasure(TMeasure& M);
  void GetTabIntervalMeasure(TMeasure& M);
  void GetBorderSpacingMeasure(TMeasure& M);
  void GetMarginLeftMeasure(TMeasure& M);
  void GetMarginRightMeasure(TMeasure& M);
  void GetMarginTopMeasure(TMeasure& M);
  void GetMarginBottomMeasure(TMeasure& M);
  float GetMarginLeft();
  float GetMarginRight();
  float GetMarginTop();
  float GetMarginBottom();
  void GetPaddingTopMeasure(TMeasure& M);
  void GetPaddingRightMeasure(TMeasure& M);
  void GetPaddingBottomMeasure(TMeasure& M);
  void GetPaddingLeftMeasure(TMeasure& M);
  float GetPaddingLeft();
  float GetPaddingRight();
  float GetPaddingTop();
  float GetPaddingBottom();
  bool GetColorValue(uint8_t Id, uint32_t& Colour, bool Walk, bool UseAnimation);
  uint32_t GetColor();
  uint32_t GetTextDecorationColor();
  uint32_t GetBackgroundColor();
  bool HasBackgroundColor();

  // ---- Borders, outlines and corner radii ---------------------------------
  // Side ids: the side shorthand, its style, width and colour longhands.
  TLineStyle GetBorderSideStyle(uint8_t SideShorthand, uint8_t StyleLonghand, int SideIndex);
  TLineStyle GetBorderTopStyle();
  TLineStyle GetBorderRightStyle();
  TLineStyle GetBorderBottomStyle();
  TLineStyle GetBorderLeftStyle();
  void GetBorderSideWidthMeasure(uint8_t SideShorthand, uint8_t WidthLonghand, TMeasure& M);
  void GetBorderTopWidthMeasure(TMeasure& M);
  void GetBorderRightWidthMeasure(TMeasure& M);
  void GetBorderBottomWidthMeasure(TMeasure& M);
  void GetBorderLeftWidthMeasure(TMeasure& M);
  float GetBorderTopWidth();
  float GetBorderRightWidth();
  float GetBorderBottomWidth();
  float GetBorderLeftWidth();
  uint32_t GetBorderSideColor(uint8_t SideShorthand, uint8_t ColourLonghand, uint8_t StyleLonghand);
  bool HasBorder();
  bool HasUniformBorder();
  uint32_t GetOutlineColor();
  float GetOutlineWidth();
  void GetColumnRule(TColumnRule& R);
  void GetBorderTopLeftRadius(TMeasure& H, TMeasure& V);
  void GetBorderTopRightRadius(TMeasure& H, TMeasure& V);
  void GetBorderBottomRightRadius(TMeasure& H, TMeasure& V);
  void GetBorderBottomLeftRadius(TMeasure& H, TMeasure& V);
  void GetCornerRadius(TMeasure& H, TMeasure& V);
  void GetMaxBorderRadii(float& H, float& V);
  int32_t GetMaxBorderRadius();
  bool IsBorderRadiusEqual(int32_t H, int32_t V);

  // ---- Backgrounds, shadows and transforms --------------------------------
  // The background, created on first use.
  TElementBackground& GetBackground();
  void GetBoxShadow(TShadow& S);
  void GetTextShadow(TShadow& S);
  bool IsBoxShadowNone();
  bool IsTextShadowNone();
  // The text-shadow declaration of the nearest style up the tree, this one
  // first; null when none declares one. Remembered per style while a
  // TStyleLookupScope lives.
  TCSSValue* NearestTextShadow();
  TCSSValue* TextShadowMemo = nullptr;
  uint32_t TextShadowMemoEpoch = 0;
  // The painter's memory of the style whose text shadow the text under this
  // one shows (see paint::TextShadowSource), kept the same way.
  uint32_t ShadowSourceMemoEpoch = 0;
  TBaseElementStyle* ShadowSourceMemo = nullptr;
  void GetTransform(TTransform& T, bool WithAnimation);
  bool HasTransform();

  // ---- Fonts --------------------------------------------------------------
  uint8_t GetFontStyles() const { return FontBits; }
  uint8_t GetFontStylesWithoutLines() const { return FontBits & ~uint8_t(4 | 8); }
  // Unit none means a factor of the font size.
  void GetLineHeightMeasure(TMeasure& M);

 private:
  // The style of the element's parent, or null.
  TBaseElementStyle* ParentStyle() const;
  // True when no style above this one declares Id (known when the style
  // inherited; false when unknown).
  bool NoneAbove(uint8_t Id) const { return AboveKnown && !PresentAbove.test(Id); }
  // The line height S or a style above it gives, as a child of S stores it.
  static TLineHeightAbove LineHeightFrom(const TBaseElementStyle& S);
  void RebuildSlots() const;
  // The first token's code when Id counts as given, else Default.
  uint32_t KeywordOf(uint8_t Id, uint32_t Default, uint32_t Count) const;
  uint32_t InheritedKeywordOf(uint8_t Id, uint32_t Default, uint32_t Count);
  void ReadMeasure(uint8_t Id, TMeasure& M, const float* Base);
  void ReadBoxSide(uint8_t Id, int Side, TMeasure& M);
  float PixelsIfPresent(uint8_t Id, uint8_t Flag);
  const float* BlockBase(bool Height) const;
  void GetCornerRadii(int Corner, uint8_t Longhand, TMeasure& H, TMeasure& V, const float* BaseH,
                      const float* BaseV);
};

// The node's hold on its computed style: the sole owner, or one of the
// users of a style shared among siblings (SharedUsers counts the others).
// The last user frees it. Reads as a pointer.
class TStyleRef {
 public:
  TStyleRef() = default;
  ~TStyleRef() { reset(); }
  TStyleRef(const TStyleRef&) = delete;
  TStyleRef& operator=(const TStyleRef&) = delete;
  TStyleRef& operator=(std::unique_ptr<TBaseElementStyle> Own) {
    reset();
    p_ = Own.release();
    return *this;
  }
  // One more user of Style.
  void Share(TBaseElementStyle& Style) {
    if (p_ == &Style) return;
    reset();
    ++Style.SharedUsers;
    p_ = &Style;
  }
  void reset() {
    TBaseElementStyle* p = std::exchange(p_, nullptr);
    if (!p) return;
    if (p->SharedUsers)
      --p->SharedUsers;
    else
      std::default_delete<TBaseElementStyle>()(p);
  }
  bool Shared() const { return p_ && p_->SharedUsers; }
  TBaseElementStyle* get() const { return p_; }
  TBaseElementStyle* operator->() const { return p_; }
  TBaseElementStyle& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

 private:
  TBaseElementStyle* p_ = nullptr;
};

// Reads the transition shorthand at Cursor into the style's Transitions.
void ParseTransitions(TBaseElementStyle& Style, TCSSTokenSequence& Cursor);
// Files T in the style's Transitions, which are kept in name order.
TCSSTransition& FileTransition(TBaseElementStyle& Style, std::unique_ptr<TCSSTransition> T);
// Reads the animation shorthand at Cursor into the style's Animation.
void ParseAnimation(TBaseElementStyle& Style, TCSSTokenSequence& Cursor);
// Milliseconds of a time token: seconds times 1000, else the number; rounded.
int32_t CSSTimeToMs(const TCSSToken& Token);
// A number, percentage or dimension token.
bool IsCSSLengthToken(const TCSSToken& Token);

}  // namespace ht
