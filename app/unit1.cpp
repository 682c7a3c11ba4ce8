// The main window of Quillmark.
#include "app/unit1.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "base/htutils_text.h"

namespace ht {

namespace {

// The default look of documents: white pages, 16-pixel text.
constexpr char16_t kDefaultStyles[] =
    u" body {background: white; margin: 8px; font-size: 16px; font-family: Tahoma; }";

// A small page that says why a document could not be shown.
WString MessagePage(const std::string& FileName, const std::string& Reason) {
  const std::string html =
      "<html><head><title>Quillmark</title></head><body style=\"font-family: sans-serif\">"
      "<h2 style=\"color: #a02020\">The document could not be opened</h2>"
      "<p>File: <code>" + FileName + "</code></p><p>Reason: " + Reason +
      "</p><p>Use the Open button of the tool bar to open another file.</p></body></html>";
  return Utf8ToWide(html);
}

std::string HtmlEscape(const std::string& S) {
  std::string out;
  for (char c : S) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

TForm1::TForm1(const std::string& StartFile, QWidget* Parent) : QMainWindow(Parent) {
  setWindowTitle("Quillmark");
  FormCreate(StartFile);
}

std::string TForm1::StartDocumentPath() {
  return (QCoreApplication::applicationDirPath() + "/css3selectors.htm").toStdString();
}

THtPanel* TForm1::CreateView() { return new THtPanel(this); }

void TForm1::FormCreate(const std::string& StartFile) {
  // The client area the design asks for, within the screen.
  QSize size(2278, 1406);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    size = size.boundedTo(area.size() * 9 / 10);
    resize(size);
    move(area.center() - rect().center());
  } else {
    resize(size);
  }

  QToolBar* bar = addToolBar("Main");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  QStyle* s = style();
  bar->addAction(s->standardIcon(QStyle::SP_DialogOpenButton), "Open", this, [this] { OpenBtnClick(); })
      ->setObjectName("OpenBtn");
  bar->addSeparator();
  bar->addAction(s->standardIcon(QStyle::SP_FileDialogContentsView), "Find", this, [this] { FindBtnClick(); })
      ->setObjectName("FindBtn");
  bar->addAction(s->standardIcon(QStyle::SP_BrowserReload), "Replace", this, [this] { ReplaceBtnClick(); })
      ->setObjectName("ReplaceBtn");
  bar->addSeparator();
  bar->addAction("Zoom in", this, [this] { Editor->SetScale(Editor->GetScale() + 10); })->setObjectName("ZoomInBtn");
  bar->addAction("Zoom out", this, [this] { Editor->SetScale(std::max(Editor->GetScale() - 10, 10)); })
      ->setObjectName("ZoomOutBtn");
  bar->addAction("100%", this, [this] { Editor->SetScale(100); })->setObjectName("ZoomResetBtn");

  Editor = CreateView();
  Editor->setObjectName("Editor");
  Editor->SetVerticalScrollBar(THtScrollbar::hsbAuto);
  Editor->SetHorizontalScrollBar(THtScrollbar::hsbAuto);
  Editor->BackgroundImageLoading = true;
  Editor->SetStyles(kDefaultStyles);
  setCentralWidget(Editor);

  LinkLabel = new QLabel(this);
  statusBar()->addWidget(LinkLabel, 1);
  Editor->OnURLEnter = [this](TElement* E) {
    LinkLabel->setText(QString::fromStdU16String(WString(WStringView(E->GetAttribute(u"href")))));
  };
  Editor->OnURLExit = [this](TElement*) { LinkLabel->clear(); };
  Editor->OnScroll = nullptr;

  OpenFile(StartFile.empty() ? StartDocumentPath() : StartFile);
  Editor->setFocus();
}

void TForm1::OpenFile(const std::string& FileName) {
  try {
    Editor->LoadFromFile(FileName);
    QString title = QString::fromStdU16String(Editor->Document ? Editor->Document->Title : WString());
    setWindowTitle(title.isEmpty() ? "Quillmark" : title + " - Quillmark");
  } catch (const std::exception& e) {
    Editor->LoadFromString(MessagePage(HtmlEscape(FileName), HtmlEscape(e.what())));
    setWindowTitle("Quillmark");
  }
}

void TForm1::OpenBtnClick() {
  const QString name = QFileDialog::getOpenFileName(this, "Open", QString(),
                                                    "HTML documents (*.htm *.html *.xhtml);;All files (*)");
  if (!name.isEmpty()) OpenFile(name.toStdString());
}

void TForm1::FindBtnClick() { Editor->ShowFindDialog(); }

void TForm1::ReplaceBtnClick() { Editor->ShowReplaceDialog(); }

}  // namespace ht
