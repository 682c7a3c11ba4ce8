// A report's output shown in the viewer control and used with the mouse:
// the type menu of an interactive chart switches the chart's type, a sort
// header of an "autosort" data packet sorts its column, and a button's
// onclick changes the page. On a real X server (xvfb-run, the xcb platform)
// with xdotool installed the pointer is moved and clicked through the
// server, as a person's mouse is; elsewhere Qt's test events stand in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/htinit.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "reports/htchart.h"
#include "reports/htreports.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"
#include "svg/htsvg.h"
#include "tables/httables.h"
#include "tests/platform/test_fonts.h"
#include "viewer/hticonsources.h"
#include "viewer/htmlpanel.h"
#include "viewer/htscript_inet.h"

namespace ht {
namespace {

const char kReport[] =
    "<html><head><style>{{{defaultstyle}}}</style></head><body>"
    "<datapacket><metadata autosort=\"true\"><fields><field name=\"NAME\" caption=\"Name\"/>"
    "<field name=\"N\" caption=\"Count\"/></fields></metadata>"
    "<rowdata><R ROW=\"0\" NAME=\"Cid\" N=\"3\"/><R ROW=\"1\" NAME=\"Ann\" N=\"1\"/><R ROW=\"2\" NAME=\"Bob\" N=\"2\"/>"
    "</rowdata></datapacket>"
    "<chart active=\"true\" width=\"400\" height=\"220\"><series><s type=\"vbar\" x=\"q\" y=\"v\"/></series>"
    "<rowdata><R q=\"Q1\" v=\"10\"/><R q=\"Q2\" v=\"7\"/></rowdata></chart>"
    "<p><button id=\"go\" onclick=\"$('#out').HTML := '&lt;b&gt;clicked&lt;/b&gt;'\">Go</button></p>"
    "<p id=\"out\">waiting</p>"
    "</body></html>";

bool RealPointer() {
  static const bool real = QGuiApplication::platformName() == "xcb" && std::system("command -v xdotool >/dev/null") == 0;
  return real;
}

class ReportClicks : public testing::Test {
 protected:
  void SetUp() override {
    auto report = THtReportDocument::CreateFromText(Utf8ToWide(kReport));
    Html = report->Run();
    Panel = std::make_unique<THtPanel>();
    Panel->resize(700, 700);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
    Panel->activateWindow();
    Panel->SetStyles(u"body { font-family: 'Liberation Sans'; font-size: 16px; }");
    Panel->LoadFromString(Html);
    Settle();
  }
  void TearDown() override { Panel.reset(); }

  void Settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QTest::qWait(10);
    }
  }
  QWidget* View() { return Panel->viewport(); }
  // The centre of Element in the viewport, from its laid-out box.
  QPoint CentreOf(TElement* Element) {
    EXPECT_NE(Element, nullptr);
    if (!Element) return {};
    const TRectF r = THtPanel::ElementRect(Element);
    const float z = Panel->Document->Zoom;
    return QPoint(int((r.Left + r.Right) / 2 * z) - Panel->ScrollPosX, int((r.Top + r.Bottom) / 2 * z) - Panel->ScrollPosY);
  }
  void MoveTo(QPoint P, int WaitMs = 0) {
    if (RealPointer()) {
      const QPoint g = View()->mapToGlobal(P);
      ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(g.x()) + " " + std::to_string(g.y())).c_str()), 0);
    } else {
      QTest::mouseMove(View(), P);
    }
    Settle();
    if (WaitMs) {
      QTest::qWait(WaitMs);
      Settle();
    }
  }
  void ClickAt(QPoint P) {
    MoveTo(P);
    if (RealPointer())
      ASSERT_EQ(std::system("xdotool click 1"), 0);
    else
      QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, P);
    Settle();
  }
  TElement* First(const char16_t* Tag, const char16_t* Class = nullptr) {
    for (THtNode* n = Panel->Document->GetNextNode(); n; n = n->GetNextNode())
      if (n->Tag == Tag && (!Class || n->GetAttribute(u"class") == Class)) return dynamic_cast<TElement*>(n);
    return nullptr;
  }
  TElement* WithText(const char16_t* Tag, const char16_t* Class, WStringView Text) {
    for (THtNode* n = Panel->Document->GetNextNode(); n; n = n->GetNextNode())
      if (n->Tag == Tag && n->GetAttribute(u"class") == Class && n->GetCount() > 0 && n->GetChild(0)->Content == Text)
        return dynamic_cast<TElement*>(n);
    return nullptr;
  }
  std::string SeriesType() {
    TElement* svg = First(u"svg");
    if (!svg) return "no chart";
    THtNode* found = nullptr;
    std::unique_ptr<THtXMLNode> def = FindChartDefinition(svg, found);
    if (!def) return "no definition";
    return WideToUtf8(WString(def->FindNode(u"series")->GetNode(0)->GetAttribute(u"type")));
  }

  WString Html;
  std::unique_ptr<THtPanel> Panel;
};

