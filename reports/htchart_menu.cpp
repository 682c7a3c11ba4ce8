// Charts: the gear menu of interactive charts, finding the definition
// embedded in a picture, rebuilding the picture in place, and the script
// class THtChartTransformer whose methods the menu, legend and marks call.
#include <algorithm>

#include "css/htmlcss_node.h"
#include "document/htresource.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"
#include "script/htscriptparse.h"

namespace ht {

using namespace chart;

// The info object is built on the first call and lives until the program ends, so the reference
// stays valid. Its address serves as the key under which RegisterChartScriptClass looks the class
// up.
const THtClassInfo& THtChartTransformer::ClassInfo() {
  static const THtClassInfo info("THtChartTransformer", &HtScriptRootClass());
  return info;
}

// Builds static markup that holds no chart state. The items pass "this" to the script methods, and
// FindChartDefinition later works out from that node which picture is meant.
WString ChartMenuText() {
  auto tr = [](const char* s) { return TSysTranslate::Translate(Utf8ToWide(s)); };
  WString m = u"<div class=\"chartmenubutton\"><span style=\"font-size: 16pt\">&#9881;</span><div class=\"chartmenu\">"
              u"<div class=\"chartmenu-item\">";
  m += tr("Type") + u"<div class=\"chartsubmenu\">";
  // Without a type list the Type submenu is still opened and closed, just without entries, so the
  // nesting of the div elements does not depend on the list.
  if (THtChartTypeList* types = ChartTypes())
    for (const THtChartTypeContainer* c : types->Enumerate())
      m += u"<div class=\"chartmenu-item\" onclick=\"THtChartTransformer.SetType(this, '" + HTMLEncodeAttr(c->Name) +
           u"')\">" + HTMLEncodeAttr(TSysTranslate::Translate(c->Caption)) + u"</div>";
  m += u"</div></div><div class=\"chartmenu-item\">" + tr("Legend") + u"<div class=\"chartsubmenu\">";
  // The first text of a pair is the value SetLegendPos stores in the definition and must stay
  // untranslated; the second is the caption, which goes through translation.
  const char* positions[][2] = {{"right", "Right"}, {"bottom", "Bottom"}, {"left", "Left"}, {"top", "Top"}};
  for (const auto& p : positions)
    m += u"<div class=\"chartmenu-item\" onclick=\"THtChartTransformer.SetLegendPos(this, '" + Utf8ToWide(p[0]) +
         u"')\">" + HTMLEncodeAttr(tr(p[1])) + u"</div>";
  m += u"</div></div></div></div>";
  return m;
}

// Returns a freshly parsed copy owned by the caller, so edits to it do not touch the picture until
// Rebuild runs. Svg can be set even when the result is null, namely when the picture carries no
// usable xchart element, so callers have to test the result and not Svg.
std::unique_ptr<THtXMLNode> FindChartDefinition(THtNode* Sender, THtNode*& Svg) {
  Svg = nullptr;
  if (!Sender) return nullptr;
  Svg = Sender->Tag == u"svg" ? Sender : Sender->FindAncestor(u"svg");
  // A menu entry lies outside the picture. The climb looks at the next sibling of Sender, then of
  // its parent and so on, and so reaches an svg that directly follows a block around Sender.
  if (!Svg)
    for (THtNode* n = Sender; n && !Svg; n = n->GetParent())
      if (THtNode* next = n->GetNextSibling(); next && next->Tag == u"svg") Svg = next;
  if (!Svg) return nullptr;
  THtNode* x = nullptr;
  // The loop does not stop at a match, so with several xchart children the last one counts.
  for (int32_t i = 0; i < Svg->GetCount(); ++i)
    if (THtNode* c = Svg->GetChild(i); c && c->Tag == u"xchart") x = c;
  if (!x || x->GetCount() == 0) return nullptr;
  // Rebuild stores the definition as an HTML comment inside xchart, so the first child is that
  // comment node and its content is the XML text.
  return THtXMLNode::CreateXML(WString(WStringView(x->GetChild(0)->Content)));
}

// Svg is replaced in place by a new picture that embeds the definition again, which lets the next
// menu click start from it. If Svg is not a THtmlNode, nothing on the page changes.
void THtChartTransformer::Rebuild(THtNode* Svg, THtXMLNode* Definition) {
  // The text is taken before anything is built. Load parses a tree of its own from it, so rows
  // that get dropped or folded for drawing are still present in the text embedded below.
  const WString text = Definition->GetXML();
  THtChartProcessor processor;
  processor.Element = Definition;
  processor.Load(Definition, text);
  WString svg = processor.Build();
  if (!text.empty()) {
    // The search runs from the end to hit the closing tag of the outer picture, even if another
    // svg is nested inside. This makes xchart a direct child, the level at which
    // FindChartDefinition looks.
    const size_t at = svg.rfind(u"</svg>");
    if (at != WString::npos) svg.insert(at, u"<xchart><!--" + CommentSafe(text) + u"--></xchart>");
  }
  auto* html = dynamic_cast<THtmlNode*>(Svg);
  if (!html) return;
  html->SetOuterHTML(svg);
  // The handler is attached once the new markup is in place, so a later change of size comes back
  // to Resize with the picture itself as Sender.
  html->SetAttributeValue(u"onresize", u"THtChartTransformer.Resize(this)");
}

namespace {

// The pointers belong to Definition and are valid while it lives. Since "//s" matches at any
// depth, series are found wherever they are nested.
std::vector<THtNode*> AllSeries(THtXMLNode* Definition) {
  std::vector<THtNode*> r;
  IHtNodeList list = Definition->SelectNodes(std::string_view("//s"));
  if (list)
    for (int32_t i = 0; i < list->GetCount(); ++i) r.push_back(list->GetNode(i));
  return r;
}

// Finds the definition of Sender's chart, lets Change edit it and rebuilds.
template <class F>
void TransformChart(THtNode* Sender, F&& Change) {
  THtNode* svg = nullptr;
  std::unique_ptr<THtXMLNode> def = FindChartDefinition(Sender, svg);
  // A Sender without a chart definition makes the whole action a silent no-op.
  if (!def) return;
  Change(*def);
  THtChartTransformer::Rebuild(svg, def.get());
}

}  // namespace

void THtChartTransformer::SetLegendPos(THtNode* Sender, const WString& APos) {
  TransformChart(Sender, [&](THtXMLNode& d) {
    THtXMLNode* legend = d.FindNode(u"legend");
    if (!legend) legend = d.Add(u"legend");
    legend->SetAttributeValue(u"position", APos);
  });
}

// The type is written to each series. The hole of a ring comes from the donut attribute, so
// changing to pie empties it, which reads the same as a missing attribute. Without that, a former
// donut would keep its hole. Other types leave the attribute alone.
void THtChartTransformer::SetType(THtNode* Sender, const WString& ChartType) {
  TransformChart(Sender, [&](THtXMLNode& d) {
    for (THtNode* s : AllSeries(&d)) {
      s->SetAttributeValue(u"type", ChartType);
      if (ChartType == u"pie") s->SetAttributeValue(u"donut", u"");
      if (ChartType == u"donut") s->SetAttributeValue(u"donut", u"30");
    }
  });
}

// A series flips according to its own state, so a chart with mixed settings stays mixed. A
// non-empty value of whatever kind counts as set and is removed.
void THtChartTransformer::ToggleMarks(THtNode* Sender) {
  TransformChart(Sender, [&](THtXMLNode& d) {
    for (THtNode* s : AllSeries(&d)) {
      if (!Attr(s, u"marks").empty())
        s->Attributes->Remove(u"marks");
      else
        s->SetAttributeValue(u"marks", u"true");
    }
  });
}

// Switching off parks the depth in xpercent3d so that switching on can bring it back. For example,
// percent3d 40 becomes 0 with xpercent3d 40, and the next call restores 40 and removes the parked
// value. With nothing parked the depth becomes 18.
void THtChartTransformer::Toggle3d(THtNode* Sender) {
  TransformChart(Sender, [&](THtXMLNode& d) {
    for (THtNode* s : AllSeries(&d)) {
      const WString p = Attr(s, u"percent3d");
      if (!p.empty() && p != u"0") {
        s->SetAttributeValue(u"xpercent3d", p);
        s->SetAttributeValue(u"percent3d", u"0");
      } else {
        const WString x = Attr(s, u"xpercent3d");
        s->SetAttributeValue(u"percent3d", x.empty() ? WString(u"18") : x);
        if (s->Attributes) s->Attributes->Remove(u"xpercent3d");
      }
    }
  });
}

void THtChartTransformer::ToggleSidebySide(THtNode* Sender) {
  TransformChart(Sender, [&](THtXMLNode& d) {
    for (THtNode* s : AllSeries(&d)) {
      if (AttrIs(s, u"sidebyside", u"true"))
        s->Attributes->Remove(u"sidebyside");
      else
        s->SetAttributeValue(u"sidebyside", u"true");
    }
  });
}

// Swaps the roles of categories and stacks by exchanging the two field names in each series.
// Calling it twice restores the field names, but not the former filter or row order.
void THtChartTransformer::ToggleStack(THtNode* Sender) {
  TransformChart(Sender, [&](THtXMLNode& d) {
    WString formerStack;
    for (THtNode* s : AllSeries(&d)) {
      const WString stack = Attr(s, u"stack"), x = Attr(s, u"x");
      s->SetAttributeValue(u"stack", x);
      s->SetAttributeValue(u"x", stack);
      formerStack = stack;
    }
    // The filter lists values of the old stack field. They would not match the new stacks, so it
    // has to be emptied.
    d.SetAttributeValue(u"stackfilter", u"");
    // The former stack field now supplies the categories. Sorting the rows by its text brings
    // equal categories together. With several series, the field of the last one decides.
    if (THtXMLNode* rows = d.FindNode(u"rowdata"); rows && !formerStack.empty())
      rows->SortNodes(formerStack, false, THtSortMode::smText);
  });
}

// Adds the name to the filter or takes it out. The filter lists the stacks that stay visible: with
// "A~#~B", toggling "a" leaves "B". An empty filter means no filtering, so removing the last name
// shows every stack again.
void THtChartTransformer::ToggleLegend(THtNode* Sender, const WString& AStackValue) {
  TransformChart(Sender, [&](THtXMLNode& d) {
    const WString filter = Attr(&d, u"stackfilter");
    std::vector<WString> items;
    if (!filter.empty()) items = SplitText(filter, u"~#~");
    // The comparison ignores case because Load folds the names before StackVisible compares them.
    auto it = std::find_if(items.begin(), items.end(),
                           [&](const WString& s) { return CompareIgnoreCase(s, AStackValue) == 0; });
    if (it != items.end())
      items.erase(it);
    else
      items.push_back(AStackValue);
    WString joined;
    for (size_t i = 0; i < items.size(); ++i) joined += (i ? u"~#~" : u"") + items[i];
    size_t a = 0, b = joined.size();
    while (a < b && joined[a] == u' ') ++a;
    while (b > a && joined[b - 1] == u' ') --b;
    d.SetAttributeValue(u"stackfilter", joined.substr(a, b - a));
  });
}

void THtChartTransformer::Resize(THtNode* Sender) {
  auto* styled = dynamic_cast<TStyledHTMLNode*>(Sender);
  // The size is read before the transformation, since Rebuild replaces the content of this very
  // element. A size of 0 means unknown and leaves the stored value as it is.
  const int32_t w = styled ? styled->GetResizeWidth() : 0, h = styled ? styled->GetResizeHeight() : 0;
  TransformChart(Sender, [&](THtXMLNode& d) {
    if (w != 0) d.SetAttributeValue(u"width", IntText(w));
    if (h != 0) d.SetAttributeValue(u"height", IntText(h));
  });
}

void RegisterChartScriptClass() {
  THtScriptGlobal& g = GetGlobalScript();
  // Makes repeated registration harmless: a second call finds the class and leaves.
  if (g.FindClassByType(&THtChartTransformer::ClassInfo())) return;
  TScriptClass* cls = g.RegisterClass(
      "Create()",
      [](TScriptNativeCall& C) {
        C.Result = ObjectToVariant(C.Parser->AddOwnedObject(std::make_unique<THtChartTransformer>()),
                                   THtChartTransformer::ClassInfo());
      },
      THtChartTransformer::ClassInfo());
  // The methods run through the class name as well as on an object: the
  // handlers written into charts call them on the class.
  cls->SetHandler([](TScriptMemberAccess& A) {
    // A missing argument or an object that is not a node gives null, which the chart methods treat
    // as nothing to do.
    auto node = [&](size_t i) -> THtNode* {
      if (i >= A.Args.size()) return nullptr;
      return dynamic_cast<THtNode*>(VariantToObjectOrNil(A.Args[i]->Value).Object);
    };
    auto text = [&](size_t i) { return i < A.Args.size() ? A.Args[i]->Value.ToWideString() : WString(); };
    // Folding the name makes script calls independent of case. The literals below must therefore
    // be in upper case, and a new method needs its own branch here or the handler returns false
    // for it.
    const std::string name = WideToUtf8(FoldCase(Utf8ToWide(A.Name)));
    if (name == "SETTYPE") THtChartTransformer::SetType(node(0), text(1));
    else if (name == "TOGGLEMARKS") THtChartTransformer::ToggleMarks(node(0));
    else if (name == "TOGGLE3D") THtChartTransformer::Toggle3d(node(0));
    else if (name == "TOGGLESIDEBYSIDE") THtChartTransformer::ToggleSidebySide(node(0));
    else if (name == "TOGGLESTACK") THtChartTransformer::ToggleStack(node(0));
    else if (name == "TOGGLELEGEND") THtChartTransformer::ToggleLegend(node(0), text(1));
    else if (name == "RESIZE") THtChartTransformer::Resize(node(0));
    else if (name == "SETLEGENDPOS") THtChartTransformer::SetLegendPos(node(0), text(1));
    else return false;
    return true;
  });
}

}  // namespace ht
