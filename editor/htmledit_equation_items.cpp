// The equation tool bar: eleven buttons whose drop-downs insert MathML
// templates at the formula's caret (the symbol list types its symbols),
// and the HTML editor's "equation" button with its sample formulas.
#include <algorithm>
#include <array>

#include "editor/htmledit.h"
#include "editor/htmledit_equation.h"
#include "editor/htmledit_equation_list.h"
#include "editor/htmledit_util.h"
#include "markup/htmlpars_tree.h"
#include "render/htmldraw.h"
#include "svg/htmathml.h"

namespace ht {

// Connects clicks in the drop-downs to the formula or to the HTML document. A button's GetHTML
// draws its face and also records the list class and width that its Click will use; the list then
// fetches its HTML from MathChoiceListHTML under the button's name. A click on a choice box comes
// back to the button's SubPanelClick, which finds the equation editor through MathEditorOf and
// calls InsertTemplate or InsertSymbol. Both save an undo state before they change the formula.
// The HTML editor's button instead inserts a math element into the page and opens the equation
// editor on it.
THtMathToolBar::THtMathToolBar(THtMathEditorCore& AMathEditor)
    : THtEditContextPanel(AMathEditor.Owner, nullptr), MathEditor(AMathEditor) {}

// Climbs from a panel to the item that opened it and on to that item's panel, until it meets the
// tool bar. A drop-down one level below the bar is resolved in the second round. The limit of 16
// rounds ends the walk even if the parent links form a ring; the result is null when no tool bar
// is found, so callers must test it.
THtMathEditorCore* MathEditorOf(THtEditContextPanel* Panel) {
  for (int guard = 0; Panel && guard < 16; ++guard) {
    if (auto* bar = dynamic_cast<THtMathToolBar*>(Panel)) return &bar->MathEditor;
    Panel = Panel->ParentItem ? Panel->ParentItem->Panel : nullptr;
  }
  return nullptr;
}

// ---- Buttons and their drop-downs --------------------------------------------------------

void THtMathContextItem::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  // ListClass and SubPanelWidth are filled in by the button's GetHTML, so the button must have
  // been rendered before it can open its list.
  ShowSubPanelAtElement(Element ? Element : GetElement(), ListClass, SubPanelWidth);
}

// Handles a click inside the open drop-down. When anything is missing or the template is refused,
// it returns early and leaves the list open for another choice; the list is hidden and the focus
// handed back only after a successful insertion.
void THtMathContextItem::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  // Box puts the id "math" on the div around a choice, so clicks that land on an element with
  // another id are ignored here.
  if (!Element || Element->GetId() != u"math") return;
  // The template is the math element inside the box, not the box itself; the positioning div must
  // not reach the formula.
  THtNode* math = Element->FindChild(u"math");
  THtMathEditorCore* editor = MathEditorOf(Panel);
  if (!math || !editor) return;
  if (!editor->InsertTemplate(*math)) return;
  HideSubPanel();
  if (editor->OnTakeFocus) editor->OnTakeFocus();
}

