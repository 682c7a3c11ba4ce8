// The selection as HTML: the body's subtree written with only the selected
// content. Each element intersected by the selection decides whether it
// writes its own tags or only its children; every tag opened is closed, so
// the result is well-formed whatever the ends, and all text is escaped.
// Written without recursion, so deep trees cannot exhaust the stack.
#include <algorithm>
#include <vector>

#include "base/htutils_strings.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "markup/htmlpars_attributes.h"
#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_tags.h"
#include "render/htmldraw_tablequery.h"

namespace ht {

namespace {

using enum TDisplayStyle;

bool TagIn(const THtNode& N, std::initializer_list<WStringView> Tags) {
  for (WStringView t : Tags)
    if (N.Tag == t) return true;
  return false;
}

enum class TWrite : uint8_t { Nothing, ChildrenOnly, Whole };

// The tag as it leaves the program: a body made content ("xbody") is a body
// again.
WStringView WrittenTag(const TElement& E) { return E.Tag == u"xbody" ? WStringView(u"body") : WStringView(E.Tag); }

class TSelectionHtmlWriter {
 public:
  TSelectionHtmlWriter(THtDocument& Doc, TFastString& Out) : Doc(Doc), Sel(Doc.Selection), Out(Out) {}

  void Write(TElement& Top) {
    struct TFrame {
      TElement* Element;
      int32_t Next;  // next child to visit
      bool Tags;     // own tags written: the end tag follows the children
    };
    std::vector<TFrame> stack;
    auto enter = [&](TElement& e) {
      const TWrite w = Decide(e);
      if (w == TWrite::Nothing) return;
      const bool tags = w == TWrite::Whole;
      if (tags && !StartTag(e)) return;  // a void element has no children
      stack.push_back({&e, 0, tags});
    };
    enter(Top);
    while (!stack.empty()) {
      TFrame& f = stack.back();
      if (f.Next >= f.Element->GetCount()) {
        if (f.Tags) Out.Add("</").Add(WrittenTag(*f.Element)).AddChar(u'>');
        stack.pop_back();
        continue;
      }
      TElement* child = f.Element->GetChildElement(f.Next++);
      if (child) enter(*child);
    }
  }

 private:
  // Writes the start tag; false for a void element, which the element
  // writes whole itself (a picture its source kept out of the attributes).
  bool StartTag(TElement& E) {
    if (IsHtmlVoidElement(E.Tag)) {
      E.WriteHTML(Out);
      return false;
    }
    Out.AddChar(u'<').Add(WrittenTag(E));
    if (E.Attributes) E.Attributes->WriteHTML(Out);
    Out.AddChar(u'>');
    return true;
  }

  TWrite Decide(TElement& E) {
    if (!Sel.Intersects(&E)) return TWrite::Nothing;
    if (auto* t = dynamic_cast<TTextElement*>(&E)) {
      if (t->IsLineBreak())
        Out.Add("<br/>");
      else
        Out.Add(HTMLEncode(t->TemplateText().empty() ? t->GetSelectedSourceText() : t->TemplateText()));
      return TWrite::Nothing;
    }
    TElement* first = Sel.GetFirstElement();
    TElement* last = Sel.GetLastElement();
    const TDisplayStyle d = E.GetStyle() ? E.GetStyle()->Display : dsInline;
    bool own = false;
    const bool inlineLevel = d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
    if (inlineLevel || !TagIn(E, {u"p", u"div", u"td", u"th", u"tr"})) own = first->Parent == &E;
    if (TagIn(E, {u"p", u"li", u"blockquote"}) &&
        (first->ContainingBlock != last->ContainingBlock || Sel.IsFullySelected(&E)))
      own = true;
    // An item holding a list that the whole selection lies in stays out:
    // that list is what was copied.
    if (own && E.Tag == u"li" && !Sel.IsFullySelected(&E)) {
      TElement* common = Sel.GetCommonAncestor();
      if (common && common != &E && common->IsDescendantOf(&E)) own = false;
    }
    if (Sel.CellMode) {
      const TTableQuery* q = GetTableQuery();
      if (E.Tag == u"table" && (first->IsDescendantOf(&E) || last->IsDescendantOf(&E))) own = true;
      TElement* table = nullptr;
      int32_t row = 0;
      if (q && q->GetRowInfo(&E, table, row)) own = RowIsSelected(*q, table, row);
      if (E.Tag == u"col") own = true;
    }
    // A block the selection only touches at its very start is left out.
    const bool blockLevel = d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup ||
                            d == dsListItem || d == dsFlex;
    if (blockLevel && !Sel.CellMode) {
      TElement* caret = E.NextCaretElement();
      if (caret && caret->IsDescendantOf(&E) && last->OrderKey <= caret->OrderKey &&
          (Sel.GetLastOffset() == 0 || Sel.GetLastOffset() == 1) && !caret->IsReplaced())
        return TWrite::Nothing;
    }
    if (!own && Sel.IsFullySelected(&E) && &E != Doc.Body) own = true;
    // Items written with their tags take their list along: without it they
    // are no list where they go.
    if (!own && TagIn(E, {u"ul", u"ol"}) && WritesAnItem(E)) own = true;
    // The body's own tags are never part of a selection.
    if (&E == Doc.Body) own = false;
    if (own || TagIn(E, {u"span", u"b", u"i", u"u", u"s"})) return TWrite::Whole;
    return TWrite::ChildrenOnly;
  }

  bool WritesAnItem(TElement& List) {
    for (int32_t i = 0, n = List.GetCount(); i < n; ++i) {
      TElement* c = List.GetChildElement(i);
      if (c && c->Tag == u"li" && Sel.Intersects(c) && Decide(*c) == TWrite::Whole) return true;
    }
    return false;
  }

  // Whether a table row of a cell selection writes its tags: between the
  // end cells' rows in a one-table selection; else from the first cell's
  // row on, or up to the last cell's row, in the table of that end.
  bool RowIsSelected(const TTableQuery& Q, TElement* Table, int32_t Row) {
    TTableCellInfo f, l;
    const bool hasF = Q.GetCellInfo(Sel.GetFirstElement(), f);
    const bool hasL = Q.GetCellInfo(Sel.GetLastElement(), l);
    if (Sel.SameTable && hasF && hasL && f.Table == Table)
      return Row >= std::min(f.Row, l.Row) && Row <= std::max(f.Row, l.Row);
    if (hasF && f.Table == Table) return Row >= f.Row;
    if (hasL && l.Table == Table) return Row <= l.Row;
    return false;
  }

  THtDocument& Doc;
  TDocSelection& Sel;
  TFastString& Out;
};

}  // namespace

WString THtDocument::GetSelectedHTML() {
  if (Selection.IsEmpty() || !Body) return WString();
  ExportingSelection = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{ExportingSelection};
  TFastString out(65535);
  TSelectionHtmlWriter(*this, out).Write(*Body);
  return out.AsText();
}

}  // namespace ht
