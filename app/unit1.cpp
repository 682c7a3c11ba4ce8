// The main window of Quillmark: creation, the tool bar and the update pump.
#include "app/unit1.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/hteditactions.h"
#include "app/htfontcombo.h"
#include "app/htnavigator.h"
#include "document/htmldraw_document.h"
#include "document/htservices.h"
#include "editor/qt/htmleditor_qt.h"

namespace ht {

namespace {

using enum THtAppAction;

// The tool bar from left to right; a separator where Action is null.
struct TToolRow {
  const char* Name;
  const THtAppAction* Action;
};
constexpr THtAppAction kNew = acNew, kOpen = acOpen, kSave = acSave, kSaveAs = acSaveAs, kCopy = acCopy,
                       kPaste = acPaste, kCut = acCut, kPasteImage = acPasteImage, kUndo = acUndo, kRedo = acRedo,
                       kBold = acBold, kItalic = acItalic, kUnderline = acUnderline, kStrike = acStrikeout,
                       kSub = acSubscript, kSuper = acSuperscript, kLeft = acAlignLeft, kCenter = acAlignCenter,
                       kRight = acAlignRight, kFull = acAlignFull, kDecrease = acDecreaseIndent,
                       kIncrease = acIncreaseIndent, kUrl = acAddUrl, kChar = acAddChar, kOl = acOrderedList,
                       kUl = acUnorderedList;
constexpr TToolRow kToolRows[] = {
    {"NewBtn", &kNew}, {"OpenBtn", &kOpen}, {"SaveBtn", &kSave}, {"SaveAsBtn", &kSaveAs},
    {"CopyBtn", &kCopy}, {"PasteBtn", &kPaste}, {"CutBtn", &kCut}, {"PasteImageBtn", &kPasteImage},
    {"UndoBtn", &kUndo}, {"RedoBtn", &kRedo}, {"FindBtn", nullptr}, {"ReplaceBtn", nullptr},
    {"ToolButton1", nullptr}, {"ToolButton2", nullptr}, {"BoldBtn", &kBold}, {"ItalicBtn", &kItalic},
    {"UnderlineBtn", &kUnderline}, {"StrikeBtn", &kStrike}, {"ToolButton3", nullptr}, {"SubScriptBtn", &kSub},
    {"SuperScriptBtn", &kSuper}, {"ToolButton4", nullptr}, {"AlignLeftBtn", &kLeft},
    {"AlignCenterBtn", &kCenter}, {"AlignRightBtn", &kRight}, {"AlignFullBtn", &kFull},
    {"ToolButton5", nullptr}, {"DecreaseIndentBtn", &kDecrease}, {"IncreaseIndentBtn", &kIncrease},
    {"AddUrlBtn", &kUrl}, {"AddCharBtn", &kChar}, {"OrderedListBtn", &kOl}, {"UnorderedList", &kUl},
    {"MergeCellsBtn", nullptr},
};

// The look of every document of the editor: white pages, 16-pixel text;
// cells resize horizontally, rows vertically, images both ways and drag.
constexpr char16_t kDefaultStyles[] =
    u" body {background: white; margin: 8px; font-size: 16px; font-family: Tahoma; } td, th {resize: horizontal} "
    u"img {resize: both;  draggable: true} tr {resize: vertical}";

}  // namespace

TForm1::TForm1(const std::string& StartFile, QWidget* Parent)
    : QMainWindow(Parent), Dialogs(std::make_unique<THtQtAppDialogs>()) {
  setWindowTitle("Quillmark");
  FormCreate(StartFile);
}

TForm1::~TForm1() {
  IdleTimer.stop();
  if (Editor) Editor->Core().RemoveListener(this);
  // The navigator and the combo let go of the editor before it goes.
  if (Navigator) Navigator->SetEditor(nullptr);
  if (FontCombo) FontCombo->SetEditor(nullptr);
}

const char16_t* TForm1::DefaultStyles() { return kDefaultStyles; }

std::string TForm1::StartDocumentPath() {
  return (QCoreApplication::applicationDirPath() + "/css3selectors.htm").toStdString();
}

THtmlEditor* TForm1::CreateView() { return new THtmlEditor(this); }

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

  // The navigator along the bottom edge, the editor filling the rest.
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Navigator = new THtTagNavigator(centre);
  Navigator->setObjectName("Navigator");
  Editor = CreateView();
  Editor->setParent(centre);
  Editor->setObjectName("Editor");
  layout->addWidget(Editor, 1);
  layout->addWidget(Navigator);
  setCentralWidget(centre);

  THtmlEditorCore& core = Editor->Core();
  core.BlockHighlightColor = 0;
  core.SetOptions(core.GetOptions() | EditorOption(THtEditorOption::eoContextToolbar));
  // Misspelled words are marked when the spell-checker unit found an
  // installed dictionary.
  if (HtSpellChecker()) core.SetSpellChecking(true);
  Editor->SetVerticalScrollBar(THtScrollbar::hsbAuto);
  Editor->SetHorizontalScrollBar(THtScrollbar::hsbAuto);
  Editor->SetStyles(kDefaultStyles);
  // The document is what gets edited and saved: the text it was built from
  // is not kept beside it (for a large file, twice its size).
  Editor->ClearHTMLAfterLoad = true;
  // Saved as UTF-8 with a byte order mark, whatever the file was read in.
  Editor->Encoding = THtmlEncoding::heUTF8;
  Navigator->SetEditor(Editor);
  Editor->BackgroundImageLoading = true;

  LinkLabel = new QLabel(this);
  statusBar()->addWidget(LinkLabel, 1);
  Editor->OnURLEnter = [this](TElement* E) {
    LinkLabel->setText(QString::fromStdU16String(WString(WStringView(E->GetAttribute(u"href")))));
  };
  Editor->OnURLExit = [this](TElement*) { LinkLabel->clear(); };

