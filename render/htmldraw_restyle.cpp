// The restyle of an element: the cascade of the user-agent sheet, the
// document sheet and the element's inline declarations into its computed
// style, inherited from the parent's, then the fix-ups and the children.
#include <memory>
#include <utility>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_calcstyle.h"
#include "render/htmldraw_styles.h"

namespace ht {

namespace {

constexpr int32_t kInlineWeight = int32_t(0xFF000000u);

bool IsOutOfFlowPosition(TElementPosition Position) {
  return Position == TElementPosition::epAbsolute || Position == TElementPosition::epFixed ||
         Position == TElementPosition::epRunning;
}

// The ancestor filter of the restyle walks on this thread: the elements
// whose children are being styled. A walk that starts below the root (or
// inside another walk) leaves it incomplete, and then it is not used.
TCSSAncestorFilter& AncestorFilter() {
  thread_local TCSSAncestorFilter filter;
  return filter;
}

// Keeps an element in the ancestor filter while its children are styled.
class TAncestorScope {
 public:
  explicit TAncestorScope(const THtNode& Node) { AncestorFilter().Push(&Node); }
  ~TAncestorScope() { AncestorFilter().Pop(); }
  TAncestorScope(const TAncestorScope&) = delete;
  TAncestorScope& operator=(const TAncestorScope&) = delete;
};

void ClearStyleCalculatedDeep(TElement& Root) {
  std::vector<TElement*> pending{&Root};
  while (!pending.empty()) {
    TElement* e = pending.back();
    pending.pop_back();
    e->Flags &= ~NodeFlagMask(nfStyleCalculated);
    for (int32_t i = 0, n = e->GetCount(); i < n; ++i)
      if (TElement* child = e->GetChildElement(i)) pending.push_back(child);
  }
}

}  // namespace

void TElement::BuildInlineSheet() {
  const WStringView attr = GetStyleAttr();
  TCSSStyleSheet* sheet = nullptr;
  const std::string& presentational = PresentationalStyle();
  // Presentational declarations alone (dir, color, align ... attributes)
  // read as a style attribute of their text would: 100,000 elements of
  // dir=rtl share one sheet instead of having one each.
  WString presentationalText;
  WStringView text = attr;
  if (attr.empty() && !presentational.empty()) text = presentationalText = Utf8ToWide(presentational);
  if ((presentational.empty() || attr.empty()) && !text.empty() && Document && Document->CacheStyleSheets) {
    // A style attribute alone: one parse per distinct text, shared. Taken
    // before the old sheet is let go, so a rebuild of the same text keeps it.
    sheet = HtStyleAttrCache().Acquire(text, [&text] {
      auto parsed = std::make_unique<TCSSStyleSheet>();
      // Filed under the attribute's text inside the rule the parse keeps.
      WString rule = WString(u"*{").append(text).append(u"}");
      TCSSTextStorePtr store = parsed->AddCSS(std::move(rule), kInlineWeight);
      // Its element reads the rule at once, and elements of other documents
      // share it: it is expanded now, so that it is only read from then on
      // (the expansion on first read assumes one reader at a time).
      for (const auto& section : parsed->Sections) section->SettleExpansion();
      const WStringView key = store ? WStringView(store->Source.Text()).substr(2, text.size()) : WStringView();
      return TSelfStyles::TParsed{std::move(parsed), std::move(store), key};
    });
  } else if (!presentational.empty() || !attr.empty()) {
    auto own = std::make_unique<TCSSStyleSheet>();
    // Presentational declarations first, so that the style attribute wins.
    if (!presentational.empty()) own->AddCSS(u"*{" + Utf8ToWide(presentational) + u"}", kInlineWeight);
    if (!attr.empty()) own->AddCSS(WString(u"*{").append(attr).append(u"}"), kInlineWeight);
    sheet = own.release();  // private: its ShareCount is 0
  }
  RetireSheet(GetInlineSheet());
  SetInlineSheet(sheet);
  Flags |= NodeFlagMask(nfInlineSheetReady);
}

namespace {

// Lets go of an inline sheet: a private one is freed, a shared one loses
// one use (the cache frees it once unused).
void ReleaseInlineSheet(TCSSStyleSheet* Sheet) {
  if (Sheet->ShareCount == 0)
    std::default_delete<TCSSStyleSheet>()(Sheet);
  else if (!HtReleaseCachedSheet(Sheet))
    --Sheet->ShareCount;
}

}  // namespace

void TElement::RetireSheet(TCSSStyleSheet* Sheet) {
  if (!Sheet) return;
  if (HasFlag(nfDying))
    ReleaseInlineSheet(Sheet);  // nothing will read the old values any more
  else
    Rare().RetiredSheets.push_back(Sheet);
}

void TElement::DropRetiredSheets() {
  if (!rare_ || rare_->RetiredSheets.empty()) return;
  std::vector<TCSSStyleSheet*> retired = std::move(rare_->RetiredSheets);
  rare_->RetiredSheets.clear();
  for (TCSSStyleSheet* sheet : retired) ReleaseInlineSheet(sheet);
}

void TElement::FreeInlineStyleSheet() {
  TCSSStyleSheet* old = GetInlineSheet();
  SetInlineSheet(nullptr);
  TStyledHTMLNode::FreeInlineStyleSheet();
  RetireSheet(old);
}

void TElement::ReleaseSharedSheet(TCSSStyleSheet* Sheet) { RetireSheet(Sheet); }

TBaseElementStyle* TElement::MutableStyle() {
  if (SharedStyle) {
    TElement* parent = GetParentElement();
    return parent && parent->GetStyle() == SharedStyle ? parent->MutableStyle() : SharedStyle;
  }
  LeaveSharedStyle();
  return Style.get();
}

void TElement::StyleReplaced() {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (TElement* child = GetChildElement(i); child && child->IsTextNode()) child->SharedStyle = Style.get();
}

namespace {

// Whether the node's rare record holds something its style depends on
// (its floats and an emptied inline sheet pointer do not count).
bool HasStyleParts(const TElement& E) {
  const TElement::TStyledRare* rare = E.StyledRare();
  return rare && (!rare->PresentationalStyle.empty() || !rare->Counters.empty() || rare->Before || rare->After);
}

// An element whose style may be one object with its siblings' or cousins'.
bool MayShareStyle(TElement& E) {
  return &E.ClassType() == &TElement::ClassInfo() && E.Style && E.GetStyleCalculated() && !E.GetInlineSheet() &&
         !HasStyleParts(E) && !E.HasFlag(nfOwnLayer) && E.Document && !E.GetLayoutContext().Paged &&
         E.Style->IsShareable();
}

// Whether two elements have alike ancestors: one parent, or sibling
// parents whose computed values are the same (the parent styled last
// shares its style with the other only after its children are styled, and
// the offers hold only elements styled in the walk over the parents, whose
// parents' values are current).
// What a style reads through its element's ancestors (inherited values,
// the text shadow above it) then comes out the same whichever of them the
// style names; a parent whose values change restyles its children, which
// then leave the shared style.
bool AlikeAncestors(const TElement& A, const TElement& B) {
  if (A.Parent == B.Parent) return true;
  const TElement* a = A.GetParentElement();
  const TElement* b = B.GetParentElement();
  if (!a || !b || !a->Parent || a->Parent != b->Parent || !a->Style || !b->Style) return false;
  return a->Style.get() == b->Style.get() || a->Style->HoldsSameValuesAs(*b->Style);
}

// A few elements styled last among the grandchildren of the element whose
// children this thread is styling, each of another style: each is offered
// to its later cousins, so that alike elements in alike parents (the bold
// runs of a page of paragraphs) keep one style object as siblings do.
// Only elements styled during that parent's walk are held, and a restyle
// frees none of them.
struct TCousinOffers {
  const TElement* Grandparent = nullptr;
  TElement* Last[4] = {};
  uint32_t Replace = 0;  // the entry a style not held yet takes

