// THtPanel: context-menu items written in the document's markup, and
// finding and replacing text with the panel's own small dialogs.
//
// A search never loops: a whole-word match that is rejected moves the
// search past it, and replacing all continues after each replacement, so a
// replacement that contains the searched text still ends. Whole words are
// bounded by anything but letters (digits too).
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "viewer/htmlpanel.h"

namespace ht {

namespace {

// Letters of ASCII and every character above 128 but the no-break space.
bool IsFindWordChar(char16_t C) {
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C > 128 && C != 160);
}

}  // namespace

// ---- Popup menus ------------------------------------------------------------------------

void THtPanel::PopupMenuPopup(QPoint P) {
  QMenu* menu = PopupMenu();
  // The markup items of the previous popup go; host items before them stay.
  while (!menu->actions().isEmpty() && menu->actions().last()->data().toInt() == kMarkupMenuTag) {
    QAction* last = menu->actions().last();
    menu->removeAction(last);
    delete last;
  }
  PopupElement = nullptr;
  if (!Document) return;
  SyncDocumentScroll();
  TElement* e = Document->ElementAtPoint(P.x(), P.y(), u"*", u"");
  // A text's element is the one its menu handlers get.
  if (e && e->IsTextNode()) e = e->GetParentElement();
  PopupElement = e;
  THtNode* items = nullptr;
  for (THtNode* n = e; n && !items; n = n->Parent) items = n->FindChild(u"popup-menu");
  if (!items) return;
  if (!menu->actions().isEmpty()) {
    QAction* separator = menu->addSeparator();
    separator->setData(kMarkupMenuTag);
  }
  for (THtNode* c = items->FirstElementChild(); c; c = c->NextSibling) {
    if (WStringView(c->Tag).empty()) continue;
    const WStringView caption(c->GetAttribute(u"caption"));
    QAction* item;
    if (caption == WStringView(u"-")) {
      item = menu->addSeparator();
    } else {
      item = menu->addAction(QString::fromStdU16String(WString(caption)));
      QObject::connect(item, &QAction::triggered, this, [this, item] { PopupItemClick(item); });
    }
    item->setData(kMarkupMenuTag);
    item->setObjectName(QString::fromStdU16String(WString(WStringView(c->GetAttribute(u"name")))));
    item->setStatusTip(QString::fromStdU16String(WString(WStringView(c->GetAttribute(u"onclick")))));
  }
}

void THtPanel::PopupItemClick(QAction* Item) {
  if (!Document || !Item) return;
  const WString handler = Item->statusTip().toStdU16String();
  // The base adapter runs only "form.Name" handlers the host registered.
  if (THtScriptAdapter* adapter = Document->GetScriptAdapter(); adapter && !handler.empty())
    adapter->ExecuteHandler(PopupElement, "click", handler);
}

// ---- Find and replace ------------------------------------------------------------------

TElement* THtPanel::FindMatch(TElement* From, const WString& Text, int32_t& Pos1, const THtFindOptions& Options,
                              bool Down, int32_t* Length) {
  if (Text.empty() || !Document) return nullptr;
  // The document's search takes the whole-word test: a rejected match
  // moves its one pass over the text on, instead of starting the search
  // (and the folding of the text) again past it.
  int32_t length = int32_t(Text.size());
  TElement* e = Document->FindText(From, Text, Pos1, Options.MatchCase, Down, Options.WholeWord, &length,
                                   Options.WholeWord ? IsFindWordChar : nullptr);
  if (Length) *Length = length;
  return e;
}

bool THtPanel::FindNext(const WString& Text, const THtFindOptions& Options) {
  if (Text.empty() || !Document) return false;
  TDocSelection& sel = Document->Selection;
  int32_t pos = 1;
  TElement* from = Document.get();
  if (!sel.IsEmpty()) {
    if (Options.Down) {
      from = sel.GetLastElement();
      pos = sel.GetLastOffset();
    } else {
      // Backwards the search takes matches that end before the selection.
      from = sel.GetFirstElement();
      pos = sel.GetFirstOffset() - 1;
    }
  }
  int32_t length = 0;
  TElement* e = FindMatch(from, Text, pos, Options, Options.Down, &length);
  if (!e) {
    sel.Clear();
    InvalidatePanel();
    return false;
  }
  sel.SetStart(e, pos);
  sel.SetEnd(e, pos + length);
  ScrollSelectionIntoView();
  InvalidatePanel();
  return true;
}

int32_t THtPanel::ReplaceAll(const WString& Text, const WString& Replacement, const THtFindOptions& Options) {
  if (Text.empty() || !Document) return 0;
  TDocSelection& sel = Document->Selection;
  int32_t count = 0, pos = 1, length = 0;
  TElement* from = Document.get();
  // Always forward from the start, whatever the direction; case and whole
  // words as Find next takes them.
  while (TElement* e = FindMatch(from, Text, pos, Options, true, &length)) {
    sel.SetStart(e, pos);
    sel.SetEnd(e, pos + length);
    sel.ReplaceText(Replacement);
    ++count;
    // The search goes on after the replacement, never into it.
    from = e;
    pos += int32_t(Replacement.size());
  }
  sel.Clear();
  if (count > 0) {
    Document->NeedRelayout = true;
    AdjustDocumentSize(true);
  }
  InvalidatePanel();
  return count;
}

