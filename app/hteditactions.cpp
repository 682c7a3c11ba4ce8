// The editing actions: the table, the execute and update steps, and the
// tool button pictures.
#include "app/hteditactions.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <iterator>

#include "app/unit1.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit_items_misc.h"
#include "editor/qt/htmleditor_qt.h"

namespace ht {

namespace {

using enum THtAppAction;
using enum THtActionBinding;

// One row per action, in the order of the enumeration (the window lays the
// tool bar out in its own order).
constexpr THtActionRow kActionRows[] = {
    {acNew, "NewBtn", "New", "Ctrl+N", false, true, bkCommand},
    {acOpen, "OpenBtn", "Open", "Ctrl+O", false, true, bkCommand},
    {acSave, "SaveBtn", "Save", "Ctrl+S", false, true, bkCommand},
    {acSaveAs, "SaveAsBtn", "Save as", "Ctrl+Shift+S", false, true, bkCommand},
    {acCopy, "CopyBtn", "Copy", "Ctrl+C", false, false, bkCommand},
    {acPaste, "PasteBtn", "Paste", "Ctrl+V", false, false, bkCommand},
    {acCut, "CutBtn", "Cut", "Ctrl+X", false, false, bkCommand},
    {acPasteImage, "PasteImageBtn", "Paste image", nullptr, false, false, bkCommand},
    {acUndo, "UndoBtn", "Undo", "Ctrl+Z", false, false, bkCommand},
    {acRedo, "RedoBtn", "Redo", "Ctrl+Y", false, false, bkCommand},
    // The character formats go through the editor's text style: the
    // selection (else the word at the caret) is formatted; where there is
    // nothing to format, typing continues with the format.
    {acBold, "BoldBtn", "Bold", "Ctrl+B", true, false, bkCommand},
    {acItalic, "ItalicBtn", "Italic", "Ctrl+I", true, false, bkCommand},
    {acUnderline, "UnderlineBtn", "Underline", "Ctrl+U", true, false, bkCommand},
    {acStrikeout, "StrikeBtn", "Strikeout", nullptr, true, false, bkCommand},
    {acSubscript, "SubScriptBtn", "Subscript", "Ctrl+=", true, false, bkCommand},
    {acSuperscript, "SuperScriptBtn", "Superscript", nullptr, true, false, bkCommand},
    // Alignment sets text-align on the selected blocks (the caret's block).
    {acAlignLeft, "AlignLeftBtn", "Align left", "Ctrl+L", true, false, bkCommand},
    {acAlignCenter, "AlignCenterBtn", "Center", "Ctrl+E", true, false, bkCommand},
    {acAlignRight, "AlignRightBtn", "Align right", "Ctrl+R", true, false, bkCommand},
    {acAlignFull, "AlignFullBtn", "Justify", nullptr, true, false, bkCommand},
    {acDecreaseIndent, "DecreaseIndentBtn", "Decrease indent", nullptr, false, false, bkCommand},
    {acIncreaseIndent, "IncreaseIndentBtn", "Increase indent", nullptr, false, false, bkCommand},
    // The link dialog (add, or edit the link at the caret) and the symbol
    // dialog.
    {acAddUrl, "AddUrlBtn", "Add link", nullptr, false, false, bkCommand},
    {acAddChar, "AddCharBtn", "Insert symbol", nullptr, false, false, bkCommand},
    {acOrderedList, "OrderedListBtn", "Ordered list", nullptr, true, false, bkCommand},
    {acUnorderedList, "UnorderedList", "Unordered list", nullptr, true, false, bkCommand},
};
// ActionRow uses the enumeration value as the index, so each action needs its row. This compares
// only the number of rows; their order has to be kept by hand when an action is added or moved.
static_assert(std::size(kActionRows) == size_t(HtEnumCount<THtAppAction>()));

// The text-align keyword an alignment action sets, and the value it checks.
struct TAlignRow {
  THtAppAction Action;
  const char16_t* Keyword;
  THAlign Align;
};
// Execute takes the keyword from here and Update the enumeration value, so both columns of a row
// must mean the same alignment.
constexpr TAlignRow kAlignRows[] = {{acAlignLeft, u"left", THAlign::thLeft},
                                    {acAlignCenter, u"center", THAlign::thCenter},
                                    {acAlignRight, u"right", THAlign::thRight},
                                    {acAlignFull, u"justify", THAlign::thJustify}};

// A null result tells Execute and Update that the action is no alignment, so they need no list of
// their own.
const TAlignRow* AlignRowOf(THtAppAction A) {
  for (const TAlignRow& r : kAlignRows)
    if (r.Action == A) return &r;
  return nullptr;
}

using TFlag = bool THtmlEditorCore::TTextFormat::*;

// The format flag of a character format action (null for others).
TFlag FormatFlagOf(THtAppAction A) {
  using F = THtmlEditorCore::TTextFormat;
  // The result is a pointer to a member, not a value: Execute hands it to ToggleInlineFormat to
  // say which flag to flip, while Update only tests it for null to recognise a character format.
  switch (A) {
    case acBold: return &F::Bold;
    case acItalic: return &F::Italic;
    case acUnderline: return &F::Underline;
    case acStrikeout: return &F::Strike;
    case acSubscript: return &F::Sub;
    case acSuperscript: return &F::Super;
    default: return nullptr;
  }
}

// Whether the text style shows the format of a character format action.
bool TextStyleFlag(THtmlEditorCore& Core, THtAppAction A) {
  const THtEditorTextStyle& s = Core.GetTextStyle();
  // These cases must cover the same actions as FormatFlagOf. An action that has a flag there but
  // no case here would run, yet its button would never look pressed.
  switch (A) {
    case acBold: return s.Bold;
    case acItalic: return s.Italic;
    case acUnderline: return s.Underline;
    case acStrikeout: return s.StrikeOut;
    case acSubscript: return s.Subscript;
    case acSuperscript: return s.Superscript;
    default: return false;
  }
}

// The alignment of the caret's block (start counts as left).
THAlign CaretAlign(THtmlEditorCore& Core) {
  // The block is asked for only when there is a caret element; without one, b and then s stay
  // null.
  TElement* b = Core.GetCaretElement() ? Core.CaretBlock() : nullptr;
  TBaseElementStyle* s = b ? b->GetStyle() : nullptr;
  // No row of kAlignRows holds thInherit, so without a style none of the four alignment buttons is
  // checked.
  if (!s) return THAlign::thInherit;
  const THAlign a = s->GetTextAlignment();
  // The two variants are folded into the values kAlignRows knows; a block with thStart thus checks
  // "Align left" and one with thXCenter checks "Center".
  return a == THAlign::thStart ? THAlign::thLeft : a == THAlign::thXCenter ? THAlign::thCenter : a;
}

// The tag of the list around the caret's nearest "li", or empty.
WStringView CaretListTag(THtmlEditorCore& Core) {
  // The walk goes outwards from the caret and stops at the first "li", so in an "ol" nested in an
  // item of a "ul" the answer is "ol".
  for (TElement* e = Core.GetCaretElement(); e; e = e->GetParentElement())
    if (e->Tag == u"li") {
      TElement* list = e->GetParentElement();
      return list ? WStringView(list->Tag) : WStringView();
    }
  // The empty tag equals neither "ol" nor "ul": Update then unchecks both list buttons, and
  // Execute makes a new list instead of removing one.
  return {};
}

// The link dialog over the link at the caret ("Edit URL") or for a new
// one ("Add URL"); true when a link was made or edited (a linked picture
// is not reported).
bool AddUrl(THtmlEditorCore& Core) {
  auto& ask = ContextDialogs().InputDialog;
  if (!ask || !Core.GetCaretElement() || !Core.CanEdit()) return false;
  TElement* link = LinkAtCaret(Core);
  // For a new link the dialog starts with three empty fields. The order is address, title, target,
  // and it must match the labels below and the attributes read from an existing link.
  std::vector<WString> values(3);
  if (link)
    values = {WString(link->GetAttribute(u"href")), WString(link->GetAttribute(u"title")),
              WString(link->GetAttribute(u"target"))};
  if (!ask(link ? u"Edit URL" : u"Add URL", {u"URL:", u"Title:", u"Target:"}, values, 300)) return false;
  const THtLinkResult done = ApplyLink(Core, link, values);
  // Removing the link counts as a change as well. With any other result the function returns
  // false, and Execute does not call OnAfterAction.
  return done == THtLinkResult::lrEdited || done == THtLinkResult::lrMade || done == THtLinkResult::lrRemoved;
}

}  // namespace

const THtActionRow& ActionRow(THtAppAction Action) { return kActionRows[size_t(Action)]; }

// The form is the Qt parent of this object and this object is the parent of the actions, so they
// are all deleted along with the form and need no destructor here.
THtAppActions::THtAppActions(TForm1& AForm, THtmlEditor& AEditor) : QObject(&AForm), Form(AForm), Editor(AEditor) {
  for (const THtActionRow& row : kActionRows) {
    auto* a = new QAction(ActionIcon(row.Action), row.Text, this);
    a->setObjectName(row.Button);
    a->setToolTip(row.Text);
    a->setCheckable(row.Checkable);
    // Actions without a shortcut are added to neither widget. With one, the hint names the keys in
    // the platform's notation, for example "Bold (Ctrl+B)".
    if (row.Shortcut) {
      a->setShortcut(QKeySequence(row.Shortcut));
      a->setToolTip(QString("%1 (%2)").arg(row.Text, a->shortcut().toString(QKeySequence::NativeText)));
      // Editing shortcuts only while the editor has the focus; the file
      // commands in the whole window.
      a->setShortcutContext(row.WindowShortcut ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
      // Qt judges a shortcut's context by the widgets the action was added to, so the choice of
      // widget here belongs together with the context set above. An editing action added to the
      // form would answer to its keys throughout the form.
      if (row.WindowShortcut)
        Form.addAction(a);
      else
        Editor.addAction(a);
    }
    const THtAppAction action = row.Action;
    // Checkable actions flip their state on a click; the update sets it
    // from the editor afterwards.
    QObject::connect(a, &QAction::triggered, this, [this, action] { Execute(action); });
    // The loop fills a slot for each action, which is why Get and Update use the pointer without a
    // null test.
    Items[size_t(row.Action)] = a;
  }
}

void THtAppActions::Execute(THtAppAction Action) {
  THtmlEditorCore& core = Editor.Core();
  const THtActionRow& row = ActionRow(Action);
  // Bound actions are reported unless their case below overwrites this with the command's own
  // result.
  bool report = row.Binding != bkMissing;
  // The mark has to be taken before the command changes the document, since RepaintEdit is given
  // it afterwards to repaint the edit.
  const THtmlEditor::TRepaintMark mark = Editor.MarkRepaint();
  // The edits of the shortcut keys repaint what they changed; the file
  // commands and the dialogs the whole view.
  bool edit = false;
  switch (Action) {
    // The file commands return whether they should be reported, and that result replaces the
    // default.
    case acNew: report = Form.FileNew(); break;
    case acOpen: report = Form.FileOpen(); break;
    case acSave: report = Form.FileSave(); break;
    case acSaveAs: report = Form.FileSaveAs(); break;
    case acCopy: core.CopyToClipboard(); break;
    case acPaste:
      if (core.CanEdit()) core.Paste();
      edit = true;
      break;
    case acPasteImage:
      if (core.CanEdit()) core.PasteImage();
      break;
    case acDecreaseIndent:
      if (core.CanEdit()) core.DecreaseIndent();
      break;
    case acIncreaseIndent:
      if (core.CanEdit()) core.IncreaseIndent();
      break;
    case acOrderedList:
    case acUnorderedList:
      // The button of the caret's own list takes the items out of it; the
      // other one makes (or retags) the list.
      if (core.CanEdit()) {
        const WStringView tag = Action == acOrderedList ? u"ol" : u"ul";
        if (CaretListTag(core) == tag)
          core.RemoveList();
        else
          core.SetListStyle(tag, {});
      }
      break;
    case acCut:
      if (core.CanEdit() && core.HasSelection()) core.CutSelection();
      break;
    case acAddUrl: report = AddUrl(core); break;
    case acAddChar: report = InsertSymbol(core); break;
    case acUndo:
      // Asked before the step is taken: undoing the last remaining step would make CanUndo false
      // although something was undone.
      report = core.CanUndo();
      core.Undo();
      edit = true;
      break;
    case acRedo:
      // Read first for the same reason as in undo, as Redo may use up the last step.
      report = core.CanRedo();
      core.Redo();
      edit = true;
      break;
    default:
      // The character formats and alignments share this branch; the helper tables tell them apart.
      // An action found in neither falls through without running a command.
      if (TFlag flag = FormatFlagOf(Action)) {
        if (core.CanEdit()) core.ToggleInlineFormat(flag);
        edit = true;
      } else if (const TAlignRow* r = AlignRowOf(Action)) {
        if (core.CanEdit()) core.SetParagraphAlign(r->Keyword);
      }
      break;
  }
  if (edit)
    Editor.RepaintEdit(mark);
  else if (core.GetDocument())
    Editor.viewport()->update();
  // Qt has already flipped a checkable action by the time Execute runs. Clicking "Align left" in a
  // left-aligned block unchecks the button, and this puts the check back from the caret's real
  // state.
  UpdateAll();
  // Called last, so the listener sees the document changed and the actions up to date. The test
  // for an empty function is needed because calling one throws.
  if (report && OnAfterAction) OnAfterAction(Action);
}

void THtAppActions::Update(THtAppAction Action) {
  QAction* a = Get(Action);
  THtmlEditorCore& core = Editor.Core();
  const THtActionRow& row = ActionRow(Action);
  // Common condition for the commands that change the document: there is one, and it is not
  // read-only.
  const bool editable = !core.GetReadOnly() && core.GetDocument();
  const auto setEnabled = [a](bool Value) {
    if (a->isEnabled() != Value) a->setEnabled(Value);
  };
  // setChecked makes Qt emit toggled but not triggered, and Execute is connected to triggered, so
  // setting the state here cannot run the command again.
  const auto setChecked = [a](bool Value) {
    if (a->isChecked() != Value) a->setChecked(Value);
  };
  switch (Action) {
    // Cases that return have set their own enabled state; those that break only set the check mark
    // and go on to the common rule at the end.
    case acNew:
    case acOpen:
    case acSaveAs: setEnabled(true); return;
    case acSave: setEnabled(core.GetModified()); return;
    case acUndo: setEnabled(core.CanUndo()); return;
    case acRedo: setEnabled(core.CanRedo()); return;
    // Copying needs no editable document, so it also works on a read-only one; cutting below adds
    // that condition. Both are disabled while the editor lacks the focus.
    case acCopy: setEnabled(core.HasSelection() && Editor.hasFocus()); return;
    case acCut: setEnabled(core.HasSelection() && editable && Editor.hasFocus()); return;
    case acOrderedList:
    case acUnorderedList: {
      const WStringView list = CaretListTag(core);
      setChecked(list == (Action == acOrderedList ? u"ol" : u"ul"));
      break;
    }
    default:
      if (FormatFlagOf(Action))
        setChecked(core.GetCaretElement() && TextStyleFlag(core, Action));
      else if (const TAlignRow* r = AlignRowOf(Action))
        setChecked(core.GetCaretElement() && CaretAlign(core) == r->Align);
      break;
  }
  // Reached by paste, indents, links, symbols, lists, formats and alignments. A row marked
  // bkMissing stays disabled even in an editable document.
  setEnabled(editable && row.Binding != bkMissing);
}

void THtAppActions::UpdateAll() {
  // Counts on the enumeration running from zero without gaps, as the table and Items do.
  for (int i = 0; i < HtEnumCount<THtAppAction>(); ++i) Update(THtAppAction(i));
}

// ---- Pictures -------------------------------------------------------------------------------------

QIcon ActionIcon(THtAppAction Action) {
  constexpr int n = 24;
  QPixmap pm(n, n);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn; what stays
  // unpainted lets the tool bar show through.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor ink(0x33, 0x3a, 0x46), accent(0x2a, 0x6d, 0xc4);
  const auto letter = [&](const QString& Text, bool Bold, bool Italic, bool Under, bool Strike, int Size = 15) {
    QFont f("Liberation Serif");
    // The size is in pixels, not points, so the letter fits the 24 pixel square whatever the
    // screen's resolution.
    f.setPixelSize(Size);
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Under);
    f.setStrikeOut(Strike);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRect(0, 0, n, n), Qt::AlignCenter, Text);
  };
  const auto lines = [&](const std::array<int, 4>& Widths, THAlign Align) {
    p.setPen(QPen(ink, 2));
    for (int i = 0; i < 4; ++i) {
      const int w = Widths[size_t(i)], y = 6 + i * 4;
      // The text area runs from x 4 to 20. A line of width 10 goes from 4 to 14 when left-aligned,
      // 7 to 17 when centred and 10 to 20 when right-aligned; a width of 16 fills the area in each
      // case.
      const int x = Align == THAlign::thRight ? 20 - w : Align == THAlign::thCenter ? (n - w) / 2 : 4;
      p.drawLine(x, y, x + w, y);
    }
  };
  const auto page = [&](QColor Fill) {
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Fill);
    p.drawRect(QRectF(5.5, 3.5, 13, 17));
  };
  // There is no default case, so an action added without a picture here would get an empty,
  // transparent icon.
  switch (Action) {
    case acNew: page(Qt::white); break;
    case acOpen:
      p.setPen(QPen(ink, 1.2));
      p.setBrush(QColor(0xf2, 0xc1, 0x4e));
      p.drawPolygon(QPolygonF({{3.5, 6.5}, {9.5, 6.5}, {11.5, 8.5}, {20.5, 8.5}, {20.5, 18.5}, {3.5, 18.5}}));
      break;
    case acSave:
    case acSaveAs:
      p.setPen(QPen(ink, 1.2));
      p.setBrush(accent);
      p.drawRect(QRectF(4.5, 4.5, 15, 15));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(7.5, 4.5, 9, 5));
      if (Action == acSaveAs) {
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2));
        p.drawLine(14, 20, 21, 13);
      }
      break;
    case acCopy:
      page(Qt::white);
      // page leaves its pen and white brush set, so this second sheet matches the first and covers
      // part of it.
      p.drawRect(QRectF(9.5, 7.5, 11, 14));
      break;
    case acPaste:
      p.setPen(QPen(ink, 1.2));
      p.setBrush(QColor(0xd9, 0xa4, 0x65));
      p.drawRect(QRectF(4.5, 4.5, 15, 17));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(8.5, 9.5, 9, 10));
      break;
    case acCut:
      p.setPen(QPen(ink, 1.5));
      p.drawEllipse(QRectF(4, 14, 6, 6));
      p.drawEllipse(QRectF(14, 14, 6, 6));
      p.drawLine(9, 15, 17, 3);
      p.drawLine(15, 15, 7, 3);
      break;
    case acPasteImage:
      p.setPen(QPen(ink, 1.2));
      p.setBrush(QColor(0xbf, 0xe3, 0xf7));
      p.drawRect(QRectF(3.5, 5.5, 17, 13));
      p.setBrush(QColor(0x3c, 0x9a, 0x5f));
      p.drawPolygon(QPolygonF({{4, 18}, {10, 10}, {15, 16}, {17, 13}, {20, 18}}));
      break;
    case acUndo:
    case acRedo: {
      const bool undo = Action == acUndo;
      p.setPen(QPen(accent, 2.2));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. Undo sweeps
      // from the right over the top to the left, redo from the left over the top to the right, so
      // both show the upper half.
      p.drawArc(QRectF(5, 7, 14, 12), undo ? 0 : 180 * 16, undo ? 180 * 16 : -180 * 16);
      p.setBrush(accent);
      p.setPen(Qt::NoPen);
      // The arrowhead sits where the arc ends: the arc's rectangle spans x 5 to 19, so the tip
      // points down at 5 for undo and at 19 for redo.
      const double x = undo ? 5 : 19;
      p.drawPolygon(QPolygonF({{x - 4, 12}, {x + 4, 12}, {x, 18}}));
      break;
    }
    case acBold: letter("B", true, false, false, false, 17); break;
    case acItalic: letter("I", false, true, false, false, 17); break;
    case acUnderline: letter("U", false, false, true, false, 16); break;
    case acStrikeout: letter("S", false, false, false, true, 16); break;
    case acSubscript: letter(QString::fromUtf16(u"x\u2082"), false, false, false, false); break;
    case acSuperscript: letter(QString::fromUtf16(u"x\u00B2"), false, false, false, false); break;
    case acAlignLeft: lines({16, 10, 16, 8}, THAlign::thLeft); break;
    case acAlignCenter: lines({16, 10, 16, 8}, THAlign::thCenter); break;
    case acAlignRight: lines({16, 10, 16, 8}, THAlign::thRight); break;
    // Four lines of full width already look justified, so left alignment serves here.
    case acAlignFull: lines({16, 16, 16, 16}, THAlign::thLeft); break;
    case acDecreaseIndent:
    case acIncreaseIndent: {
      // The two short middle lines end at x 13, which leaves room for the triangle between 14 and
      // 19.
      lines({16, 9, 9, 16}, THAlign::thLeft);
      p.setPen(Qt::NoPen);
      p.setBrush(accent);
      const bool in = Action == acIncreaseIndent;
      p.drawPolygon(in ? QPolygonF({{14, 9}, {14, 17}, {19, 13}}) : QPolygonF({{19, 9}, {19, 17}, {14, 13}}));
      break;
    }
    case acAddUrl:
      p.setPen(QPen(accent, 2));
      p.setBrush(Qt::NoBrush);
      // The two outlines overlap between x 11 and 13, which makes them read as links of a chain.
      p.drawRoundedRect(QRectF(3, 9, 10, 6), 3, 3);
      p.drawRoundedRect(QRectF(11, 9, 10, 6), 3, 3);
      break;
    case acAddChar: letter(QString::fromUtf16(u"\u03A9"), false, false, false, false, 16); break;
    case acOrderedList:
    case acUnorderedList: {
      p.setPen(QPen(ink, 2));
      // The lines lie at y 7, 12 and 17. The number boxes and the dots below use the same step of
      // 5 and are centred on these heights, so the three offsets have to change together.
      for (int i = 0; i < 3; ++i) p.drawLine(10, 7 + i * 5, 20, 7 + i * 5);
      QFont f("Liberation Sans");
      f.setPixelSize(6);
      p.setFont(f);
      for (int i = 0; i < 3; ++i) {
        // Text is drawn with the pen and the dot is filled with the brush, so each branch sets the
        // one it needs.
        if (Action == acOrderedList) {
          p.setPen(accent);
          p.drawText(QRect(2, 4 + i * 5, 6, 6), Qt::AlignCenter, QString::number(i + 1));
        } else {
          p.setPen(Qt::NoPen);
          p.setBrush(accent);
          p.drawEllipse(QRectF(4, 5.5 + i * 5, 3, 3));
        }
      }
      break;
    }
  }
  // The painter has to let go of the pixmap before the icon takes it; otherwise the pixmap would
  // be copied while still being painted on.
  p.end();
  return QIcon(pm);
}

}  // namespace ht