  void Offer(TElement& E, bool Shared) {
    if (!MayShareStyle(E)) return;
    for (TElement*& last : Last) {
      if (!last || last->TagHash != E.TagHash) continue;
      if (last->Style.get() == E.Style.get() || (!Shared && E.ShareStyleWith(*last))) {
        last = &E;
        return;
      }
    }
    Last[Replace++ % std::size(Last)] = &E;
  }
};
thread_local TCousinOffers* tCousinOffers = nullptr;

// Puts the offers of the walk that was running back when a walk ends.
struct TOffersScope {
  TCousinOffers* Saved;
  ~TOffersScope() { tCousinOffers = Saved; }
};

}  // namespace

bool TElement::ShareStyleWith(TElement& Previous) {
  if (Style.get() == Previous.Style.get() || Tag != Previous.Tag || !AlikeAncestors(*this, Previous)) return false;
  if (!MayShareStyle(*this) || !MayShareStyle(Previous) || !Style->HoldsSameValuesAs(*Previous.Style)) return false;
  ReleaseStyle();
  Style.Share(*Previous.Style);
  StyleReplaced();
  return true;
}

bool TElement::CalculateChildStyles(TCSSStyleSheet* Sheet) {
  bool result = false;
  // The children's structural pseudo-classes in one walk, made when the
  // first child that is restyled needs them (a pass that restyles none of
  // them leaves them). A body inside a foreign object is renamed while it
  // is styled, which changes its later siblings' of-type answers: those
  // children walk for themselves.
  std::vector<uint8_t> structural;
  bool walked = GetCount() < 2 || Tag == u"foreignobject";
  const bool restyled = !GetStyleCalculated();
  // A child whose subtree is current is passed over (unless this element
  // was restyled: its children inherit afresh). The mark is set again
  // below for children that still want visits, and by any element marked
  // while the pass runs.
  const bool skipClean = !restyled && Document && Document->SkipCleanSubtrees;
  bool skipped = false;
  Flags &= ~NodeFlagMask(nfDescendantRestyle);
  const TAncestorScope ancestor(*this);
  // Siblings whose computed values come out the same keep one style object
  // (see ShareStyleWith): the element styled before each child is offered.
  TElement* previous = nullptr;
  // Alike elements among the cousins of the children: the offers of this
  // element's parent, while it styles its grandchildren; and this element's
  // own offers for its grandchildren.
  TCousinOffers* const cousins = tCousinOffers && Parent && tCousinOffers->Grandparent == Parent ? tCousinOffers : nullptr;
  TCousinOffers offers{this};
  const TOffersScope scope{std::exchange(tCousinOffers, &offers)};
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* child = GetChildElement(i);
    if (!child) continue;
    if (!child->IsTextNode()) {
      // A shared style whose element left this parent (or went) refers to
      // one that is still here.
      if (TBaseElementStyle* s = child->Style.get(); s && s->SharedUsers && s->Element != child &&
                                                      (!s->Element || s->Element->Parent != this))
        s->Element = child;
    }
    if (!walked && (restyled || !child->GetStyleCalculated() || child->HasFlag(nfRestyleSubtree))) {
      HtChildStructuralPseudoClasses(*this, structural);
      walked = true;
    }
    // A sole element child is first, last and only of its type.
    const bool sole = n == 1 && !child->IsTextNode() && Tag != u"foreignobject";
    child->StructuralBits = size_t(i) < structural.size()
                                ? structural[size_t(i)]
                                : (sole ? uint8_t(kStructuralKnown | kStructuralFirstChild | kStructuralLastChild |
                                                  kStructuralFirstOfType | kStructuralOnlyOfType)
                                        : uint8_t(0));
    // A child styled before whose place among its siblings changed (a row
    // inserted in front of it is now the first child) is styled again: its
    // own state changes although nothing marked it.
    if ((child->StructuralBits & kStructuralKnown) && child->GetStyleCalculated() && child->Style &&
        !child->IsTextNode() && HtStructuralPseudoClassesDiffer(*child->Style, child->StructuralBits))
      child->Flags &= ~NodeFlagMask(nfStyleCalculated);
    if (skipClean && child->GetStyleCalculated() &&
        !(child->Flags & (NodeFlagMask(nfRestyleSubtree) | NodeFlagMask(nfDescendantRestyle))) &&
        !child->RestyleEveryPass()) {
      child->StructuralBits = 0;
      skipped = true;
      if (!child->IsTextNode()) previous = child;
      continue;
    }
    result = child->CalculateStyle(Sheet) || result;
    if (!child->IsTextNode()) {
      const bool shared = previous && child->ShareStyleWith(*previous);
      if (cousins) cousins->Offer(*child, shared);
      previous = child;
    }
    if (child->HasFlag(nfDescendantRestyle) || child->RestyleEveryPass()) Flags |= NodeFlagMask(nfDescendantRestyle);
  }
  if (skipped && Document) Document->Invalidate(TInvalidateKind::ikPartialRestyle);
  return result;
}

