// Documents and their scripts: script elements run as one program once the
// tree is built, on-attribute handlers run with the element as "this" when
// the mouse raises their events, listeners and named functions are called
// through the document, and all of it stays inside the document budget and
// the restricted library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/htinit.h"
#include "markup/htmlpars_nodelist.h"
#include "script/htscriptparse_async.h"
#include "script/htscriptparse_document.h"
#include "script/htscriptparse_objects.h"
#include "tests/document/mouse_test_util.h"

using namespace ht;

namespace {

class DocumentScripts : public mousetest::MouseTest {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtScriptUnit()}); }

  std::string Title(const char16_t* Id) { return WideToUtf8(WString(El(Id)->GetAttribute(u"title"))); }
  THtDocumentScriptAdapter& Adapter() {
    auto* a = dynamic_cast<THtDocumentScriptAdapter*>(Doc->GetScriptAdapter());
    EXPECT_NE(a, nullptr);
    return *a;
  }
  std::string Ids(const char16_t* ParentId) {
    std::string out;
    TElement* p = El(ParentId);
    for (int32_t i = 0; i < p->GetCount(); ++i)
      if (!p->GetChild(i)->Tag.empty()) out += WideToUtf8(WString(p->GetChild(i)->GetAttribute(u"id")));
    return out;
  }
};

constexpr const char16_t* kBox = u"<div id=b style='width:100px;height:20px' ";

}  // namespace

TEST_F(DocumentScripts, ScriptElementsRunInOrderAsOneProgramOnceTheTreeIsBuilt) {
  Page(u"<p id=a>x</p>"
       u"<script>function Twice(s: string): string; begin Result := s + s; end;</script>"
       u"<script type='text/passcript'>$('#a').attr['title'] := Twice($('#c').attr['title']);</script>"
       u"<script type='text/javascript'>$('#a').attr['data-js'] := 'ran';</script>"
       u"<p id=c title=ab>later in the tree</p>");
  // The second script sees the first one's function and the paragraph
  // after it; the JavaScript one is not run.
  EXPECT_EQ(Title(u"a"), "abab");
  EXPECT_FALSE(El(u"a")->HasAttribute(u"data-js"));
  EXPECT_EQ(Adapter().LastError(), "");
}

TEST_F(DocumentScripts, HandlerTextsRunWithThisAsTheMouseRaisesTheirEvents) {
  Page(std::u16string(kBox) + u"onclick=\"$(this).attr['title'] := $(this).attr['title'] + 'c'\" "
       u"ondblclick=\"$(this).attr['title'] := $(this).attr['title'] + 'd'\">box</div>");
  Click(10, 10);
  EXPECT_EQ(Title(u"b"), "c");
  Press(10, 10, HtShift::ssLeft | HtShift::ssDouble);
  Release(10, 10, HtShift::ssLeft | HtShift::ssDouble);
  EXPECT_EQ(Title(u"b"), "ccd");
}

TEST_F(DocumentScripts, ListenersAndNamedFunctionsAreCalledThroughTheDocument) {
  Page(u"<script>procedure Heard(Sender: THtNode); begin $(Sender).attr['title'] := 'heard'; end;\n"
       u"procedure Mark(e: THtNode); begin $(e).attr['title'] := 'marked'; end;\n"
       u"function ById(a, b: THtNode): integer; begin Result := CompareText(a.GetAttribute('id'), "
       u"b.GetAttribute('id')); end;</script>" +
       std::u16string(kBox) + u"onmouseover=\"this.addEventListener('click', @Heard)\">box</div>"
       u"<ul id=l><li id=y>y</li><li id=x>x</li><li id=z>z</li></ul><p id=m>m</p>");
  HitAt(10, 10);
  EXPECT_EQ(Title(u"b"), "");
  Click(10, 10);
  EXPECT_EQ(Title(u"b"), "heard");

  El(u"m")->InvokeScript(u"Mark");
  EXPECT_EQ(Title(u"m"), "marked");

  // A list sorted by the name of a function of the document's scripts.
  IHtNodeList items = El(u"l")->QuerySelectorAll("li");
  items->SortElements(WString(u"ById"), true);
  EXPECT_EQ(Ids(u"l"), "xyz");
  items->SortElements(WString(u"ById"), false);
  EXPECT_EQ(Ids(u"l"), "zyx");
  // An element that goes takes its listeners with it.
  El(u"b")->Parent->RemoveChild(El(u"b"));
  EXPECT_TRUE(Doc->EventListeners.empty());
}