void THtPanel::ReplaceSelection(const WString& Replacement) {
  if (!Document || Document->Selection.IsEmpty()) return;
  Document->Selection.ReplaceText(Replacement);
  Document->NeedRelayout = true;
  AdjustDocumentSize(true);
  InvalidatePanel();
}

namespace {

// A find (or find-and-replace) dialog: the text, the options, and the
// buttons that run the panel's operations.
QDialog* MakeFindDialog(THtPanel* Panel, bool Replace) {
  auto* dialog = new QDialog(Panel);
  dialog->setWindowTitle(Replace ? "Replace" : "Find");
  auto* form = new QFormLayout;
  auto* find = new QLineEdit(dialog);
  find->setObjectName("findText");
  form->addRow("Find what:", find);
  QLineEdit* with = nullptr;
  if (Replace) {
    with = new QLineEdit(dialog);
    with->setObjectName("replaceText");
    form->addRow("Replace with:", with);
  }
  auto* matchCase = new QCheckBox("Match case", dialog);
  auto* wholeWord = new QCheckBox("Whole word", dialog);
  auto* up = new QRadioButton("Up", dialog);
  auto* down = new QRadioButton("Down", dialog);
  down->setChecked(true);
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(form);
  layout->addWidget(matchCase);
  layout->addWidget(wholeWord);
  layout->addWidget(up);
  layout->addWidget(down);
  auto* buttons = new QDialogButtonBox(dialog);
  auto options = [=] {
    THtFindOptions o;
    o.Down = down->isChecked();
    o.MatchCase = matchCase->isChecked();
    o.WholeWord = wholeWord->isChecked();
    return o;
  };
  // What the last search met: the end of the document, or no match.
  auto* status = new QLabel(dialog);
  status->setObjectName("findStatus");
  layout->addWidget(status);
  // Past the last match a search down goes on from the document's start
  // and says so; one up stops at the start and says so.
  auto findNext = [=] {
    const WString text = find->text().toStdU16String();
    const THtFindOptions o = options();
    const bool had = Panel->Document && !Panel->Document->Selection.IsEmpty();
    status->clear();
    if (text.empty() || Panel->FindNext(text, o)) return;
    if (had && o.Down && Panel->FindNext(text, o)) {
      status->setText("Reached the end of the document; continued from the start.");
      return;
    }
    if (had && !o.Down)
      status->setText("Reached the start of the document.");
    else
      status->setText(QString("Cannot find \"%1\".").arg(find->text()));
  };
  QPushButton* next = buttons->addButton("&Find next", QDialogButtonBox::ActionRole);
  // Enter in the text field finds the next match.
  next->setDefault(true);
  QObject::connect(next, &QPushButton::clicked, dialog, findNext);
  if (Replace) {
    QPushButton* one = buttons->addButton("&Replace", QDialogButtonBox::ActionRole);
    QObject::connect(one, &QPushButton::clicked, dialog, [=] {
      Panel->ReplaceSelection(with->text().toStdU16String());
      findNext();
    });
    QPushButton* all = buttons->addButton("Replace &all", QDialogButtonBox::ActionRole);
    QObject::connect(all, &QPushButton::clicked, dialog, [=] {
      Panel->ReplaceAll(find->text().toStdU16String(), with->text().toStdU16String(), options());
    });
  }
  buttons->addButton(QDialogButtonBox::Close);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // Closed (Close, Escape or its close box): the keyboard goes back to the
  // document, where the match found is selected.
  QObject::connect(dialog, &QDialog::finished, Panel, [Panel] {
    Panel->window()->activateWindow();
    Panel->setFocus(Qt::ActiveWindowFocusReason);
  });
  layout->addWidget(buttons);
  return dialog;
}

// Shows a find dialog with the keyboard in its text field, so that what is
// typed next is the text to find, not more of the document.
void ShowFindDialogActive(QDialog* Dialog) {
  Dialog->show();
  Dialog->raise();
  Dialog->activateWindow();
  if (auto* find = Dialog->findChild<QLineEdit*>("findText")) {
    find->setFocus(Qt::ActiveWindowFocusReason);
    find->selectAll();
  }
}

}  // namespace

void THtPanel::ShowFindDialog() {
  if (!FindDialog) FindDialog = MakeFindDialog(this, false);
  ShowFindDialogActive(FindDialog);
}

void THtPanel::ShowReplaceDialog() {
  if (!ReplaceDialog) ReplaceDialog = MakeFindDialog(this, true);
  ShowFindDialogActive(ReplaceDialog);
}

}  // namespace ht
