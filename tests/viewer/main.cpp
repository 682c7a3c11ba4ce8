// Runs the viewer and editor control tests inside a QApplication
// (offscreen unless the environment names a platform), with the engine
// started as the application starts it.
#include <gtest/gtest.h>

#include <QApplication>

#include "base/htinit.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "script/htscriptparse.h"
#include "tables/httables.h"
#include "viewer/hticonsources.h"
#include "viewer/htmlpanel.h"
#include "viewer/htscript_inet.h"
#include "tests/platform/test_fonts.h"
#ifdef HT_TESTS_WITH_SVG
#include "svg/htmathml.h"
#include "svg/htsvg.h"
#endif

namespace {

// The offscreen platform warns on every window activation; the rest goes
// to the default output.
QtMessageHandler DefaultHandler = nullptr;
void FilterMessages(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Text.contains("does not support raise()")) return;
  DefaultHandler(Type, Context, Text);
}

}  // namespace

int main(int argc, char** argv) {
  DefaultHandler = qInstallMessageHandler(FilterMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ht::testing_fonts::UseSetupFonts();
  testing::InitGoogleTest(&argc, argv);
#ifdef HT_TESTS_WITH_SVG
  // The editor's panels draw their icons with inline svg.
  ht::HtInitialize(nullptr, {&ht::HtCssUnit(), &ht::HtDocumentUnit(), &ht::HtTablesUnit(), &ht::HtSVGUnit(),
                             &ht::HtMathMLUnit(), &ht::HtScriptUnit(), &ht::HtViewerUnit(),
                             &ht::HtViewerScriptUnit()});
#else
  ht::HtInitialize(nullptr, {&ht::HtCssUnit(), &ht::HtDocumentUnit(), &ht::HtTablesUnit(), &ht::HtScriptUnit(),
                          &ht::HtViewerUnit(), &ht::HtViewerScriptUnit()});
#endif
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
