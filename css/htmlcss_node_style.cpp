// The styled node's services to layout and painting that rest on its
// computed style: flags, counters, formatting contexts, positioning
// ancestors, content children, and the renames of nested documents.
#include <algorithm>

#include "base/htutils_text.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_text.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {

namespace {

// A node without a computed style counts as not floated, and by the two helpers below as inline
// and static, so the ancestor walks in this file pass over it without a null test of their own.
TFloat FloatOf(const TStyledHTMLNode* Node) { return Node->Style ? Node->Style->GetFloat() : TFloat::fNone; }

TDisplayStyle DisplayOf(const TStyledHTMLNode* Node) {
  return Node->Style ? Node->Style->Display : TDisplayStyle::dsInline;
}

TElementPosition PositionOf(const TStyledHTMLNode* Node) {
  return Node->Style ? Node->Style->Position : TElementPosition::epStatic;
}

// Narrower than the "not static" test used by GetPositionedAncestor and
// UsesInitialContainingBlock: a position such as relative does not count here.
bool IsPlacedOut(TElementPosition P) {
  return P == TElementPosition::epAbsolute || P == TElementPosition::epFixed || P == TElementPosition::epRunning;
}

}  // namespace

void TStyledHTMLNode::SetFlag(TNodeFlag Bit, bool Value, TFlagSpread Spread, TStyledHTMLNode* StopAt) {
  const uint64_t mask = NodeFlagMask(Bit);
  // Only setting the mark is cut short at a node that has it already; clearing it still walks the
  // whole subtree.
  if (Bit == nfPageLayout && Value && Spread == TFlagSpread::Down && (Flags & mask)) return;
  Flags = Value ? (Flags | mask) : (Flags & ~mask);
  if (this == StopAt) return;
  // The parent is called with Up alone, so the bit climbs the chain without spreading down into
  // the siblings of this node.
  if (Spread == TFlagSpread::Up || Spread == TFlagSpread::UpAndDown)
    if (TStyledHTMLNode* parent = StyledParent()) parent->SetFlag(Bit, Value, TFlagSpread::Up);
  if (Spread != TFlagSpread::Down && Spread != TFlagSpread::UpAndDown) return;
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (auto* child = TStyledHTMLNode::From(GetChild(i))) child->SetFlag(Bit, Value, TFlagSpread::Down);
  // The Before and After nodes hang in the rare data and not in the child list, so the loop above
  // does not reach them.
  if (styledRare_) {
    if (styledRare_->Before) styledRare_->Before->SetFlag(Bit, Value, Spread, StopAt);
    if (styledRare_->After) styledRare_->After->SetFlag(Bit, Value, Spread, StopAt);
  }
}

// Takes the nearest ancestor that is not inline or that floats, and failing that the topmost
// ancestor. A node without a parent becomes its own containing block, which is why loops along
// ContainingBlock must stop at a node that points to itself.
void TStyledHTMLNode::UpdateContainingBlock() {
  TStyledHTMLNode* block = nullptr;
  TStyledHTMLNode* top = this;
  for (TStyledHTMLNode* p = StyledParent(); p; p = p->StyledParent()) {
    top = p;
    if (DisplayOf(p) != TDisplayStyle::dsInline || FloatOf(p) != TFloat::fNone) {
      block = p;
      break;
    }
  }
  if (!block) block = top;
  // The font size is worked out again only when the block really changes, so repeated calls cost
  // no more than the walk.
  if (block != ContainingBlock) {
    ContainingBlock = block;
    UpdateFontSize();
  }
}

int32_t TStyledHTMLNode::GetHeightPixels() {
  if (!Style) return 0;
  TMeasure m;
  Style->GetHeightMeasure(m);
  return m.ToPixelsRounded();
}

// ---- Counters ---------------------------------------------------------------

void TStyledHTMLNode::SetCounter(std::string_view Name, int32_t Value) {
  const WString name = Utf8ToWide(Name);
  std::vector<TCSSCounter>& counters = EnsureStyledRare().Counters;
  // A name occurs at most once per node: setting it again overwrites the value in place, and the
  // flags below were already set when it was added.
  for (TCSSCounter& c : counters)
    if (c.Name == name) {
      c.Value = Value;
      return;
    }
  counters.push_back({name, Value});
  // FindCounter depends on both bits: it ignores a node without nfHasCounters, and skips the
  // sibling scan when the parent lacks nfChildHasCounters.
  Flags |= NodeFlagMask(nfHasCounters);
  if (auto* parent = StyledParent()) parent->Flags |= NodeFlagMask(nfChildHasCounters);
}

