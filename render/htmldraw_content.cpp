// Pseudo-elements and the flags that follow an element's computed style:
// which ::before, ::after and ::marker rules can apply, the ::before and
// ::after boxes with their generated text or image, the footnote call, the
// ::marker text of list items, and running elements in paged media.
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_style.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_lineblock.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

using enum TCSSPseudoClass;

constexpr uint32_t kBeforeFlag = 1u << uint32_t(pcBefore);  // 0x40
constexpr uint32_t kAfterFlag = 1u << uint32_t(pcAfter);    // 0x80
constexpr uint32_t kMarkerFlag = 1u << uint32_t(pcMarker);  // 0x400000

bool GeneratesOutOfFlow(const TBaseElementStyle& S) {
  return S.Position == TElementPosition::epAbsolute || S.Position == TElementPosition::epFixed ||
         S.Position == TElementPosition::epRunning || S.GetFloat() != TFloat::fNone;
}

// Background and border flags as painting reads them.
void UpdatePaintFlags(TElement& E, TBaseElementStyle& S) {
  E.SetFlag(nfHasBackground, S.HasBackgroundColor());
  const bool borders = S.HasBorder() || S.GetPageBreakBefore() == TCSSPageBreak::pbAlways ||
                       S.GetPageBreakAfter() == TCSSPageBreak::pbAlways;
  E.SetFlag(nfHasBorders, borders);
}

// The user-agent sheet when Sheet (a document's) does not hold a copy of
// its rules, else null: a rule met twice would apply its counter-increment
// twice. Documents read the shared sheet; a sheet that merged the rules
// sets HoldsDefaults.
TCSSStyleSheet* SeparateDefaults(const TCSSStyleSheet* Sheet) {
  return Sheet && Sheet->HoldsDefaults ? nullptr : GetDefaultStyleSheet();
}

TCSSStyleMaps* PseudoMaps(TCSSStyleSheet& Sheet, TCSSPseudoClass Kind) {
  return Kind == pcBefore ? Sheet.BeforeMaps.get() : Kind == pcAfter ? Sheet.AfterMaps.get() : Sheet.MarkerMaps.get();
}

// The rules of one pseudo-element kind that match Element: the user-agent
// sheet's, then the document's (DocSheet may be null).
void CollectPseudoRules(TElement& Element, TCSSStyleSheet* DocSheet, TCSSPseudoClass Kind, TCSSWeightList& List) {
  for (TCSSStyleSheet* sheet : {SeparateDefaults(DocSheet), DocSheet})
    if (TCSSStyleMaps* maps = sheet ? PseudoMaps(*sheet, Kind) : nullptr)
      sheet->CollectMatchingRules(&Element, List, TCSSPseudoClasses{Kind}, *maps);
}

void RemoveChildren(TElement& Box) {
  while (Box.GetCount() > 0) Box.RemoveChild(Box.GetNodes()->GetNode(Box.GetCount() - 1));
}

// Makes the only child of Box one of Class, reusing one already there.
TElement* SoleChild(TElement& Box, const THtNodeClass* Class) {
  if (Box.GetCount() == 1)
    if (TElement* c = Box.GetChildElement(0); c && &c->ClassType() == Class) return c;
  RemoveChildren(Box);
  auto* child = static_cast<TElement*>(Box.AddChild(Class));
  child->OrderKey = Box.OrderKey;
  return child;
}

}  // namespace

TElement* TElement::GetPseudoOwner() const {
  auto* owner = TElement::From(Parent);
  return owner && (owner->BeforeElement() == this || owner->AfterElement() == this) ? owner : nullptr;
}

void TElement::UpdateFlagsFromStyle() {
  TBaseElementStyle* style = Style.get();
  if (!style) return;
  if (style->Position == TElementPosition::epFixed && style->Display != TDisplayStyle::dsNone && Document)
    Document->HasFixedElements = true;
  UpdatePaintFlags(*this, *style);
  UpdatePaddingAndBorder();
}