namespace {

// A drop-down: its HTML is the list of the button Owner.
#define HT_MATH_LIST(Cls, OwnerName)                                          \
  class Cls : public THtEditContextItem {                                     \
   public:                                                                    \
    using THtEditContextItem::THtEditContextItem;                             \
    HT_CONTEXT_ITEM_CLASS(Cls, &THtMathContextItem::Always)                   \
    WString GetHTML() override { return MathChoiceListHTML(OwnerName); }      \
  };
// The quoted name is the lookup key and must equal an ItemClass in MathChoiceLists letter for
// letter. A name that is not found compiles all the same and gives a drop-down with empty HTML.
HT_MATH_LIST(THtMathContextCharList, "THtMathContextChar")
HT_MATH_LIST(THtMathContextFracList, "THtMathContextFrac")
HT_MATH_LIST(THtMathContextIndexList, "THtMathContextIndex")
HT_MATH_LIST(THtMathContextRootList, "THtMathContextRoot")
HT_MATH_LIST(THtMathContextIntegralList, "THtMathContextIntegral")
HT_MATH_LIST(THtMathContextSumList, "THtMathContextSum")
HT_MATH_LIST(THtMathContextFencedList, "THtMathContextFenced")
HT_MATH_LIST(THtMathContextFuncList, "THtMathContextFunc")
HT_MATH_LIST(THtMathContextDiacriticList, "THtMathContextDiacritic")
HT_MATH_LIST(THtMathContextLimList, "THtMathContextLim")
HT_MATH_LIST(THtMathContextMatrixList, "THtMathContextMatrix")
HT_MATH_LIST(THtEditContextEquationList, "THtEditContextEquation")
#undef HT_MATH_LIST

WString ButtonHTML(WStringView Id, WStringView Style, WStringView Inner) {
  // Style is appended inside the still open style attribute, after "height: 30px;". It must
  // therefore be plain CSS declarations without double quotes, or empty.
  return u"<div class=\"ecbutton down\" id=\"" + WString(Id) + u"\" style=\"text-align: center; width: 30px; height: 30px;" +
         WString(Style) + u"\">" + WString(Inner) + u"</div>";
}

// GetHTML does more than return markup: it sets the Id, SubPanelWidth and ListClass that the
// inherited Click reads later. The same AId goes into the member and into the div's id, which
// keeps the two equal. The list class must be declared above the use of the macro.
#define HT_MATH_BUTTON(Cls, AId, Width, List, Style, Inner)                                  \
  class Cls : public THtMathContextItem {                                                    \
   public:                                                                                   \
    using THtMathContextItem::THtMathContextItem;                                            \
    HT_CONTEXT_ITEM_CLASS(Cls, &THtMathContextItem::Always)                                  \
    WString GetHTML() override {                                                             \
      Id = AId;                                                                              \
      SubPanelWidth = Width;                                                                 \
      ListClass = &List::Class();                                                            \
      return ButtonHTML(AId, Style, Inner);                                                  \
    }                                                                                        \
  };

// Makes the button the reference box for absolutely positioned content. The faces of
// THtMathContextIndex and THtMathContextSum use "position: absolute" and would otherwise be placed
// against some outer element.
constexpr char16_t kRel[] = u" position: relative";

// The arguments are class, id, drop-down width, list class, extra button style and face. The face
// is only a picture; what gets inserted comes from the list, so the two can be changed
// independently.
HT_MATH_BUTTON(THtMathContextFrac, u"mfrac", 300, THtMathContextFracList, u"",
               u"<math style=\"position: relative; font-size: 16px; top: -5px\"><mfrac><mi>x</mi><mi>y</mi></math>")
HT_MATH_BUTTON(THtMathContextIndex, u"mindex", 300, THtMathContextIndexList, kRel,
               u"<math style=\"font-size: 20px; position: absolute; top: 10px;\"><msup><mi>e</mi><mi>x</mi></math>")
HT_MATH_BUTTON(THtMathContextRoot, u"mroot", 300, THtMathContextRootList, kRel,
               u"<math style=\"font-size: 18px; position: relative; top: 5px; left: -2px\"><mroot><mi>x</mi><mi>n</mi>"
               u"</mroot></math>")
HT_MATH_BUTTON(THtMathContextIntegral, u"mintegral", 300, THtMathContextIntegralList, kRel,
               u"<math style=\"font-size: 18px\"><msubsup><mo stretchy=\"false\">&int;</mo><mi>x</mi><mi>-x</mi></msubsup>"
               u"</math>")
HT_MATH_BUTTON(THtMathContextSum, u"msum", 400, THtMathContextSumList, kRel,
               u"<math style=\"font-size: 14px; position: absolute; top:-2px\"><mrow><munderover><mo stretchy=\"false\">"
               u"&Sum;</mo><mi>i=o</mi><mi>n</mi></munderover></mrow></math>")
HT_MATH_BUTTON(THtMathContextFenced, u"mfenced", 400, THtMathContextFencedList, kRel,
               u"<span style=\"font-size: 20px\">{()}</span>")
HT_MATH_BUTTON(THtMathContextFunc, u"mfunc", 300, THtMathContextFuncList, kRel,
               u"<span style=\"font-size: 16px; position: relative; top: 4px\">sin &theta;</span>")
HT_MATH_BUTTON(THtMathContextDiacritic, u"diacritic", 400, THtMathContextDiacriticList, kRel,
               u"<span style=\"font-size: 20px; font-family: 'Century Gothic'\">&#228;</span>")
HT_MATH_BUTTON(THtMathContextLim, u"lim", 400, THtMathContextLimList, kRel,
               u"<math><munder><mrow><mi mathvariant=\"normal\">l</mi><mi mathvariant=\"normal\">i</mi><mi "
               u"mathvariant=\"normal\">m</mi></mrow><mrow><mi>n</mi><mo>&rarr;</mo><mi>&infin;</mi></mrow></munder></math>")
HT_MATH_BUTTON(THtMathContextMatrix, u"matrix", 500, THtMathContextMatrixList, kRel,
               u"<math style=\"font-size: 10px\"><mfenced close=\"]\" open=\"[\"><mrow><mtable><mtr><mtd><mn>1</mn></mtd>"
               u"<mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>1</mn></mtd></mtr></mtable></mrow></mfenced>"
               u"</math>")
#undef HT_MATH_BUTTON

// The symbol button types the chosen symbol and keeps its list open.
class THtMathContextChar : public THtMathContextItem {
 public:
  using THtMathContextItem::THtMathContextItem;
  // Written out instead of using HT_MATH_BUTTON because it needs its own SubPanelClick; GetHTML
  // has to make the same three assignments as the macro.
  HT_CONTEXT_ITEM_CLASS(THtMathContextChar, &THtMathContextItem::Always)
  WString GetHTML() override {
    Id = u"char";
    SubPanelWidth = 500;
    ListClass = &THtMathContextCharList::Class();
    return ButtonHTML(u"char", u"",
                      u"<span style=\"position: relative; top: 5px; font-size: 20px\">&ForAll;</span>");
  }
  // The symbol boxes hold bare text and no math child, so the inherited handler would return
  // without inserting anything. This one reads the text of the box instead.
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override {
    (void)Button, (void)Shift;
    if (!Element || Element->GetId() != u"math") return;
    THtMathEditorCore* editor = MathEditorOf(Panel);
    if (!editor) return;
    WString text = Element->GetPlainText();
    const size_t a = text.find_first_not_of(u" \t\r\n");
    const size_t b = text.find_last_not_of(u" \t\r\n");
    // Cuts the white space around the symbol: for a blank, one character and a blank, a and b are
    // both 1 and substr(1, 1) remains. Text of nothing but white space gives npos for a and
    // becomes empty, which InsertSymbol refuses.
    text = a == WString::npos ? WString() : text.substr(a, b - a + 1);
    if (editor->InsertSymbol(text) && editor->OnTakeFocus) editor->OnTakeFocus();
  }
};

}  // namespace