  // The tool bar: the actions' buttons in their order, the find and
  // replace buttons, and the font combo.
  ActionSet = new THtAppActions(*this, *Editor);
  ToolBar1 = addToolBar("Main");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setFocusPolicy(Qt::NoFocus);
  ToolBar1->setIconSize(QSize(24, 24));
  QStyle* s = style();
  for (const TToolRow& row : kToolRows) {
    const std::string_view name = row.Name;
    if (row.Action) {
      ToolBar1->addAction(ActionSet->Get(*row.Action));
    } else if (name == "FindBtn") {
      ToolBar1->addAction(s->standardIcon(QStyle::SP_FileDialogContentsView), "Find", this, [this] { FindBtnClick(); })
          ->setObjectName(row.Name);
    } else if (name == "ReplaceBtn") {
      ToolBar1->addAction(s->standardIcon(QStyle::SP_BrowserReload), "Replace", this, [this] { ReplaceBtnClick(); })
          ->setObjectName(row.Name);
    } else if (name == "MergeCellsBtn") {
      // Merges the selected cells into the first one (one undo step).
      MergeCellsAction = ToolBar1->addAction(s->standardIcon(QStyle::SP_TitleBarNormalButton), "Merge cells", this,
                                             [this] {
                                               if (Editor->Core().MergeCells()) Editor->viewport()->update();
                                               UpdateActions();
                                             });
      MergeCellsAction->setObjectName(row.Name);
      MergeCellsAction->setEnabled(false);
    } else if (name == "ToolButton1") {
      // The two separators of the design stand side by side: one line.
      ToolBar1->addSeparator()->setObjectName(row.Name);
    } else if (name != "ToolButton2") {
      ToolBar1->addSeparator()->setObjectName(row.Name);
    }
  }
  for (QToolButton* b : ToolBar1->findChildren<QToolButton*>()) b->setFocusPolicy(Qt::NoFocus);
  ToolBar1->addSeparator();
  FontCombo = new THtFontCombo(ToolBar1);
  FontCombo->setObjectName("FontCombo");
  FontCombo->setToolTip("Font");
  FontCombo->SetEditor(Editor);
  // The family under the mouse shows on the text while the list is open.
  FontCombo->LivePreview = true;
  FontCombo->BuildFontList();
  ToolBar1->addWidget(FontCombo);

  // The update pump: caret moves, keys, clicks and focus changes ask for an
  // update once the event has been handled; an idle timer catches the rest
  // (changes made with caret updates locked, such as undo).
  core.AddListener(this);
  Editor->installEventFilter(this);
  Editor->viewport()->installEventFilter(this);
  core.OnChange = [this] { RequestUpdate(); };
  IdleTimer.setInterval(300);
  QObject::connect(&IdleTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
  IdleTimer.start();

  // The start document is laid out in the view the window's size gives the
  // editor, not in the view's size before the window is shown (about 100 x
  // 30 px: a long paragraph broke at nearly every word there, a line and a
  // line block per word).
  QMainWindow::layout()->activate();
  layout->activate();
  Editor->UnshownViewSize = Editor->maximumViewportSize();

  // The start document, or the named file.
  const std::string start = StartFile.empty() ? StartDocumentPath() : StartFile;
  // A start document that cannot be opened leaves an empty document and
  // says why in the status bar (a message box would stop the start).
  QString error;
  if (!LoadFile(start, error)) {
    LoadEmptyDocument();
    DocumentLoaded();
    if (!error.endsWith('.')) error += '.';
    ShowStatus(error + " An empty document is shown instead.");
  }
  Editor->setFocus();
  core.MoveCaretToDocumentStart();
  UpdateActions();
}

void TForm1::FindBtnClick() { Editor->ShowFindDialog(); }

void TForm1::ReplaceBtnClick() { Editor->ShowReplaceDialog(); }

// ---- The update pump --------------------------------------------------------------------------

void TForm1::UpdateActions() {
  UpdateQueued = false;
  if (ActionSet) ActionSet->UpdateAll();
  if (MergeCellsAction) {
    THtmlEditorCore& core = Editor->Core();
    THtDocument* d = core.GetDocument();
    const bool cells = d && !core.GetReadOnly() && d->Selection.CellMode && !d->Selection.IsEmpty();
    if (MergeCellsAction->isEnabled() != cells) MergeCellsAction->setEnabled(cells);
  }
  UpdateTitle();
}

void TForm1::RequestUpdate() {
  if (UpdateQueued) return;
  UpdateQueued = true;
  QMetaObject::invokeMethod(this, [this] { UpdateActions(); }, Qt::QueuedConnection);
}

void TForm1::CaretMoved(THtmlEditorCore&) { RequestUpdate(); }

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut: RequestUpdate(); break;
    default: break;
  }
  return QMainWindow::eventFilter(Watched, Event);
}

void TForm1::UpdateTitle() {
  QString title;
  if (THtDocument* d = Editor ? Editor->Core().GetDocument() : nullptr) title = QString::fromStdU16String(d->Title);
  if (title.isEmpty() && Editor && !Editor->CurrentFile.empty())
    title = QString::fromStdString(Editor->CurrentFile).section('/', -1);
  if (title.isEmpty() && Editor && Editor->CurrentFile.empty()) title = ConvertedName;
  QString text = title.isEmpty() ? "Quillmark" : title + " - Quillmark";
  if (windowTitle() != text) setWindowTitle(text);
}

void TForm1::ShowStatus(const QString& Text) { statusBar()->showMessage(Text); }

}  // namespace ht
