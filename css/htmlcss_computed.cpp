// The computed-style store: cascaded declarations into Values and Present,
// the summary flags, the lookups every reader goes through, and the value
// cache that tells a repaint from a relayout.
#include <algorithm>
#include <cmath>

#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

// Turns the cascade's weighted declarations into one style's lookup list and answers readers from
// it. AssignValues fills Values with the highest priority first, marks Present, runs the apply
// hooks and refreshes the summary flags, while a small index beside the list keeps lookups by id
// short. Measure and number readers can climb the parent styles and let a running transition take
// precedence. SaveValueCache records the current values and DetectChanges compares a later list
// with that record, so the save has to come before the list is replaced.
uint8_t IdOf(const TCSSValue* Decl) { return Decl->Prop ? Decl->Prop->Id : cssprop::Unknown; }

bool IsMarginSide(uint8_t Id) {
  return Id == cssprop::MarginLeft || Id == cssprop::MarginTop || Id == cssprop::MarginRight ||
         Id == cssprop::MarginBottom;
}

bool IsPaddingSide(uint8_t Id) {
  return Id == cssprop::PaddingLeft || Id == cssprop::PaddingTop || Id == cssprop::PaddingRight ||
         Id == cssprop::PaddingBottom;
}

// Relative tolerance 1e-4, at least 1e-4 absolute.
bool SameFloat(float A, float B) {
  // At 1000 the tolerance is 0.1, so 1000.05 still matches; near zero the absolute floor lets 0
  // and 0.00005 match.
  const float tolerance = std::max(1e-4f, std::max(std::fabs(A), std::fabs(B)) * 1e-4f);
  return std::fabs(A - B) <= tolerance;
}

// Lets a float share the cache record's 32-bit Number field with colour and keyword codes;
// BitsFloat reverses it exactly. Copying the bytes avoids the undefined behaviour of a pointer
// cast.
uint32_t FloatBits(float F) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof F);
  __builtin_memcpy(&bits, &F, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t Bits) {
  float f;
  __builtin_memcpy(&f, &Bits, sizeof f);
  return f;
}

}  // namespace

// Indexes Values by property id, in ShortIds for a short list and in the Slots table otherwise.
// FindValue notices a stale index only by a changed count, so code that may swap entries and keep
// the count must call this itself.
void TBaseElementStyle::RebuildSlots() const {
  SlotsFor = uint32_t(Values.size());
  // A table once made stays (a lookup never frees what another reads).
  if (!Slots && Values.size() <= kShortIds) {
    for (size_t i = 0; i < Values.size(); ++i) ShortIds[i] = IdOf(Values[i]);
    return;
  }
  if (!Slots) Slots = std::make_unique<std::array<uint8_t, kSlotIds>>();
  std::array<uint8_t, kSlotIds>& slots = *Slots;
  slots.fill(0);
  // Walking backwards lets the first entry with an id, the highest priority, write last and win.
  // Slots hold the index plus one, so 0 means absent, and 255 means "at index 254 or later, search
  // for it": index 3 is stored as 4, index 300 as 255.
  for (size_t i = Values.size(); i-- > 0;)
    if (const uint8_t id = IdOf(Values[i]); id < kSlotIds) slots[id] = uint8_t(std::min<size_t>(i + 1, 255));
}

// ValueCache is left alone, so DetectChanges can still tell what the style held before.
void TBaseElementStyle::ClearValues() {
  Values.clear();
  Present.reset();
  RebuildSlots();
}

TCSSValue* TBaseElementStyle::FindValue(uint8_t Id) const {
  if (SlotsFor != Values.size()) RebuildSlots();
  uint8_t slot = 0;
  if (!Slots) {
    // The first of the few with the id: the highest priority.
    for (size_t i = 0, n = Values.size(); i < n; ++i)
      if (ShortIds[i] == Id) {
        slot = uint8_t(i + 1);
        break;
      }
  } else {
    // Ids beyond the table have no slot of their own; 255 sends them to the linear search below.
    slot = Id < kSlotIds ? (*Slots)[Id] : 255;
  }
  if (slot == 0) return nullptr;
  // The slot is only a hint: the entry's own id is checked again, and a mismatch falls through to
  // the search from the front.
  if (slot != 255 && slot <= Values.size() && IdOf(Values[slot - 1u]) == Id) return Values[slot - 1u];
  for (TCSSValue* value : Values)
    if (IdOf(value) == Id) return value;
  return nullptr;
}

