// The rendered element (TElement): every node of a document tree that is
// styled, laid out, painted and edited, with order keys and the
// process-wide tag-to-class registry of elements. What elements need of
// their document and the node flag bits are in htmldraw_docbase.h.
//
// Ownership: an element owns its children (through the node's child list),
// its line blocks and its transform matrix. Document and the containing
// block are back pointers.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/htcanvas_text.h"
#include "canvas/htcanvas_types.h"
#include "css/htmlcss_node.h"
#include "markup/htmlpars_node.h"
#include "render/htmldraw_docbase.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_lineblock.h"
#include "render/htmldraw_overflow.h"
#include "render/htmldraw_paint_types.h"

namespace ht {

class TElement;
class THtPath;
struct TShadow;

// What box layout reads of a flow at the line being broken: which line it
// is, where it has got to, and the block-level elements the neighbouring
// lines (and the last line) were made for. The inline formatter fills it in
// from its lines; an element without a flow answers none.
struct TFlowLineLinks {
  int32_t LineIndex = 0;  // the current line
  int32_t LineCount = 1;
  float X = 0;           // inline position reached on the current line
  float LineBottom = 0;  // bottom of the current line
  // The element the line was made for when it holds a block-level box;
  // null for a line of inline content (or no such line).
  TElement* PreviousBlock = nullptr;
  TElement* NextBlock = nullptr;
  TElement* LastBlock = nullptr;
};

class TElement : public TStyledHTMLNode {
  HT_DECLARE_NODE_CLASS(TElement)

 public:
  TElement();
  ~TElement() override;

  // ---- Own fields ---------------------------------------------------------
  // Every element and text node of a document has these: the fields are
  // ordered so that they leave no holes, and what only some elements use
  // lies in a record of its own (TRareParts), made on first use.
  uint32_t PseudoFlags = 0;
  THtDocumentBase* Document = nullptr;  // not owned; null until attached
  // The document's layout context (kNoLayoutContext outside a document).
  const TLayoutContext& GetLayoutContext() const { return Document ? Document->LayoutContext : kNoLayoutContext; }
  THtLineBlocks LineBlocks;

  // ---- Structural pseudo-classes from the parent's restyle ----
  // While the parent's restyle pass styles this child, the structural
  // pseudo-classes it computed for all children in one walk (kStructural*
  // bits of render/htmldraw_calcstyle.h); 0 at any other time.
  uint8_t StructuralBits = 0;
  // No absolutely positioned, fixed or running box in the subtree (as the
  // last horizontal pass found it): its layout touches no flow outside.
  bool SubtreeSealed = false;
  // How far down the subtree (the element's box and every box below it)
  // reached the document's scrollable extent at the last walk that took it
  // (ExtendScrollExtents), from the element's own GetRealTop: a bound, kept
  // in the upper half of a float rounded up (two bytes, where the fields
  // above leave them free), -infinity when nothing in it reaches down. NaN:
  // not known (no walk took it since it was made, or a box below it was
  // laid out again since); infinity: not known, nor anything kept by the
  // boxes below it (its inside was laid out again without a walk). A walk
  // after a local change passes over a subtree whose bound lies clearly
  // above what the extent reaches.
  uint16_t ExtentReachBits = 0x7fc0;  // NaN
  float GetExtentReach() const { return std::bit_cast<float>(uint32_t(ExtentReachBits) << 16); }
  void SetExtentReach(float Value) {
    uint32_t bits = std::bit_cast<uint32_t>(Value);
    // Away from zero for a positive value, towards it for a negative one:
    // never below Value (infinities and NaN stay).
    if ((bits & 0xffffu) != 0 && !(bits & 0x80000000u) && (bits & 0x7f800000u) != 0x7f800000u) bits += 0x10000u;
    ExtentReachBits = uint16_t(bits >> 16);
  }

  // Document-order key: increases in document order.
  int64_t OrderKey = 0;
  // A text node shares its parent's style object instead of its own; null
  // for elements, which use their own Style.
  TBaseElementStyle* SharedStyle = nullptr;