// The span looks into a static array, so it stays valid after the return. The order of the entries
// is the order of the buttons. The array size must match the number of entries: a larger size
// would leave null pointers at the end, and CreateToolBar dereferences each one.
std::span<const THtContextItemClass* const> MathToolBarItemClasses() {
  static const std::array<const THtContextItemClass*, 11> kItems = {
      &THtMathContextChar::Class(),      &THtMathContextFrac::Class(),   &THtMathContextIndex::Class(),
      &THtMathContextRoot::Class(),      &THtMathContextIntegral::Class(), &THtMathContextSum::Class(),
      &THtMathContextFenced::Class(),    &THtMathContextFunc::Class(),   &THtMathContextDiacritic::Class(),
      &THtMathContextLim::Class(),       &THtMathContextMatrix::Class(),
  };
  return kItems;
}

// Builds the bar on the first call and returns the same one afterwards; the Factory of a later
// call is ignored once the bar exists.
THtEditContextPanel& THtMathEditorCore::CreateToolBar(const THtContextViewFactory& Factory) {
  if (!ToolBar) {
    auto bar = std::make_unique<THtMathToolBar>(*this);
    bar->Zoom = 1;
    bar->ViewFactory = Factory;
    for (const THtContextItemClass* c : MathToolBarItemClasses()) bar->AddItem(*c);
    // Stored only when all items are in, so an exception while adding them leaves no half-filled
    // bar behind.
    ToolBar = std::move(bar);
  }
  return *ToolBar;
}

