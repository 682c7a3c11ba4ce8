// The computed style of one element. It keeps pointers to the cascaded
// declarations that won for the element rather than copies of their values,
// a set of the property ids that have one, a few dedicated fields filled when
// the declarations are applied, and a snapshot of resolved values that later
// reveals what changed. The layout subsystem derives its element style from
// it.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "css/htmlcss_sheet.h"

namespace ht {

class TBaseElementStyle;
class TStyledHTMLNode;

// Class reference (virtual constructor) of computed styles.
using TBaseElementStyleClass = THtClassRef<TBaseElementStyle>;

// Background layers of a style: colour, gradient stops, image, position,
// size, origin and attachment.
class TElementBackground : public THtObject {};

// A running or pending transition of one property.
class TCSSTransition : public THtObject {};

// The keyframe animation of an element with its timing.
class TCSSAnimation : public THtObject {};

// One entry of the value snapshot.
struct TCSSPropValueRec {
  TCSSValue* Declaration = nullptr;
  // Pixels for lengths, the number for numbers, the colour or ordinal for
  // colours and keywords, the compound key for compound values (raw bits).
  uint32_t Number = 0;
  float RawNumber = 0;  // a length's number before conversion
  const TCSSPropRec* Prop = nullptr;
};

class TBaseElementStyle : public THtObject {
 public:
  // Zoom 1.
  TBaseElementStyle();
  ~TBaseElementStyle() override;

  static const TBaseElementStyleClass& ClassInfo();
  virtual const TBaseElementStyleClass& ClassType() const { return ClassInfo(); }

  TStyledHTMLNode* Element = nullptr;  // the owning element; null when detached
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
  // 1 bold, 2 italic, 4 underline, 8 line-through, 16 lighter, 32 light.
  uint8_t FontBits = 0;
  float Zoom = 1.0f;
  TWhiteSpace WhiteSpace = TWhiteSpace::wsNormal;
  TCSSWordBreak WordBreak = TCSSWordBreak::wbNormal;
  TCSSDirection Direction = TCSSDirection::cdLTR;
  float EffectiveOpacity = 0;
  TCSSVisibility Visibility = TCSSVisibility::cvVisible;
  TCSSPseudoClasses PseudoClassState;
  std::vector<std::unique_ptr<TCSSTransition>> Transitions;  // by property name
  std::unique_ptr<TCSSAnimation> Animation;
  // Bit N: Values holds a declaration for property id N that counts as given.
  std::bitset<256> Present;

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
  void RemoveProperties(const std::bitset<256>& Ids);
  void UpdateSummaryFlags();
  bool SetPseudoClassState(TCSSPseudoClass State, bool On);
  void SaveValueCache();
  bool DetectChanges(bool& NeedsLayout, bool& Changed);
  bool FindCachedValue(uint8_t Id, uint32_t& Number, bool Walk);
  uint32_t FindCachedColor(uint8_t Id, bool Walk);

 private:
  // The style of the element's parent, or null.
  TBaseElementStyle* ParentStyle() const;
};

}  // namespace ht