void TElement::UpdatePseudoElementFlags() {
  PseudoFlags = 0;
  // The same sheets as the cascade: the user-agent sheet and the document's.
  TCSSStyleSheet* docSheet = Document ? Document->GetStyleSheet() : nullptr;
  for (TCSSStyleSheet* sheet : {SeparateDefaults(docSheet), docSheet})
    if (sheet) sheet->MatchPseudoElements(this, PseudoFlags);
}

void TElement::UpdateGeneratedContent(TCSSStyleSheet* Sheet) {
  // The picture or text a ::before or ::after shows has no generated
  // content of its own: a rule such as `.x *::after` matches it too, and a
  // picture in it would hold another without end.
  if (const TElement* parent = GetParentElement(); parent && parent->GetPseudoOwner()) return;
  TBaseElementStyle& style = *Style;
  if (Document && (style.Present.test(cssprop::CounterReset) || style.Present.test(cssprop::CounterIncrement)))
    Document->Invalidate(TInvalidateKind::ikCounters);
  // The flags are taken afresh: a class change reaches the class list only
  // after the attribute hook that would otherwise update them.
  UpdatePseudoElementFlags();
  TCSSWeightList before, after;
  if (PseudoFlags & kBeforeFlag) CollectPseudoRules(*this, Sheet, pcBefore, before);
  if (PseudoFlags & kAfterFlag) CollectPseudoRules(*this, Sheet, pcAfter, after);
  UpdatePseudoElement(0, before, Sheet);
  UpdatePseudoElement(1, after, Sheet);

  // The call of a footnote sits where the footnote was written; its text
  // goes with it as a title.
  if (AfterElement() && style.Position == TElementPosition::epRunning && style.GetFloat() == TFloat::fFootNote) {
    if (TStyledHTMLNode* block = GetBlockAncestor()) AfterElement()->ContainingBlock = block;
    SetFootnoteTitle();
  }

  // A list item shows the content of its ::marker rules as its marker. Only
  // their content is taken: the item's own values stay the item's.
  SetGeneratedText({});
  if (style.Display == TDisplayStyle::dsListItem && (PseudoFlags & kMarkerFlag)) {
    TCSSWeightList marker;
    CollectPseudoRules(*this, Sheet, pcMarker, marker);
    for (int32_t i = marker.Count() - 1; i >= 0; --i)
      if (const TCSSValue* d = marker.GetValue(i); d && d->Prop && d->Prop->Id == cssprop::Content) {
        SetGeneratedText(ContentText(*d));
        break;
      }
  }

  if (GetLayoutContext().Paged && style.Position == TElementPosition::epRunning) Document->AddRunningElement(this);
  // Out-of-flow generated boxes are announced up the parent chain.
  for (TElement* pseudo : {BeforeElement(), AfterElement()})
    if (pseudo && GeneratesOutOfFlow(*pseudo->Style))
      for (TElement* e = this; e; e = e->GetParentElement()) e->Flags |= NodeFlagMask(nfHasOutOfFlow);
}