// The nearest style with the Present bit decides, even when its own lookup then gives null. An
// auto length whose bit AssignValues cleared does not stop the walk, so the search goes on to the
// parent.
TCSSValue* TBaseElementStyle::FindValueInherited(uint8_t Id, bool Walk) const {
  for (const TBaseElementStyle* s = this; s; s = Walk ? s->ParentStyle() : nullptr) {
    if (s->Present.test(Id)) return s->FindValue(Id);
    if (s->NoneAbove(Id)) break;
  }
  return nullptr;
}

// WeightList runs from lowest to highest priority, so it is read from the end to put the winners
// first. For color:red, width:10px, color:blue a fresh assignment gives Values = blue, width. With
// Append the new declarations go in front of the old ones, which stay behind them as losers.
void TBaseElementStyle::AssignValues(TCSSWeightList& WeightList, bool Append) {
  const int32_t count = WeightList.Count();
  size_t taken = 0;
  if (!Append) {
    Values.resize(size_t(count));
    Present.reset();
  } else {
    // Opens room for the largest possible number of new entries at the front in one move; the
    // places that null declarations leave unused are erased after the loop.
    Values.insert(Values.begin(), size_t(count), nullptr);
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    auto* decl = static_cast<TCSSValue*>(WeightList.GetObject(i));
    if (!decl) continue;
    const uint8_t id = IdOf(decl);
    // Declarations without a property record share the Unknown id, so a fresh list keeps only the
    // strongest of them; the hooks of the others still run in the second pass.
    if (!Append && Present.test(id)) continue;
    Values[taken++] = decl;
    Present.set(id);
  }
  if (!Append)
    Values.resize(taken);
  else
    Values.erase(Values.begin() + ptrdiff_t(taken), Values.begin() + count);
  // The hooks below receive this style, so the index has to match the new list before the first of
  // them runs.
  RebuildSlots();
  // Runs from lowest to highest priority, the reverse of the first pass, so the strongest
  // declaration has the last word on its Present bit and its hook runs after those it beats. With
  // width:10px followed by width:auto, the bit for width ends up cleared.
  for (int32_t i = 0; i < count; ++i) {
    auto* decl = static_cast<TCSSValue*>(WeightList.GetObject(i));
    if (!decl) continue;
    const uint8_t id = IdOf(decl);
    // An auto length counts as not given, except on margins, where auto is a value of its own. The
    // declaration stays in Values; only its Present bit is cleared.
    const bool given = !decl->Prop || decl->Prop->Kind != TCSSPropKind::pkLength || IsMarginSide(id) ||
                       id == cssprop::Margin || !decl->Measure.IsAuto();
    Present.set(id, given);
    if (decl->ApplyHook && !decl->Tokens.empty()) {
      TCSSTokenSequence cursor(decl->Tokens);
      decl->ApplyHook(*this, *decl, cursor);
    }
  }
  UpdateSummaryFlags();
}

void TBaseElementStyle::RemoveProperties(const std::bitset<256>& Ids) {
  // Going backwards keeps the indexes still to be visited valid after an erase.
  for (size_t i = Values.size(); i-- > 0;)
    if (Ids.test(IdOf(Values[i]))) Values.erase(Values.begin() + ptrdiff_t(i));
  Present &= ~Ids;
  RebuildSlots();
}

