// The document core: construction and destruction, the tag registry, the
// clean-up when an element goes, and the details element.
#include "document/htmldraw_document.h"

#include <algorithm>

#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw_styles.h"

namespace ht {

HT_DEFINE_NODE_CLASS(TControlElement, TElement)
HT_DEFINE_NODE_CLASS(TPageBreakElement, TElement)
HT_DEFINE_NODE_CLASS(TDetailsElement, TElement)
HT_DEFINE_NODE_CLASS(THtDocument, TElement)

// ---- Registry -----------------------------------------------------------------

TElementClasses& ElementClasses() {
  if (TElementClasses* r = HtElementClassRegistry()) return *r;
  auto r = std::make_unique<TElementClasses>();
  r->FallbackClass = &TElement::ClassInfo();
  r->DefaultClass = &TElement::ClassInfo();
  r->TextClass = &TTextElement::ClassInfo();
  r->RegisterClass(u"br", &TTextElement::ClassInfo());
  r->RegisterClass(u"img", &TImageElement::ClassInfo());
  r->RegisterClass(u"iframe", &TIFrameElement::ClassInfo());
  r->RegisterClass(u"doc-section", &TPageBreakElement::ClassInfo());
  r->RegisterClass(u"control", &TControlElement::ClassInfo());
  r->RegisterClass(u"details", &TDetailsElement::ClassInfo());
  HtSetElementClassRegistry(std::move(r));
  return *HtElementClassRegistry();
}

void RegisterElementClass(WStringView Tag, const THtNodeClass* ElementClass) {
  TElementClasses& r = ElementClasses();
  if (Tag == u"*")
    r.DefaultClass = ElementClass;
  else if (Tag.empty())
    r.TextClass = ElementClass;
  else
    r.RegisterClass(Tag, ElementClass);
}

// ---- Details ------------------------------------------------------------------

void TDetailsElement::Toggle() {
  Open = !IsOpen();
  OpenKnown = true;
  InvalidateStyle(true);
  if (Document) Document->Invalidate(TInvalidateKind::ikContent);
}

void TDetailsElement::LayoutChildren() {
  if (IsOpen()) {
    TElement::LayoutChildren();
    return;
  }
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    if (!c) continue;
    TBaseElementStyle* s = c->GetStyle();
    if (c->Tag == u"summary" && (!s || s->Display != TDisplayStyle::dsNone)) {
      c->LayoutElement();
    } else {
      c->Hide();
      if (!c->IsTextNode() && s) s->Display = TDisplayStyle::dsNone;
    }
  }
}

// ---- Document -----------------------------------------------------------------

THtDocument::THtDocument() { Init(nullptr, false); }

THtDocument::THtDocument(const THtCanvasClass* ACanvasClass, bool OwnFonts) { Init(ACanvasClass, OwnFonts); }

void THtDocument::Init(const THtCanvasClass* ACanvasClass, bool OwnFonts) {
  ElementClasses();
  Document = this;
  CanvasClass = ACanvasClass ? ACanvasClass : HtDefaultCanvasClass();
  if (!CanvasClass) HtRaise<EHtException>("No canvas class provided to HTML document");
  if (OwnFonts) {
    OwnedFonts = CanvasClass->CreateFontCollection();
    FontCollection = OwnedFonts.get();
  } else {
    FontCollection = CanvasClass->FontCollection();
  }
  if (Style) Style->Display = TDisplayStyle::dsBlock;
  // The user-agent rules are not copied (that cost more than styling a
  // small page): every reader of rules reads the shared user-agent sheet
  // beside the document's own (HoldsDefaults stays false): the cascade and
  // its sibling-rule flags, the pseudo-element flags and the ::before,
  // ::after and ::marker rules. The user-agent sheet has no keyframes,
  // custom properties, fonts, media or imports, which only the document's
  // sheet is asked for.
  StyleSheet = std::make_unique<TCSSStyleSheet>();
  if (!GetHtGlobal().GetGlobalCSS().empty()) StyleSheet->Merge(GetHtGlobal().GetStyleSheet());
  Canvas = CanvasClass->Create();
  Canvas->DPI = DPI;
  NeedRelayout = true;
  Body = this;
  DoubleBuffered = (CanvasClass->Capabilities() & 0x1) != 0;
  UpdateContainingBlock();
}

