// Pasting what real programs put on the clipboard: text/html captured from
// a browser, an office suite (text and spreadsheet) and a mail program
// (tests/data/editor_paste/captured, made by
// scripts/capture-paste-fixtures.sh), with the source URL each names beside
// it. Each paste is checked as HTML and undone in one step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_text.h"

namespace ht::test {
namespace {

std::string ReadCaptured(const std::string& Name) {
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/editor_paste/captured/" + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Html without its style attributes (a browser copies every computed
// property of the copied blocks).
std::string WithoutStyles(std::string Html) {
  for (size_t p = Html.find(" style=\""); p != std::string::npos; p = Html.find(" style=\"", p)) {
    const size_t end = Html.find('"', p + 8);
    if (end == std::string::npos) break;
    Html.erase(p, end + 1 - p);
  }
  return Html;
}

class CapturedPaste : public testing::Test {
 protected:
  void SetUp() override {
    Editor = std::make_unique<THtmlEditor>();
    Editor->resize(400, 300);
  }
  // Loads Html, puts the caret where "|" stands in its text, and pastes the
  // capture File (its source URL from File.url when present, under the MIME
  // type the program used).
  std::string Paste(const std::string& Html, const std::string& File, const char* UrlMime) {
    Editor->LoadFromString(Utf8ToWide("<html><body>" + Html + "</body></html>"));
    for (TElement* e = Editor->Document->NextElement(); e; e = e->NextElement()) {
      const size_t at = e->IsTextNode() ? e->Content.find(u'|') : WString::npos;
      if (at == WString::npos) continue;
      auto* t = static_cast<TTextElement*>(e);
      WString c = t->Content;
      c.erase(at, 1);
      t->SetContent(c);
      Editor->Core().RelayoutDocument();
      Editor->Core().SetCaret(t, int32_t(at) + 1, true, false);
      break;
    }
    Before = Body();
    auto data = std::make_unique<QMimeData>();
    const std::string html = ReadCaptured(File);
    EXPECT_FALSE(html.empty()) << File;
    data->setData(QStringLiteral("text/html"), QByteArray(html.data(), qsizetype(html.size())));
    std::string url = ReadCaptured(File + ".url");
    if (!url.empty() && UrlMime) {
      if (std::string_view(UrlMime) == "text/x-moz-url-priv") {
        // Gecko writes it as UTF-16.
        std::string wide;
        for (char c : url) wide += {c, '\0'};
        url = wide;
      }
      data->setData(QString::fromLatin1(UrlMime), QByteArray(url.data(), qsizetype(url.size())));
    }
    QGuiApplication::clipboard()->setMimeData(data.release());
    Editor->Core().Paste();
    return Body();
  }
  std::string Body() { return WideToUtf8(Editor->Document->Body->GetInnerHTML()); }
  void Embed(bool On) {
    const THtEditorOptions o = Editor->Core().GetOptions();
    const THtEditorOptions bit = EditorOption(THtEditorOption::eoEmbedPastedImages);
    Editor->Core().SetOptions(On ? o | bit : o & ~bit);
  }

  std::unique_ptr<THtmlEditor> Editor;
  std::string Before;
};

TEST_F(CapturedPaste, PastesWhatOtherProgramsCopied) {
  struct TCase {
    const char* Html;
    const char* File;
    const char* UrlMime;
    bool Embed;
    const char* Expected;  // the body, style attributes left out
  } cases[] = {
      // Two paragraphs into a paragraph: the first joins the caret's
      // paragraph; the relative picture is rebased on the page's URL.
      {"<p>ab|cd</p>", "chromium-paras.html", "chromium/x-source-url", false,
       "<p>abFirst paragraph with&nbsp;<b>bold</b>, <i>italic</i> and a <a href=\"https://example.org/page\">link</a>.</p>"
       "<p class=\"note\">Second paragraph &amp; a picture <img alt=\"dot\" height=\"8\" "
       "src=\"http://127.0.0.1:8765/images/dot.png\" width=\"8\"/> here.</p><p>cd</p>"},
      // A list into a list item: its items join the list.
      {"<ul><li>ab|cd</li></ul>", "chromium-list.html", "chromium/x-source-url", false,
       "<ul><li>abOne</li><li>Two <em>stressed</em></li><li>cd</li></ul>"},
      // Table pieces into a table cell and into a paragraph.
      {"<table><tbody><tr><td>ab|cd</td></tr></tbody></table>", "chromium-cells.html", "chromium/x-source-url", false,
       "<table><tbody><tr><td>ab<table><tbody><tr><td id=\"c1\">Apples</td><td>3</td></tr><tr><td>Pears</td>"
       "<td id=\"c4\">12.5</td></tr></tbody></table>cd</td></tr></tbody></table>"},
      {"<p>ab|cd</p>", "chromium-cells.html", "chromium/x-source-url", false,
       "<p>ab</p><table><tbody><tr><td id=\"c1\">Apples</td><td>3</td></tr><tr><td>Pears</td><td id=\"c4\">12.5</td>"
       "</tr></tbody></table><p>cd</p>"},
      // A whole text document: its local picture stays a link, or is
      // dropped when pictures are embedded (no local file is read).
      {"<p>ab|cd</p>", "writer.html", nullptr, false,
       "<p>abFirst paragraph with&nbsp;<b>bold</b>, <i>italic</i> and a <a href=\"https://example.org/page\">link</a>.</p>"
       "<p class=\"note\">Second paragraph &amp; a picture \n"
       "<a href=\"file:///work/main/tests/data/editor_paste/source/images/dot.png\">dot</a>\n\nhere.</p><p>cd</p>"},
      {"<p>ab|cd</p>", "writer.html", nullptr, true,
       "<p>abFirst paragraph with&nbsp;<b>bold</b>, <i>italic</i> and a <a href=\"https://example.org/page\">link</a>.</p>"
       "<p class=\"note\">Second paragraph &amp; a picture \n\n\nhere.</p><p>cd</p>"},
      // Spreadsheet cells.
      {"<p>ab|cd</p>", "calc.html", nullptr, false,
       "<p>ab</p><table border=\"0\" cellspacing=\"0\">\n\t<colgroup width=\"54\"></colgroup>\n\t<colgroup width=\"49\"></colgroup>"
       "\n\t<tbody><tr><td align=\"left\" height=\"18\">Name</td><td align=\"left\">Count</td></tr><tr>"
       "<td align=\"left\" height=\"18\">Apples</td><td align=\"right\" sdnum=\"1033;\" sdval=\"3\">3</td>"
       "</tr><tr><td align=\"left\" height=\"18\">Pears</td><td align=\"right\" sdnum=\"1033;\" sdval=\"12\">12</td>"
       "</tr></tbody></table><p>cd</p>"},
      // A mail message with a quotation: its div of paragraphs splits the
      // paragraph (a paragraph holds no block).
      {"<p>ab|cd</p>", "thunderbird.html", "text/x-moz-url-priv", false,
       "<p>ab</p><div class=\"moz-text-html\" lang=\"x-unicode\"><p>Hello <b>Bob</b>,</p><p>see the "
       "<a href=\"https://example.org/plan\">plan</a>.</p><blockquote type=\"cite\"><p>Earlier words</p></blockquote>"
       "<p>Ann</p></div><p>cd</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    Embed(c.Embed);
    const std::string after = Paste(c.Html, c.File, c.UrlMime);
    EXPECT_EQ(WithoutStyles(after), c.Expected);
    Editor->Core().Undo();
    EXPECT_EQ(Body(), Before);
    Editor->Core().Redo();
    EXPECT_EQ(Body(), after);
  }
}

}  // namespace
}  // namespace ht::test
