// The editor control's own events under offscreen Qt: AfterLoad at the end
// of every rebuild of the document, SaveToFile writing in the control's
// Encoding and telling AfterSave, and OnBeforePopup just before a floating
// context panel (the selection tool bar, the spelling panel) shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "document/htservices.h"
#include "editor/htspell.h"
#include "editor/qt/htmleditor_qt.h"
#include "tests/platform/file_size_limit.h"

namespace ht::test {
namespace {

class EditorEvents : public testing::Test {
 protected:
  void SetUp() override {
    Editor = std::make_unique<THtmlEditor>();
    Editor->SetPixelsPerInch(96);
    Editor->resize(420, 160);
    Editor->move(100, 300);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
  }
  void TearDown() override {
    Editor.reset();
    Settle();
  }
  void Show() {
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  static void Send(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    QMouseEvent e(Type, QPointF(P), QPointF(W->mapToGlobal(P)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
    Settle();
  }
  static std::string ReadFile(const std::string& Name) {
    std::ifstream f(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string TempFile(const char* Name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + Name)).string();
  }

  std::unique_ptr<THtmlEditor> Editor;
};

TEST_F(EditorEvents, AfterLoadFiresOnceAtTheEndOfEveryRebuild) {
  int loads = 0;
  TElement* caretSeen = nullptr;
  Editor->AfterLoad = [&] {
    ++loads;
    // The new document is there, with the caret at its start.
    ASSERT_NE(Editor->Document, nullptr);
    caretSeen = Editor->Core().GetCaretElement();
  };
  Show();
  Editor->SetHTML(u"<p>One</p>");
  EXPECT_EQ(loads, 1);
  ASSERT_NE(caretSeen, nullptr);
  EXPECT_EQ(caretSeen->Content, u"One");
  Editor->LoadFromString(u"<p>Two</p>");
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(caretSeen->Content, u"Two");
  // New styles rebuild too.
  Editor->SetStyles(u"p { color: red }");
  EXPECT_EQ(loads, 3);
}

TEST_F(EditorEvents, SaveToFileWritesInTheEncodingAndTellsAfterSave) {
  Editor->LoadFromString(u"<html><body><p>caf\u00E9 \u20AC</p></body></html>");
  const std::string name = TempFile("saved.htm");
  struct {
    THtmlEncoding Encoding;
    std::string Start;  // the first bytes of the file
    std::string Text;   // "café" as the encoding writes it
  } const cases[] = {
      {THtmlEncoding::heDefault, "\xEF\xBB\xBF", "caf\xC3\xA9"},
      {THtmlEncoding::heUTF8, "\xEF\xBB\xBF", "caf\xC3\xA9"},
      {THtmlEncoding::heUTF16, "\xFF\xFE", std::string("c\0a\0f\0\xE9\0", 8)},
      // The system code page of this platform is UTF-8: no byte-order mark.
      {THtmlEncoding::heANSI, "<", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    std::remove(name.c_str());
    Editor->Core().SetModified(true);
    Editor->CurrentFile.clear();
    int saves = 0;
    Editor->AfterSave = [&] {
      ++saves;
      // Told once the file is written and the editor is unmodified.
      EXPECT_FALSE(ReadFile(name).empty());
      EXPECT_FALSE(Editor->Core().GetModified());
    };
    Editor->Encoding = c.Encoding;
    Editor->SaveToFile(name);
    const std::string bytes = ReadFile(name);
    EXPECT_EQ(bytes.substr(0, c.Start.size()), c.Start) << int(c.Encoding);
    EXPECT_NE(bytes.find(c.Text), std::string::npos) << int(c.Encoding);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Editor->CurrentFile, name);
    EXPECT_FALSE(Editor->Core().GetModified());
  }
  // A file that cannot be written: the error goes to the caller, nothing
  // else changes and nothing is told.
  Editor->Core().SetModified(true);
  int saves = 0;
  Editor->AfterSave = [&] { ++saves; };
  const std::string bad = TempFile("no-such-folder/saved.htm");
  EXPECT_THROW(Editor->SaveToFile(bad), std::exception);
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(Editor->CurrentFile, name);
  EXPECT_TRUE(Editor->Core().GetModified());
  // A write that fails part way (a file size limit stands for a full disk):
  // the old file stays whole and no half-written file is left beside it.
  std::ofstream(name, std::ios::binary) << "old text";
  {
    TFileSizeLimit limit(16);
    EXPECT_THROW(Editor->SaveToFile(name), std::exception);
  }
  EXPECT_EQ(ReadFile(name), "old text");
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(Editor->Core().GetModified());
  size_t files = 0;
  const std::filesystem::path saved(name);
  for (const auto& e : std::filesystem::directory_iterator(saved.parent_path()))
    files += e.path().filename().string().starts_with(saved.filename().string());
  EXPECT_EQ(files, 1u);
  std::remove(name.c_str());
}

TEST_F(EditorEvents, BeforePopupIsToldBeforeTheSelectionToolbarShows) {
  Editor->LoadFromString(u"<html><body><p>Hello brave world</p></body></html>");
  Show();
  int popups = 0;
  bool shownAlready = false;
  Editor->OnBeforePopup = [&] {
    ++popups;
    const THtEditContextPanel* bar = Editor->SelectionToolbar();
    shownAlready = bar && bar->IsVisible();
  };
  QWidget* view = Editor->viewport();
  Send(view, QEvent::MouseButtonPress, QPoint(9, 16), Qt::LeftButton, Qt::LeftButton);
  Send(view, QEvent::MouseMove, QPoint(45, 16), Qt::NoButton, Qt::LeftButton);
  Send(view, QEvent::MouseButtonRelease, QPoint(45, 16), Qt::LeftButton, Qt::NoButton);
  ASSERT_NE(Editor->SelectionToolbar(), nullptr);
  EXPECT_TRUE(Editor->SelectionToolbar()->IsVisible());
  EXPECT_EQ(popups, 1);
  EXPECT_FALSE(shownAlready);
  // A plain click pops nothing up.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 16));
  Settle();
  EXPECT_EQ(popups, 1);
  // A handler that closes the panels keeps the tool bar from showing.
  Editor->OnBeforePopup = [&] {
    ++popups;
    Editor->HidePanels();
  };
  Send(view, QEvent::MouseButtonPress, QPoint(9, 16), Qt::LeftButton, Qt::LeftButton);
  Send(view, QEvent::MouseMove, QPoint(45, 16), Qt::NoButton, Qt::LeftButton);
  Send(view, QEvent::MouseButtonRelease, QPoint(45, 16), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(popups, 2);
  EXPECT_EQ(Editor->SelectionToolbar(), nullptr);
}

TEST_F(EditorEvents, BeforePopupIsToldBeforeTheSpellingPanelShows) {
  const std::string dir = std::string(HT_TEST_DATA_DIR) + "/spell/";
  HtSpellChecker() = std::make_shared<THtHunspellChecker>(
      std::vector<THtSpellDictionary>{{u"en-XT", dir + "test.aff", dir + "test.dic"}});
  Editor->Core().SetSpellChecking(true);
  Editor->LoadFromString(u"<html><body><p>The quick brwon fox</p></body></html>");
  Show();
  int popups = 0;
  bool shownAlready = false;
  Editor->OnBeforePopup = [&] {
    ++popups;
    const THtEditContextPanel* panel = Editor->SpellingPanel();
    shownAlready = panel && panel->IsVisible();
  };
  QTest::mouseClick(Editor->viewport(), Qt::LeftButton, {}, QPoint(100, 16));  // in "brwon"
  Settle();
  ASSERT_NE(Editor->SpellingPanel(), nullptr);
  EXPECT_TRUE(Editor->SpellingPanel()->IsVisible());
  EXPECT_EQ(popups, 1);
  EXPECT_FALSE(shownAlready);
  Editor.reset();
  HtSpellChecker().reset();
}

}  // namespace
}  // namespace ht::test