THtDocument::~THtDocument() {
  Destroying = true;
  if (AnimationRegistered)
    if (TAnimationThread* thread = HtAnimationThreadIfAny()) thread->RemoveAnimation(this);
  CancelImageLoads();
  // The scripts go first: their timers and the objects they made may still
  // refer to the tree.
  EventListeners.clear();
  ScriptAdapter = nullptr;
  OwnedScriptAdapter.reset();
  // The tree goes while the document is whole; its elements skip the
  // clean-up step since the document is going too.
  ClearTransitions();  // before the styles their transitions live in
  FreeSubtree();
  Document = nullptr;
  HoverElement = PressedElement = Mouse.DragElement = MarkedTable = ActiveElement = Body = nullptr;
  for (TCSSStyleSheet* sheet : CachedStyleTexts) HtStyleTextCache().Release(sheet);
}

void THtDocument::ElementDestroyed(TElement* E) {
  Selection.ElementDestroyed(E);
  TextOffsets.ElementDestroyed(E);
  ++TextGeneration;
  if (ActiveElement == E) ActiveElement = nullptr;
  MouseElementDestroyed(E);
  if (MarkedTable == E) MarkedTable = nullptr;
  auto survivor = [E](TElement* ref) {
    if (ref != E) return ref;
    TElement* p = ref->GetParentElement();
    while (p && p->HasFlag(nfDying)) p = p->GetParentElement();
    return p;
  };
  HoverElement = survivor(HoverElement);
  PressedElement = survivor(PressedElement);
  if (Body == E) Body = nullptr;
  std::erase(RunningElements, E);
  for (THtElementEvent& ev : EventQueue) {
    if (ev.Element == E) ev.Element = nullptr;
    if (ev.Target == E) ev.Target = nullptr;
  }
  std::erase(StyleChangedElements, E);
  ControlPlacers.erase(E);
  CancelTransitions(E, nullptr);
  if (OnElementDestroyed) OnElementDestroyed(E);
  NeedRelayout = true;
  DropInsideRecords();
  ++LayoutChanges;
}

void THtDocument::DropInsideRecords() {
  // The records of kept insides list elements by address; a new epoch
  // retires them at once, not only at the next pass (a paint may run the
  // step after layout before it). After the first change since a pass
  // there are none left to retire, unless a pass is making them.
  if (LayoutChanges == LayoutChangesSeen || LayoutRunning) ++LayoutContext.LayoutEpoch;
}

void THtDocument::AddUsedClassName(const WString& Name) {
  if (std::find(UsedClassNames.begin(), UsedClassNames.end(), Name) == UsedClassNames.end())
    UsedClassNames.push_back(Name);
}

void THtDocument::UpdateStyles() {
  if (TreeChanged) RenumberNodes();
  CalculateStyle(StyleSheet.get());
}

bool THtDocument::CalculateStyle(TCSSStyleSheet* Sheet) {
  if (Busy) return false;
  bool result = false;
  {
    std::lock_guard guard(StyleLock);
    THtFlagScope restyling(Restyling);
    const TVariableBudget::TPass variables(VariableBudget);
    StyleChangedElements.clear();
    if (Sheet && Sheet->EvaluateMedia(GetMediaEnv())) SetStyleCalculated(false);
    SkipCleanSubtrees = RestyleZoomSeen == Zoom && RestyleDPISeen == DPI;
    const THtFlagScope skipping(SkipCleanSubtrees, THtFlagScope::TKeep{});
    RestyleZoomSeen = Zoom;
    RestyleDPISeen = DPI;
    // A new style of the document itself (a class on the root, other media)
    // may change every element below: they follow its mark, as the
    // children of any restyled element do. Otherwise only the elements
    // marked as needing it are restyled.
    if (!GetStyleCalculated()) result = CalculateOwnStyle(Sheet);
    if (Style) Style->Display = TDisplayStyle::dsBlock;
    // Footnotes are numbered afresh by every pass.
    SetCounter("footnote", 0);
    PartialRestyle = CountersChanged = false;
    result = CalculateChildStyles(Sheet) || result;
    if (PartialRestyle && CountersChanged) {
      // Counter values depend on every element before in document order: a
      // pass that restyled only some of them counts again over the whole
      // tree.
      for (int32_t i = 0, n = GetCount(); i < n; ++i)
        if (TElement* child = GetChildElement(i)) child->Flags |= NodeFlagMask(nfRestyleSubtree);
      SetCounter("footnote", 0);
      result = CalculateChildStyles(Sheet) || result;
    }
    SetStyleCalculated(true);
  }
  // Elements left as they were keep their place among the running ones;
  // those no longer running leave, and the list stays in document order.
  std::erase_if(RunningElements, [](TElement* e) {
    return !e->Style || e->Style->Position != TElementPosition::epRunning ||
           e->Style->GetFloat() == TFloat::fFootNote;
  });
  std::stable_sort(RunningElements.begin(), RunningElements.end(),
                   [](TElement* a, TElement* b) { return a->OrderKey < b->OrderKey; });
  NeedRestyle = false;
  return result;
}