  // ---- What only some elements have ----
  struct TLayoutMemo;
  struct TRareParts {
    // The element's own transform (CalcTransform), and the matrix
    // accumulated with its transformed ancestors' while it is painted.
    THtCanvasState Transform;
    std::unique_ptr<THtCustomMatrix> TransformMatrix;
    // Scroll box state of an element whose overflow is scroll or auto.
    std::unique_ptr<TOverflowData> OverflowData;
    // What the last layout of the inside of a box that may keep it took
    // and gave (TLayoutMemo).
    std::unique_ptr<TLayoutMemo> LayoutMemo;
    // The z levels painted inside an element that paints in a layer of its
    // own, sorted (AddZLevel).
    std::vector<int32_t> ZLevels;
    // Inline sheets replaced since the style's value snapshot was taken:
    // the snapshot still refers to their declarations, so they are let go
    // only once the element is restyled (DropRetiredSheets).
    std::vector<TCSSStyleSheet*> RetiredSheets;
    // The text generated content gave the element: a pseudo-element's
    // content, or a list item's ::marker content, which its marker shows.
    // Kept apart from the node's text, which it must not change.
    WString GeneratedText;
    // A text's source text kept as a template (text in an xtemplate).
    WString TemplateText;
    // The z range GetSubtreeZRange cached, when not level 0 alone.
    int32_t ZRangeLo = 0, ZRangeHi = 0;
  };
  // The record, made when missing.
  TRareParts& Rare() {
    if (!rare_) rare_ = std::make_unique<TRareParts>();
    return *rare_;
  }
  const std::vector<int32_t>& ZLevels() const { return rare_ ? rare_->ZLevels : NoRareParts().ZLevels; }
  const WString& GeneratedText() const { return rare_ ? rare_->GeneratedText : NoRareParts().GeneratedText; }
  const WString& TemplateText() const { return rare_ ? rare_->TemplateText : NoRareParts().TemplateText; }
  // Sets the generated text; an empty text makes no record.
  void SetGeneratedText(WString Text) {
    if (rare_ || !Text.empty()) Rare().GeneratedText = std::move(Text);
  }
  // Sets the template text; an empty text makes no record.
  void SetTemplateText(WString Text) {
    if (rare_ || !Text.empty()) Rare().TemplateText = std::move(Text);
  }
  // The transform, the identity without a record; setting the identity
  // (as every element without a transform has it) makes no record.
  const THtCanvasState& GetTransform() const { return rare_ ? rare_->Transform : NoRareParts().Transform; }
  void SetTransform(const THtCanvasState& Value) {
    if (rare_ || !IsDefaultState(Value)) Rare().Transform = Value;
  }
  // The accumulated matrix, null without one; setting null makes no record.
  THtCustomMatrix* GetTransformMatrix() const { return rare_ ? rare_->TransformMatrix.get() : nullptr; }
  void SetTransformMatrix(std::unique_ptr<THtCustomMatrix> Value) {
    if (rare_ || Value) Rare().TransformMatrix = std::move(Value);
  }
  // The scroll box state, null for an element that is no scroll box.
  TOverflowData* GetOverflowData() const { return rare_ ? rare_->OverflowData.get() : nullptr; }
  void SetOverflowData(std::unique_ptr<TOverflowData> Value) {
    if (rare_ || Value) Rare().OverflowData = std::move(Value);
  }
  // The layout memo, null until a box that may keep its layout records one.
  TLayoutMemo* GetLayoutMemo() const { return rare_ ? rare_->LayoutMemo.get() : nullptr; }
  // The memo, made when missing.
  TLayoutMemo& EnsureLayoutMemo();
  void DropLayoutMemo() {
    if (rare_) rare_->LayoutMemo.reset();
  }

  // ---- Inline sheets and transitions ----
  // Inline sheets replaced go to the rare parts' RetiredSheets.
  void RetireSheet(TCSSStyleSheet* Sheet);
  void DropRetiredSheets();
  // Records the element as changed for the document and starts the
  // transitions its new style calls for (htmldraw_transitions.cpp).
  void StartStyleTransitions();
  // After the cascade: a finished keyframe animation goes; a named one gets
  // its keyframe steps from Sheet and its driver at the document
  // (StartKeyframeAnimation), and past its first step the current
  // keyframe's declarations are added to the style.
  void UpdateKeyframeAnimation(TCSSStyleSheet* Sheet);
  void StartKeyframeAnimation();

  // ---- Line blocks and inline flow ----
  // The inline formatting state of a block container, created by layout
  // on first use; null for elements that hold no inline content.
  std::unique_ptr<TFlow> Flow;
  TFlow* GetFlow() const { return Flow.get(); }
  // The flow, created when missing.
  TFlow& EnsureFlow();

  // ---- Accessors ----------------------------------------------------------
  // The FamilyBits bit of elements.
  static constexpr uint8_t kFamilyElement = 2;
  // N as an element; null for null or a node of another class (a
  // dynamic_cast's answer without its cost).
  static TElement* From(THtNode* N) {
    return N && (N->FamilyBits & kFamilyElement) ? static_cast<TElement*>(N) : nullptr;
  }
  TElement* GetParentElement() const { return From(Parent); }
  THtNodeList* GetElements() { return GetNodes(); }
  TBaseElementStyle* GetStyle() const { return SharedStyle ? SharedStyle : Style.get(); }
  bool GetStyleCalculated() const { return HasFlag(nfStyleCalculated); }
  // Clearing the mark also marks the ancestors (MarkAncestorsForRestyle).
  void SetStyleCalculated(bool Value) {
    SetFlag(nfStyleCalculated, Value);
    if (!Value) MarkAncestorsForRestyle();
  }
  // ---- Restyle skipping ---------------------------------------------------
  // Gives the ancestors nfDescendantRestyle, up to the first that has it:
  // the restyle pass enters their subtrees to reach this element.
  void MarkAncestorsForRestyle() {
    for (TElement* p = GetParentElement(); p && !p->HasFlag(nfDescendantRestyle); p = p->GetParentElement())
      p->Flags |= NodeFlagMask(nfDescendantRestyle);
  }
  // True for elements whose restyle does work on every pass even when their
  // style is current (form controls read their state): the pass never
  // passes over them or their ancestors.
  virtual bool RestyleEveryPass() const { return false; }
  void SetParentElement(TElement* Value) { SetParent(Value); }
  // Child at Index (0-based) as an element; null for a child of another kind.
  TElement* GetChildElement(int32_t Index) const { return From(GetChildNodes(Index)); }

