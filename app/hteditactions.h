// The editing actions of the tool bar: one QAction per command, described
// by one table (tool button name, text, picture, shortcut and how the
// command is bound to the editor), an execute step that runs the command on
// the editor and an update step that sets the action's checked and enabled
// states from the caret. The window's update pump calls the update of every
// action after caret moves, keys and when idle.
//
// Shortcuts of editing actions live on the editor (Qt's widget-with-children
// context): while another control has the focus, the key combination
// reaches that control. The file commands' shortcuts work in the whole
// window.
#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>

#include "base/htutils_base.h"

class QAction;
class QIcon;

namespace ht {

class TForm1;
class THtmlEditor;

#define HT_APP_ACTION(X)                                                                                       \
  X(acNew) X(acOpen) X(acSave) X(acSaveAs) X(acCopy) X(acPaste) X(acCut) X(acPasteImage) X(acUndo) X(acRedo)  \
  X(acBold) X(acItalic) X(acUnderline) X(acStrikeout) X(acSubscript) X(acSuperscript) X(acAlignLeft)           \
  X(acAlignCenter) X(acAlignRight) X(acAlignFull) X(acDecreaseIndent) X(acIncreaseIndent) X(acAddUrl)          \
  X(acAddChar) X(acOrderedList) X(acUnorderedList)
HT_DEFINE_ENUM(THtAppAction, uint8_t, HT_APP_ACTION)

// How an action reaches the editor: through the command it is meant to run
// (bkCommand), through a narrower command that stands in for it until the
// full one exists (bkStandIn), or not yet at all (bkMissing: the action
// stays disabled).
#define HT_ACTION_BINDING(X) X(bkCommand) X(bkStandIn) X(bkMissing)
HT_DEFINE_ENUM(THtActionBinding, uint8_t, HT_ACTION_BINDING)

struct THtActionRow {
  THtAppAction Action;
  const char* Button;    // object name of the tool button (and of the action)
  const char* Text;      // text and hint
  const char* Shortcut;  // key sequence, or null
  bool Checkable;
  bool WindowShortcut;   // the shortcut works in the whole window
  THtActionBinding Binding;
};

// The table row of an action.
const THtActionRow& ActionRow(THtAppAction Action);
// The tool button picture of an action, drawn at run time.
QIcon ActionIcon(THtAppAction Action);

class THtAppActions : public QObject {
 public:
  THtAppActions(TForm1& Form, THtmlEditor& Editor);

  QAction* Get(THtAppAction Action) const { return Items[size_t(Action)]; }
  // Runs the action's command on the editor, then updates every action.
  void Execute(THtAppAction Action);
  // Sets the action's checked and enabled states from the editor.
  void Update(THtAppAction Action);
  void UpdateAll();
  // Told after every action that ran (the after-action report).
  std::function<void(THtAppAction)> OnAfterAction;

 private:
  TForm1& Form;
  THtmlEditor& Editor;
  std::array<QAction*, size_t(HtEnumCount<THtAppAction>())> Items{};
};

}  // namespace ht