// ---- Inserting templates and symbols -------------------------------------------------------

bool THtMathEditorCore::InsertTemplateHTML(const WString& Html) {
  if (!Document || !Document->CaretElement) return false;
  // The same repair as the math element's own source: entities, unclosed
  // and stray tags.
  const WString xml = MathMLFromHTML(Html);
  // Saved before the insertion, because the undo entry has to hold the formula as it was.
  SaveUndo();
  try {
    Document->CaretElement->InsertFragment(xml, Document->CaretIndex);
  } catch (const EHtXML&) {
    // Takes back the entry just saved. Besides offering an undo step that does nothing, a leftover
    // entry would make CloseMathEditor treat the formula as changed, since it tests whether
    // UndoStack is empty.
    UndoStack.pop_back();
    return false;
  }
  Refresh();
  return true;
}

// Turns the node from the drop-down into MathML text and passes it on to InsertTemplateHTML, which
// does the undo and caret work. A node that cannot be converted gives false before any undo state
// is saved.
bool THtMathEditorCore::InsertTemplate(THtNode& MathNode) {
  if (!Document || !Document->CaretElement) return false;
  WString xml;
  try {
    xml = MathMLFromHTMLNode(MathNode);
  } catch (const EHtXML&) {
    return false;
  }
  return InsertTemplateHTML(xml);
}

// Inserts characters, not markup: a "<" chosen from the list arrives as text and is not parsed.
// There is no fragment to reject, hence no undo entry to take back as in InsertTemplateHTML.
bool THtMathEditorCore::InsertSymbol(const WString& Text) {
  if (!Document || !Document->CaretElement || Text.empty()) return false;
  SaveUndo();
  Document->CaretElement->InsertText(Text, Document->CaretIndex);
  Refresh();
  return true;
}

// ---- The HTML editor's equation button ---------------------------------------------------------

bool THtEditContextEquation::Available(THtmlEditorCore* Editor, bool Compact) {
  (void)Compact;
  // Without an editor or a caret element the button stays available; it is refused only when the
  // caret element is a replaced one.
  TElement* caret = Editor ? Editor->GetCaretElement() : nullptr;
  return !(caret && caret->IsReplaced());
}

WString THtEditContextEquation::GetHTML() {
  // Unlike the tool bar buttons, this one leaves ListClass alone, because its Click names the list
  // class and the width 300 directly. A new width has to be entered in both places.
  Id = u"equation";
  SubPanelWidth = 300;
  return u"<div class=\"ecbutton down\" id=\"equation\" style=\"text-align: center; position: relative;height:15px;\">"
         u"<div style=\"position: absolute; top: -1.5px; color: steelblue;\"><span style=\"font-size: "
         u"20px;position:absolute;\">&pi;</span></div></div>";
}

void THtEditContextEquation::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  ShowSubPanelAtElement(Element ? Element : GetElement(), &THtEditContextEquationList::Class(), 300);
}

// Puts the whole math element into the HTML document at the caret, whereas the tool bar inserts
// into an open formula. It needs a caret and an editable document, and saves the caret's block for
// undo before the insertion.
void THtEditContextEquation::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  if (!Element || Element->GetId() != u"math") return;
  THtNode* math = Element->FindChild(u"math");
  THtmlEditorCore& editor = GetEditor();
  if (!math || !editor.GetCaretElement() || !editor.CanEdit()) return;
  if (TElement* block = EditorBlockOf(editor.GetCaretElement()))
    editor.SaveUndoState(block, THtUndoKind::ukGeneral);
  // Well-formed MathML goes into the document; the formula's own repair
  // has settled entities and stray tags.
  WString html;
  try {
    html = MathMLFromHTMLNode(*math);
  } catch (const EHtXML&) {
    return;
  }
  TElement* inserted = editor.InsertHTML(html);
  HideSubPanel();
  // HideSubPanel closes the list; this also hides the panel that holds the button, before the
  // equation editor opens over the page.
  Panel->Hide();
  // Goes straight on to editing the new formula, which is how the sample with an empty mrow serves
  // to start a blank one.
  if (inserted && inserted->Tag == u"math") editor.EditMath(inserted);
}

}  // namespace ht
