// The records the decoration readers of the computed style fill: the column
// rule, shadows and transform lists.
#pragma once

#include <cstdint>
#include <vector>

#include "css/htmlcss_measure.h"
#include "css/htmlcss_types.h"

namespace ht {

class TBaseElementStyle;

struct TColumnRule {
  TMeasure Width;       // percentage base: the element's content width
  uint32_t Colour = 0;  // 0 when not given
  TLineStyle Style = TLineStyle::lsNone;
};

struct TShadow {
  TMeasure OffsetX, OffsetY, Blur;
  uint32_t Colour = 0;  // 0 when not given
  float Strength = 0;   // 1 once a shadow has been read
  bool Inset = false;

  // Offsets and blur auto and owned by Style, no colour, no strength.
  void Clear(TBaseElementStyle* Style);
  // A box-shadow value; it needs the two offsets to count.
  void SetFromTokens(TCSSTokenSequence& Cursor);
  // A text-shadow value; the colour may come first or last.
  void SetTextShadowFromTokens(TCSSTokenSequence& Cursor);
  bool IsEmpty() const;

 private:
  // The blur, spread and colour after the offsets; Box for a box shadow.
  void ReadTail(TCSSTokenSequence& Cursor, bool Box);
};

struct TTransformItem {
  TTransformType Kind = TTransformType::ttNone;
  std::vector<TMeasure> Args;
};

struct TTransform {
  float BoxWidth = 0;   // percentage base of horizontal translations
  float BoxHeight = 0;  // percentage base of vertical translations
  std::vector<TTransformItem> Items;
  TBaseElementStyle* Style = nullptr;  // owning style of every measure
  TMeasure OriginX, OriginY;

  void Clear();
  // Reads transform functions until a token that names none.
  void SetFromTokens(TCSSTokenSequence& Cursor);
  void SetOriginFromTokens(TCSSTokenSequence& Cursor);
  // The measure holding a component, created (translations 0 px, scales 1,
  // rotations 0) when Create and no item carries it; null otherwise.
  TMeasure* GetTranslateX(bool Create);
  TMeasure* GetTranslateY(bool Create);
  TMeasure* GetScaleX(bool Create);
  TMeasure* GetScaleY(bool Create);
  TMeasure* GetRotate(bool Create);
  TMeasure* GetRotateX(bool Create);
};

}  // namespace ht