void TElement::UpdatePseudoElement(int Slot, TCSSWeightList& List, TCSSStyleSheet* Sheet) {
  // The box of the slot, held in the node's rare record.
  const auto current = [this, Slot] { return Slot == 0 ? BeforeElement() : AfterElement(); };
  const bool existed = current() != nullptr;
  if (List.Count() == 0) {
    // The slot is empty before the box goes (reset clears it first).
    if (existed) (Slot == 0 ? StyledRare()->Before : StyledRare()->After).reset();
  } else {
    if (!existed) {
      auto made = std::make_unique<TElement>();
      made->SetTag(Slot == 0 ? u"::before" : u"::after");
      made->Parent = this;
      made->Document = Document;
      (Slot == 0 ? EnsureStyledRare().Before : EnsureStyledRare().After) = std::move(made);
    }
    TElement& pseudo = *current();
    TBaseElementStyle& ps = *pseudo.Style;
    pseudo.SetGeneratedText({});
    pseudo.OrderKey = OrderKey;
    if (!ps.Values.empty()) ps.SaveValueCache();
    pseudo.ResetCounters();
    pseudo.ResetStyle();
    ps.InheritFrom(*Style);
    if (auto* own = dynamic_cast<TElementStyle*>(&ps))
      own->SubstituteVariables(List, nullptr, dynamic_cast<const TElementStyle*>(Style.get()),
                               Document ? Document->GetVariableBudget() : nullptr);
    ps.AssignValues(List, false);
    TMeasure size;
    ps.GetFontSizeMeasure(size);
    ps.FontSize = size.ToPixels();
    pseudo.UpdateContainingBlock();
    if (ps.Present.test(cssprop::Content)) EvaluateContentTokens(pseudo);

    const bool shown = ps.Display != TDisplayStyle::dsNone;
    if (shown && GeneratesOutOfFlow(ps) && ps.Display != TDisplayStyle::dsInlineBlock) ps.Display = TDisplayStyle::dsBlock;
    UpdatePaintFlags(pseudo, ps);
    TElement* parent = GetParentElement();
    const bool visible = shown && ps.Visibility != TCSSVisibility::cvHidden &&
                         Style->Display != TDisplayStyle::dsNone && (!parent || parent->HasFlag(nfVisible));
    pseudo.SetFlag(nfVisible, visible);

    const WString& text = pseudo.GeneratedText();
    if (text.empty()) {
      // What an earlier content made is not shown any more.
      RemoveChildren(pseudo);
      pseudo.CalculateChildStyles(Sheet);
    } else if (text.starts_with(u"data:image")) {
      const THtNodeClass* image = HtElementClassRegistry() ? HtElementClassRegistry()->GetClass(u"img") : nullptr;
      if (image && image != &TElement::ClassInfo()) {
        TElement* img = SoleChild(pseudo, image);
        if (img->GetAttribute(u"src") != text) img->SetAttribute(u"src", text);
        img->CalculateStyle(Sheet);
      }
    } else {
      TElement* run = SoleChild(pseudo, &TTextElement::ClassInfo());
      run->SharedStyle = pseudo.Style.get();
      // New text (a page counter on the next page) needs its display text
      // built again.
      if (auto* t = dynamic_cast<TTextElement*>(run); t && t->Content != text) {
        t->DisplayText.Freeze();
        t->TextFlags &= ~TTextElement::tfDisplayText;
      }
      run->Content = text;
      run->CalculateStyle(Sheet);
    }
  }
  TElement* const box = current();
  if (existed != (box != nullptr) && Document) Document->Invalidate(TInvalidateKind::ikContent);
  if (!box) return;
  TElement& pseudo = *box;
  TBaseElementStyle& ps = *pseudo.Style;
  if (existed && !ps.ValueCache.empty()) {
    bool needsLayout = false, changed = false;
    ps.DetectChanges(needsLayout, changed);
    if (Document) {
      if (needsLayout) Document->Invalidate(TInvalidateKind::ikLayout);
      if (changed) Document->Invalidate(TInvalidateKind::ikRepaint);
    }
  }
  pseudo.UpdateBoxMetrics();
  ps.ValueCache.clear();
  pseudo.FixupStyle();
  if (GeneratesOutOfFlow(ps))
    if (THtLineBlock* first = pseudo.GetFirstBlock()) first->Flags |= lbOutOfFlow;
}

void TElement::SetFootnoteTitle() {
  if (!AfterElement()) return;
  const WString text = GetPlainText();
  // Set on the node directly: the generated box has no style of its own to
  // invalidate.
  if (AfterElement()->GetAttribute(u"title") != text) AfterElement()->THtNode::SetAttribute(u"title", text);
}

}  // namespace ht