TEST_F(DocumentScripts, BodyLoadHandlerRunsWhenTheDocumentIsFirstLaidOut) {
  Doc = std::make_unique<THtDocument>(&MetaClass(), true);
  Doc->Parse(u"<html><body onload=\"$('#p').attr['title'] := $('#p').attr['title'] + 'l'\"><p id=p>p</p></body></html>");
  EXPECT_EQ(Title(u"p"), "");
  Doc->DoLayout({0, 0, 800, 600});
  Doc->DoLayout({0, 0, 600, 600});
  EXPECT_EQ(Title(u"p"), "l");
}

TEST_F(DocumentScripts, ScriptsStayInsideTheirBudgetAndTheRestrictedLibrary) {
  const std::string file = (std::filesystem::temp_directory_path() / "ht_docscript_keep.txt").string();
  std::ofstream(file) << "keep";
  Page(std::u16string(kBox) + u"onclick=\"while true do ;\" "
       u"onmouseover=\"DeleteFile('" + Utf8ToWide(file) + u"')\">box</div>"
       u"<p id=p onclick=\"$(this).attr['title'] := 'still'\" style='height:20px'>p</p>");
  Adapter().Script().SetBudget(20000, 0);
  HitAt(10, 10);
  EXPECT_TRUE(std::filesystem::exists(file)) << "a page's script deleted a file";
  EXPECT_NE(Adapter().LastError(), "");
  Click(10, 10);
  EXPECT_NE(Adapter().LastError().find("Step limit exceeded"), std::string::npos) << Adapter().LastError();
  // The page goes on working after a script failed.
  Click(10, 45);
  EXPECT_EQ(Title(u"p"), "still");
  std::remove(file.c_str());
}

TEST_F(DocumentScripts, DocumentsThatRunNoScriptKeepTheirHandlersAsText) {
  auto doc = std::make_unique<THtDocument>(&MetaClass(), true);
  doc->DisableScripts();
  Load(std::u16string(kBox) + u"onclick=\"$(this).attr['title'] := 'ran'\">box</div>"
           u"<p id=a>x</p><script>$('#a').attr['title'] := 'ran';</script>",
       u"body{margin:0}", std::move(doc));
  PaintNow();
  Click(10, 10);
  EXPECT_EQ(Title(u"a"), "");
  EXPECT_EQ(Title(u"b"), "");
  EXPECT_EQ(dynamic_cast<THtDocumentScriptAdapter*>(Doc->GetScriptAdapter()), nullptr);
}

// Script elements that scripts make (by setting inner HTML that holds
// one) wait until the running script returns, run once, and a script that
// makes itself again ends after a bounded number of runs.
TEST_F(DocumentScripts, ScriptElementsMadeByAScriptRunOnceAfterItReturns) {
  Page(u"<div id=x></div><p id=m title=''>m</p>"
       u"<script>$('#x').HTML := '<script>$(''#m'').attr[''title''] := $(''#m'').attr[''title''] + ''i'';<' + '/script>';"
       u"$('#m').attr['title'] := $('#m').attr['title'] + 'o';</script>");
  EXPECT_EQ(Title(u"m"), "oi");
  EXPECT_EQ(Adapter().LastError(), "");

  // The same from a handler: the new script runs after the handler.
  Page(std::u16string(kBox) + u"onclick=\"$('#x').HTML := '<script>$(''#b'').attr[''title''] := "
       u"$(''#b'').attr[''title''] + ''s'';<' + '/script>'; $(this).attr['title'] := $(this).attr['title'] + 'h'\">"
       u"box</div><div id=x></div>");
  Click(10, 10);
  EXPECT_EQ(Title(u"b"), "hs");
  Click(10, 10);
  EXPECT_EQ(Title(u"b"), "hshs");

  // A script in the body that sets the body's HTML makes itself again.
  Page(u"<p id=n>n</p><script>$('body').attr['title'] := $('body').attr['title'] + 'r';"
       u"$('body').HTML := $('body').HTML + '<p>x</p>';</script>");
  ASSERT_NE(Doc->Body, nullptr);
  const std::string runs = WideToUtf8(WString(Doc->Body->GetAttribute(u"title")));
  EXPECT_EQ(runs.size(), size_t(HtDocumentScriptChainLimit) + 1);
  EXPECT_EQ(Doc->QuerySelectorAll("p")->GetCount(), HtDocumentScriptChainLimit + 2);
  EXPECT_NE(Adapter().LastError().find("script elements made by scripts"), std::string::npos) << Adapter().LastError();
}