  // ---- Small operations ---------------------------------------------------
  THtNode* Prepend(THtNode* Node) { return InsertAfter(nullptr, Node); }
  TElement* GetCommonAncestor(TElement* Other);
  TElement* NextNonBlankSibling();
  TElement* PreviousNonBlankSibling();
  bool IsInFixedLayer();
  void SetPseudoClass(TCSSPseudoClass PseudoClass, bool On, bool Recursive);
  // The style to change state in (hover, active, drag position): a text's
  // parent's, and never one that other elements share (the element takes
  // a copy of its own first); null when the element has no style.
  TBaseElementStyle* MutableStyle();
  // Uses Previous's style object when both are styled, of this plain
  // element class and tag, without inline or presentational declarations
  // or generated boxes, and their computed values came out the same.
  bool ShareStyleWith(TElement& Previous);
  // Restyles Run, children of this element in order, outside the walk over
  // all its children (an edit's new blocks): alike elements among them and
  // Before (the element child just before them, or null), and alike
  // elements among their children, keep one style object as in that walk.
  void CalculateRunStyles(const std::vector<TElement*>& Run, TElement* Before, TCSSStyleSheet* Sheet);
  // The text children follow a replaced style object.
  void StyleReplaced() override;
  void AddZLevel(int32_t Z);
  int32_t GetDocumentTextOffset();
  int32_t GetDocumentIndex();
  // Host-window pixel position of the start of the element's first line.
  TPoint GetScreenPoint();
  // Whether the rectangle can be visible on the document's canvas.
  bool IsRectVisible(const TRectF& Rect);

  // ---- Tree editing and order keys ---------------------------------------
  // Inserts Node right after the child Ref (as first child when Ref is
  // null); InsertBefore right before Ref. A Ref that is not a child raises
  // "Element not found" and leaves Node where it was. Both return Node.
  THtNode* InsertAfter(THtNode* Ref, THtNode* Node);
  THtNode* InsertBefore(THtNode* Ref, THtNode* Node);
  // Appends Node as the last child; a node already in the list moves to
  // the end.
  THtNode* Append(THtNode* Node);
  // Moves the children of Child (a child of this element) into this
  // element in Child's place, in order, as InsertBefore(Child, ...) of each
  // in turn would, but in one pass over the two child lists (a paste of
  // many thousands of blocks unwraps its span at once). Child stays, empty.
  void UnwrapChild(TElement* Child);
  // Gives the element and its subtree full keys in document order.
  void AssignOrderKeys();

  // ---- Navigation ---------------------------------------------------------
  TElement* NextSiblingElement() const { return From(NextSibling); }
  TElement* PreviousSiblingElement() const { return From(GetPreviousSibling()); }
  TElement* NextElement() const { return From(GetNextNode()); }
  TElement* PreviousElement() const;
  TElement* NextVisibleElement() const;
  bool IsCaretStop();
  TElement* NextCaretElement() const;
  TElement* PreviousCaretElement() const;

  // ---- Virtual operations of the element ---------------------------------
  // Filled in by layout and painting; the base versions serve an element
  // without content of its own.
  virtual void RecalcWidth();
  // Hover: sets (clears) :hover and tells the document (htmldraw_hittest.cpp).
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  // The scroll position of a scroll box (0 for any other element).
  virtual float GetScrollLeft();
  virtual float GetScrollTop();
  virtual void SetScrollLeft(float Value);
  virtual void SetScrollTop(float Value);
  virtual void LayoutChildren();
  // The step after the layout passes: scroll bars, and what a subclass
  // places by the finished boxes (controls). Inside a box whose inside is
  // recorded, only the recorded elements with such a step are visited.
  virtual void AfterLayout();
  // Whether where the element lies follows from its box and its containing
  // block's alone, and its step after layout does nothing but its own
  // scroll bars. Elements that place something of their own in document
  // coordinates (controls, SVG content) or lie elsewhere answer false; the
  // record of a kept inside lists them for the step after layout, and
  // takes nothing inside them for the scroll extent
  // (htmldraw_layout_keep.cpp).
  virtual bool PlacedByBoxes() { return true; }
  virtual void FinishLayout(float MaxWidth, float MinWidth);
  virtual int32_t NotifyParent(TElement* Sender, uint8_t Kind, int32_t Value);
  // Drops what the element and its subtree keep cached for painting: the
  // accumulated transform matrices (text elements also their font).
  virtual void ClearCache();
  virtual void Hide();
  // After the cascade: paint layer, blockification, footnotes, table and
  // flex display fix-ups, z-index, opacity (htmldraw_calcstyle.cpp).
  virtual void FixupStyle();
  virtual void Restyle();
  // Background, border and fixed-position flags from the computed style.
  virtual void UpdateFlagsFromStyle();
  // The OR of CalculateStyle of every child; false without children.
  virtual bool CalculateChildStyles(TCSSStyleSheet* Sheet);
  // The CSS of a style element, read in place: the document keeps a copy.
  virtual void AddStyleText(WStringView) {}
  virtual int32_t GetTextLength() { return 0; }
  // Horizontal pass of the element in the flow of its containing block.
  virtual void LayoutElement();
  virtual void DistributeWidth() {}
  // Resets the subtree before the vertical pass.
  virtual void ResetLayout();
  // Vertical pass; false when line breaking fails.
  virtual bool LayoutVertical();
  // Cascade, inheritance and fix-ups of the element, then of its children
  // (htmldraw_restyle.cpp). An element already styled only recurses. True
  // when a computed style changed.
  virtual bool CalculateStyle(TCSSStyleSheet* Sheet);
  virtual bool RecalcHeight() { return ResolveHeight(); }
  // The first line block of the subtree, or null.
  virtual THtLineBlock* GetFirstBlock();
  // The last block of the last text node inside the element; without one,
  // the element's first block.
  virtual THtLineBlock* GetLastBlock();
  virtual void SetFocus() {}