// Condenses the list into bits: 1 for a border, 2 for margins, 4 for padding, 8 for a background.
// PercentFlags uses the same 2 and 4 for percentages.
void TBaseElementStyle::UpdateSummaryFlags() {
  SummaryFlags = 0;
  PercentFlags = 0;
  auto lengthFlags = [&](const TCSSValue& decl, uint8_t has, uint8_t percent) {
    const TMeasureValue& m = decl.Measure;
    // A calc() sets the bit whatever Value holds, since its result is not known here. A margin of
    // 0% sets only the percent bit.
    if (m.Value != 0 || m.Calc) SummaryFlags |= has;
    if (m.Unit == TMeasureUnit::muPercent) PercentFlags |= percent;
  };
  for (TCSSValue* decl : Values) {
    const uint8_t id = IdOf(decl);
    if (IsMarginSide(id)) {
      lengthFlags(*decl, 2, 2);
    } else if (IsPaddingSide(id)) {
      if (!decl->Measure.IsAuto()) lengthFlags(*decl, 4, 4);
    } else if (id == cssprop::BorderStyle || (id >= cssprop::BorderTopStyle && id <= cssprop::BorderLeftStyle)) {
      if (!decl->Tokens.empty() && decl->Tokens[0].Code != uint32_t(TLineStyle::lsNone)) SummaryFlags |= 1;
    } else if (id == cssprop::BorderRadius) {
      SummaryFlags |= 1;
    } else if (id == cssprop::BackgroundColor) {
      const WStringView text = decl->Tokens.empty() ? WStringView() : WStringView(decl->Tokens[0].Text);
      if (CSSTextIsIgnoreCase(text, "none") || CSSTextIsIgnoreCase(text, "transparent")) {
        SummaryFlags &= ~8;
      } else if (decl->IsInherit) {
        TBaseElementStyle* parent = ParentStyle();
        // Reads the parent's finished summary, so the parent's flags must be brought up to date
        // before the child's.
        if (parent && (parent->SummaryFlags & 8)) SummaryFlags |= 8;
      } else {
        SummaryFlags |= 8;
      }
    } else if (id == cssprop::BackgroundImage) {
      SummaryFlags |= 8;
    }
  }
  if (Present.test(cssprop::Border) || Present.test(cssprop::BorderTop) || Present.test(cssprop::BorderRight) ||
      Present.test(cssprop::BorderBottom) || Present.test(cssprop::BorderLeft)) {
    // The side width measures: 3 px for a side with a line and no width.
    TMeasure width;
    for (auto read : {&TBaseElementStyle::GetBorderTopWidthMeasure, &TBaseElementStyle::GetBorderRightWidthMeasure,
                      &TBaseElementStyle::GetBorderBottomWidthMeasure, &TBaseElementStyle::GetBorderLeftWidthMeasure}) {
      (this->*read)(width);
      if (width.Value != 0 || width.Calc) {
        SummaryFlags |= 1;
        break;
      }
    }
  }
}

bool TBaseElementStyle::SetPseudoClassState(TCSSPseudoClass State, bool On) {
  // Setting a state it already has invalidates nothing; the result tells the caller whether
  // anything changed.
  if (PseudoClassState.Contains(State) == On) return false;
  if (On)
    PseudoClassState.Include(State);
  else
    PseudoClassState.Exclude(State);
  if (Element) {
    if (TStyledHTMLNode* parent = Element->StyledParent()) parent->InvalidateStyle(false);
    Element->InvalidateStyle(false);
  }
  return true;
}

// ---- Measures and numbers ---------------------------------------------------

void TBaseElementStyle::GetMeasure(uint8_t Id, TMeasure& M, const float* Base, bool Walk, bool UseAnimation) {
  M.Init(this);
  M.Flags = {TMeasureFlag::mfInitial};
  M.Unit = TMeasureUnit::muPX;
  if (!Walk && !Present.test(Id)) return;
  M.Base = Base;
  if (UseAnimation && !Transitions.empty() && GetAnimatedMeasure(Id, M)) return;
  const TCSSValue* decl = Walk ? FindValueInherited(Id, true) : FindValue(Id);
  if (!decl) return;
  // "width: abc" leaves the width as if it were not declared.
  if (!decl->Tokens.empty() && !TMeasure::ReadsToken(decl->Tokens.front())) return;
  M.Value = decl->Measure.Value;
  M.Unit = decl->Measure.Unit;
  M.Flags = decl->Measure.Flags;
  M.Calc = decl->Measure.Calc;
}

