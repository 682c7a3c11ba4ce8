// The program entry of Quillmark: starts the engine with every subsystem it
// links, the Qt application with the Qt canvas as the default back-end, and
// the main window with the editor; a file named on the command line opens
// instead of the start document.
//
// "--first-paint-time" prints the milliseconds from the start of main to the
// first painted frame of the view and quits (for the start-up benchmark);
// "--screenshot FILE" saves a picture of the window once the view has
// painted, and quits.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/unit1.h"
#include "base/htinit.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit_items_misc.h"
#include "editor/htspell.h"
#include "editor/qt/htmleditor_qt.h"
#include "platform/htcanvas_qt.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"
#include "svg/htmathml.h"
#include "svg/htsvg.h"
#include "tables/httables.h"
#include "viewer/hticonsources.h"
#include "viewer/htscript_inet.h"

int main(int argc, char** argv) {
  QElapsedTimer started;
  started.start();
#if defined(__GLIBC__)
  // Blocks of a megabyte and more (a pasted or saved document's text, its
  // markup, the buffers a large edit builds and drops) get pages of their
  // own, given back when freed. Left to itself the C library raises this
  // threshold to the largest block freed so far, and after one large
  // temporary the next ones land in the heap among the document's small
  // objects: their pages stay resident after they are freed (pasting 10 MB
  // of HTML kept about 34 MB so).
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
  ht::HtInitialize(nullptr, {&ht::HtCanvasUnit(), &ht::HtCssUnit(), &ht::HtDocumentUnit(), &ht::HtTablesUnit(),
                             &ht::HtMathMLUnit(), &ht::HtSVGUnit(), &ht::HtScriptUnit(), &ht::HtReportsUnit(),
                             &ht::HtViewerUnit(), &ht::HtViewerScriptUnit(), &ht::HtSpellUnit(),
                             &ht::HtEditorResourcesUnit()});
  QApplication::setApplicationName("Quillmark");
  QApplication::setApplicationDisplayName("Quillmark");
  int result = 0;
  {
    QApplication app(argc, argv);
    ht::HtInitializePlatformCanvas();
    ht::HtInstallQtMainThreadDispatcher();
    std::string file;
    bool firstPaintTime = false;
    QString screenshot;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
      if (args[i] == "--first-paint-time")
        firstPaintTime = true;
      else if (args[i] == "--screenshot" && i + 1 < args.size())
        screenshot = args[++i];
      else if (file.empty())
        file = args[i].toStdString();
    }
    {
      ht::TForm1 form(file);
      if (firstPaintTime)
        form.Editor->AfterPaint = [&started, &form](ht::THtPanel* Panel) {
          Panel->AfterPaint = nullptr;
          std::printf("first-paint %lld ms: %s\n", static_cast<long long>(started.elapsed()),
                      qPrintable(form.windowTitle()));
          std::fflush(stdout);
          QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        };
      if (!screenshot.isEmpty())
        form.Editor->AfterPaint = [&form, screenshot](ht::THtPanel* Panel) {
          Panel->AfterPaint = nullptr;
          // After the pictures that load in the background have arrived.
          QTimer::singleShot(500, qApp, [&form, screenshot] {
            if (!form.grab().save(screenshot)) std::fprintf(stderr, "cannot save %s\n", qPrintable(screenshot));
            QCoreApplication::quit();
          });
        };
      form.show();
      result = app.exec();
    }
    ht::HtSetMainThreadDispatcher(nullptr);
    ht::HtFinalize();
    ht::HtFinalizePlatformCanvas();
  }
  return result;
}