  // ---- Mouse: hit testing, events, dragging and resizing ------------------
  // (htmldraw_hittest.cpp, htmldraw_drag.cpp, htmldraw_paint_frames.cpp)
  // Looks for the element under the point (in the space Layer's offsets
  // map the element's coordinates into) for the layer's z level; sets the
  // document's mouse target and may set its cursor and ActiveElement.
  virtual void HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer);
  // One layer of the children (or of the flow's blocks), last painted first.
  void HitTestChildren(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer);
  // Every scroll box under the point (document px) scrolls by Delta / 10.
  virtual void DoMouseWheel(uint32_t Shift, int32_t Delta, TPointF Point);
  // Queues a DOM event on the document; HandleEvent runs the element's
  // on-attribute handler of a dequeued event.
  virtual void FireEvent(std::string_view Name, uint32_t Shift);
  virtual void HandleEvent(std::string_view Name);
  // Press (Down) and release on the element, document px.
  virtual void DoMouseButton(int32_t X, int32_t Y, bool Down, uint32_t Shift);
  void StartDrag(int32_t X, int32_t Y);
  void MouseDrag(int32_t X, int32_t Y, uint32_t Shift);
  virtual void DragDrop(int32_t X, int32_t Y);
  void SortableDrop(int32_t X, int32_t Y);
  virtual void BeginResize(bool Width, bool Height, float X, float Y);
  void EndResize();
  void MouseResize(int32_t X, int32_t Y, uint32_t Shift);
  // Writes the pending resize size into the inline style.
  virtual void CommitResize();
  // The rectangle frames and handles show (the pending size while a
  // resize runs), the frame of an edit-framed element, one handle knob,
  // and the guide of a table cell.
  void GetResizeRect(TRectF& R);
  void PaintResizeFrame(const TPaintContext& P);
  void DrawHandle(int32_t N, uint32_t Colour, float X, float Y, bool Round);
  void PaintCellGuide(const TPaintContext& P);

  // ---- Generated content and counters -------------------------------------
  // (htmldraw_content.cpp, htmldraw_counters.cpp)
  // The ::before and ::after boxes while rules produce them. Their Parent is
  // this element, but they are not in its child list.
  // They are the node's BeforeNode and AfterNode, held in its rare record.
  TElement* BeforeElement() const { return static_cast<TElement*>(BeforeNode()); }
  TElement* AfterElement() const { return static_cast<TElement*>(AfterNode()); }
  // The text generated content gave the element: GeneratedText() above.
  // The element whose ::before or ::after this is; null for tree elements.
  TElement* GetPseudoOwner() const;
  // PseudoFlags from the user-agent sheet, then the document sheet.
  void UpdatePseudoElementFlags() override;
  // The content text with attr(), counter(page), counter(pagecount),
  // counter() and counters() replaced.
  void EvaluateContent(const WString& Text, WString& Result) override;
  // Builds the text of the content declaration of Target's style, with
  // this element as the owner of attributes and counters, into Target's
  // GeneratedText.
  void EvaluateContentTokens(TElement& Target);
  // The text of a content declaration, this element owning it.
  WString ContentText(const TCSSValue& Content);
  // Step of CalculateStyle before the cascade: the element's own counters
  // are dropped (its counter-reset makes them again).
  void ResetCounters();
  // Steps of CalculateStyle after the fix-ups: ::before and ::after, the
  // footnote call, ::marker content, running elements in paged media.
  void UpdateGeneratedContent(TCSSStyleSheet* Sheet);
  // Creates, restyles or frees one pseudo-element (Slot 0 ::before, 1
  // ::after) from the declarations of List.
  void UpdatePseudoElement(int Slot, TCSSWeightList& List, TCSSStyleSheet* Sheet);
  // The ::after of a footnote tells the footnote's text as its title.
  void SetFootnoteTitle();

  // ---- Style sheets and scripts of the tree ----
  // (htmldraw_collect.cpp) The parser's attributes become the element's;
  // then a link element loads its sheet and every attribute runs through
  // AttributeChanged. A style or script element whose text is in place
  // hands it to the document; while parsing, that happens once its
  // children are read (ChildrenLoaded).
  void TakeAttributes(THtmlParser& Parser) override;
  // Presentational handling, then the link colour of body.
  void AttributeChanged(std::string_view Name, const WString& Value) override;
  // Replaces the attributes by those of an attribute text such as
  // class="x" id="y"; the collection steps run again.
  void SetAttributesFromText(const WString& AttrText);
  void CollectStyleElement();
  void CollectScriptElement();
  void CollectLinkedSheet();
  // The document's script function Func with this element as its argument
  // (InvokeScript), or with this element and Other, answering a comparison
  // (InvokeScriptWith; 0 without a script that answers).
  void InvokeScript(const WString& Func) override;
  int32_t InvokeScriptWith(const WString& Func, THtNode* Other) override;

