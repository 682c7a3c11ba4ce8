// The image placement buttons, the spelling panel's items, the single
// alignment drop-down of narrow docked bars, and the copy and print
// buttons.
#include "editor/htmledit_items_misc.h"

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "document/htservices.h"
#include "editor/htmledit.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_util.h"
#include "markup/htmlpars_entities.h"

namespace ht {

namespace {

// Implements context buttons that work at the caret: placing a picture, replacing or learning a
// word, choosing an alignment, copying and printing. GetHTML builds an item's markup, UpdateState,
// where overridden, brings it in line with the caret, and a click acts through the editor. The
// handlers that change elements themselves share one order: check that editing is allowed, save
// the undo state, change, mark and announce the change, finish the undo step, then call
// AfterChange. The image buttons are one class told apart by Kind, and the alignment button and
// its list share the codes 3 to 6.
TElement* CaretPicture(THtmlEditorCore& Editor) {
  TElement* c = Editor.GetCaretElement();
  return c && !c->IsTextNode() && c->IsReplaced() ? c : nullptr;
}

// The picture beside, inside or above grey text lines.
const char16_t* ImageIcon(int32_t Kind) {
  switch (Kind) {
    case 0:
      return u"<rect x=\"0\" y=\"0\" width=\"220\" height=\"200\" fill=\"#2196F3\"/>"
             u"<path stroke=\"gray\" stroke-width=\"40\" d=\"M260,20 h252 M260,100 h252 M260,180 h252 M0,280 h512 "
             u"M0,360 h512\"/>";
    case 1:
      return u"<rect x=\"292\" y=\"0\" width=\"220\" height=\"200\" fill=\"#2196F3\"/>"
             u"<path stroke=\"gray\" stroke-width=\"40\" d=\"M0,20 h252 M0,100 h252 M0,180 h252 M0,280 h512 "
             u"M0,360 h512\"/>";
    case 2:
      return u"<path stroke=\"gray\" stroke-width=\"40\" d=\"M0,20 h512 M0,100 h140 M372,100 h140 M0,360 h512\"/>"
             u"<rect x=\"160\" y=\"60\" width=\"192\" height=\"220\" fill=\"#2196F3\"/>";
    default:
      return u"<path stroke=\"gray\" stroke-width=\"40\" d=\"M0,20 h512 M0,360 h512\"/>"
             u"<rect x=\"100\" y=\"70\" width=\"312\" height=\"230\" fill=\"#2196F3\"/>";
  }
}

const char16_t* ImageItemId(int32_t Kind) {
  static constexpr const char16_t* kIds[4] = {u"imageleft", u"imageright", u"imageinline", u"imageclear"};
  // The mask keeps the index within the four entries. Their order must follow the Kind numbers
  // used by ImageIcon, UpdateState and Click.
  return kIds[Kind & 3];
}

// Maps the ids that THtEditContextAlignList writes to the editor's alignment codes. The codes do
// not follow the visible order: center is 5 and right is 4. Zero means no alignment was hit, and
// SubPanelClick then sets nothing.
int32_t AlignCodeOf(WStringView Id) {
  if (Id == u"left") return 3;
  if (Id == u"center") return 5;
  if (Id == u"right") return 4;
  if (Id == u"full") return 6;
  return 0;
}

}  // namespace

WString AlignmentIcon(int32_t Code) {
  const char16_t* lines = nullptr;
  switch (Code) {
    case 3: lines = u"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14"; break;
    case 5: lines = u"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14"; break;
    case 4: lines = u"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14"; break;
    case 6: lines = u"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14"; break;
    // An unknown code gives an empty string, so the button shows no icon rather than a wrong one.
    default: return {};
  }
  return WString(u"<svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\"><path stroke=\"windowtext\" d=\"") +
         lines + u"\"/></svg>";
}

// ---- Image placement ------------------------------------------------------------------------

bool THtEditContextImageItem::Available(THtmlEditorCore* Editor, bool Compact) {
  (void)Compact;
  // A selection hides the buttons, because they act on the single picture at the caret.
  if (!Editor || Editor->HasSelection()) return false;
  TElement* c = Editor->GetCaretElement();
  return c && (c->Tag == u"img" || c->Tag == u"svg");
}

WString THtEditContextImageItem::GetHTML() {
  Id = ImageItemId(Kind());
  return u"<div id=\"" + Id +
         u"\" class=\"ecbutton fade\" style=\"width:20px\"><svg width=\"18\" height=\"18\" viewBox=\"0 -60 512 452\" "
         u"shape-rendering=\"crispEdges\" style=\"position:absolute\">" +
         ImageIcon(Kind()) + u"</svg></div>";
}

void THtEditContextImageItem::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  TElement* img = CaretPicture(GetEditor());
  TBaseElementStyle* s = img ? img->GetStyle() : nullptr;
  // Without a picture or its style there is nothing to compare, and the button keeps the state it
  // had.
  if (!s) return;
  const TFloat f = s->GetFloat();
  const bool floats = f == TFloat::fLeft || f == TFloat::fRight;
  bool on = false;
  switch (Kind()) {
    // A float counts only without a clear: a left-floated picture whose Clear is not 0 lights none
    // of the four buttons, as the last two cases require no float at all.
    case 0: on = f == TFloat::fLeft && s->Clear == 0; break;
    case 1: on = f == TFloat::fRight && s->Clear == 0; break;
    // Inline-block counts as inline too, although Click writes plain "inline".
    case 2: on = !floats && (s->Display == TDisplayStyle::dsInline || s->Display == TDisplayStyle::dsInlineBlock); break;
    default: on = !floats && s->Display == TDisplayStyle::dsBlock; break;
  }
  SetActive(on);
}