// Looks at the node, then its preceding siblings from the nearest back, then does the same for the
// parent and so on to the root; it does not descend into the siblings. The result points into that
// node's Counters vector, so adding another counter there can invalidate it.
TCSSCounter* TStyledHTMLNode::FindCounter(WStringView Name) {
  const auto own = [&](THtNode* node) -> TCSSCounter* {
    auto* styled = TStyledHTMLNode::From(node);
    if (!styled || !styled->HasFlag(nfHasCounters) || !styled->StyledRare()) return nullptr;
    for (TCSSCounter& c : styled->StyledRare()->Counters)
      if (c.Name == Name) return &c;
    return nullptr;
  };
  // One index search per level: walking back by GetPreviousSibling would
  // search the sibling list again for every step.
  for (THtNode* node = this; node; node = node->Parent) {
    if (TCSSCounter* c = own(node)) return c;
    auto* parent = TStyledHTMLNode::From(node->Parent);
    const THtNodeList* siblings = parent ? parent->Nodes.get() : nullptr;
    // The continue skips only the siblings of this level; the search still moves on to the parent.
    if (!siblings || !parent->HasFlag(nfChildHasCounters)) continue;
    for (int32_t i = siblings->LastIndexOf(node) - 1; i >= 0; --i)
      if (TCSSCounter* c = own(siblings->GetNode(i))) return c;
  }
  return nullptr;
}

// A counter that is not found is left alone: no new one is created here.
void TStyledHTMLNode::IncrementCounter(const WString& Name) {
  if (TCSSCounter* c = FindCounter(Name)) c->Value = int32_t(uint32_t(c->Value) + 1u);  // wraps instead of overflowing
}