  // ---- Box decoration painters -------------------------------------------
  // Backgrounds and box paths, box shadows and the backdrop blur, borders
  // and outlines, list markers (htmldraw_paint_*.cpp). They draw on the
  // context's canvas at the element's box moved by the context's offsets.
  virtual void PaintBackground(const TPaintContext& P);
  // The image part of the background in Area, from Style's background;
  // Previous paints the image a running transition fades out.
  void PaintBackgroundImage(const TPaintContext& P, const TRectF& Area, TBaseElementStyle& Style, float Opacity,
                            bool Previous);
  // R with the element's corner radii (circular corners when they differ),
  // a path of Canvas's path class (a plain one without a canvas).
  std::unique_ptr<THtPath> CreateBoxPath(THtCanvas* Canvas, const TRectF& R, uint8_t PathFlag);
  // R with the element's elliptical corner radii: overflow clips and the
  // backdrop blur.
  std::unique_ptr<THtPath> CreateClipPath(THtCanvas* Canvas, const TRectF& R);
  // The element's box shadow Shadow (from its style's GetBoxShadow).
  void PaintBoxShadow(const TPaintContext& P, TShadow& Shadow);
  // Blurs what lies under the border box when the filter is blur().
  void PaintBackdropBlur(const TPaintContext& P);
  // Page-break marks, column rules, then the border.
  virtual void PaintBorders(const TPaintContext& P);
  virtual void PaintOutline(const TPaintContext& P);
  // The marker of a list item, left of its content.
  void PaintListMarker(const TPaintContext& P);
  // The body, the document, or an element that is its own containing
  // block: its background covers the whole visible canvas.
  bool IsRootBox();

  // ---- Element paint pass ----
  // The recursive painter (htmldraw_paint_pass.cpp): an element paints its
  // box in the walk of its own z level, clips to its overflow box and hands
  // the blocks of its flow to their elements. Flow is the flow the element's
  // block was found in (passed on, not read).
  virtual void PaintElement(TFlow* F, const TPaintContext& P);
  virtual void PaintBlock(TFlow* F, const TPaintContext& P);
  virtual void PaintInline(TFlow* F, const TPaintContext& P);
  virtual void PaintTable(TFlow* F, const TPaintContext& P);
  // The list marker and the line blocks of the element's own flow.
  virtual void PaintContent(TFlow* F, const TPaintContext& P);
  // The element's part of one block of a parent flow.
  virtual void PaintLineBlock(TFlow* F, THtLineBlock* B, const TPaintContext& P);
  // Adjusts the position for a positioned or dragged element.
  virtual void GetPaintOrigin(TPaintContext& P);
  // Effective opacity from the parent's (RootOpacity, the document's, for
  // the root).
  void UpdateEffectiveOpacity(float RootOpacity);
  // Lowest and highest z level painted in the subtree of the element within
  // its layer (an own-layer descendant counts with its own level only);
  // cached for paint pass Pass (not cached for pass 0).
  void GetSubtreeZRange(int32_t& Lo, int32_t& Hi, uint32_t Pass);
  // The run of alike text blocks of one line starting at the walk's current
  // block, drawn at once; answers the run's last text block.
  struct TTextWalk {
    TFlow* Flow = nullptr;
    THtLineBlock* Block = nullptr;
    bool Merge = false;       // the canvas prepares text objects
    uint32_t TextFlags = 0x8000;
    TPaintContext Pos;
  };
  THtLineBlock* PaintMergedText(TTextWalk& W);
  // The pass GetSubtreeZRange cached its range in (0: none). A range
  // other than level 0 alone lies in the rare record.
  uint32_t ZRangePass = 0;
  // The range cached for ZRangePass.
  int32_t ZRangeLo() const { return rare_ ? rare_->ZRangeLo : 0; }
  int32_t ZRangeHi() const { return rare_ ? rare_->ZRangeHi : 0; }