void THtEditContextImageItem::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  THtmlEditorCore& editor = GetEditor();
  TElement* img = CaretPicture(editor);
  // The parent is needed because the undo state is saved for it, not for the picture.
  if (!img || !img->GetParentElement() || !editor.IsEditableElement(img)) return;
  editor.SaveUndoState(img->GetParentElement(), THtUndoKind::ukGeneral, true);
  // In HTML, align="left" or "right" on a picture makes it float. Left in place, it would go on
  // floating the picture after the inline and clear cases remove the float property.
  if (img->Attributes) img->Attributes->Remove(u"align");
  switch (Kind()) {
    case 0: MergeInlineStyle(img, u"float: left"); break;
    case 1: MergeInlineStyle(img, u"float: right"); break;
    case 2:
      // CSS treats a floated box as a block whatever its display says, so the float must go for
      // "display: inline" to have an effect.
      RemoveInlineStyleProperty(img, u"float");
      MergeInlineStyle(img, u"display: inline");
      break;
    default:
      RemoveInlineStyleProperty(img, u"float");
      MergeInlineStyle(img, u"display: block");
      break;
  }
  img->InvalidateStyle(true);
  editor.SetModified(true);
  editor.DocumentChanged(true);
  editor.FinishUndoStep();
  if (editor.AfterChange) editor.AfterChange();
}

// ---- Spelling -------------------------------------------------------------------------------

THtEditContextSpellItem::THtEditContextSpellItem(THtEditContextPanel& APanel, const WString& AWord)
    : THtEditContextHTMLItem(APanel), Word(AWord) {
  Id = Word;
}

WString THtEditContextSpellItem::GetHTML() {
  // Word is public and may be set after construction, so the id is taken from it again each time
  // the markup is built.
  Id = Word;
  // The word is encoded once for the attribute and once for the text, so that a quote or ampersand
  // in it cannot break the markup.
  return u"<div id=\"" + HTMLEncodeAttr(Word) + u"\" class=\"ecbutton\" style=\"width: 150px; text-align:left\">" +
         HTMLEncode(Word) + u"</div>";
}

