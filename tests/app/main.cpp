// Runs the application tests inside a QApplication (offscreen unless the
// environment names a platform), with the engine started with the units the
// program starts. The caret does not blink, so that pictures of the window
// do not depend on when they are taken.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleHints>

#include "base/htinit.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"
#include "svg/htmathml.h"
#include "svg/htsvg.h"
#include "tables/httables.h"
#include "viewer/hticonsources.h"
#include "viewer/htmlpanel.h"
#include "viewer/htscript_inet.h"
#include "tests/platform/test_fonts.h"

namespace {

// The offscreen platform warns on every window activation and resize.
QtMessageHandler DefaultHandler = nullptr;
void FilterMessages(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Text.contains("does not support raise()") || Text.contains("does not support propagateSizeHints()")) return;
  DefaultHandler(Type, Context, Text);
}

}  // namespace

int main(int argc, char** argv) {
  DefaultHandler = qInstallMessageHandler(FilterMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ht::testing_fonts::UseSetupFonts();
  testing::InitGoogleTest(&argc, argv);
  ht::HtInitialize(nullptr, {&ht::HtCanvasUnit(), &ht::HtCssUnit(), &ht::HtDocumentUnit(), &ht::HtTablesUnit(),
                             &ht::HtMathMLUnit(), &ht::HtSVGUnit(), &ht::HtScriptUnit(), &ht::HtReportsUnit(),
                             &ht::HtViewerUnit(), &ht::HtViewerScriptUnit()});
  int result = 0;
  {
    QApplication app(argc, argv);
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    ht::HtInitializePlatformCanvas();
    ht::HtInstallQtMainThreadDispatcher();
    result = RUN_ALL_TESTS();
    ht::HtSetMainThreadDispatcher(nullptr);
    ht::HtFinalize();
    ht::HtFinalizePlatformCanvas();
  }
  return result;
}