TEST_F(ReportClicks, ChartMenuSwitchesTheChartType) {
  ASSERT_EQ(SeriesType(), "vbar");
  // The gear shows while the pointer is over the chart; its menu opens
  // under the pointer, and the type entries beside the "Type" entry.
  MoveTo(CentreOf(First(u"svg")));
  TElement* gear = First(u"div", u"chartmenubutton");
  ASSERT_NE(gear, nullptr);
  MoveTo(CentreOf(gear), 400);  // the menu fades in
  MoveTo(CentreOf(First(u"div", u"chartmenu-item")));  // "Type"
  TElement* bar = WithText(u"div", u"chartmenu-item", u"Bar");
  ASSERT_NE(bar, nullptr) << WideToUtf8(Html);
  ClickAt(CentreOf(bar));
  EXPECT_EQ(SeriesType(), "bar");
  EXPECT_NE(First(u"svg"), nullptr);
}

TEST_F(ReportClicks, SortHeaderSortsItsColumnAndButtonChangesThePage) {
  auto* table = dynamic_cast<TTableElement*>(First(u"table"));
  ASSERT_NE(table, nullptr);
  auto firstName = [&] {
    TTableCell* cell = table->BodyRows.empty() ? nullptr : table->BodyRows.front()->GetCellAtColumn(0);
    return cell ? WideToUtf8(cell->GetInnerText()) : std::string("?");
  };
  EXPECT_EQ(firstName(), "Cid");
  ClickAt(CentreOf(First(u"th")));  // on "Name", the link of the header
  EXPECT_EQ(table->SortColumn, 0);
  EXPECT_EQ(firstName(), "Ann");
  ClickAt(CentreOf(First(u"th")));
  EXPECT_EQ(firstName(), "Cid");  // the second click sorts the other way

  ClickAt(CentreOf(Panel->Document->GetElementById(Panel->Document.get(), u"go")));
  TElement* out = Panel->Document->GetElementById(Panel->Document.get(), u"out");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(WideToUtf8(out->GetInnerHTML()), "<b>clicked</b>");
}

}  // namespace
}  // namespace ht

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ht::testing_fonts::UseSetupFonts();
  testing::InitGoogleTest(&argc, argv);
  ht::HtInitialize(nullptr, {&ht::HtCssUnit(), &ht::HtDocumentUnit(), &ht::HtTablesUnit(), &ht::HtSVGUnit(),
                             &ht::HtScriptUnit(), &ht::HtReportsUnit(), &ht::HtViewerUnit(),
                             &ht::HtViewerScriptUnit()});
  int result = 0;
  {
    QApplication app(argc, argv);
    ht::HtInitializePlatformCanvas();
    ht::HtInstallQtMainThreadDispatcher();
    result = RUN_ALL_TESTS();
    ht::HtSetMainThreadDispatcher(nullptr);
    ht::HtFinalize();
    ht::HtFinalizePlatformCanvas();
  }
  return result;
}
