// The tag navigator: a one-line viewer control that follows the caret of an
// editor and shows the element path from the caret up to the body as links,
// the innermost bold and rightmost ("p->b"). Hovering a link outlines that
// element in the editor; clicking it puts the caret on the element, outlines
// it and keeps the path until the caret leaves it.
#pragma once

#include <string>

#include "editor/htmledit.h"
#include "viewer/htmlpanel.h"

namespace ht {

class THtmlEditor;

class THtTagNavigator : public THtPanel, public IHtEditorListener {
 public:
  explicit THtTagNavigator(QWidget* Parent = nullptr);
  ~THtTagNavigator() override;

  // The followed editor (not owned); the navigator registers as its
  // listener. Null detaches.
  THtmlEditor* GetEditor() const { return Editor; }
  void SetEditor(THtmlEditor* Value);

  // The outline colour of a hovered or clicked link's element.
  std::string SelectionColor = "#FF007070";

  void CaretMoved(THtmlEditorCore& Core) override;

  // The HTML shown last, and the element the last click chose.
  const std::string& GetPathHTML() const { return PathHTML; }
  const TElement* GetSelectedElement() const { return SelectedElement; }
  // The element a link of the path names (its "id" N: N levels above the
  // innermost element of the path), or null.
  TElement* LinkTarget(TElement* Link) const;

  void DoURLEnter(TElement* Element) override;
  void DoURLExit(TElement* Element) override;

 private:
  // The link (the "a" element) Element is in, or null.
  static TElement* LinkOf(TElement* Element);
  void LinkClicked(TElement* Element);
  // The edit-frame mark cleared in the whole edited document.
  void ClearFrames();
  void RepaintEditor();
  void EditorDestroyed();

  THtmlEditor* Editor = nullptr;
  QMetaObject::Connection EditorGone;
  uint32_t SavedHighlightColor = 0;
  bool SavedHighlightBlock = false;
  bool Hovering = false;
  std::string PathHTML;
  // Compared with the caret element only, never followed.
  const TElement* SelectedElement = nullptr;
  // The innermost element of the path as a node index of the edited
  // document (an index stays valid, or names another element, when the tree
  // changes; a pointer could be left dangling); -1 for none.
  int32_t PathTopIndex = -1;
};

}  // namespace ht