namespace {
// The first transition for Id when it is running; list order decides.
TCSSTransition* RunningTransition(const std::vector<std::unique_ptr<TCSSTransition>>& List, uint8_t Id) {
  for (const auto& t : List)
    if (t->PropRec && t->PropRec->Id == Id) return t->Running ? t.get() : nullptr;
  return nullptr;
}
}  // namespace

bool TBaseElementStyle::GetAnimatedMeasure(uint8_t Id, TMeasure& M) {
  TCSSTransition* t = RunningTransition(Transitions, Id);
  if (!t) return false;
  const float number = t->Number;  // read once: the animation thread writes it
  // The transition's number includes the zoom, which is taken out here: 150 at a zoom of 1.5 gives
  // 100 px. GetPixelValue returns the same number undivided.
  M.Value = Zoom != 0 ? number / Zoom : number;
  M.Unit = TMeasureUnit::muPX;
  M.Flags = {TMeasureFlag::mfNotAuto};
  M.Calc = nullptr;
  return true;
}

// Number keeps its old value when no transition runs, so a caller may preset a default.
bool TBaseElementStyle::GetAnimatedNumber(uint8_t Id, float& Number) {
  TCSSTransition* t = RunningTransition(Transitions, Id);
  if (t) Number = t->Number;
  return t != nullptr;
}

bool TBaseElementStyle::GetAnimatedColor(uint8_t Id, uint32_t& Colour) {
  TCSSTransition* t = RunningTransition(Transitions, Id);
  if (t) Colour = t->Colour;
  return t != nullptr;
}

// At each level a running transition beats the declaration, and a declaration without tokens is
// passed over in favour of the parent's. Without Walk, an id missing from Present gives false even
// while a transition runs.
bool TBaseElementStyle::GetNumber(uint8_t Id, float& Number, bool Walk, bool UseAnimation) {
  if (!Walk && !Present.test(Id)) return false;
  for (TBaseElementStyle* s = this; s; s = Walk ? s->ParentStyle() : nullptr) {
    if (UseAnimation && s->GetAnimatedNumber(Id, Number)) return true;
    if (s->Present.test(Id)) {
      const TCSSValue* decl = s->FindValue(Id);
      if (decl && !decl->Tokens.empty()) {
        Number = decl->Tokens[0].Number;
        return true;
      }
    }
  }
  return false;
}

// Returns the address of the live field rather than a copy, so a measure holding it sees later
// layout results. Null means there is nothing to resolve a percentage against. The font size needs
// no element, hence its place before the check.
const float* TBaseElementStyle::GetPercentBase(const TCSSPropRec& Prop) {
  if (Prop.PercentBase == TCSSPercentBase::pbFontSize) return &FontSize;
  if (!Element) return nullptr;
  switch (Prop.PercentBase) {
    case TCSSPercentBase::pbOwnWidth: return &Element->ContentWidth;
    case TCSSPercentBase::pbOwnHeight: return &Element->ContentHeight;
    case TCSSPercentBase::pbBlockWidth:
      return Element->ContainingBlock ? &Element->ContainingBlock->ContentWidth : nullptr;
    case TCSSPercentBase::pbBlockHeight:
      return Element->ContainingBlock ? &Element->ContainingBlock->ContentHeight : nullptr;
    default: return nullptr;
  }
}

float TBaseElementStyle::GetPixelValue(uint8_t Id) {
  float number;
  if (GetAnimatedNumber(Id, number)) return number;
  const TCSSValue* decl = FindValue(Id);
  if (!decl) return 0;
  TMeasure m;
  m.Init(this);
  m.Assign(decl->Measure);
  const float* blockWidth =
      Element && Element->ContainingBlock ? &Element->ContainingBlock->ContentWidth : nullptr;
  // Percentages count against the containing block's width whatever Id is.
  m.Base = blockWidth;
  // Has to come before the unit switch, which would take Value as the result of the expression.
  if (m.Calc) return m.ToPixels();
  const float v = m.Value;
  switch (m.Unit) {
    case TMeasureUnit::muPX:
    case TMeasureUnit::muNone: return v;
    case TMeasureUnit::muIN: return v * 96;
    case TMeasureUnit::muMM: return v * 96 / 25.4f;
    // 96 px and 72 pt both make an inch, so 12pt gives 16.
    case TMeasureUnit::muPt: return v * 96 / 72;
    case TMeasureUnit::muCM: return v * 96 / 2.54f;
    case TMeasureUnit::muEM: return v * FontSize;
    case TMeasureUnit::muEX: return v * 11;
    case TMeasureUnit::muPC: return v * 96 / 6;
    default: return v == 0 ? 0 : m.ToPixels();
  }
}