  // ---- Box sizing and margin collapsing ----------------------------------
  // Content width from the declared width and box-sizing, the containing
  // block (beside floats for a formatting-context root) or the content
  // (shrink-to-fit), clamped by MaxWidth and then MinWidth; true when the
  // width was given explicitly.
  bool ResolveWidth(float MaxWidth, float MinWidth, float Extras);
  // Content height from the declared height, the offsets of an absolutely
  // positioned box, or the content extent; true when given explicitly.
  bool ResolveHeight();
  // Resolves both sizes, lets intrinsic sizes of replaced content (with
  // their aspect ratio) fill what was not given, and sets the margin box.
  void CalcBoxSize(float MaxWidth, float MinWidth, float VertExtras, float HorzExtras);
  // In flow in a flex container.
  bool IsFlexItem();
  // Intrinsic width, height and whether the ratio is kept, of replaced
  // content; none here.
  virtual bool GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio);
  // The element's own flow at the line being broken; false without a flow.
  virtual bool GetFlowLineLinks(TFlowLineLinks& Links);
  // Whole pixels by which the top margin Amount overlaps the margin above
  // it (the containing block's on the first line, else the previous
  // block's); Flow is the containing block's flow. May grow the containing
  // block's top margin.
  int32_t CollapseTopMargin(const TFlowLineLinks& Flow, int32_t Amount);
  // Whole pixels of this element's bottom margin (negative for a negative
  // margin) that collapse through the containing block's bottom edge when
  // this is its last line: they leave the block's content, and the block's
  // bottom margin takes them in.
  int32_t CollapseBottomMargin(const TFlowLineLinks& Flow);
  // This element plays the document's body.
  bool IsDocumentBody();

  // ---- Floats -------------------------------------------------------------
  // Places a floating element at the first place its containing block's
  // float bands leave for its margin box (below the current line of Flow
  // when a right float would overlap what the line already holds), and
  // records it there. Flow may be null.
  void PlaceFloat(const TFlowLineLinks* Flow);

  // ---- Positioning and coordinates ----------------------------------------
  // Places a positioned or floating box after the vertical pass: floats
  // among their floats, relative boxes shifted by left and top, absolute,
  // fixed and running boxes in their containing rectangle. Flow is the
  // containing block's flow at the element's line, or null.
  void PositionElement(const TFlowLineLinks* Flow);
  // The positioned pass over the subtree.
  void LayoutPositioned();
  // Step of PositionElement for absolute, fixed and running boxes.
  void PlaceAbsolute();
  // Grows the document's scrollable extent to reach the element's border
  // box (with its flow's overflow, under its transform) unless a
  // containing block clips it or it is fixed.
  void ExtendScrollExtent();
  // ExtendScrollExtent for every displayed element below this one (the
  // document's root) in one walk down, which hands each box's position
  // (its GetRealLeft/Top) and its containing blocks' clipping on to the
  // boxes it contains instead of finding them again per element. The
  // inside of a box that may keep its layout counts from its record.
  void ExtendScrollExtents();
  // The same walk after the blocks Changed were laid out again (and what
  // follows them moved) without a whole layout: it goes down through their
  // ancestors and walks their subtrees, and takes every other subtree from
  // its ExtentReach where that lies clearly above what the extent reaches
  // by then (and walks it otherwise), so that the extent comes out as the
  // whole walk's. Returns the number of boxes visited.
  int64_t ExtendScrollExtentsAround(std::span<TElement* const> Changed);
  // The box ExtendScrollExtent reaches, in the coordinates the element's
  // GetRealLeft/Top start from, before its transform; false for boxes that
  // never reach the extent (fixed, running, inline, cells, text).
  bool GetScrollExtentBox(TRectF& R);
  // Grows the scrollable extent by the element's inside (its descendants,
  // as ExtendScrollExtent for each) from the record of a box that may keep
  // its layout, made now when the inside was laid out since; false when
  // the inside's extent is not recorded (no record, or something inside
  // that reaches the extent does not lie where boxes alone put it) and
  // must be walked (htmldraw_layout_keep.cpp). X and Y are the element's
  // GetRealLeft/Top; Fixed, ClipX and ClipY what its containing blocks
  // are (one of them fixed, clipping along an axis).
  bool ExtendScrollExtentInside(float X, float Y, bool Fixed, bool ClipX, bool ClipY);
  // The inside's extent is recorded and current: the walks take it from
  // the record.
  bool InsideIdle() const;
  // The step after layout of a box whose inside is recorded: that of the
  // recorded elements inside that have one (true); false when there is
  // no current record and the inside must be walked.
  bool AfterLayoutInside();
  // Device pixels in the host control of a point relative to the
  // containing block's content origin.
  TPoint LocalToScreen(TPoint P);
  // Document coordinates (rounded) of a point relative to the box.
  TPoint LocalToDocument(TPoint P);
  // Device x (y) of the content box in the host control.
  int32_t GetControlLeft();
  int32_t GetControlTop();
  // Moves a point from the element's content coordinates into its
  // containing block's.
  virtual void ContentToParent(float& X, float& Y);
  // Whether the point (document coordinates) hits the element (or, unless
  // ElementOnly, one of its children; with ChildrenOnly only those).
  virtual bool ContainsPoint(bool ElementOnly, bool ChildrenOnly, float X, float Y);
  // The same test with the origin of the element's coordinates given.
  virtual bool IntersectsRect(bool ElementOnly, bool ChildrenOnly, float X, float Y, float OX, float OY);
  // Culling: whether the element's box (with its shadow), moved by the
  // context's offsets, can show on the context's canvas.
  virtual bool IntersectsPaintRect(const TPaintContext& P);
  // The content size again, and the shift of the content inside the
  // content box from the vertical alignment (middle and baseline centre,
  // bottom aligns to the bottom).
  virtual void AlignContentVertically();

  // ---- Transforms ---------------------------------------------------------
  // Offsets are where the element's box origin lies in the space the
  // matrix is used in (paint offsets when painting, GetRealLeft/Top in
  // layout).
  // Transform from the style's transform list about its origin; false when
  // a scale by 0 makes the element invisible.
  bool CalcTransform(float OffsetX, float OffsetY);
  // CalcTransform, accumulates the matrix with the transformed ancestors'
  // and, when visible, pushes it on Canvas (when there is one). A call that
  // answered true is closed by EndTransform on the same canvas.
  virtual bool BeginTransform(THtCanvas* Canvas, float OffsetX, float OffsetY);
  void EndTransform(THtCanvas* Canvas);
  // The transform origin from the border box, moved by the offsets.
  virtual void GetTransformOrigin(float& X, float& Y, TTransform& Value, float OffsetY, float OffsetX);
  // A point through the inverse of Transform; unchanged when there is no
  // transform or it cannot be inverted.
  virtual void UntransformPoint(TPointF& P);
  void InvertTransformPoint(TPointF& P);
  // In mapped by the nearest ancestor's accumulated matrix (as is without).
  void TransformByAncestors(const TPointF& In, TPointF& Out);
  // TransformMatrix becomes a copy of the nearest ancestor's accumulated
  // matrix, or the identity.
  void InitMatrix();

  // ---- Text geometry and caret ------------------------------------------
  // Character indexes are the 1-based text positions of line blocks; a
  // caret index k stands before character k.
  // The caret position for Index as a point (Left == Right, Top == Bottom)
  // in document coordinates. PreferPrevious puts a caret at a block's start
  // at the end of the block before it. Here: the content-box corner, or the
  // first-line rectangle of an inline-level box.
  virtual void GetCaretRect(int32_t Index, TRectF& R, bool PreferPrevious = false);
  // The last block of the subtree that is not skipped, or null.
  virtual THtLineBlock* GetLastVisibleBlock();
  // The last caret index of the node's text; 0 here.
  virtual int32_t GetLastCaretIndex() { return 0; }
  // Start of the first own block; 0 without blocks.
  int32_t GetFirstCaretIndex();
  // Last index of the last own block that is not skipped; 0 without blocks.
  int32_t GetLastVisibleIndex();
  // The last own block whose start is at most Index (the first block when
  // Index lies before all); null without blocks.
  THtLineBlock* GetBlockAt(int32_t Index);
  // Position of GetBlockAt in the own blocks, moved back over skipped blocks
  // (not below 0); -1 without blocks.
  int32_t GetBlockIndexAt(int32_t Index);
  // Whether the node begins a line of its containing block.
  bool IsAtLineStart();
  // The next visible text node in document order, or null.
  TElement* NextTextElement() const;

  // ---- Block layout ----
  // Horizontal passes the element has had; a layout pass runs each box a
  // bounded number of times however deep the tree.
  uint32_t LayoutPasses = 0;
  // What the last complete layout of the element's inside took and gave,
  // so that a pass that changed only the viewport can keep it
  // (htmldraw_layout_keep.cpp). Made for boxes that may keep their layout.
  struct TLayoutMemo {
    uint32_t HorzEpoch = 0, Epoch = 0;  // epochs of the horizontal and vertical records
    uint32_t KeptPass = 0;              // the pass that keeps the inside as it is
    uint32_t HorzReads = 0, VertReads = 0;
    uint64_t HorzFlags = 0, VertFlags = 0;  // the size-dependency flags
    float HorzWidth = 0;                // content width the children were laid out at
    float VertWidth = 0, VertHeight = 0;  // content size the lines were placed in
    // The vertical pass's results.
    float Width = 0, Height = 0, ExtentWidth = 0, ExtentHeight = 0;
    float BoxWidth = 0, BoxHeight = 0;
    float BlockWidth = 0, BlockHeight = 0, BlockBaseline = 0;
    bool Result = true;
    // A table cell's inside is text and inline boxes alone, whose chain
    // does not depend on the cell's width (see MayKeepLayout).
    bool WidthFree = false;
    // The flow's bounds as the vertical pass left them (a row widens its
    // cells' bounds to the row's height afterwards).
    TRectF FlowBounds{};
    // The inside's scroll extent, made after a pass and kept while the
    // inside is: the furthest right and bottom edge of the descendants not
    // clipped inside on that axis, relative to the origin of the box's
    // content (lowest() when none reaches). Valid while InsideEpoch is the
    // layout epoch; any layout of the inside clears it, and so does any
    // change of the tree (the document starts a new epoch). InsidePlain:
    // every descendant that reaches the extent lies where boxes alone put
    // it (no scroll box, transform or positioned box on the way, nothing
    // inside an element placed otherwise, such as SVG content), so the
    // record holds.
    uint32_t InsideEpoch = 0;
    bool InsidePlain = false;
    float InsideRight = 0, InsideBottom = 0;
    // The topmost descendants whose step after layout does more than pass
    // on to their children (controls and other elements not placed by
    // boxes alone, scroll boxes), in document order: their steps are all
    // the inside's step does. Made with the extent record.
    std::vector<TElement*> InsideSteps;
  };
  // Whether the element's inside may be kept at all (its kind and style).
  bool MayKeepLayout();
  // Table cells answer true: they may keep their inside when it holds
  // nothing but text and inline boxes (MayKeepLayout).
  virtual bool KeepsLayoutAsCell() const { return false; }
  // The horizontal pass keeps the inside: the memo is current and the
  // content width CalcBoxSize gives is the one it was laid out at.
  bool KeepHorizontalLayout(float MaxWidth, float MinWidth, float VertExtras, float HorzExtras);
  // Whether this pass keeps the element's inside.
  bool LayoutKept() const;
  // The vertical pass of a kept inside: restores the results when the size
  // is what it was (true, with the pass's result in Result); otherwise
  // resets the inside for a full vertical pass (false).
  bool RestoreVerticalLayout(bool& Result);
  void RecordHorizontalLayout(uint64_t SizeFlags, uint32_t Reads);
  // Records after a full vertical pass: Width, Height and SizeFlags are
  // the content size and size flags the pass started from.
  void RecordVerticalLayout(float Width, float Height, uint64_t SizeFlags, uint32_t Reads, bool Result);
  void UpdateSubtreeSealed();
  // The flow the element's boxes are appended to: its containing block's,
  // or the document's root flow for the root.
  TFlow* GetOuterFlow();
  void LayoutBlock(TFlow* Outer);
  void LayoutInline(TFlow* Outer);
  virtual bool LayoutBlockVertical(bool SetUpFloats, bool TakeHeights);
  // Arranges the chain of the element's flow in lines: flex items for a
  // flex container outside paged media, otherwise the lines that line
  // breaking cuts from its content; the result is the vertical pass's.
  virtual bool LayoutInlineContent();
  // Creates the scroll box when overflow asks for one, and sets up its
  // scroll-bar models from the content and box sizes.
  void UpdateOverflow();
  int32_t GetVertScrollBarWidth() override;
  int32_t GetHorzScrollBarHeight() override;
  float GetMinContentWidth() override;
  float GetMaxContentWidth() override;

  // ---- Overrides ----------------------------------------------------------
  THtNodeList* GetNodes() override;
  void SetParent(THtNode* Node) override;
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override;
  THtNode* AddChild(const THtNodeClass* NodeClass) override;
  THtNode* CreateChild(const THtNodeClass* NodeClass) override;
  void ChildrenLoaded() override;
  const TBaseElementStyleClass& GetStyleClass() override;
  void GetDefaultFontFamily(std::string& Name) override;
  THAlign GetDefaultTextAlign() override;
  const TRectF& GetViewportRect() override;
  const float& GetRootWidthBase() override;
  const float& GetRootHeightBase() override;
  int32_t GetResizeWidth() override;
  int32_t GetResizeHeight() override;
  void SetResizeWidth(int32_t Value) override;
  void SetResizeHeight(int32_t Value) override;
  bool GetQuirksMode() override;
  void InvalidateStyle(bool Force) override;
  void SetInnerHTML(const WString& HTML) override;
  void SetOuterHTML(const WString& HTML) override;
  void SetText(const WString& Text) override;
  THtNode* AppendHTML(const WString& HTML) override;
  void SetStyleAttr(const WString& Value) override;
  // A shared inline sheet goes back to the process-wide cache.
  void FreeInlineStyleSheet() override;
  void ReleaseSharedSheet(TCSSStyleSheet* Sheet) override;
  int32_t GetFirstLine() override;
  float GetPixelScale() override;
  // Document position of the content origin of the containing block (for
  // absolute boxes with offsets: of its padding box), and where painting
  // of the element starts.
  float GetRealLeft() override;
  float GetRealTop() override;
  float GetSurfaceLeft() override;
  float GetSurfaceTop() override;
  int32_t GetLastLine() override;

  // ---- Line rectangles of inline boxes ----
  // The rectangle of the element's line LineOffset (counted from its first
  // line) in its containing block's content coordinates: the border box of
  // a block box, or of an inline box with fewer than two line blocks;
  // otherwise the inline box's border area on that line
  // (htmldraw_linerect.cpp).
  void GetLineRect(int32_t LineOffset, TRectF& Rect) override;

 protected:
  // Steps of CalculateStyle: the private sheet of presentational and style
  // attribute declarations, and the element's own style before its
  // children are styled.
  void BuildInlineSheet();
  bool CalculateOwnStyle(TCSSStyleSheet* Sheet);
  // Frees every descendant, leaves first, without deep recursion.
  void FreeSubtree();

  // ---- Nodes without a style object of their own ----
  // For nodes that read another node's computed style through SharedStyle
  // (text): no style object is made for them, so Style stays null.
  struct TNoOwnStyle {};
  explicit TElement(TNoOwnStyle);

 private:
  // Takes Node out of its parent's child list; the caller owns it then.
  static std::unique_ptr<THtNode> Detach(THtNode* Node);
  // Node (already placed in the tree) gets a key between its document-order
  // neighbours; the keys after it are respread when there is no room.
  static void PlaceOrderKey(TElement* Node) { PlaceOrderKeys(Node, Node); }
  // The same for the siblings First to Last and their subtrees.
  static void PlaceOrderKeys(TElement* First, TElement* Last);
  void AdoptChild(THtNode* Node);
  // SetParent without leaving a shared style: for an element moved with
  // every sibling that shares its style, in order (they stay siblings).
  void MoveWithSiblings(THtNode* NewParent);

  // The rare parts of an element without a record: all empty.
  static const TRareParts& NoRareParts();
  // Whether S is the state a record starts with (the identity, as made).
  static bool IsDefaultState(const THtCanvasState& S);
  std::unique_ptr<TRareParts> rare_;
};
// Made for every element and text node of a document: 272 bytes on 64-bit
// targets (544 while the rare parts lay in every element and the fields
// left holes between them, 456 while the presentational style, counters
// and generated boxes did, 376 while every text carried a transform, a
// scroll box and a layout memo, 320 while every element kept its z range
// and its line block list took 24 bytes, 304 while every node held a
// pointer to floats and one to an inline sheet, 288 while its class list
// took 24 bytes), so that an element, and a text with its own fields,
// fits a block of the small-block pool; the pool hands out blocks in
// steps of 16 bytes.
static_assert(sizeof(void*) != 8 || sizeof(TElement) <= 272);

// The element class registry of documents, process-wide. Null until the
// document library builds it; elements then fall back to TElement.
TElementClasses* HtElementClassRegistry();
void HtSetElementClassRegistry(std::unique_ptr<TElementClasses> Registry);

}  // namespace ht