void TElement::CalculateRunStyles(const std::vector<TElement*>& Run, TElement* Before, TCSSStyleSheet* Sheet) {
  TCousinOffers offers{this};
  const TOffersScope scope{std::exchange(tCousinOffers, &offers)};
  TElement* previous = Before;
  for (TElement* child : Run) {
    child->CalculateStyle(Sheet);
    if (child->IsTextNode() || child->Parent != this) continue;
    if (previous) child->ShareStyleWith(*previous);
    previous = child;
  }
}

bool TElement::CalculateStyle(TCSSStyleSheet* Sheet) {
  // The parent's structural answers hold for this call only.
  const uint8_t structural = std::exchange(StructuralBits, uint8_t(0));
  if (IsTextNode()) {
    // Text shares its parent's style object; nothing of its own to compute.
    SetStyleCalculated(true);
    return false;
  }
  if (HasFlag(nfRestyleSubtree)) {
    ClearStyleCalculatedDeep(*this);
    Flags &= ~NodeFlagMask(nfRestyleSubtree);
  }
  if (GetStyleCalculated()) {
    // A restyled parent passes its mark down: inherited values may differ.
    if (TElement* parent = GetParentElement()) SetFlag(nfStyleCalculated, parent->GetStyleCalculated());
    if (GetStyleCalculated()) {
      if (Document) Document->Invalidate(TInvalidateKind::ikPartialRestyle);
      return CalculateChildStyles(Sheet);
    }
  }
  StructuralBits = structural;
  bool result = CalculateOwnStyle(Sheet);
  result = CalculateChildStyles(Sheet) || result;
  SetStyleCalculated(true);
  // Out-of-flow boxes are announced up the parent chain.
  TBaseElementStyle* style = Style.get();
  if (style && GetParentElement() && HasFlag(nfVisible) &&
      (IsOutOfFlowPosition(style->Position) || style->Position == TElementPosition::epRelative ||
       style->GetFloat() != TFloat::fNone))
    for (TElement* p = GetParentElement(); p; p = p->GetParentElement()) p->Flags |= NodeFlagMask(nfHasOutOfFlow);
  return result;
}