// ---- Value cache -------------------------------------------------------------

void TBaseElementStyle::SaveValueCache() {
  ValueCache.resize(Values.size());
  for (size_t i = 0; i < Values.size(); ++i) {
    TCSSValue* decl = Values[i];
    TCSSPropValueRec& rec = ValueCache[i];
    rec = {decl, 0, 0, decl->Prop};
    if (!decl->Prop || decl->Prop->Id == cssprop::Unknown) continue;
    switch (decl->Prop->Kind) {
      case TCSSPropKind::pkLength: {
        if (decl->Tokens.empty()) break;
        TMeasure m;
        m.Init(this);
        m.Assign(decl->Measure);
        m.Base = GetPercentBase(*decl->Prop);
        // A percentage without a base is recorded as 0 instead of being resolved. DetectChanges
        // compares RawNumber, the number as declared, so a length that only resolves differently
        // is no change.
        rec.Number = FloatBits(m.Calc || m.Unit != TMeasureUnit::muPercent || m.Base ? m.ToPixels() : 0);
        rec.RawNumber = decl->Measure.Value;
        break;
      }
      case TCSSPropKind::pkNumber:
        if (!decl->Tokens.empty()) rec.Number = FloatBits(decl->Tokens[0].Number);
        break;
      case TCSSPropKind::pkColor:
      case TCSSPropKind::pkKeyword:
        if (!decl->Tokens.empty()) rec.Number = decl->Tokens[0].Code;
        break;
      case TCSSPropKind::pkCompound: rec.Number = decl->GetCompoundKey(); break;
      case TCSSPropKind::pkString: break;
    }
  }
}

// Only ever sets NeedsLayout and Changed, never clears them, so the caller has to initialise both.
bool TBaseElementStyle::DetectChanges(bool& NeedsLayout, bool& Changed) {
  if (Values.empty()) {
    if (ValueCache.empty()) return false;
    Changed = true;
    for (const TCSSPropValueRec& rec : ValueCache)
      if (rec.Prop && rec.Prop->NeedsLayout) {
        NeedsLayout = true;
        return true;
      }
    return false;
  }
  // Cache entry per property id (index + 1), so the scan stays linear.
  std::array<uint16_t, 256> cached{};
  for (size_t i = ValueCache.size(); i-- > 0;)
    if (ValueCache[i].Prop) cached[ValueCache[i].Prop->Id] = uint16_t(i + 1);
  std::bitset<256> seen;
  bool result = false;
  // Returns true once layout is needed, which ends the scan, as no later entry could add to that.
  // After a mere repaint change the scan goes on, since a later property may still need layout.
  auto changed = [&](const TCSSPropRec* prop) {
    Changed = true;
    result = true;
    if (prop && prop->NeedsLayout) {
      NeedsLayout = true;
      return true;
    }
    return false;
  };
  for (TCSSValue* decl : Values) {
    const uint8_t id = IdOf(decl);
    // Only the first declaration of an id takes effect; the weaker ones that Append leaves behind
    // must not count as changes.
    if (id == cssprop::Unknown || seen.test(id)) continue;
    seen.set(id);
    const uint16_t slot = cached[id];
    bool same = false;
    if (slot != 0) {
      const TCSSPropValueRec& rec = ValueCache[slot - 1u];
      const bool hasToken = !decl->Tokens.empty();
      switch (decl->Prop->Kind) {
        case TCSSPropKind::pkLength:
          same = decl->Measure.Calc != nullptr || SameFloat(rec.RawNumber, decl->Measure.Value);
          break;
        case TCSSPropKind::pkNumber:
          same = SameFloat(BitsFloat(rec.Number), hasToken ? decl->Tokens[0].Number : 0);
          break;
        case TCSSPropKind::pkColor:
        case TCSSPropKind::pkKeyword: same = rec.Number == (hasToken ? decl->Tokens[0].Code : 0); break;
        case TCSSPropKind::pkCompound:
          // Needs the same declaration object as well as the same key, so an equal compound value
          // from another declaration counts as changed.
          same = rec.Declaration == decl && rec.Number == decl->GetCompoundKey();
          break;
        case TCSSPropKind::pkString: same = true; break;
      }
    }
    if (!same && changed(decl->Prop)) return true;
  }
  // What is cached but no longer declared was removed, which is a change too.
  for (const TCSSPropValueRec& rec : ValueCache) {
    const uint8_t id = rec.Prop ? rec.Prop->Id : cssprop::Unknown;
    if (id == cssprop::Unknown || seen.test(id)) continue;
    changed(rec.Prop);
    return true;
  }
  return result;
}

