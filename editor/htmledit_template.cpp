// Template storage and how the editor shows template fields: the variable
// tree, the lookup of dotted names in it, and the display text of an
// "xtemplate" field by the editor's template mode.
#include "editor/htmledit_template.h"

#include <vector>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

constexpr WStringView kTemplateRoot = u"<varibles/>";

// A plain XML name: no query syntax can hide in it.
bool IsTemplateName(WStringView W) {
  if (W.empty()) return false;
  for (char16_t c : W) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                    c == u'_' || c == u'-' || c == u':' || c >= 0x80;
    if (!ok) return false;
  }
  return !(W[0] >= u'0' && W[0] <= u'9') && W[0] != u'-';
}

// The first node on Path[I..] below Node in document order (depth first
// over the children in their order).
THtNode* FindTemplatePath(THtNode* Node, const std::vector<WString>& Path, size_t I) {
  if (I == Path.size()) return Node;
  for (int32_t k = 0, n = Node->GetCount(); k < n; ++k) {
    THtNode* c = Node->GetChild(k);
    if (c->NodeType != THtmlTokenKind::tkName || WStringView(c->Tag) != Path[I]) continue;
    if (THtNode* found = FindTemplatePath(c, Path, I + 1)) return found;
  }
  return nullptr;
}

}  // namespace

THtTemplateStorage::THtTemplateStorage() : Variables(THtXMLNode::CreateXML(WString(kTemplateRoot))) {}

THtTemplateStorage::~THtTemplateStorage() = default;

void THtTemplateStorage::LoadVariables(const WString& XML) {
  Variables = THtXMLNode::CreateXML(WString(kTemplateRoot));
  Variables->LoadXML(XML);
}

THtNode* THtTemplateStorage::FindVariable(WStringView Name) const {
  if (const size_t p = Name.find(u'('); p != WStringView::npos) Name = Name.substr(0, p);
  std::vector<WString> path;
  size_t start = 0;
  while (true) {
    const size_t dot = Name.find(u'.', start);
    const WStringView word = Name.substr(start, dot == WStringView::npos ? WStringView::npos : dot - start);
    if (!IsTemplateName(word)) return nullptr;
    path.emplace_back(word);
    if (dot == WStringView::npos) break;
    start = dot + 1;
  }
  // Names deeper than any sane tree are no names.
  if (path.size() > 64) return nullptr;
  return FindTemplatePath(Variables.get(), path, 0);
}

// ---- The display text of template fields ----------------------------------------------------

WString THtmlEditorCore::TemplateFieldText(const WString& Param) const {
  WStringView text = Param;
  WString prefix;
  int32_t count = 0;
  // Section openers "{{#name}}" in front of the field.
  while (text.starts_with(u"{{#")) {
    text.remove_prefix(3);
    const size_t end = text.find(u"}}");
    const WStringView name = text.substr(0, end);
    text = end == WStringView::npos ? WStringView() : text.substr(end + 2);
    if (IsTemplateFunction && IsTemplateFunction(WString(name))) {
      prefix += WString(name) + u"(";
      ++count;
    }
  }
  WString result;
  if (text.starts_with(u"{{")) {
    text.remove_prefix(2);
    const WStringView name = text.substr(0, text.find(u"}}"));
    if (THtNode* node = Templates.FindVariable(name)) {
      WString collected;
      if (TemplateMode == THtTemplateMode::htmValue) {
        collected = WString(node->GetAttribute(u"sample"));
      } else {
        THtNode* root = &const_cast<THtTemplateStorage&>(Templates).GetVariables();
        for (THtNode* n = node; n && n != root; n = n->GetParent()) {
          const WString part = TemplateMode == THtTemplateMode::htmName ? WString(n->Tag)
                                                                         : WString(n->GetAttribute(u"caption"));
          collected = n == node ? part : part + u"." + collected;
        }
      }
      result = prefix + collected + WString(size_t(count), u')');
    }
  }
  return result.empty() ? Param : result;
}

void THtmlEditorCore::SetTemplateMode(THtTemplateMode Mode) {
  TemplateMode = Mode;
  // The layout asks every field for its text afresh.
  DocumentChanged(true);
}

// ---- Typing at a field ---------------------------------------------------------------------

bool THtmlEditorCore::LeaveTemplateField() {
  TTextElement* t = CaretTextElement();
  TElement* field = CaretElement ? TElement::From(CaretElement->FindAncestor(u"xtemplate")) : nullptr;
  if (!t || !field || !field->GetParentElement()) return false;
  TElement* block = EditorBlockOf(field);
  if (CaretIndex <= 1) {
    // At the field's start typing goes to the end of the text before it.
    TElement* prev = field->PreviousCaretElement();
    auto* pt = dynamic_cast<TTextElement*>(prev);
    if (!pt || pt->IsLineBreak() || EditorBlockOf(pt) != block || pt->FindAncestor(u"xtemplate"))
      pt = InsertTextNode(field, nullptr, u"");
    if (!pt) return false;
    CaretElement = pt;
    CaretIndex = int32_t(pt->Content.size()) + 1;
    return true;
  }
  if (CaretIndex < int32_t(t->Content.size()) + 1) return false;
  // At its end typing goes to the start of what follows it.
  TElement* leaf = TElement::From(field->GetLastLeaf());
  TElement* next = leaf ? leaf->NextCaretElement() : nullptr;
  if (next && next->IsDescendantOf(field)) next = nullptr;
  TTextElement* nt = nullptr;
  if (!next || EditorBlockOf(next) != block) {
    nt = InsertTextNode(nullptr, field, u"");
    Document->Invalidate(TInvalidateKind::ikTreeOrder);
  } else {
    nt = dynamic_cast<TTextElement*>(next);
    if (!nt || nt->IsLineBreak() || nt->FindAncestor(u"xtemplate")) return false;
  }
  if (!nt) return false;
  CaretElement = nt;
  CaretIndex = std::max(1, nt->GetFirstCaretIndex());
  return true;
}

}  // namespace ht