void THtEditContextSpellItem::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  // The panel closes even when the checks below refuse the replacement. Word is still read
  // afterwards, so hiding must not destroy this item.
  Panel->Hide();
  if (!doc || !editor.CanEdit() || Word.empty()) return;
  // The whole word at the caret, whatever part of it was selected.
  doc->Selection.Clear();
  if (!editor.SelectWordAtCaret()) return;
  TDocSelection& sel = doc->Selection;
  TElement* text = sel.GetFirstElement();
  // The word must lie within one text node, since the caret is later set by an offset in that
  // node. A word split by formatting, such as one half in bold, is left as it is.
  if (!text || !text->IsTextNode() || sel.GetLastElement() != text || !editor.IsEditableElement(text)) return;
  // Taken before ReplaceText and Clear, which change the selection it comes from. With a start of
  // 10 and the new word "their", the caret ends at 10 + 5 = 15.
  const int32_t first = sel.GetFirstOffset();
  editor.SaveUndoState(text->GetParentElement(), THtUndoKind::ukGeneral, true);
  sel.ReplaceText(Word);
  sel.Clear();
  editor.SetModified(true);
  editor.DocumentChanged(true);
  // The caret stands right after the new word.
  editor.SetCaret(text, first + int32_t(Word.size()), true, false);
  editor.FinishUndoStep();
  if (editor.AfterChange) editor.AfterChange();
}

WString THtEditContextSpellAddItem::GetHTML() {
  Id = Word;
  // Says what it does: the flagged word is no suggestion for itself.
  return u"<div id=\"" + HTMLEncodeAttr(Word) +
         u"\" class=\"ecbutton\" style=\"width: 150px; text-align:left;\">Add \u201C<span style=\"color:green;"
         u"text-decoration:underline;text-decoration-color:green;text-decoration-style:wavy\">" +
         HTMLEncode(Word) + u"</span>\u201D</div>";
}

void THtEditContextSpellAddItem::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  // Without a checker or a word nothing is learned, but the panel still closes and the marks are
  // still refreshed.
  if (const auto& checker = HtSpellChecker(); checker && !Word.empty()) checker->AddWord(Word);
  Panel->Hide();
  // Every flow's misspelling marks are worked out again at the next paint.
  THtmlEditorCore& editor = GetEditor();
  // Setting the flag to the value it already has is not idle: this call is what has the marks
  // worked out again.
  editor.SetSpellChecking(editor.GetSpellChecking());
  // There is no undo step and no SetModified here, because the dictionary changed and the text did
  // not.
  editor.DocumentChanged(true);
}

WString THtEditContextSpellNext::GetHTML() {
  Id = u"spellnext";
  return u"<div class=\"ecbutton fade\" id=\"spellnext\"><svg width=\"16\" height=\"16\" viewBox=\"4 0 48 44\"><path "
         u"d=\"M0 0h48v48H0z\"/><path fill=\"windowtext\" d=\"M24.89 32h4.18L18.86 6h-3.71L4.93 32h4.18l2.25-6h11.29l2.24 "
         u"6zM12.86 22 17 10.95 21.14 22h-8.28zm30.31 1.17L27 39.34 19.66 32l-2.83 2.83L27 45l19-19-2.83-2.83z\"/></svg>"
         u"</div>";
}

void THtEditContextSpellNext::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  GetEditor().SpellNext();
}

void FillSpellingPanel(THtmlEditorCore& Editor, THtEditContextPanel& Panel) {
  const WString word = Editor.GetWordAtCaret();
  // With no word at the caret the panel gets nothing, not even the item for adding a word.
  if (word.empty()) return;
  std::vector<WString> suggestions;
  // Without a checker the list stays empty, and the panel holds just the item for adding the word.
  if (const auto& checker = HtSpellChecker()) checker->Suggest(word, SpellLanguageOf(Editor.GetCaretElement()), suggestions);
  for (const WString& s : suggestions) {
    // Empty suggestions and the word itself are passed over together with their line break. For
    // "teh" with the suggestions "the", "teh" and an empty text, the panel gets "the", a break and
    // the add item.
    if (s.empty() || s == word) continue;
    Panel.AddItemObject(std::make_unique<THtEditContextSpellItem>(Panel, s));
    Panel.AddItem(THtEditContextLineBreak::Class());
  }
  Panel.AddItemObject(std::make_unique<THtEditContextSpellAddItem>(Panel, word));
}

// ---- Alignment drop-down ----------------------------------------------------------------------

bool THtEditContextAlign::Available(THtmlEditorCore* Editor, bool Compact) {
  if (!Compact) return false;
  if (!Editor) return true;
  // Exactly when the four alignment buttons are not shown.
  return !(Editor->ClientWidth * 96 > 1000 * Editor->Host.GetDPI());
}