// A sort's comparison is script code: one that frees the nodes being
// sorted, replaces them or changes the list ends the sort before a freed
// node is read again, and the list keeps no freed node.
TEST_F(DocumentScripts, ASortWhoseComparisonChangesTheNodesReadsNoFreedNode) {
  const std::u16string list = u"<ul id=u><li id=a>a</li><li id=c>c</li><li id=b>b</li><li id=d>d</li></ul>";
  const struct {
    const char16_t* Change;
    const char* Error;
    int32_t Left;  // nodes left in the list
  } cases[] = {
      {u"$('#u').HTML := ''", "freed while they were sorted", 0},
      {u"$('#u').HTML := '<li id=e>e</li><li id=f>f</li>'", "freed while they were sorted", 0},
      {u"l.First()", "", 1},
      {u"l.Free()", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Change));
    Page(list + u"<p id=r>r</p><script>var l: THtNodeList;\n"
                u"function Cmp(x, y: THtNode): integer; begin "
                u"Result := CompareText(x.GetAttribute('id'), y.GetAttribute('id')); " + c.Change + u"; end;\n"
                u"l := $('#u li'); $('#r').attr['title'] := 'sorting'; l.SortElements(@Cmp, true); "
                u"$('#r').attr['title'] := IntToStr(l.Count);</script>");
    if (*c.Error) {
      EXPECT_NE(Adapter().LastError().find(c.Error), std::string::npos) << Adapter().LastError();
      EXPECT_EQ(Title(u"r"), "sorting");
    } else if (c.Left >= 0) {
      EXPECT_EQ(Title(u"r"), std::to_string(c.Left));
    }
  }
  // A sound comparison still orders the list and the document.
  Page(list + u"<script>function Cmp(x, y: THtNode): integer; begin "
              u"Result := CompareText(x.GetAttribute('id'), y.GetAttribute('id')); end;\n"
              u"$('#u li').SortElements(@Cmp, false);</script>");
  EXPECT_EQ(Ids(u"u"), "dcba");
  EXPECT_EQ(Adapter().LastError(), "");
}

// The viewer lays out and paints the tree on the main thread without the
// script's lock, so no code of a document's script runs on another thread:
// an asynchronous function runs on the main thread, then its
// after-function, both once the script has returned.
TEST_F(DocumentScripts, ADocumentScriptsAsynchronousFunctionsRunOnTheMainThread) {
  Page(std::u16string(kBox) + u"onclick=\"Async(@Work, @Done, 3)\">box</div>"
       u"<script>function Work(n: integer): integer; begin Where('work'); $('#b').attr['title'] := 'w'; "
       u"Result := n * 2; end;\n"
       u"procedure Done(n, r: integer); begin Where('done'); $('#b').attr['title'] := IntToStr(r); end;</script>");
  std::vector<std::pair<std::string, std::thread::id>> calls;
  Adapter().Script().RegisterFunction("Where(Name: string)", [&calls](TScriptNativeCall& c) {
    calls.emplace_back(WideToUtf8(c.Args[0]->Value.ToWideString()), std::this_thread::get_id());
  });
  Click(10, 10);
  // Nothing ran yet: the page's tree is the viewer's until the main thread
  // runs the queued work.
  EXPECT_EQ(Title(u"b"), "");
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (calls.size() < 2 && std::chrono::steady_clock::now() < limit) {
    PumpScriptMainQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "work");
  EXPECT_EQ(calls[1].first, "done");
  for (const auto& [name, thread] : calls) EXPECT_EQ(thread, std::this_thread::get_id()) << name;
  EXPECT_EQ(Title(u"b"), "6");
}

