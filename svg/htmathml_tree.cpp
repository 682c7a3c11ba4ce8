// The formula tree: node classes, the formula registry, documents read from
// MathML text, MathML written in HTML made well-formed, and the fonts of
// tokens.
#include <algorithm>
#include <memory>

#include "base/htutils_base.h"
#include "base/htutils_strings.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_styleset.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_tree.h"
#include "svg/htmathml.h"
#include "svg/htmathml_element.h"

namespace ht {

// Turns MathML, either XML or the looser form found in HTML, into a tree of formula nodes. HTML
// input is parsed, rewritten as well-formed XML and then loaded through the same path as XML, and
// a tree nested too deeply is refused with an exception. While a tree is built, a registry shared
// by the documents picks the node class for a tag; it is filled at unit start or on first use and
// dropped at unit stop. The nodes later derive their script scale from their ancestors and take
// their fonts from the collection in the layout context.
HT_DEFINE_NODE_CLASS(TMathElement, THtXMLNode)
HT_DEFINE_NODE_CLASS(TMathMrowElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathMEncloseElement, TMathMrowElement)
HT_DEFINE_NODE_CLASS(TMathTextElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathPlaceholderElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathSupElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathSubElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathSubSupElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathOverElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathUnderElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathMultiScriptsElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathFracElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathSqrtElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathRootElement, TMathSqrtElement)
HT_DEFINE_NODE_CLASS(TMathTableElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathFencedElement, TMathElement)
HT_DEFINE_NODE_CLASS(TMathDocument, TMathMrowElement)

float MathSnapToPixel(float C) { return float(RoundEven(double(C) - 0.25)) + 0.5f; }

// The whole name has to match, ignoring ASCII case; a name that is not in the list comes back
// unchanged.
WString MapMathFontFamily(WStringView Family) {
  static constexpr WStringView kText[] = {u"arial", u"cambria", u"cambria math", u"times new roman"};
  for (WStringView t : kText)
    if (AsciiLowerEquals(Family, t)) return WString(kMathFontFamily);
  return WString(Family);
}

// ---- Registry -------------------------------------------------------------------

namespace {

// Holds null until RegisterMathElements fills it and again after FreeMathElements, so callers test
// it before use.
std::unique_ptr<TElementClasses>& Registry() {
  static std::unique_ptr<TElementClasses> registry;
  return registry;
}

}  // namespace

// May be called again: an existing registry is kept and the fallback and text classes are set back
// to TMathElement. DefaultClass is not touched, so a class set for "*" survives.
void RegisterMathElements() {
  std::unique_ptr<TElementClasses>& r = Registry();
  if (!r) r = std::make_unique<TElementClasses>();
  r->FallbackClass = &TMathElement::ClassInfo();
  r->TextClass = &TMathElement::ClassInfo();
  // The table stores the ClassInfo functions rather than their results, which lets it be
  // constexpr; they are called in the loop below. Some tags share a class: mtd is laid out as an
  // mrow, and munderover as an msubsup.
  static constexpr struct {
    WStringView Tag;
    const THtNodeClass& (*Class)();
  } kTags[] = {
      {u"mtext", &TMathTextElement::ClassInfo},       {u"mrow", &TMathMrowElement::ClassInfo},
      {u"menclose", &TMathMEncloseElement::ClassInfo}, {u"mtd", &TMathMrowElement::ClassInfo},
      {u"mi", &TMathTextElement::ClassInfo},          {u"mn", &TMathTextElement::ClassInfo},
      {u"mo", &TMathTextElement::ClassInfo},          {u"mspace", &TMathTextElement::ClassInfo},
      {u"ms", &TMathTextElement::ClassInfo},          {u"msup", &TMathSupElement::ClassInfo},
      {u"msub", &TMathSubElement::ClassInfo},         {u"msubsup", &TMathSubSupElement::ClassInfo},
      {u"munderover", &TMathSubSupElement::ClassInfo}, {u"mover", &TMathOverElement::ClassInfo},
      {u"munder", &TMathUnderElement::ClassInfo},     {u"mmultiscripts", &TMathMultiScriptsElement::ClassInfo},
      {u"mfrac", &TMathFracElement::ClassInfo},       {u"msqrt", &TMathSqrtElement::ClassInfo},
      {u"mroot", &TMathRootElement::ClassInfo},       {u"mtable", &TMathTableElement::ClassInfo},
      {u"mfenced", &TMathFencedElement::ClassInfo},   {u"ph", &TMathPlaceholderElement::ClassInfo},
  };
  for (const auto& t : kTags) r->RegisterClass(t.Tag, &t.Class());
}

// Creates the registry on demand, so it also works before the unit starts. After FreeMathElements
// it returns a new registry with the built-in entries only; classes added by RegisterMathElement
// have to be added again.
TElementClasses& MathElementClasses() {
  if (!Registry()) RegisterMathElements();
  return *Registry();
}

// "*" sets the default class and an empty tag the class of text nodes. Going through
// MathElementClasses puts the built-in entries in first, so they cannot later overwrite the class
// given here.
void RegisterMathElement(WStringView Tag, const THtNodeClass* Class) {
  TElementClasses& r = MathElementClasses();
  if (Tag == u"*")
    r.DefaultClass = Class;
  else if (Tag.empty())
    r.TextClass = Class;
  else
    r.RegisterClass(Tag, Class);
}

// References obtained from MathElementClasses are invalid after this.
void FreeMathElements() { Registry().reset(); }

namespace {

void StartMathML(IHtHost&) {
  // A registry that already exists is left alone, which keeps classes registered before the unit
  // started.
  if (!Registry()) RegisterMathElements();
  RegisterElementClass(u"math", &THtMathElement::ClassInfo());
  // Formulas sit in lines as atomic boxes; display="block" ones stand on
  // their own, centred. The global sheet keeps the line across restarts.
  static constexpr std::string_view kSheet =
      "math{display:inline-block}math[display=block]{display:block;text-align:center}";
  const std::vector<std::string>& lines = GetHtGlobal().GetGlobalCSS();
  if (std::find(lines.begin(), lines.end(), kSheet) == lines.end()) GetHtGlobal().AddGlobalCSS(kSheet);
}

void StopMathML() { FreeMathElements(); }

}  // namespace

const THtUnit& HtMathMLUnit() {
  static constexpr THtUnit unit{"htmathml", 8, &StartMathML, &StopMathML};
  return unit;
}

// ---- Nodes ------------------------------------------------------------------------

TMathElement::TMathElement() { FamilyBits |= kFamilyMath; }
TMathElement::~TMathElement() = default;

// A tenth of the font size: 2 for a 20 px font, and 0 while the node has no font.
float TMathElement::EmUnit() const { return Font ? Font->SizePx / 10 : 0; }

// Null when the topmost node is not a TMathDocument.
TMathDocument* TMathElement::GetDocument() const {
  return dynamic_cast<TMathDocument*>(GetRoot());
}

// Never returns null. An unknown tag, or a class registered from outside the formula family,
// yields a plain TMathElement.
const THtNodeClass* TMathElement::GetNodeClass(WStringView Tag, THtNode*) {
  const THtNodeClass* cls = MathElementClasses().GetClass(Tag);
  // Only formula nodes belong in the tree.
  if (!cls || !cls->InheritsFrom(&TMathElement::ClassInfo())) cls = &TMathElement::ClassInfo();
  return cls;
}

// Climbs the parents until a class that overrides this answers, or the top gives 1. The scale is
// therefore computed on each call and follows the node when it is moved.
float TMathElement::GetScale() {
  TMathElement* p = From(Parent);
  return p ? p->GetScale() : 1.0f;
}

namespace {

// The lower limit is applied at every script level, so however deep scripts nest, the scale never
// falls below kMathMinScale.
float ScriptScale(TMathElement* Parent) {
  const float s = (Parent ? Parent->GetScale() : 1.0f) * kMathScriptScale;
  return std::max(s, kMathMinScale);
}

}  // namespace

float TMathSupElement::GetScale() { return ScriptScale(From(Parent)); }
float TMathSubElement::GetScale() { return ScriptScale(From(Parent)); }
float TMathSubSupElement::GetScale() { return ScriptScale(From(Parent)); }

WString TMathElement::GetText() { return {}; }

// Each line break character becomes one space, then trailing spaces and control characters are
// cut. Leading spaces stay, and so does a trailing no-break space, which is above 0x20.
WString TMathTextElement::GetText() {
  WString s = GetNodeText();
  for (char16_t& c : s)
    if (c == u'\r' || c == u'\n') c = u' ';
  while (!s.empty() && s.back() < 0x21) s.pop_back();
  return s;
}

TMathMrowElement::TMathMrowElement() { LSpace = RSpace = 0; }
TMathTableElement::TMathTableElement() { VAlign = 3; }

TMathDocument::TMathDocument() = default;
TMathDocument::~TMathDocument() {
  // The nodes refer to fonts of the collection: they go first.
  Nodes.reset();
}

// ---- Fonts ------------------------------------------------------------------------

float TMathElement::FontSize(const TMathLayoutContext& Context) { return Context.Font ? Context.Font->SizePx : 0; }

// Unlike GetFont, this uses Size as given, with neither GetScale nor the style attribute, and
// always the regular style. Context.Font may be null, Context.Fonts may not.
THtFont* TMathElement::ScriptFont(const TMathLayoutContext& Context, float Size) {
  const WString family = Context.Font ? Context.Font->Name : WString(kMathRootFamily);
  return &Context.Fonts->GetFont(MapMathFontFamily(family), 0, Size);
}

// Size is the size before script scaling; 0 takes the context's font size rounded to a whole
// pixel. An empty Family takes the context's family.
THtFont* TMathElement::GetFont(const TMathLayoutContext& Context, uint8_t Style, int32_t Size, WStringView Family) {
  float size = Size != 0 ? float(Size) : float(RoundEven(FontSize(Context)));
  WString family(Family.empty() && Context.Font ? WStringView(Context.Font->Name) : Family);
  if (family == u"Cambria Math") family = u"Cambria";
  // The style attribute: declarations that are present replace what the
  // token asked for.
  if (const THtPooledString& style = GetStyleAttr(); !style.empty()) {
    TCSSStyleSet set;
    set.SetAsText(style);
    // A size relative to something the formula does not know (em, %) or an
    // unreadable one reads as 0: the token keeps its own size then.
    if (const float px = set.GetPixelValue("font-size"); px > 0) size = px;
    if (set.GetValue("font-style") == u"italic") Style |= 2;
    if (set.GetValue("font-weight") == u"bold") Style |= 1;
    if (WString f = set.GetValue("font-family"); !f.empty()) family = f;
  }
  // Scaling comes after the style attribute, so a font-size declared there shrinks in scripts too:
  // 20 px at scale 0.5 gives 10, before the lower limit. That limit is capped by the unscaled size
  // and so never enlarges a token.
  const float scale = GetScale();
  float px = size * scale;
  // Deep scripts stay readable: a shrunk token keeps the smallest script
  // size unless it asked for less itself.
  if (scale < 1) px = std::max(px, std::min(size, kMathMinScriptFontSize));
  // Sizes the font back-ends can make.
  px = std::clamp(px, 0.0f, 4096.0f);
  return &Context.Fonts->GetFont(MapMathFontFamily(family), Style, px);
}

// ---- Documents ----------------------------------------------------------------------

// The depth of the deepest node below Node (0 without children), without
// recursion.
int32_t MathTreeDepth(THtNode& Root) {
  // Walks down to first children, across to siblings and back up through Parent, keeping depth in
  // step. A root whose only child holds a leaf and a node with one leaf of its own gives 3.
  int32_t depth = 0, deepest = 0;
  THtNode* n = &Root;
  for (;;) {
    if (n->GetCount() > 0) {
      n = n->GetChild(0);
      deepest = std::max(deepest, ++depth);
      continue;
    }
    // Climbs until a node has a next sibling. Testing for Root first keeps the walk inside the
    // subtree when Root has siblings itself.
    while (n != &Root && !n->NextSibling) {
      n = n->Parent;
      --depth;
    }
    if (n == &Root) return deepest;
    n = n->NextSibling;
  }
}

std::unique_ptr<TMathDocument> TMathDocument::CreateXML(WString Text) {
  auto doc = std::make_unique<TMathDocument>();
  doc->LoadXML(std::move(Text));
  // The document node counts as depth 0, and a depth of exactly kMaxMathNesting is still accepted.
  if (MathTreeDepth(*doc) > kMaxMathNesting) {
    doc->Nodes.reset();
    HtRaise<EHtXML>("MathML nesting deeper than {} levels", kMaxMathNesting);
  }
  return doc;
}

// Raises EHtXML for deep nesting either while the source is rewritten or after it is loaded.
std::unique_ptr<TMathDocument> TMathDocument::CreateFromHTML(const WString& Html) {
  return CreateXML(MathMLFromHTML(Html));
}

// ---- Well-formed sources -------------------------------------------------------------

namespace {

// Inside these elements blank text is content and must be kept; between other elements it is
// dropped.
bool IsTokenTag(WStringView Tag) {
  static constexpr WStringView kTokens[] = {u"mi", u"mn", u"mo", u"mtext", u"ms", u"mspace"};
  for (WStringView t : kTokens)
    if (AsciiLowerEquals(Tag, t)) return true;
  return false;
}

// An empty string counts as blank, and so does one made of no-break spaces.
bool IsBlankText(WStringView S) {
  return std::all_of(S.begin(), S.end(), [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; });
}

// A name usable in XML: what the HTML reader accepted as a name with the
// characters XML does not take in names dropped.
WString XmlName(WStringView Name) {
  WString out;
  for (char16_t c : Name) {
    // Digits, "-" and "." are accepted only after a first valid character: "2x@y-1" becomes
    // "xy-1". The result may be empty, and different names may become equal, so callers check for
    // both.
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c >= 0xC0 ||
                    (!out.empty() && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.'));
    if (ok && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF) out += c;
  }
  return out;
}

// Tabs and line breaks are written as character references because an XML reader would turn the
// plain characters into spaces. Single quotes need no escape, as the caller puts the value in
// double quotes.
void WriteAttrValue(TFastString& Out, WStringView V) {
  for (char16_t c : V) {
    switch (c) {
      case u'"': Out.Add(u"&quot;"); break;
      case u'<': Out.Add(u"&lt;"); break;
      case u'&': Out.Add(u"&amp;"); break;
      case u'\t': Out.Add(u"&#9;"); break;
      case u'\n': Out.Add(u"&#10;"); break;
      case u'\r': Out.Add(u"&#13;"); break;
      default: Out.Add(WStringView(&c, 1));
    }
  }
}

// Writes N and its subtree. InToken is passed down, so blank text stays inside a token element
// even when it sits in a further element there.
void WriteMathNode(TFastString& Out, THtNode& N, int32_t Depth, bool InToken) {
  if (Depth > kMaxMathNesting) HtRaise<EHtXML>("MathML nesting deeper than {} levels", kMaxMathNesting);
  if (N.Tag.empty()) {
    // Text and CDATA (comments and other markup nodes have tags).
    if (InToken || !IsBlankText(N.Content)) XMLEncodeTo(Out, N.Content);
    return;
  }
  if (N.NodeType != THtmlTokenKind::tkName) return;  // comments, processing instructions
  const WString tag = XmlName(N.Tag);
  // An element with no usable name is left out, and its children take its place at the same depth.
  if (tag.empty()) {
    for (int32_t i = 0, n = N.GetCount(); i < n; ++i) WriteMathNode(Out, *N.GetChild(i), Depth, InToken);
    return;
  }
  Out.Add(u"<").Add(tag);
  if (N.Attributes) {
    // XML forbids repeated attributes, and cleaning can create them: "@x" and "x" both become "x".
    // The first one is kept.
    std::vector<WString> seen;
    for (int i = 0, n = N.Attributes->Count(); i < n; ++i) {
      const WString name = XmlName(N.Attributes->GetName(i));
      if (name.empty() || std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      Out.Add(u" ").Add(name).Add(u"=\"");
      WriteAttrValue(Out, N.Attributes->GetItem(i).Value);
      Out.Add(u"\"");
    }
  }
  const bool token = InToken || IsTokenTag(tag);
  if (N.GetCount() == 0 && N.Content.empty()) {
    Out.Add(u"/>");
    return;
  }
  Out.Add(u">");
  // Text held by the element itself is written ahead of its children.
  if (!N.Content.empty() && (token || !IsBlankText(N.Content))) XMLEncodeTo(Out, N.Content);
  for (int32_t i = 0, n = N.GetCount(); i < n; ++i) WriteMathNode(Out, *N.GetChild(i), Depth + 1, token);
  Out.Add(u"</").Add(tag).Add(u">");
}

}  // namespace

WString MathMLFromHTMLNode(THtNode& Node) {
  TFastString out;
  WriteMathNode(out, Node, 0, false);
  return out.AsText();
}

WString MathMLFromHTML(const WString& Html) {
  // The parsed tree lives only for this call; the result is a separate string.
  auto root = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  auto* html = static_cast<THtmlNode*>(root.get());
  html->ParseHTML(Html);
  if (THtNode* math = html->FindElement(u"math")) return MathMLFromHTMLNode(*math);
  // Without a math element the whole input is taken as its content, so a lone mi comes out wrapped
  // in math. The name is needed: WriteMathNode treats a node with an empty tag as text and would
  // skip its children.
  html->SetTag(u"math");
  return MathMLFromHTMLNode(*html);
}

}  // namespace ht
