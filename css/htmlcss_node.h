// TStyledHTMLNode: the HTML node that takes part in CSS. It owns its computed
// style, keeps its class list ready for selector matching, holds its inline
// style as a private sheet, and stores the box it was laid out in. Its
// virtual operations are how the CSS engine asks the layout subsystem about
// geometry and defaults; the rendered element class overrides most of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/htutils_geometry.h"
#include "css/htmlcss_floats.h"
#include "css/htmlcss_nodeflags.h"
#include "css/htmlcss_rules.h"
#include "css/htmlcss_selectors.h"
#include "css/htmlcss_style.h"
#include "markup/htmlpars_node.h"

namespace ht {

class TCSSStyleSheet;
class TStyledHTMLNode;

struct TCSSCounter {
  WString Name;
  int32_t Value = 0;
};

// A selector query: the rule section the CSS parser read from the selector
// list text followed by "{}", whose selectors are the query.
class TJQueryProcessor : public THtObject {
 public:
  explicit TJQueryProcessor(std::string_view Text);
  std::unique_ptr<TCSSSection> Section;  // none when the text held no rule
};

class TStyledHTMLNode : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TStyledHTMLNode)

 public:
  TStyledHTMLNode();
  ~TStyledHTMLNode() override;

  // The FamilyBits bit of styled nodes.
  static constexpr uint8_t kFamilyStyled = 1;
  // N as a styled node; null for null or a node of another class. The same
  // answer as a dynamic_cast, without its cost.
  static TStyledHTMLNode* From(THtNode* N) {
    return N && (N->FamilyBits & kFamilyStyled) ? static_cast<TStyledHTMLNode*>(N) : nullptr;
  }

  TStyleRef Style;  // its Element refers back here (one of its users when shared)
  TClassesArray Classes;
  float PaddingRight = 0, PaddingLeft = 0;
  TRectF BoxRect;  // the margin box in the containing block's coordinates
  float MarginTop = 0, MarginRight = 0, MarginBottom = 0, MarginLeft = 0;
  float BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
  float PaddingTop = 0, PaddingBottom = 0;
  TStyledHTMLNode* ContainingBlock = nullptr;  // the root refers to itself
  uint64_t Flags = 0;  // bits named by TNodeFlag (css/htmlcss_nodeflags.h)
  struct TStyledRare;  // what only some nodes have (below)

 private:
  std::unique_ptr<TStyledRare> styledRare_;

 public:
  float ContentWidth = 0, ContentHeight = 0;
  // Scrollable size of the content; 0 before each layout of the node.
  float ContentExtentWidth = 0, ContentExtentHeight = 0;
  // Shift of the content inside the content box (vertical alignment).
  float VertContentOffset = 0;

  // ---- What only some nodes have ----
  // Every element and text node has the fields above; what few of them
  // use lies in a record made on first use.
  struct TStyledRare {
    // The floats beside the lines of a block that has or inherits some.
    std::unique_ptr<TBlockFloats> BlockFloats;
    // The sheet of the style attribute: owned when its ShareCount is 0,
    // else by the layout subsystem's cache.
    TCSSStyleSheet* InlineSheet = nullptr;
    std::string PresentationalStyle;  // "name:value;" per declaration
    std::vector<TCSSCounter> Counters;
    // The generated ::before and ::after boxes while rules produce them
    // (the layout subsystem makes them). Their Parent is this node, but
    // they are not in its child list.
    std::unique_ptr<TStyledHTMLNode> Before, After;
  };
  // The record; null while the node has none of it.
  TStyledRare* StyledRare() const { return styledRare_.get(); }
  // The record, made when missing.
  TStyledRare& EnsureStyledRare() {
    if (!styledRare_) styledRare_ = std::make_unique<TStyledRare>();
    return *styledRare_;
  }
  const std::string& PresentationalStyle() const {
    return styledRare_ ? styledRare_->PresentationalStyle : NoStyledRare().PresentationalStyle;
  }
  // The presentational declarations to change (the record made when missing).
  std::string& EditPresentationalStyle() { return EnsureStyledRare().PresentationalStyle; }
  const std::vector<TCSSCounter>& Counters() const {
    return styledRare_ ? styledRare_->Counters : NoStyledRare().Counters;
  }
  TStyledHTMLNode* BeforeNode() const { return styledRare_ ? styledRare_->Before.get() : nullptr; }
  TStyledHTMLNode* AfterNode() const { return styledRare_ ? styledRare_->After.get() : nullptr; }
  // The floats beside the lines; null while the node has none
  // (GetBlockFloats makes them).
  TBlockFloats* FindBlockFloats() const { return styledRare_ ? styledRare_->BlockFloats.get() : nullptr; }
  // The sheet of the style attribute; null while it has not been built.
  TCSSStyleSheet* GetInlineSheet() const { return styledRare_ ? styledRare_->InlineSheet : nullptr; }
  // Replaces the pointer alone: what owned the sheet before sees to it.
  void SetInlineSheet(TCSSStyleSheet* Sheet) {
    if (Sheet || styledRare_) EnsureStyledRare().InlineSheet = Sheet;
  }

  // ---- Virtual operations (geometry and defaults) -------------------------
  // The rectangle vw and vh refer to; BoxRect here.
  virtual const TRectF& GetViewportRect();
  // What percentages of a node without parent refer to; abstract here.
  virtual const float& GetRootWidthBase();
  virtual const float& GetRootHeightBase();
  virtual int32_t GetResizeWidth();
  virtual int32_t GetResizeHeight();
  virtual void SetResizeWidth(int32_t Value);
  virtual void SetResizeHeight(int32_t Value);
  // Style becomes a new style of GetStyleClass bound to this node.
  virtual void CreateStyle();
  // Lets go of Style; a shared style whose Element is this node passes to
  // the next user among the following siblings (none found: null).
  void ReleaseStyle();
  // A node that uses a shared style takes a copy of its own (before a
  // change of its state, or when it leaves its parent).
  void LeaveSharedStyle();
  // Style is another object now (shared or left); nothing here.
  virtual void StyleReplaced();
  // Abstract here.
  virtual const TBaseElementStyleClass& GetStyleClass();
  virtual float GetRealLeft();
  virtual float GetRealTop();
  virtual float GetSurfaceLeft();
  virtual float GetSurfaceTop();
  virtual void UpdateContainingBlock();
  virtual void UpdateFontSize();
  virtual void ResetStyle();
  virtual void EvaluateContent(const WString& Text, WString& Result);
  virtual void FreeInlineStyleSheet();
  // Gives up this node's use of a shared inline sheet (ShareCount not 0):
  // one user less here; the layout subsystem's cache frees unused sheets.
  virtual void ReleaseSharedSheet(TCSSStyleSheet* Sheet);
  // The nearest ancestor named "html"; the topmost ancestor when there is
  // none; the node itself without a parent.
  virtual TStyledHTMLNode* GetHtmlElement();
  virtual void GetDefaultFontFamily(std::string& Name);
  // The font size of the document's text before any style (px): what rem
  // refers to on the root's own font size.
  virtual float GetDefaultFontSize();
  virtual THAlign GetDefaultTextAlign();
  virtual uint32_t GetDefaultBorderColor();
  virtual uint32_t GetDefaultTextColor();
  virtual void UpdatePseudoElementFlags();
  // Device pixels per CSS pixel.
  virtual float GetPixelScale();
  virtual void UpdateContentSize();
  virtual int32_t GetVertScrollBarWidth();
  virtual int32_t GetHorzScrollBarHeight();
  virtual float GetMinContentWidth();
  virtual float GetMaxContentWidth();
  virtual void AttributeChanged(std::string_view Name, const WString& Value);
  virtual void InvalidateStyle(bool Deep);
  virtual void GetLineRect(int32_t LineIndex, TRectF& Rect);
  virtual void GetContentRect(TRectF& Rect);
  virtual bool IsShrinkToFit();
  virtual int32_t GetFirstLine();
  virtual int32_t GetLastLine();
  virtual bool IsVisible();
  virtual bool IsTextNode();
  virtual bool IsReplaced();
  virtual int32_t GetHeightPixels();
  // Images return their image (a canvas object); none here.
  virtual void* GetImage();

  // ---- Overrides of the HTML node -----------------------------------------
  // The descendants that match the selector list, in document order.
  IHtNodeList QuerySelectorAll(std::string_view Selector, bool FirstOnly = false) override;
  // Sets nfSeveralClasses when Value holds a space and rebuilds the class list.
  void SetClassAttr(const WString& Value) override;
  // An entry of Classes equals Name exactly.
  bool HasClass(WStringView Name) override;
  // The attributes the parser collected become the node's, and its class
  // list follows them, so that a parsed tree is ready for matching.
  void TakeAttributes(THtmlParser& Parser) override;

  // ---- Non-virtual operations ---------------------------------------------
  // Sets or clears Bit on this node and, as Spread says, on its ancestors
  // and on its descendants (the generated ::before and ::after nodes take
  // the node's own spread). StopAt takes the bit but spreads it no further.
  void SetFlag(TNodeFlag Bit, bool Value, TFlagSpread Spread = TFlagSpread::None, TStyledHTMLNode* StopAt = nullptr);
  bool HasFlag(TNodeFlag Bit) const { return (Flags >> uint8_t(Bit)) & 1u; }
  void UpdateClassList();
  void AddInlineStyle(std::string_view Text, bool WriteAttr, uint32_t Weight);
  void RemoveInlineStyle(std::string_view Name, bool WriteAttr);
  void RemoveInlineStyleDeep(std::string_view Name, bool WriteAttr);
  void MakeInlineSheetUnique();
  void AddPresentationalStyle(std::string_view Text);
  void SetPresentationalStyle(std::string_view Name, std::string_view Value);
  void SetCounter(std::string_view Name, int32_t Value);
  // Adds 1 to the counter FindCounter names.
  void IncrementCounter(const WString& Name);
  // The nearest counter Name in scope: on the node, on its previous
  // siblings from the nearest, then on its parent and the parent's previous
  // siblings, and so on upwards; null when there is none. A node outside
  // its parent's child list (a pseudo-element) starts the sibling walk at
  // its parent.
  TCSSCounter* FindCounter(WStringView Name);
  void FormatCounter(TListStyleType ListStyle, int32_t Value, std::string& Text);
  TBlockFloats* GetBlockFloats();
  TStyledHTMLNode* GetBlockAncestor();
  TStyledHTMLNode* GetFormattingContextRoot();
  bool IsFormattingContextRoot();
  bool IsOutOfFlow();
  bool IsFixedPositioned();
  bool IsInPositionedBox();
  TStyledHTMLNode* GetPositionedAncestor();
  // Whether the box's offsets, percentages and available size refer to the
  // initial containing block, the viewport-sized box at the page's top-left:
  // a fixed box, and an absolute one without a positioned, transformed or
  // floating ancestor (the paint pass places absolute boxes from floats).
  bool UsesInitialContainingBlock();
  uint32_t GetInheritedBackgroundColor();
  TStyledHTMLNode* GetFirstContentChild();
  TStyledHTMLNode* GetLastContentChild();
  void GetLanguage(std::string& Lang);
  bool LinesDisjoint(TStyledHTMLNode* Other);
  int32_t GetAbsoluteContentLeft();
  int32_t GetAbsoluteContentTop();

  // The padding at the start and end of a line (right and left for RTL).
  float PadStart() const;
  float PadEnd() const;

  // The parent as a styled node, or null.
  TStyledHTMLNode* StyledParent() const;

 private:
  // The record of a node without one: all empty.
  static const TStyledRare& NoStyledRare();

 public:

  // ---- Box metrics --------------------------------------------------------
  // The most columns GetUsedColumnCount answers.
  static constexpr int32_t kMaxUsedColumns = 1000;
  void OffsetBoxRect(float DX, float DY);
  float GetBoxWidth() const { return BoxRect.Right - BoxRect.Left; }
  float GetBoxHeight() const { return BoxRect.Bottom - BoxRect.Top; }
  void GetBorderBoxRect(TRectF& R);
  void GetPaddingBoxRect(TRectF& R);
  float GetContentOffsetLeft();
  float GetContentOffsetTop();
  float GetContentOffsetRight();
  float GetContentOffsetBottom();
  // nfNoBoxMetrics makes the four sums 0.
  float GetHorzPadding();
  float GetVertPadding();
  float GetHorzMarginBorder();
  float GetVertMarginBorder();
  // Whole pixels; the maxima are 2^30 when there is no limit.
  float GetMinWidth();
  float GetMaxWidth();
  float GetMinHeight();
  float GetMaxHeight();
  bool IsHeightAuto();
  // Side 0 top, 2 bottom; other sides only ask whether the box can take
  // part in collapsing at all.
  bool CanCollapseMargin(int32_t Side);
  // Side 0 top, 1 right, 2 bottom, 3 left.
  bool IsMarginSpecified(int32_t Side);
  // At least 1 and at most kMaxUsedColumns.
  int32_t GetUsedColumnCount();
  float GetLeftFloatWidth(float Top, float Bottom);
  float GetRightFloatWidth(float Top, float Bottom);
  // Copies the style's horizontal margins, paddings and borders into the
  // box fields (rotated for vertical writing).
  void UpdateBoxMetrics();
  // Loads percentage paddings once the containing block's width is known.
  void UpdatePaddingAndBorder();
  void UpdateSizeDependencies(bool Reset);
  // nfContainingBlockMark on the node and its containing blocks, up to the
  // root or the first with nfWidthFromContent.
  void MarkContainingBlocks();

  // ---- Overrides of the HTML node -----------------------------------------
  // After the tree is built, nested documents' "body" and "html" become
  // "xbody" and "xhtml", and "c:colour" elements coloured spans.
  THtNode* ReadChildren(THtmlParser& Parser) override;
  // Empty for hidden, script, style, comment and processing nodes; list
  // items get their marker.
  WString GetPlainText() override;
  // A change is passed to AttributeChanged and restyles the node.
  bool SetAttribute(WStringView Name, WStringView Value) override;
  // The inline sheet belongs to the old content.
  void SetOuterHTML(const WString& HTML) override;
  // Merges the declarations into the presentational style.
  void AddStyle(const WString& Declaration) override;
  // Adds Name to the class attribute unless it is there.
  void AddClass(const WString& Name) override;
  // Removes the first class equal to Name (ASCII case ignored).
  void RemoveClass(const WString& Name) override;
};

}  // namespace ht
