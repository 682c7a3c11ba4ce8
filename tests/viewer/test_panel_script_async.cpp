// A page's scripts in the viewer: their asynchronous calls and timers run
// on the main thread through Qt's queued invocation, between paints, never
// on a worker while the panel lays the page out.
#include <QTest>

#include "panel_test_util.h"

namespace ht::test {
namespace {

using PanelScripts = PanelFixture;

TEST_F(PanelScripts, APagesAsynchronousCallsAndTimersRunBetweenPaints) {
  Load("<p id=a>a</p><p id=t>t</p><script>"
       "function Work(n: integer): integer; begin $('#a').attr['title'] := 'work'; Result := n * 2; end;\n"
       "procedure Done(n, r: integer); begin $('#a').attr['title'] := $('#a').attr['title'] + IntToStr(r); end;\n"
       "procedure Tick; begin $('#t').attr['title'] := 'tick'; end;\n"
       "Async(@Work, @Done, 21); SetTimeout(@Tick, 1);</script>");
  TElement* a = Panel->Document->GetElementById(Panel->Document.get(), u"a");
  TElement* t = Panel->Document->GetElementById(Panel->Document.get(), u"t");
  ASSERT_TRUE(a && t);
  EXPECT_TRUE(QTest::qWaitFor([&] { return a->GetAttribute(u"title") == u"work42" && t->GetAttribute(u"title") == u"tick"; },
                              20000));
}

}  // namespace
}  // namespace ht::test