WString THtEditContextAlign::GetHTML() {
  Id = u"align";
  SubPanelItemClass = &THtEditContextAlignList::Class();
  // Remembered together with the icon built from it, so that UpdateState can tell when the icon no
  // longer fits the caret.
  ShownAlign = GetEditor().GetCaretAlign();
  return u"<div id=\"align\" class=\"ecbutton down fade\" style=\"width:18px\">" + AlignmentIcon(ShownAlign) +
         u"</div>";
}

void THtEditContextAlign::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  const int32_t align = GetEditor().GetCaretAlign();
  // The markup is replaced only when the alignment differs from the one shown, not at every
  // update.
  if (align == ShownAlign) return;
  GetElement()->SetInnerHTML(AlignmentIcon(align));
  ShownAlign = align;
}

void THtEditContextAlign::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  // The code is read while the drop-down is still open, because Element belongs to it and is not
  // touched after HideSubPanel. A click that hit no element gives 0.
  const int32_t code = Element ? AlignCodeOf(WStringView(Element->GetId())) : 0;
  // The drop-down closes first (no preview ran, so nothing is rolled
  // back); the choice is then one ordinary undo step.
  HideSubPanel();
  // Zero just closes the drop-down and leaves the alignment alone.
  if (code) GetEditor().SetAlign(code);
}

WString THtEditContextAlignList::GetHTML() {
  WString html;
  // Each name serves as the element's id and, through AlignCodeOf, picks its icon. A name added
  // here needs an entry there and in AlignmentIcon, or it gets no icon and its click does nothing.
  for (const char16_t* name : {u"left", u"center", u"right", u"full"})
    html += WString(u"<div id=\"") + name + u"\" class=\"ecbutton fade\">" + AlignmentIcon(AlignCodeOf(name)) +
            u"</div>";
  return html;
}

// ---- Copy and print ---------------------------------------------------------------------------

WString THtEditContextCopy::GetHTML() {
  Id = u"copy";
  return u"<div id=\"copy\" class=\"ecbutton fade\" style=\"width: 17px\"><svg fill=\"#000000\" height=\"16\" "
         u"width=\"16\" viewBox=\"0 -2 64 62\"><path fill=\"none\" stroke=\"windowtext\" stroke-width=\"6\" "
         u"d=\"M22 3h24l12 12v32H22z\"/><path fill=\"none\" stroke=\"windowtext\" stroke-width=\"6\" "
         u"d=\"M14 15H6v42h32v-6\"/></svg></div>";
}

void THtEditContextCopy::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  GetEditor().CopyToClipboard();
}

bool THtEditContextPrint::Available(THtmlEditorCore* Editor, bool Compact) {
  (void)Editor, (void)Compact;
  // Offers the button when at least one of the two ways that Click tries is present, so the two
  // tests must change together.
  return HtPrintPreview() != nullptr || ContextDialogs().ExportPDF != nullptr;
}

WString THtEditContextPrint::GetHTML() {
  Id = u"print";
  return u"<div id=\"print\" class=\"ecbutton fade\" title=\"" + HTMLEncodeAttr(Translate(u"printbtn_hint", u"Print")) +
         u" (p)\" style=\"width:16px;height:18px\"><svg width=\"16\" height=\"16\" viewBox=\"0 0 64 64\" "
         u"fill=\"windowtext\"><path fill=\"windowtext\" d=\"M16 4h32v14H16zM6 22h52a4 4 0 0 1 4 4v22H50v-8H14v8H2V26a4 4 0 "
         u"0 1 4-4z\"/><path fill=\"windowtext\" d=\"M18 44h28v16H18z\"/></svg></div>";
}

void THtEditContextPrint::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  // A copy of the pointer: the service may be released while it runs.
  THtDocument* doc = GetEditor().GetDocument();
  if (!doc) return;
  // The preview service comes first, and the PDF export runs only where there is none. The shared
  // pointer lives through the whole if statement and so keeps the service alive until Preview
  // returns.
  if (std::shared_ptr<IHtPrintPreview> preview = HtPrintPreview())
    preview->Preview(doc, 800, 1200, u"Preview");
  else if (const auto& pdf = ContextDialogs().ExportPDF)
    pdf(doc);
}

}  // namespace ht
