// Runs one input through one part of the engine, for measuring its CPU time
// and peak memory from outside (e.g. with /usr/bin/time -v):
//
//   measure_input report FILE   runs FILE as a report (files read from its
//                               folder) and prints the length of the HTML
//   measure_input gif FILE      reads the GIF FILE with the GIF codec and
//                               prints its frames and loop count
//   measure_input script FILE   parses and runs FILE as a script
//   measure_input find FILE     opens FILE as a page and finds in it the
//                               whole word "a" (as the viewer's find does)
//                               and, without case, 10,000 "a" ending in
//                               "b" (gen_hostile_inputs.py's find.html)
//   measure_input page FILE     parses FILE as an HTML page, running its
//                               scripts, lays it out and paints it (text
//                               measured at 7 px a character), clicks it
//                               at (10, 10) and runs the scripts' queued
//                               main-thread work (until none comes for
//                               100 ms), then lays it out and paints it
//                               again
//   measure_input celledit FILE opens FILE as a page laid out 800 px wide
//                               (gen_layout_inputs.py's table_edit.html),
//                               puts the editor core's caret at the end of
//                               the text of the element of id "m" and edits
//                               there through the core: 20 typed keys
//                               (CharKey) and 20 inserted texts
//                               (InsertTextAtCaret), each undone, done
//                               again and undone; prints the local and
//                               whole layouts each kind took and its mean
//                               time in ms
//
// Pages with fonts, DOCX and sheets are measured with the application
// itself (quillmark FILE --screenshot OUT).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/htinit.h"
#include "base/htutils_base.h"
#include "canvas/htcanvas_metacanvas.h"
#include "convert/htgif.h"
#include "reports/htreports.h"
#include "reports/htreports_files.h"
#include "reports/htreports_unit.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "script/htscriptparse.h"
#include "script/htscriptparse_async.h"
#include "tables/httables.h"
#include "tests/fuzz/fuzz_canvas.h"

using namespace ht;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: measure_input report|gif|script|find|page|celledit FILE\n");
    return 2;
  }
  const std::string mode = argv[1], file = argv[2];
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return 2;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtScriptUnit(), &HtReportsUnit(), &HtTablesUnit()});
  int rc = 0;
  try {
    if (mode == "gif") {
      THtGifImage image;
      image.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      std::printf("%d frames, %lld pixels decoded, loop count %d\n", image.FrameCount(),
                  static_cast<long long>(image.DecodedPixels), image.GetLoopCount());
    } else if (mode == "page") {
      static const fuzz::TFuzzMetaClass metaClass;
      THtDocument doc(&metaClass, true);
      doc.Parse(Utf8ToWide(bytes));
      bytes.clear();
      bytes.shrink_to_fit();
      const auto paint = [&doc] {
        THtCanvasScene scene;
        scene.Init({0, 0, 800, 600}, 0);
        doc.Canvas->BeginDraw(scene);
        doc.Paint(1, {0, 0, 800, 600}, 0, 0, 0, {0, 0, 800, 600});
      };
      paint();
      doc.MouseButton(10, 10, true, HtShift::ssLeft);
      doc.MouseButton(10, 10, false, HtShift::ssLeft);
      // Timers and asynchronous calls of the page: what is due now, and
      // what the script's calls hand to the main thread within 100 ms (a
      // call is queued for the main thread by a worker of the pool).
      for (int32_t round = 0, idle = 0; round < 100 && idle < 20;) {
        if (PumpScriptMainQueue() > 0) {
          ++round, idle = 0;
        } else {
          ++idle;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      paint();
      int64_t nodes = 0;
      for (THtNode* n = &doc; n; n = n->GetNextNode()) ++nodes;
      std::printf("%lld nodes\n", static_cast<long long>(nodes));
    } else if (mode == "report") {
      const size_t slash = file.find_last_of('/');
      SetHtReportBaseFolder(slash == std::string::npos ? std::string(".") : file.substr(0, slash));
      auto doc = THtReportDocument::CreateFromText(Utf8ToWide(bytes));
      bytes.clear();
      bytes.shrink_to_fit();
      std::printf("%zu characters of HTML\n", doc->Run().size());
    } else if (mode == "script") {
      THtScriptParser script(Utf8ToWide(bytes));
      bytes.clear();
      bytes.shrink_to_fit();
      script.Run();
      std::printf("ran\n");
    } else if (mode == "find") {
      // Styled, not laid out: a recording canvas without a back-end.
      static const THtMetaCanvasClass canvasClass;
      THtDocument doc(&canvasClass, true);
      doc.Parse(Utf8ToWide(bytes));
      bytes.clear();
      bytes.shrink_to_fit();
      int32_t word = 1, pattern = 1;
      TElement* a = doc.FindText(&doc, u"a", word, false, true, true);
      TElement* b = doc.FindText(&doc, WString(9'999, u'a') + u"b", pattern, false, true);
      std::printf("whole word at %d (%s), pattern at %d (%s)\n", word, a ? "found" : "none", pattern,
                  b ? "found" : "none");
    } else if (mode == "celledit") {
      static const fuzz::TFuzzMetaClass metaClass;
      THtDocument doc(&metaClass, true);
      doc.Parse(Utf8ToWide(bytes));
      bytes.clear();
      bytes.shrink_to_fit();
      doc.UpdateStyles();
      doc.LayoutSize(800, 600);
      IHtEditorHost host;
      THtmlEditorCore editor(host);
      editor.CreateDocument(&doc);
      TTextElement* text = nullptr;
      for (TElement* e = doc.NextElement(); e && !text; e = e->NextElement())
        if (!e->IsTextNode() && e->GetId() == u"m")
          for (TElement* t = e->NextElement(); t && !text; t = t->NextElement())
            if (t->IsTextNode()) text = static_cast<TTextElement*>(t);
      if (!text) throw std::runtime_error("no text in an element of id m");
      editor.SetCaret(text, int32_t(text->Content.size()), true, false);
      // Each edit then its undo and redo, 20 times, the edit undone again
      // before the next; the counts and mean times of each of the three.
      struct TCost {
        int32_t Local = 0, Whole = 0;
        double Ms = 0;
      };
      const auto timed = [&editor](TCost& C, auto&& Do) {
        const int32_t local = editor.GetLocalLayoutCount(), whole = editor.GetWholeLayoutCount();
        const auto start = std::chrono::steady_clock::now();
        Do();
        C.Ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        C.Local += editor.GetLocalLayoutCount() - local, C.Whole += editor.GetWholeLayoutCount() - whole;
      };
      const auto run = [&](const char* Name, auto&& Edit) {
        TCost edit, undo, redo;
        for (int i = 0; i < 20; ++i) {
          timed(edit, [&] { Edit(i); });
          timed(undo, [&] { editor.Undo(); });
          timed(redo, [&] { editor.Redo(); });
          editor.Undo();  // each edit starts from the page as loaded
        }
        for (const auto& [what, c] : {std::pair{"", edit}, {" undo", undo}, {" redo", redo}})
          std::printf("%s%s: %d local, %d whole layouts in 20, %.2f ms each\n", Name, what, c.Local, c.Whole,
                      c.Ms / 20);
      };
      run("CharKey", [&editor](int I) { editor.CharKey(I % 2 ? u'x' : u' ', 0, false); });
      run("InsertTextAtCaret", [&editor](int) { editor.InsertTextAtCaret(u" yz"); });
    } else {
      std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
      rc = 2;
    }
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
  }
  HtFinalize();
  return rc;
}