// What a document's script makes counts in its memory budget: the nodes
// inner HTML builds (a script doubling its page stops with "Memory limit
// exceeded" before the tree outgrows the budget), nodes it creates on
// their own and the lines of its string lists.
TEST_F(DocumentScripts, NodesAndListsAScriptMakesCountInItsMemoryBudget) {
  constexpr int64_t kBudget = 2'000'000;
  const struct {
    const char16_t* Handler;
  } cases[] = {
      {u"for i := 1 to 40 do $('#d').HTML := $('#d').HTML + $('#d').HTML"},
      {u"for i := 1 to 100000000 do THtNode.Create()"},
      {u"l := TStringList.Create(); for i := 1 to 100000000 do l.Add('0123456789')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Handler));
    Page(std::u16string(kBox) + u"onclick=\"" + c.Handler + u"\">box</div><div id=d><p>x</p></div>");
    // Steps enough for several times what the budget holds.
    Adapter().Script().SetBudget(2'000'000, 0, kBudget);
    Click(10, 10);
    EXPECT_NE(Adapter().LastError().find("Memory limit exceeded"), std::string::npos) << Adapter().LastError();
    int64_t nodes = 0;
    for (THtNode* n = El(u"d"); n; n = n->GetNextNode()) ++nodes;
    EXPECT_LE(nodes, kBudget / 320 + 10);
  }
}

// A page's scripts may hold what the page's size gives them: 40 MB beyond
// 10 bytes a character and 1,024 a node of the page. A small page doubling
// itself stops with "Memory limit exceeded" near 40 MB; a large page may
// still rebuild its whole body.
TEST_F(DocumentScripts, APagesScriptBudgetFollowsThePagesSize) {
  const std::u16string small = u"<div id=d><p>x</p></div>"
                               u"<script>for i := 1 to 40 do $('#d').HTML := $('#d').HTML + $('#d').HTML;</script>";
  Page(small);
  const int64_t limit = Adapter().Script().Memory->Limit.load();
  EXPECT_GE(limit, HtPageScriptMemoryBase);
  EXPECT_LT(limit, HtPageScriptMemoryBase + 100'000);
  EXPECT_NE(Adapter().LastError().find("Memory limit exceeded"), std::string::npos) << Adapter().LastError();
  int64_t nodes = 0;
  for (THtNode* n = El(u"d"); n; n = n->GetNextNode()) ++nodes;
  EXPECT_LE(nodes, limit / 320);

  // 50,000 paragraphs: rebuilding them counts about 51 MB, more than 40 MB
  // and 10 bytes a character of the page.
  std::u16string large = u"<div id=d>";
  for (int32_t i = 0; i < 50000; ++i) large += u"<p>p</p>";
  large += u"</div><script>$('#d').HTML := $('#d').HTML + '<p id=e>end</p>';</script>";
  Page(large);
  EXPECT_EQ(Adapter().LastError(), "");
  ASSERT_NE(El(u"e"), nullptr);
  EXPECT_EQ(El(u"d")->GetCount(), 50001);
}

// A query result lives as long as the statement that made it, unless the
// statement stores it: a loop of queries keeps no list, a list kept in a
// variable stays usable.
TEST_F(DocumentScripts, QueryResultsGoWhenTheirStatementEndsUnlessStored) {
  Page(u"<p id=r>r</p><p id=d>d</p><script>var l: THtNodeList; i: integer;\n"
       u"function Kept: THtNodeList; begin Result := $('p'); end;\n"
       u"l := $('p');\n"
       u"for i := 1 to 2000 do $('#d').attr['title'] := IntToStr(i);\n"
       u"$('#r').attr['title'] := IntToStr(l.Count) + IntToStr(Kept().Count);</script>");
  const size_t before = THtScriptObjects::Count();
  EXPECT_EQ(Title(u"r"), "22");
  EXPECT_EQ(Title(u"d"), "2000");
  EXPECT_EQ(Adapter().LastError(), "");
  // The page's references: a few nodes and lists, not one per query.
  EXPECT_LT(before, 200u);
}

// A list kept in a variable holds nodes a later statement frees: their
// entries leave the list before it is used again.
TEST_F(DocumentScripts, AKeptListLosesTheNodesALaterStatementFrees) {
  Page(u"<ul id=u><li>a</li><li>b</li></ul><ol id=o><li>c</li></ol><p id=r>r</p>"
       u"<script>var kept: THtNodeList; item: THtNode; seen: string;\n"
       u"begin kept := $('li');\n"
       u"$('#u').HTML := '<li>x</li>';\n"
       u"kept.attr['title'] := 'kept';\n"
       u"for item in kept do seen := seen + item.GetAttribute('title');\n"
       u"for item in kept do $('#o').HTML := '';\n"
       u"$('#r').attr['title'] := IntToStr(kept.Count) + seen; end;</script>");
  EXPECT_EQ(Title(u"r"), "0kept");
  EXPECT_EQ(Adapter().LastError(), "");
}