void TBaseElementStyle::SetCachedValue(WStringView Name, float Value) {
  const TCSSPropRec* prop = FindCSSProperty(Name);
  if (!prop) return;
  auto store = [&](TCSSPropValueRec& rec) {
    if (prop->Kind == TCSSPropKind::pkLength) {
      rec.Number = FloatBits(Value);
      rec.RawNumber = Value;
    } else {
      // The clamp keeps the conversion within int32, outside which it would be undefined. Negative
      // values wrap: -1 is stored as 0xFFFFFFFF.
      rec.Number = uint32_t(int32_t(RoundEven(std::clamp(double(Value), -2e9, 2e9))));
    }
  };
  for (TCSSPropValueRec& rec : ValueCache)
    if (rec.Prop == prop) {
      store(rec);
      return;
    }
  // A property without a record gets one only if this style declares it, so every record added
  // here has a declaration.
  if (TCSSValue* decl = FindValue(prop->Id)) {
    ValueCache.push_back({decl, 0, 0, prop});
    store(ValueCache.back());
  }
}

// Number comes back as raw bits; for a length the caller has to turn them back into a float.
bool TBaseElementStyle::FindCachedValue(uint8_t Id, uint32_t& Number, bool Walk) {
  for (TBaseElementStyle* s = this; s; s = Walk ? s->ParentStyle() : nullptr)
    for (const TCSSPropValueRec& rec : s->ValueCache)
      if (rec.Prop && rec.Prop->Id == Id) {
        Number = rec.Number;
        return true;
      }
  return false;
}

uint32_t TBaseElementStyle::FindCachedColor(uint8_t Id, bool Walk) {
  uint32_t colour = 0;
  if (FindCachedValue(Id, colour, Walk)) return colour;
  if (Id == cssprop::Color && Element) return Element->GetDefaultTextColor();
  return 0;
}

bool TBaseElementStyle::IsSameAs(TBaseElementStyle& Other, bool Force) {
  if (Force) return true;
  if (Values.size() != ValueCache.size()) return false;
  if (!Background && !Other.Background) return true;
  // A missing background is created so that it compares equal to an empty one; the call can
  // therefore modify both styles.
  if (!Background) Background = std::make_unique<TElementBackground>();
  if (!Other.Background) Other.Background = std::make_unique<TElementBackground>();
  const auto& a = Background->Gradient.Stops;
  const auto& b = Other.Background->Gradient.Stops;
  const bool sameStops = a.size() == b.size() &&
                         std::equal(a.begin(), a.end(), b.begin(), [](const TGradientStop& x, const TGradientStop& y) {
                           return x.Colour == y.Colour && x.Position.Value == y.Position.Value &&
                                  x.Position.Unit == y.Position.Unit && x.Position.Flags == y.Position.Flags;
                         });
  return sameStops && Background->ImageURL == Other.Background->ImageURL;
}

}  // namespace ht