void THtDocument::Invalidate(TInvalidateKind Kind) {
  using enum TInvalidateKind;
  if (Kind == ikTree || Kind == ikTreeOrder) DropInsideRecords();
  if (Kind != ikRepaint && Kind != ikFixedBackground) ++LayoutChanges;
  switch (Kind) {
    case ikRestyle: NeedRestyle = true; break;
    case ikLayout: NeedRelayout = true; break;
    case ikRepaint: NeedRepaint = true; break;
    case ikContent:
      // Generated content or a text set from outside an edit: not among
      // the changes an edit described to the text index.
      NeedRelayout = NeedRepaint = true;
      ++TextGeneration;
      TextOffsets.CloseUndescribed();
      break;
    case ikTree: NeedRelayout = NeedRepaint = TreeChanged = true; ++TextGeneration; break;
    case ikTreeOrder: TreeChanged = true; ++TextGeneration; break;
    case ikDisplay: NeedRelayout = NeedRepaint = DisplayChanged = true; break;
    case ikCounters: CountersChanged = true; break;
    case ikPartialRestyle: PartialRestyle = true; break;
    case ikFixedBackground: HasFixedBackground = true; break;
  }
}

void THtDocument::AddRunningElement(TElement* Element) {
  if (!Element || (Element->Style && Element->Style->GetFloat() == TFloat::fFootNote)) return;
  if (std::find(RunningElements.begin(), RunningElements.end(), Element) == RunningElements.end())
    RunningElements.push_back(Element);
}

void THtDocument::Refresh() {
  RenumberNodes();
  UpdateStyles();
  NeedRelayout = NeedRepaint = true;
}

void THtDocument::RenumberNodes() {
  // The document keeps key 0; its tree is numbered from 10000.
  NodeCounter = 1;
  OrderKey = 0;
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (TElement* c = GetChildElement(i)) c->AssignOrderKeys();
  TreeChanged = false;
  // New keys in the same order: the text index stays as it is.
  const bool indexed = TextOffsets.IsCurrent();
  ++TextGeneration;
  TextOffsets.GenerationMoved(indexed);
}

const THtNodeClass* THtDocument::GetNodeClass(WStringView Tag, THtNode*) { return ElementClasses().GetClass(Tag); }

std::unique_ptr<TElement> THtDocument::CreateElement(WStringView Tag) {
  std::unique_ptr<THtNode> n = THtNode::CreateTag(GetNodeClass(Tag, nullptr), Tag);
  if (!dynamic_cast<TElement*>(n.get())) return nullptr;
  std::unique_ptr<TElement> e(static_cast<TElement*>(n.release()));
  e->Document = this;
  return e;
}

std::unique_ptr<TTextElement> THtDocument::CreateTextNode(const WString& Text) {
  auto t = std::make_unique<TTextElement>();
  t->Document = this;
  t->Content = Text;
  return t;
}

void THtDocument::SetQuirksModeSelector(THtQuirksMode Mode) {
  QuirksModeSelector = Mode;
  if (Mode == THtQuirksMode::qmQuirks) QuirksMode = true;
  if (Mode == THtQuirksMode::qmDocType) QuirksMode = false;
}

void THtDocument::SetDPI(int32_t Value) {
  DPI = Value;
  if (Canvas) Canvas->DPI = Value;
}

void THtDocument::SetCanvasClass(const THtCanvasClass* Value) {
  if (!Value) HtRaise<EHtException>("No canvas class provided to HTML document");
  if (Value == CanvasClass) return;
  auto playsBack = [](const THtCanvasClass* Recorder, const THtCanvasClass* Player) {
    auto* meta = dynamic_cast<const THtMetaCanvasClass*>(Recorder);
    return meta && &meta->PlaybackCanvasClass() == Player;
  };
  const bool rebuild = !playsBack(CanvasClass, Value) && !playsBack(Value, CanvasClass);
  std::unique_ptr<THtCanvas> canvas = Value->Create();
  canvas->DPI = DPI;
  CanvasClass = Value;
  Canvas = std::move(canvas);
  if (!rebuild) return;
  OwnedFonts.reset();
  FontCollection = Value->FontCollection();
  DoubleBuffered = (Value->Capabilities() & 0x1) != 0;
  for (THtNode* n = this; n; n = n->GetNextNode())
    if (auto* e = dynamic_cast<TElement*>(n)) e->ClearCache();
  DropImages();
}

void THtDocument::UpdateContainingBlock() {
  ContainingBlock = this;
  UpdateFontSize();
}

void THtDocument::ResetStyle() {
  TElement::ResetStyle();
  if (DefaultFontSize != 0 && Style) Style->FontSize = DefaultFontSize;
}

}  // namespace ht