bool TElement::CalculateOwnStyle(TCSSStyleSheet* Sheet) {
  const uint8_t structural = std::exchange(StructuralBits, uint8_t(0));
  if (!Style) CreateStyle();
  // A style shared with siblings is not changed in place: the element
  // restyles a copy of its own (offered to its siblings again after).
  LeaveSharedStyle();
  TBaseElementStyle& style = *Style;
  bool result = style.Values.empty();
  if (NodeType == THtmlTokenKind::tkComment || NodeType == THtmlTokenKind::tkDeclaration) {
    style.Display = TDisplayStyle::dsNone;
    return false;
  }
  if (Document) ++Document->StyledElements;
  const TCSSPseudoClasses oldPseudo = style.PseudoClassState;
  if (Tag == u"a" && HasAttribute(u"href")) style.SetPseudoClassState(TCSSPseudoClass::pcLink, true);
  // The document's own element is the root of :root: the document itself
  // when it took the html element's place, else its html child.
  if (Tag == u"html") {
    TElement* up = GetParentElement();
    style.SetPseudoClassState(TCSSPseudoClass::pcRoot, !up || !up->GetParentElement());
  }
  // A body inside a foreign object is content, not the document's body.
  if (Tag == u"body" && Parent && Parent->Tag == u"foreignobject" && !(Document && Document->GetBodyStyle() == &style))
    SetTag(u"xbody");
  Flags &= ~NodeFlagMask(nfHasOutOfFlow);
  // Found by the parent's walk while it restyles its children, or here
  // from the nearest siblings for an element styled alone. Unless a rule
  // looks further along the siblings, a change concerns this element
  // (styled now) and the sibling after it ("+"): restyling the parent
  // would restyle every later sibling and its subtree. Without "+" rules
  // either, the sibling after it needs nothing. (The siblings whose own
  // place changed with the tree are restyled by the walk of the parent
  // that the change of the tree asks for.)
  TCSSStyleSheet* defaults = Sheet && Sheet->HoldsDefaults ? nullptr : GetDefaultStyleSheet();
  const auto any = [&](bool TCSSStyleSheet::*Flag) { return (Sheet && Sheet->*Flag) || (defaults && defaults->*Flag); };
  const bool siblingRules = any(&TCSSStyleSheet::HasSiblingRules);
  const bool adjacentRules = any(&TCSSStyleSheet::HasAdjacentRules);
  if (const uint8_t bits = structural & kStructuralKnown ? structural : HtStructuralBitsOf(*this)) {
    if (siblingRules)
      HtApplyStructuralPseudoClasses(style, bits);
    else if (HtSetStructuralPseudoClasses(style, bits) && adjacentRules)
      InvalidateStyle(false);
  }

  // Inheritance; the old values are kept to tell what changed.
  const TDisplayStyle oldDisplay = style.Display;
  const TCSSVisibility oldVisibility = style.Visibility;
  const bool paged = GetLayoutContext().Paged;
  if (!paged && style.ValueCache.empty() && !style.Values.empty()) style.SaveValueCache();
  ResetCounters();
  ResetStyle();
  TElement* parent = GetParentElement();
  if (parent && parent->GetStyle()) style.InheritFrom(*parent->GetStyle());
  // The parent's display is final now; fix-ups and generated content read
  // the containing block.
  if (parent) UpdateContainingBlock();

  if (!HasFlag(nfInlineSheetReady)) {
    BuildInlineSheet();
    UpdatePseudoElementFlags();
  }
  // Without children an element's text is its content: read in place, not
  // copied (a style or script element's content may be the size of a sheet).
  // Only sibling rules may read it from elsewhere than this subtree.
  if (const bool empty = GetCount() == 0 && Content.empty(); siblingRules || adjacentRules)
    style.SetPseudoClassState(TCSSPseudoClass::pcEmpty, empty);
  else if (empty)
    style.PseudoClassState.Include(TCSSPseudoClass::pcEmpty);
  else
    style.PseudoClassState.Exclude(TCSSPseudoClass::pcEmpty);

  // Cascade: user agent, document, inline declarations. A document sheet
  // that holds the user-agent rules already is not matched twice.
  TCSSWeightList weights, customs;
  for (TCSSStyleSheet* sheet : {defaults, Sheet})
    if (sheet && sheet->Maps)
      sheet->CollectMatchingRules(this, weights, {}, *sheet->Maps, &AncestorFilter(), &customs);
  if (TCSSStyleSheet* sheet = GetInlineSheet(); sheet && sheet->Maps) sheet->AddUniversalValues(weights, &customs);
  if (auto* own = dynamic_cast<TElementStyle*>(&style))
    own->SubstituteVariables(weights, &customs,
                             parent ? dynamic_cast<const TElementStyle*>(parent->GetStyle()) : nullptr,
                             Document ? Document->GetVariableBudget() : nullptr);
  style.AssignValues(weights, false);
  TMeasure size;
  style.GetFontSizeMeasure(size);
  // The root's own declaration counts too ("html { font-size: 62.5% }"):
  // its percentages refer to the default size it was reset to.
  if (parent || style.Present.test(cssprop::FontSize) || style.Present.test(cssprop::Font))
    style.FontSize = size.ToPixels();
  if (style.Animation) UpdateKeyframeAnimation(Sheet);

  UpdateBoxMetrics();
  FixupStyle();
  UpdateGeneratedContent(Sheet);
  if (paged) style.ZIndex = 0;
  style.Display = HtBlockifiedDisplay(style.Display, style.GetFloat() != TFloat::fNone, style.Position);

  // Change detection (the root has nothing to compare with).
  if (parent) {
    if (style.Display != TDisplayStyle::dsNone && !style.Values.empty()) {
      bool needsLayout = false, changed = false;
      if (!result && style.DetectChanges(needsLayout, changed)) result = true;
      if (Document) {
        if (needsLayout) Document->Invalidate(TInvalidateKind::ikLayout);
        if (changed) Document->Invalidate(TInvalidateKind::ikRepaint);
      }
    } else if (style.Display != oldDisplay || style.Visibility != oldVisibility) {
      result = true;
    }
    if (Document && style.Display != oldDisplay) {
      Document->Invalidate(TInvalidateKind::ikDisplay);
    } else if (Document && style.Visibility != oldVisibility) {
      Document->Invalidate(TInvalidateKind::ikRepaint);
    }
  }
  if (oldPseudo != style.PseudoClassState && Document) Document->Invalidate(TInvalidateKind::ikRepaint);
  if ((result || oldPseudo != style.PseudoClassState) && !style.Transitions.empty()) StartStyleTransitions();
  // The snapshot served this pass only: its room goes too (a document of
  // many elements would keep one per element restyled once).
  std::vector<TCSSPropValueRec>().swap(style.ValueCache);
  if (auto* own = dynamic_cast<TElementStyle*>(&style)) own->DropRetiredVariables();
  DropRetiredSheets();

  if (parent && style.GetFloat() != TFloat::fNone)
    if (TStyledHTMLNode* root = GetFormattingContextRoot()) root->Flags |= NodeFlagMask(nfHasFloats);
  const bool visible = style.Display != TDisplayStyle::dsNone && style.Visibility != TCSSVisibility::cvHidden &&
                       (!parent || parent->HasFlag(nfVisible)) &&
                       (paged || style.Position != TElementPosition::epRunning);
  SetFlag(nfVisible, visible);
  if (result) UpdateFlagsFromStyle();
  return result;
}

}  // namespace ht
