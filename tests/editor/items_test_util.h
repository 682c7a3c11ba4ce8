// A headless context panel over the test editor: open an item's drop-down,
// find its choices, hover and click them as the panel window would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/htmledit_items1.h"
#include "tests/editor/editor_test_util.h"

namespace ht::edittest {

class ItemsTest : public EditorTest {
 protected:
  void TearDown() override {
    ContextFocusEditor() = nullptr;
    ContextInputQuery() = nullptr;
    ContextColorDialog() = nullptr;
    EditorTest::TearDown();
  }
  // A shown panel holding one item of Class.
  THtEditContextItem* ShowItem(const THtContextItemClass& Class) {
    Bar = std::make_unique<THtEditContextPanel>(&Editor, nullptr);
    Bar->AddItem(Class);
    Bar->ShowAt(0, 0, nullptr);
    return Bar->GetItem(0);
  }
  // Clicks the item's button; the drop-down document (null when closed).
  THtDocument* Click(THtEditContextItem* Item) {
    THtDocument* d = Bar->GetDocument();
    TElement* e = d->GetElementById(d, Item->Id);
    EXPECT_NE(e, nullptr) << WideToUtf8(Item->Id);
    Bar->ElementClick(e, 1, 0);
    return Item->IsSubPanelVisible() ? Item->SubPanel->GetDocument() : nullptr;
  }
  // The elements of D having the attribute Attr (with Value when given).
  static std::vector<TElement*> With(THtDocument* D, const char16_t* Attr, const char16_t* Value = nullptr) {
    std::vector<TElement*> out;
    for (TElement* e = D ? D->NextElement() : nullptr; e; e = e->NextElement())
      if (!e->IsTextNode() && e->HasAttribute(Attr) && (!Value || WStringView(e->GetAttribute(Attr)) == Value))
        out.push_back(e);
    return out;
  }
  static TElement* Id(THtDocument* D, const char16_t* Id) { return D->GetElementById(D, Id); }
  void Hover(THtEditContextItem* Item, TElement* E) { Item->SubPanel->ElementEnter(E); }
  void Choose(THtEditContextItem* Item, TElement* E) { Item->SubPanel->ElementClick(E, 1, 0); }
  // Selects characters From..To (caret indexes) of the Nth text.
  void Select(int Nth, int32_t From, int32_t To) {
    Editor.SetCaret(Text(Nth), To, true, false);
    Doc->Selection.SetStart(Text(Nth), From);
    Doc->Selection.SetEnd(Text(Nth), To);
  }
  int32_t Undos() { return Editor.GetUndoStack().GetCount(); }
  std::string ButtonText(THtEditContextItem* Item) {
    THtDocument* d = Bar->GetDocument();
    return WideToUtf8(d->GetElementById(d, Item->Id)->GetInnerText());
  }

  std::unique_ptr<THtEditContextPanel> Bar;
};

}  // namespace ht::edittest