void TStyledHTMLNode::FormatCounter(TListStyleType ListStyle, int32_t Value, std::string& Text) {
  using enum TListStyleType;
  Text.clear();
  const bool lowerLetters = ListStyle == lstLowerAlpha || ListStyle == lstLowerLatin;
  const bool upperLetters = ListStyle == lstUpperAlpha || ListStyle == lstUpperLatin;
  const bool roman = ListStyle == lstLowerRoman || ListStyle == lstUpperRoman;
  // Letters have no form for zero or negative values, so those fall through to the plain number at
  // the end.
  if ((lowerLetters || upperLetters) && Value > 0) {
    // Past z the letters go on as aa, ab, ... (bijective base 26).
    const char first = lowerLetters ? 'a' : 'A';
    // There is no zero digit, hence the n - 1 in both places. For 28, 27 % 26 = 1 gives b and n
    // becomes 27 / 26 = 1; then 0 % 26 = 0 puts a in front, making "ab".
    for (uint32_t n = uint32_t(Value); n > 0; n = (n - 1) / 26) Text.insert(Text.begin(), char(first + (n - 1) % 26));
    return;
  }
  // Roman numerals repeat M for every thousand; very large values would
  // make unbounded text, so they are written as numbers.
  if (roman && Value <= 100000) {
    static constexpr struct {
      int32_t Value;
      const char* Text;
    } kRoman[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                  {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    int32_t rest = Value;
    // The greedy subtraction needs the table in falling order with the pairs such as CM and IV in
    // it. 1994 takes M, CM, XC and IV, leaving 994, 94, 4 and 0, which gives MCMXCIV.
    for (const auto& r : kRoman)
      for (; rest >= r.Value; rest -= r.Value) Text += r.Text;
    if (ListStyle == lstLowerRoman) AsciiLowerInPlace(Text);
    return;
  }
  // Reached by every style that is neither letters nor roman, and by values those branches turned
  // away.
  Text = std::to_string(Value);
}

// ---- Formatting contexts and positioning -------------------------------------

TBlockFloats* TStyledHTMLNode::GetBlockFloats() {
  // Created on first use and owned by the rare data, so callers must not delete the result.
  std::unique_ptr<TBlockFloats>& floats = EnsureStyledRare().BlockFloats;
  if (!floats) floats = std::make_unique<TBlockFloats>(this);
  return floats.get();
}

// Unlike UpdateContainingBlock, this does not accept a floated inline ancestor, and it returns
// null when no ancestor qualifies.
TStyledHTMLNode* TStyledHTMLNode::GetBlockAncestor() {
  for (TStyledHTMLNode* p = StyledParent(); p; p = p->StyledParent())
    if (DisplayOf(p) != TDisplayStyle::dsInline) return p;
  return nullptr;
}

bool TStyledHTMLNode::IsFormattingContextRoot() {
  using enum TDisplayStyle;
  if (IsTextNode()) return false;
  if (!StyledParent()) return true;
  // These display types are enough by themselves; any other display goes on to the tests of
  // position, float, flex parent and overflow.
  switch (DisplayOf(this)) {
    case dsInlineBlock: case dsTable: case dsTableRow: case dsTableCell: case dsFlex:
    case dsInlineFlex: case dsInlineTable:
      return true;
    default: break;
  }
  if (IsPlacedOut(PositionOf(this)) || FloatOf(this) != TFloat::fNone) return true;
  if (Style && Style->AnonymousTable) return true;
  // A flex item keeps its floats to itself: they stand side by side in it
  // and its height holds them.
  if (ContainingBlock && ContainingBlock != this && DisplayOf(ContainingBlock) == dsFlex) return true;
  // One axis that is not visible is enough.
  if (Style && (Style->GetOverflowX() != TElementOverflow::eoVisible ||
                Style->GetOverflowY() != TElementOverflow::eoVisible))
    return true;
  return CSSTextIsIgnoreCase(Tag, "body");
}

TStyledHTMLNode* TStyledHTMLNode::GetFormattingContextRoot() {
  // Starting at the containing block means that a node which is itself a root gets the context it
  // lies in, not the one it opens. It can get itself only when it has no other containing block.
  TStyledHTMLNode* node = ContainingBlock ? ContainingBlock : this;
  // A chain longer than the tree would be a cycle; the root ends it anyway.
  for (;;) {
    if (node->IsFormattingContextRoot()) return node;
    if (!node->ContainingBlock || node->ContainingBlock == node) return node;
    node = node->ContainingBlock;
  }
}

// Judges the node alone; IsInPositionedBox also asks its containing blocks, but does not count
// floats.
bool TStyledHTMLNode::IsOutOfFlow() { return IsPlacedOut(PositionOf(this)) || FloatOf(this) != TFloat::fNone; }

namespace {
template <class Test>
bool OnBlockChain(TStyledHTMLNode* Node, Test Matches) {
  // The chain begins with Node itself and ends at a null link or at a block that contains itself;
  // without the second test the loop would never finish.
  for (TStyledHTMLNode* n = Node; n; n = n->ContainingBlock == n ? nullptr : n->ContainingBlock)
    if (Matches(PositionOf(n))) return true;
  return false;
}
}  // namespace

bool TStyledHTMLNode::IsFixedPositioned() {
  return OnBlockChain(this, [](TElementPosition p) {
    return p == TElementPosition::epFixed || p == TElementPosition::epRunning;
  });
}

bool TStyledHTMLNode::IsInPositionedBox() { return OnBlockChain(this, IsPlacedOut); }

// Never returns null: without a positioned or floated ancestor it gives the topmost one, or this
// node if it has no parent.
TStyledHTMLNode* TStyledHTMLNode::GetPositionedAncestor() {
  TStyledHTMLNode* top = this;
  for (TStyledHTMLNode* p = StyledParent(); p; p = p->StyledParent()) {
    top = p;
    if (PositionOf(p) != TElementPosition::epStatic || FloatOf(p) != TFloat::fNone) return p;
  }
  return top;
}

bool TStyledHTMLNode::UsesInitialContainingBlock() {
  const TElementPosition pos = PositionOf(this);
  if (pos == TElementPosition::epFixed) return true;
  // An absolute node without a parent is answered with false here, so the loop below can rely on
  // there being a parent.
  if (pos != TElementPosition::epAbsolute || !StyledParent()) return false;
  // The node without a parent stands for the page itself. A float holds
  // the boxes in it as a positioned box does: they are painted from it.
  for (TStyledHTMLNode* p = StyledParent(); p && p->StyledParent(); p = p->StyledParent())
    if (PositionOf(p) != TElementPosition::epStatic || FloatOf(p) != TFloat::fNone ||
        (p->Style && p->Style->HasTransform()))
      return false;
  return true;
}

// Climbs only through inline nodes. A span in a coloured paragraph gets the paragraph's colour,
// but if the paragraph has none the search ends there with 0, even if a box around it is coloured.
uint32_t TStyledHTMLNode::GetInheritedBackgroundColor() {
  for (TStyledHTMLNode* n = this; n; n = n->StyledParent()) {
    if (n->Style && n->Style->HasBackgroundColor()) return n->Style->GetBackgroundColor();
    if (DisplayOf(n) != TDisplayStyle::dsInline) return 0;
  }
  return 0;
}

TStyledHTMLNode* TStyledHTMLNode::GetFirstContentChild() {
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    auto* child = TStyledHTMLNode::From(GetChild(i));
    // Text counts only if it is visible and something remains after TrimControls; a child that is
    // not text counts even when it is not visible.
    if (child && (!child->IsTextNode() || (child->IsVisible() && !TrimControls(child->GetText()).empty()))) return child;
  }
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::GetLastContentChild() {
  for (int32_t i = GetCount(); i-- > 0;) {
    auto* child = TStyledHTMLNode::From(GetChild(i));
    if (child && (!child->IsTextNode() || (child->IsVisible() && !TrimControls(child->GetText()).empty()))) return child;
  }
  return nullptr;
}

void TStyledHTMLNode::GetLanguage(std::string& Lang) {
  for (THtNode* n = this; n; n = n->Parent)
    if (const WStringView lang = n->GetAttribute(u"lang"); !lang.empty()) {
      Lang = WideToUtf8(lang);
      return;
    }
  Lang = "en";
}

bool TStyledHTMLNode::LinesDisjoint(TStyledHTMLNode* Other) {
  if (!Other || ContainingBlock != Other->ContainingBlock) return false;
  return GetLastLine() < Other->GetFirstLine() || Other->GetLastLine() < GetFirstLine();
}

int32_t TStyledHTMLNode::GetAbsoluteContentLeft() {
  TRectF r;
  GetContentRect(r);
  // The offset is added before rounding, so its fraction still counts in the sum.
  return int32_t(RoundEven(double(GetRealLeft()) + r.Left));
}

int32_t TStyledHTMLNode::GetAbsoluteContentTop() {
  TRectF r;
  GetContentRect(r);
  return int32_t(RoundEven(double(GetRealTop()) + r.Top));
}

// ---- Tree building and plain text ------------------------------------------

THtNode* TStyledHTMLNode::ReadChildren(THtmlParser& Parser) {
  // The children are read before this node is renamed, so a nested body or html still finds its
  // outer one under the original name.
  THtNode* result = THtmlNode::ReadChildren(Parser);
  if (!Parent) return result;
  if (CSSTextIsIgnoreCase(Tag, "body")) {
    const bool inForeignObject = CSSTextIsIgnoreCase(Parent->Tag, "foreignobject");
    // The new name keeps a nested body from matching tests for the tag, such as the one in
    // IsFormattingContextRoot. A body directly inside foreignobject keeps its name.
    if (!inForeignObject && (CSSTextIsIgnoreCase(GetRoot()->Tag, "body") || HasAncestorTag(u"body")))
      SetTag(u"xbody");
  } else if (CSSTextIsIgnoreCase(Tag, "html")) {
    if (HasAncestorTag(u"html") || HasAncestorTag(u"body")) SetTag(u"xhtml");
  } else if (Tag.size() > 2 && AsciiLower(Tag[0]) == u'c' && Tag[1] == u':') {
    // The colour is part of the tag name, so it must be taken before SetTag replaces the name:
    // "c:red" becomes a span with the colour red.
    AttributeChanged("color", Tag.substr(2));
    SetTag(u"span");
  }
  return result;
}

bool TStyledHTMLNode::SetAttribute(WStringView Name, WStringView Value) {
  const bool changed = THtmlNode::SetAttribute(Name, Value);
  // Setting an attribute without changing it leaves the computed style valid.
  if (changed) {
    AttributeChanged(WideToUtf8(Name), WString(Value));
    UpdatePseudoElementFlags();
    InvalidateStyle(false);
  }
  return changed;
}

void TStyledHTMLNode::SetOuterHTML(const WString& HTML) {
  FreeInlineStyleSheet();
  THtmlNode::SetOuterHTML(HTML);
}

void TStyledHTMLNode::AddClass(const WString& Name) {
  const WString classes = GetClassAttr().str();
  // The added spaces make only whole names match: "b" is not found in "a bc", because " a bc "
  // does not contain " b ".
  if ((u" " + classes + u" ").find(u" " + Name + u" ") != WString::npos) return;
  SetClassAttr(classes.empty() ? Name : classes + u" " + Name);
  InvalidateStyle(true);
}

void TStyledHTMLNode::RemoveClass(const WString& Name) {
  if (!HasAttribute(u"class")) return;
  const WStringView classes = GetClassAttr();
  std::vector<WString> names;
  for (size_t i = 0; i < classes.size();) {
    // The min turns a failed find into the end of the string for the last name; the next line
    // drops the empty pieces left by repeated spaces.
    const size_t end = std::min(classes.find(u' ', i), classes.size());
    if (end > i) names.emplace_back(classes.substr(i, end - i));
    i = end + 1;
  }
  auto it = std::find_if(names.begin(), names.end(), [&](const WString& n) {
    return AsciiEqualsIgnoreCase<WChar>(n, Name);
  });
  // Without a match the attribute keeps its exact text and the style stays valid.
  if (it == names.end()) return;
  names.erase(it);
  WString joined;
  for (const WString& n : names) joined += (joined.empty() ? u"" : u" ") + n;
  SetClassAttr(joined);
  InvalidateStyle(true);
  UpdatePseudoElementFlags();
}

WString TStyledHTMLNode::GetPlainText() {
  using enum THtmlTokenKind;
  if ((Style && Style->Display == TDisplayStyle::dsNone) || NodeType == tkScript || NodeType == tkStyle ||
      NodeType == tkComment || NodeType == tkProcessing)
    return WString();
  WString text = THtmlNode::GetPlainText();
  if (!Style || Style->Display != TDisplayStyle::dsListItem) return text;
  // The containing block is taken for the list: it supplies the marker type and the start number.
  // Without its style the item gets a disk marker.
  TStyledHTMLNode* list = ContainingBlock;
  const TListStyleType type =
      list && list->Style ? list->Style->GetListStyleType() : TListStyleType::lstDisk;
  using enum TListStyleType;
  if (type == lstNone) return text;
  WString prefix = u"\r\n";
  if (type == lstCircle || type == lstDisk || type == lstSquare) {
    prefix += u"* ";
  } else {
    int32_t start = 1;
    if (list && list->HasAttribute(u"start")) {
      const std::string s = WideToUtf8(list->GetAttribute(u"start"));
      char* end = nullptr;
      const long n = std::strtol(s.c_str(), &end, 10);
      // The whole attribute must be a number, otherwise counting starts at 1. Halving the limits
      // leaves room to add the index without overflow, and they also reject the extreme value
      // strtol returns when out of range.
      if (!s.empty() && *end == 0 && n >= INT32_MIN / 2 && n <= INT32_MAX / 2) start = int32_t(n);
    }
    std::string number;
    // With start 5 and a type index of 2 the value is 7, written as "g" for lower-case letters or
    // "7" for plain numbers.
    FormatCounter(type, start + GetTypeIndex(), number);
    prefix += Utf8ToWide(number) + u". ";
  }
  // The marker takes the place of the item's leading line break.
  size_t skip = 0;
  // At most one break is dropped, as the prefix brings its own: with a disk marker "\r\nMilk"
  // becomes "\r\n* Milk".
  if (text.starts_with(u"\r\n"))
    skip = 2;
  else if (!text.empty() && (text[0] == u'\n' || text[0] == u'\r'))
    skip = 1;
  return prefix + text.substr(skip);
}

}  // namespace ht
