// Cleaning of HTML from another program (the clipboard's "HTML Format"
// text, converted rich text, dropped HTML) before it is inserted: the
// fragment is cut out of the envelope, its style sheets collected, table
// pieces completed, and then it is made safe. Pasted markup never makes the
// editor run script or read local files: scripts, frames, objects, controls
// and event attributes go, script URLs go, and pictures are rebased on the
// pasted document's own location or embedded only from data: URLs and web
// or same-folder sources whose bytes decode as a picture; absolute local
// paths are dropped (or left as links when pictures are not embedded).
#include <algorithm>
#include <array>

#include "base/htutils_base64.h"
#include "base/htutils_strings.h"
#include "base/htutils_url.h"
#include "canvas/htcanvas_images.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_fragment.h"
#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw_text.h"

namespace ht {

using enum THtEditorOption;

namespace {

constexpr size_t kPastedNpos = WString::npos;

bool IsPastedBlank(char16_t C) { return C <= u' '; }

WStringView TrimPastedView(WStringView S) {
  size_t b = 0, e = S.size();
  while (b < e && IsPastedBlank(S[b])) ++b;
  while (e > b && IsPastedBlank(S[e - 1])) --e;
  return S.substr(b, e - b);
}

WString TrimPasted(WStringView S) { return WString(TrimPastedView(S)); }

// Lower case ASCII with blanks and control characters removed: what a
// browser reads as the scheme of a URL.
std::string SchemeText(WStringView S) {
  std::string out;
  for (char16_t c : S) {
    if (c <= u' ') continue;
    out += c < 128 ? char(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?';
    if (out.size() > 16) break;
  }
  return out;
}

bool StartsWithPasted(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

// Tags whose whole element goes: they run script, show other documents,
// load things on their own, or are the engine's own controls.
bool IsRemovedPastedTag(WStringView Tag) {
  static constexpr std::array<WStringView, 20> kTags = {
      u"script", u"iframe", u"frame", u"frameset", u"object", u"embed", u"applet", u"control", u"meta", u"link",
      u"base",   u"style",  u"title", u"head",     u"noscript", u"param", u"xml",   u"source",  u"track", u"template"};
  return std::find(kTags.begin(), kTags.end(), Tag) != kTags.end();
}

bool IsScriptUrl(WStringView Value) {
  const std::string s = SchemeText(Value);
  return StartsWithPasted(s, "javascript:") || StartsWithPasted(s, "vbscript:") || StartsWithPasted(s, "livescript:");
}

// A data: URL that is not a picture: followed as a link, shown in a frame or
// used as a form's target it opens a document of the pasted author's
// choosing (an HTML page with script), so it counts as a script URL there.
// SVG is a document that can hold script, not a plain picture.
bool IsDocumentDataUrl(WStringView Value) {
  std::string type;  // the media type, lower case, without blanks
  bool data = false;
  size_t seen = 0;
  for (char16_t c : Value) {
    if (c <= u' ') continue;
    const char a = c < 128 ? char(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?';
    if (!data) {
      type += a;
      if (type.size() == 5) {
        if (type != "data:") return false;
        data = true;
        type.clear();
      }
      continue;
    }
    if (a == ';' || a == ',' || ++seen > 64) break;
    type += a;
  }
  if (!data) return false;
  return !type.starts_with("image/") || type.starts_with("image/svg");
}

// Attributes that name something a link, frame or form opens.
bool IsNavigationAttribute(std::string_view Lower) {
  return Lower == "href" || Lower == "src" || Lower == "action" || Lower == "formaction" || Lower == "xlink:href" ||
         Lower == "data" || Lower == "codebase" || Lower == "longdesc" || Lower == "cite" || Lower == "ping";
}

// Where a picture source leads.
enum class TPastedSource { psData, psWeb, psLocal, psOther, psRelative };

bool IsDriveLetterPath(WStringView S) {
  return S.size() >= 3 && ((S[0] >= u'a' && S[0] <= u'z') || (S[0] >= u'A' && S[0] <= u'Z')) && S[1] == u':' &&
         (S[2] == u'\\' || S[2] == u'/');
}

TPastedSource ClassifySource(WStringView Src, WStringView Base) {
  const WString s = TrimPasted(Src);
  const std::string scheme = SchemeText(s);
  if (StartsWithPasted(scheme, "data:")) return TPastedSource::psData;
  if (StartsWithPasted(scheme, "http://") || StartsWithPasted(scheme, "https://")) return TPastedSource::psWeb;
  if (StartsWithPasted(scheme, "file:") || IsDriveLetterPath(s) || StartsWithPasted(scheme, "\\\\")) return TPastedSource::psLocal;
  // A root path is local unless the pasted document came from the web.
  if (!s.empty() && (s[0] == u'/' || s[0] == u'\\') && !(s.size() > 1 && s[1] == u'/')) {
    const std::string b = SchemeText(Base);
    return StartsWithPasted(b, "http://") || StartsWithPasted(b, "https://") ? TPastedSource::psRelative
                                                                          : TPastedSource::psLocal;
  }
  const size_t colon = s.find(u':');
  const size_t slash = s.find_first_of(u"/\\?#");
  if (colon != kPastedNpos && (slash == kPastedNpos || colon < slash)) return TPastedSource::psOther;
  // Without a source location a relative name would be read next to the
  // edited document: it counts as local.
  return Base.empty() ? TPastedSource::psLocal : TPastedSource::psRelative;
}

// The bytes of a data: URL; false when it is not one or cannot be decoded.
bool DataUrlBytes(WStringView Url, std::string& Bytes) {
  const std::string u = WideToUtf8(TrimPasted(Url));
  const size_t comma = u.find(',');
  if (comma == std::string::npos || u.size() < 5) return false;
  const std::string head = u.substr(0, comma);
  const std::string payload = u.substr(comma + 1);
  if (head.size() >= 7 && head.compare(head.size() - 7, 7, ";base64") == 0)
    Bytes = Base64Decode(payload);
  else
    Bytes = WideToUtf8(HtDecodeUrl(payload));
  return !Bytes.empty();
}

// A style text that would load something other than web or data: URLs.
bool StyleLoadsLocal(WStringView Style) {
  WString lower(Style);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  if (lower.find(u"@import") != kPastedNpos || lower.find(u"expression(") != kPastedNpos || lower.find(u"behavior") != kPastedNpos)
    return true;
  for (size_t p = lower.find(u"url("); p != kPastedNpos; p = lower.find(u"url(", p + 4)) {
    size_t q = p + 4;
    while (q < lower.size() && (lower[q] <= u' ' || lower[q] == u'"' || lower[q] == u'\'')) ++q;
    const std::string s = SchemeText(WStringView(lower).substr(q, 12));
    if (!StartsWithPasted(s, "http://") && !StartsWithPasted(s, "https://") && !StartsWithPasted(s, "data:")) return true;
  }
  return false;
}

// Parses Text into a detached tree.
std::unique_ptr<THtNode> ParsePasted(const WString& Text) {
  std::unique_ptr<THtNode> root = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  AsHtmlNode(root.get())->ParseHTML(Text);
  return root;
}

// A parse of a whole document keeps its body's content: a new root with
// the body's children in place of Root.
void KeepPastedBody(std::unique_ptr<THtNode>& Root) {
  THtNode* body = Root->FindElement(u"body");
  if (!body || body == Root.get()) return;
  std::unique_ptr<THtNode> root = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  body->MoveChildrenTo(root.get(), -1);
  Root = std::move(root);
}

bool IsPastedText(const THtNode* N) { return N && WStringView(N->Tag).empty(); }

// Neighbouring texts under N and its descendants become one, as a parse of
// the tree's markup would read them (the cleaning removes and unwraps
// nodes between texts).
void JoinPastedTexts(THtNode* N) {
  bool neighbours = false;
  for (int32_t i = 1; i < N->GetCount() && !neighbours; ++i)
    neighbours = IsPastedText(N->GetChild(i - 1)) && IsPastedText(N->GetChild(i));
  if (neighbours) {
    THtNodeList* nodes = N->GetNodes();
    std::vector<std::unique_ptr<THtNode>> children = nodes->ExtractAll();
    THtNode* last = nullptr;
    for (std::unique_ptr<THtNode>& child : children) {
      if (IsPastedText(child.get()) && IsPastedText(last)) {
        last->SetContent(WString(last->Content) + WString(child->Content));
        continue;
      }
      last = child.get();
      nodes->Add(std::move(child));
    }
  }
  for (int32_t i = 0; i < N->GetCount(); ++i) JoinPastedTexts(N->GetChild(i));
}

// White space as CSS collapses it, and nothing else (a text of it alone).
bool IsCollapsibleBlank(WStringView S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\f';
  });
}

char16_t AsciiLowerChar(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

// Whether a declaration text names the white-space property (ASCII case
// ignored).
bool NamesWhiteSpace(WStringView Text) {
  static constexpr WStringView kName = u"white-space";
  if (Text.size() < kName.size()) return false;
  for (size_t p = 0; p + kName.size() <= Text.size(); ++p) {
    size_t k = 0;
    while (k < kName.size() && AsciiLowerChar(Text[p + k]) == kName[k]) ++k;
    if (k == kName.size()) return true;
  }
  return false;
}

// An element whose content keeps its white space: a tag of preformatted
// text, or a style attribute that sets white-space.
bool KeepsPastedSpaces(const THtNode* N) {
  static constexpr std::array<WStringView, 5> kTags = {u"pre", u"textarea", u"listing", u"xmp", u"plaintext"};
  if (std::find(kTags.begin(), kTags.end(), WStringView(N->Tag)) != kTags.end()) return true;
  return N->Attributes && NamesWhiteSpace(N->GetAttribute(u"style"));
}

bool IsPastedBlock(const THtNode* N) { return !IsPastedText(N) && THtmlAnalyzer::IsBlockTag(N->Tag); }

// Child Index of N is white space alone between blocks: each neighbour is a
// block or the start or end of N (not both).
bool IsBlankBetweenBlocks(THtNode* N, int32_t Index) {
  THtNode* text = N->GetChild(Index);
  if (!IsPastedText(text) || !IsCollapsibleBlank(text->Content)) return false;
  THtNode* prev = Index > 0 ? N->GetChild(Index - 1) : nullptr;
  THtNode* next = Index + 1 < N->GetCount() ? N->GetChild(Index + 1) : nullptr;
  return (prev || next) && (!prev || IsPastedBlock(prev)) && (!next || IsPastedBlock(next));
}

// Texts of white space alone between blocks under N go (N itself being the
// fragment's root or a block): where white space collapses they show
// nothing, and a paste of many paragraphs would keep a text node, and its
// line block, for each line end between them. Kept where an element keeps
// its white space, and beside inline content.
void DropBlanksBetweenBlocks(THtNode* N) {
  if (KeepsPastedSpaces(N)) return;
  const int32_t count = N->GetCount();
  if (WStringView(N->Tag).empty() || THtmlAnalyzer::IsBlockTag(N->Tag)) {
    std::vector<bool> drop;
    for (int32_t i = 0; i < count; ++i)
      if (IsBlankBetweenBlocks(N, i)) {
        if (drop.empty()) drop.resize(size_t(count));
        drop[size_t(i)] = true;
      }
    if (!drop.empty()) {
      // One pass over the list: removals one by one would move its tail
      // each time.
      THtNodeList* nodes = N->GetNodes();
      std::vector<std::unique_ptr<THtNode>> children = nodes->ExtractAll();
      for (size_t i = 0; i < children.size(); ++i)
        if (!drop[i]) nodes->Add(std::move(children[i]));
    }
  }
  for (int32_t i = 0; i < N->GetCount(); ++i)
    if (THtNode* child = N->GetChild(i); !IsPastedText(child)) DropBlanksBetweenBlocks(child);
}

WString SerialisePasted(THtNode* Root) { return AsHtmlNode(Root)->GetInnerHTML(); }

// Whether the markup of Root's children is empty.
bool IsEmptyPasted(THtNode* Root) {
  for (int32_t i = 0; i < Root->GetCount(); ++i)
    if (!IsPastedText(Root->GetChild(i)) || !WStringView(Root->GetChild(i)->Content).empty()) return false;
  return true;
}

}  // namespace

WString THtmlEditorCore::PictureFragment(std::string Bytes, std::string_view Subtype, WStringView Align) const {
  WString html = u"<img src=\"data:image/" + Utf8ToWide(Subtype.empty() ? std::string_view("bitmap") : Subtype) +
                 u";base64," + Utf8ToWide(Base64Encode(Bytes)) + u"\"";
  if (!Align.empty()) html += u" align=\"" + HTMLEncodeAttr(Align) + u"\"";
  return html + u">";
}

void THtmlEditorCore::CleanClipboardHTML(WString& HTML) { CleanClipboardFragment(HTML, true); }

std::unique_ptr<THtNode> THtmlEditorCore::CleanClipboardFragment(WString& HTML, bool AsText) {
  // The base location: the folder of the source URL.
  WString base;
  if (const size_t p = HTML.find(u"SourceURL:"); p != kPastedNpos) {
    const size_t end = HTML.find(u'\r', p);
    if (end != kPastedNpos) {
      base = TrimPasted(WStringView(HTML).substr(p + 10, end - p - 10));
      // A source URL written percent-encoded as a whole.
      if (base.find(u':') == kPastedNpos && (base.find(u"%3a") != kPastedNpos || base.find(u"%3A") != kPastedNpos))
        base = HtDecodeUrl(WideToUtf8(base));
      const size_t sep = base.find_last_of(u"/\\");
      if (sep != kPastedNpos && sep + 1 < base.size()) base.resize(sep + 1);
    }
  }
  // Style sheets of the pasted document.
  WString styles;
  for (size_t p = HTML.find(u"<style"); p != kPastedNpos;) {
    const size_t gt = HTML.find(u'>', p + 6);
    if (gt == kPastedNpos) break;
    const size_t close = HTML.find(u"</style>", gt + 1);
    if (close == kPastedNpos) break;
    styles += WStringView(HTML).substr(gt + 1, close - gt - 1);
    p = HTML.find(u"<style", close + 8);
  }
  if (HasOption(eoEmbedPastedStyles) && !styles.empty() && Document && !StyleLoadsLocal(styles)) {
    if (Document->StyleSheet) Document->StyleSheet->AddCSS(styles, -1);
    TElement* style = nullptr;
    for (TElement* e = Document->NextElement(); e && !style; e = e->NextElement())
      if (!e->IsTextNode() && WStringView(e->Tag) == u"style") style = e;
    if (style) {
      style->SetText(style->GetText() + styles);
    } else if (TElement* body = Document->Body; body && body->GetParentElement() && CanInsertTag(body->GetParentElement(), u"style")) {
      std::unique_ptr<TElement> s = Document->CreateElement(u"style");
      TElement* raw = s.get();
      body->GetParentElement()->InsertBefore(body, s.release());
      raw->SetText(styles);
      Document->UpdateStyles();
    }
  }
  // The envelope before the fragment (where the table of pasted table
  // pieces is named).
  WString head;
  // The fragment between its markers.
  if (const size_t p = HTML.find(u"<!--StartFragment-->"); p != kPastedNpos) {
    head = HTML.substr(0, p);
    HTML.erase(0, p + 20);
    if (const size_t e = HTML.find(u"<!--EndFragment-->"); e != kPastedNpos) HTML.resize(e);
    if (HTML.starts_with(u"\r\n")) HTML.erase(0, 2);
    if (HTML.ends_with(u"\r\n")) HTML.resize(HTML.size() - 2);
  }
  // Pieces of a table get the table tag of their source (a parse of a bare
  // row would lose it, so this comes before the tree is made).
  const WStringView trimmed = TrimPastedView(HTML);
  if (trimmed.starts_with(u"<col ") || trimmed.starts_with(u"<tr ")) {
    WString open = u"<table style=\"border-collapse: collapse\">";
    if (const size_t marker = head.size(); marker > 0) {
      for (size_t p = head.rfind(u'<', marker - 1); p != kPastedNpos; p = p > 0 ? head.rfind(u'<', p - 1) : kPastedNpos) {
        if (WStringView(head).substr(p, 7) == u"<table ") {
          const size_t gt = head.find(u'>', p);
          if (gt != kPastedNpos) open = head.substr(p, gt - p + 1);
          break;
        }
        if (p == 0) break;
      }
    }
    HTML = open + HTML + u"</table>";
  }
  // The one parse of the fragment: cleaned here, then classified and
  // inserted from the same tree.
  std::unique_ptr<THtNode> root = ParsePasted(HTML);
  WString().swap(HTML);
  SanitizePastedTree(root.get(), base);
  KeepPastedBody(root);
  if (HasOption(eoClearPastedFormatting)) {
    for (THtNode* n = root->GetCount() > 0 ? root->GetChild(0) : nullptr; n;) {
      if (n->Attributes) {
        if (!n->GetAttribute(u"style").empty()) n->Attributes->Remove(u"style");
        if (!n->GetAttribute(u"class").empty()) n->Attributes->Remove(u"class");
      }
      if (WStringView(n->Tag) == u"span" && (!n->Attributes || n->Attributes->Count() == 0) && n->Parent) {
        THtNode* parent = n->Parent;
        const int32_t index = parent->GetNodes()->IndexOf(n);
        THtNode* next = n->GetCount() > 0 ? n->GetChild(0) : nullptr;
        if (!next) next = n->GetNextNode();
        n->MoveChildrenTo(parent, index + 1);
        // The walk goes on after the span when it had no children.
        if (next && next->IsDescendantOf(n)) next = nullptr;
        THtNode* after = next ? next : (index + 1 < parent->GetCount() ? parent->GetChild(index + 1) : nullptr);
        if (!after) after = n->GetNextNode();
        parent->GetNodes()->Remove(n);
        n = after;
        continue;
      }
      n = n->GetNextNode();
    }
  }
  JoinPastedTexts(root.get());
  // White space between pasted blocks shows nothing unless it is kept: by
  // the place the blocks go (white-space there or above), or by a pasted
  // sheet that may set white-space on them.
  bool keepSpaces = NamesWhiteSpace(styles);
  for (TElement* e = CaretElement; e && !keepSpaces; e = e->GetParentElement()) {
    const TBaseElementStyle* s = e->GetStyle();
    keepSpaces = s && s->WhiteSpace != TWhiteSpace::wsNormal && s->WhiteSpace != TWhiteSpace::wsNowrap;
  }
  if (!keepSpaces) DropBlanksBetweenBlocks(root.get());
  if (AsText || OnPrepareClipboardText) {
    HTML = SerialisePasted(root.get());
    root.reset();
    if (OnPrepareClipboardText) OnPrepareClipboardText(HTML);
    return nullptr;
  }
  if (IsEmptyPasted(root.get())) return nullptr;
  return root;
}

void THtmlEditorCore::SanitizePastedHTML(WString& HTML, const WString& Base) {
  std::unique_ptr<THtNode> root = ParsePasted(HTML);
  SanitizePastedTree(root.get(), Base);
  KeepPastedBody(root);
  HTML = SerialisePasted(root.get());
}

void THtmlEditorCore::SanitizePastedTree(THtNode* Root, const WString& Base) {
  THtNode* root = Root;
  const bool embed = HasOption(eoEmbedPastedImages);
  const std::string base = WideToUtf8(Base);
  auto resolve = [&](WStringView Src) { return Utf8ToWide(CombineURL(base, WideToUtf8(TrimPasted(Src)))); };
  for (THtNode* n = root->GetCount() > 0 ? root->GetChild(0) : nullptr; n;) {
    const WString tag(n->Tag);
    if (tag == u"!" || IsRemovedPastedTag(tag)) {
      THtNode* next = n->GetNextNode();
      while (next && next->IsDescendantOf(n)) next = next->GetNextNode();
      n->Parent->GetNodes()->Remove(n);
      n = next;
      continue;
    }
    if (tag.empty()) {
      n = n->GetNextNode();
      continue;
    }
    if (THtAttributes* attrs = n->Attributes.get()) {
      for (int i = attrs->Count() - 1; i >= 0; --i) {
        const WString name(WStringView(attrs->GetName(i)));
        const WStringView value = attrs->GetValueByIndex(i);
        std::string lower = WideToUtf8(name);
        for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        const bool drop = lower.starts_with("on") || lower == "srcset" || lower == "formaction" || lower == "dynsrc" ||
                          lower == "lowsrc" || IsScriptUrl(value) ||
                          (IsNavigationAttribute(lower) && tag != u"img" && tag != u"image" &&
                           IsDocumentDataUrl(value)) ||
                          (lower == "style" && StyleLoadsLocal(value)) ||
                          ((lower == "background" || lower == "poster" || lower == "xlink:href" || lower == "o:href" ||
                            (lower == "href" && tag != u"a" && tag != u"area") ||
                            (lower == "src" && tag != u"img")) &&
                           ClassifySource(value, Base) == TPastedSource::psLocal);
        if (drop) attrs->Remove(name);
      }
    }
    if (tag == u"img") {
      const WString src(n->GetAttribute(u"src"));
      const TPastedSource kind = ClassifySource(src, Base);
      WString link;  // an absolute local picture kept as a link
      bool remove = false;
      if (kind == TPastedSource::psData) {
        std::string bytes;
        remove = !DataUrlBytes(src, bytes) || !Host.DecodesAsPicture(bytes);
      } else if (kind == TPastedSource::psLocal) {
        if (embed) remove = true;
        else link = src;
      } else if (embed && (kind == TPastedSource::psWeb || (kind == TPastedSource::psRelative && !base.empty()))) {
        const WString url = kind == TPastedSource::psWeb ? TrimPasted(src) : resolve(src);
        std::string bytes = Host.LoadPictureBytes(WideToUtf8(url));
        if (!bytes.empty() && Host.DecodesAsPicture(bytes)) {
          if (OnPrepareClipboardImage) OnPrepareClipboardImage(bytes);
          n->SetAttributeValue(u"src", u"data:image/bitmap;base64," + Utf8ToWide(Base64Encode(bytes)));
        } else {
          n->SetAttributeValue(u"src", url);
        }
      } else if (kind == TPastedSource::psRelative && !base.empty()) {
        n->SetAttributeValue(u"src", resolve(src));
      }
      if (remove || !link.empty()) {
        THtNode* next = n->GetNextNode();
        while (next && next->IsDescendantOf(n)) next = next->GetNextNode();
        if (!link.empty()) {
          // The picture stays reachable as a link; nothing reads the file.
          WString alt(n->GetAttribute(u"alt"));
          if (alt.empty()) alt = link.substr(link.find_last_of(u"/\\") + 1);
          THtNode* a = n->Parent->AddChild(&THtmlNode::ClassInfo());
          a->SetTag(u"a");
          a->SetAttributeValue(u"href", link);
          THtNode* text = a->AddChild(&THtmlNode::ClassInfo());
          text->SetContent(alt);
          std::unique_ptr<THtNode> moved = n->Parent->GetNodes()->Extract(a);
          THtNode* parent = n->Parent;
          const int32_t index = parent->GetNodes()->IndexOf(n);
          parent->GetNodes()->Insert(index, std::move(moved));
          a->SetParent(parent);
        }
        n->Parent->GetNodes()->Remove(n);
        n = next;
        continue;
      }
    } else if (tag == u"v:imagedata" && ClassifySource(n->GetAttribute(u"src"), Base) == TPastedSource::psLocal) {
      // Word's picture data refers to a local temporary file: never read.
      if (n->Attributes) n->Attributes->Remove(u"src");
    }
    n = n->GetNextNode();
  }
}

}  // namespace ht
