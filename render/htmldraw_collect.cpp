// What elements hand to their document while the tree is built: the CSS of
// style elements and linked sheets, script texts, and the attributes that
// turn into presentational style.
#include <memory>

#include "css/htmlcss_sheet.h"
#include "css/htmlcss_text.h"
#include "markup/htmlpars_attributes.h"
#include "markup/htmlpars_parser.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"

namespace ht {

namespace {

bool IsCollectedText(const WString& Tag) { return Tag == u"style" || Tag == u"script"; }

}  // namespace

void TElement::TakeAttributes(THtmlParser& Parser) {
  // A body inside a foreign object gives its attributes to the document.
  if (Tag == u"xbody" && ContainingBlock != this && Document && Document->DocumentElement() != this) {
    Document->DocumentElement()->TakeAttributes(Parser);
    return;
  }
  TStyledHTMLNode::TakeAttributes(Parser);
  // While parsing, the text of a style or script element is read after its
  // start tag; ChildrenLoaded collects it then. An element that already has
  // its text (new attributes on an existing element), or never gets any,
  // is collected now.
  if (IsCollectedText(Tag) && (GetCount() > 0 || Parser.SelfClosed)) {
    if (Tag == u"style")
      CollectStyleElement();
    else
      CollectScriptElement();
  }
  if (!Attributes || Attributes->Count() == 0) return;
  if (Tag == u"link") CollectLinkedSheet();
  // By index: a handler may not change the list, but copies keep it safe.
  for (int i = 0; i < Attributes->Count(); ++i) {
    const std::string name = WideToUtf8(Attributes->GetName(i));
    const WString value = Attributes->GetValueByIndex(i).str();
    AttributeChanged(name, value);
  }
}

void TElement::AttributeChanged(std::string_view Name, const WString& Value) {
  TStyledHTMLNode::AttributeChanged(Name, Value);
  if (Name == "link" && Tag == u"body" && Document)
    if (TCSSStyleSheet* sheet = Document->GetStyleSheet()) sheet->AddCSS(u"a {color: " + Value + u";}", -1);
}

void TElement::CollectStyleElement() {
  if (!Document) return;
  // The text as the parser leaves it, the content of one text child (or
  // the element's own), is read in place: a sheet's text is not copied on
  // its way to the document, which keeps the one copy it parses.
  WStringView text;
  WString joined;
  THtNode* only = GetCount() == 1 ? GetChildNodes(0) : nullptr;
  if (GetCount() == 0)
    text = Content;
  else if (only && only->Tag.empty() && Content.empty())
    text = only->Content;
  else
    text = joined = GetText();
  WStringView css;
  if (!HtStyleElementCSS(GetAttribute(u"type"), text, css)) return;
  Document->DocumentElement()->AddStyleText(css);
}

void TElement::CollectScriptElement() {
  if (!Document) return;
  const WString type = GetAttribute(u"type").str();
  const WStringView src = GetAttribute(u"src");
  if (src.empty()) {
    Document->AddScript(GetText(), type);
    return;
  }
  const WString content = Document->GetURLContent(WideToUtf8(src), this);
  if (!content.empty()) Document->AddScript(content, type);
}

void TElement::InvokeScript(const WString& Func) {
  if (!Document) return;
  THtNode* self = this;
  Document->CallScriptFunction(this, Func, std::span<THtNode* const>(&self, 1));
}

int32_t TElement::InvokeScriptWith(const WString& Func, THtNode* Other) {
  if (!Document) return 0;
  THtNode* const args[] = {this, Other};
  const int64_t r = Document->CallScriptFunction(this, Func, args);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void TElement::CollectLinkedSheet() {
  if (!Document) return;
  const WStringView rel = GetAttribute(u"rel");
  if (GetAttribute(u"type") != u"text/css" && rel != u"stylesheet") return;
  const WStringView media = GetAttribute(u"media");
  if (!media.empty() && !CSSTextIsIgnoreCase(media, "all")) {
    // A medium the engine knows must be the document's; an unknown name
    // does not keep the sheet out.
    if (auto medium = HtEnumFromKeyword<TCSSMedia>(WStringView(media), "cm"); medium && *medium != Document->MediaType)
      return;
  }
  const WStringView href = GetAttribute(u"href");
  if (href.empty() || WStringView(rel).starts_with(u"alternate")) return;
  Document->AddLinkedSheet(WString(href), this);
}

void TElement::SetAttributesFromText(const WString& AttrText) {
  THtmlParser parser(u"<p " + AttrText + u"/>", false);
  parser.Next();
  // The text replaces every attribute, and what the old ones contributed.
  if (Attributes) Attributes->Clear();
  if (TStyledRare* rare = StyledRare()) rare->PresentationalStyle.clear();
  Flags &= ~NodeFlagMask(nfInlineSheetReady);
  TakeAttributes(parser);
  if (!Attributes || Attributes->Count() == 0) UpdateClassList();
  UpdatePseudoElementFlags();
  InvalidateStyle(false);
}

}  // namespace ht
