// DOCX to HTML: reading the package and writing the document tree.
#include "convert/htdocx.h"

#include <algorithm>

#include "base/htutils_base64.h"
#include "base/htutils_codepage.h"
#include "base/htutils_text.h"
#include "convert/htdocx_util.h"
#include "convert/htzip.h"
#include "markup/htmlpars_entities.h"
#include "markup/htxml.h"

namespace ht {

using namespace docx;

namespace {

bool IsPropertiesElement(const THtNode* Node) {
  const WStringView t = TagOf(Node);
  return t == u"w:pPr" || t == u"w:rPr" || t == u"w:tblPr" || t == u"w:tcPr" || t == u"w:trPr";
}

// A null result makes WriteElement treat the tag as transparent: it writes the children and no
// element of its own. That is how headers, content controls and other unlisted containers pass
// their text through.
const char16_t* HtmlTagOf(WStringView Tag) {
  if (Tag == u"w:p") return u"p";
  if (Tag == u"w:r") return u"span";
  if (Tag == u"w:hyperlink") return u"a";
  if (Tag == u"w:tc") return u"td";
  if (Tag == u"w:tr") return u"tr";
  if (Tag == u"w:tbl") return u"table";
  if (Tag == u"w:document") return u"html";
  if (Tag == u"w:body") return u"body";
  return nullptr;
}

// A field instruction that names the PAGE field (not PAGEREF and the like).
bool IsPageField(WStringView Instruction) {
  const WStringView s = TrimControls(Instruction);
  // The character after the name decides: "PAGE" alone and "PAGE \* MERGEFORMAT" match, while
  // "PAGEREF _Toc1" fails because s[4] is 'R'.
  return s.rfind(u"PAGE", 0) == 0 && (s.size() == 4 || s[4] == u' ' || s[4] == u'\\');
}

// The MIME type of the picture types the platform decodes; empty otherwise.
std::string MimeOf(const std::string& Extension) {
  // The comparison is case-sensitive. ReadPicture lowers the extension before it calls the picture
  // hook and asks for the type afterwards, so a hook that changes the extension has to return it
  // in lower case. An empty result drops the picture.
  if (Extension == ".png") return "image/png";
  if (Extension == ".jpg" || Extension == ".jpeg") return "image/jpeg";
  if (Extension == ".gif") return "image/gif";
  if (Extension == ".bmp") return "image/bmp";
  return {};
}

}  // namespace

TDOCXConverter::TDOCXConverter() = default;
TDOCXConverter::~TDOCXConverter() = default;

// Reads one part into a tree and charges it to limits shared by all parts of the document. A part
// that is absent, or has no named root, becomes a dummy element, so callers can look at Nodes
// without testing the root for null.
std::unique_ptr<THtXMLNode> TDOCXConverter::ReadPart(std::string_view Name) {
  const int32_t index = Zip->IndexOf(Name);
  if (index < 0) return THtXMLNode::CreateXML(u"<dummy/>");
  // The reader inflates no more than the size the directory declares.
  const size_t declared = Zip->Entries()[size_t(index)].UncompressedSize;
  // Compared as a subtraction so that a huge declared size cannot overflow a sum. The check keeps
  // PartTotal at or below MaxPartBytes, so the difference does not wrap either.
  if (declared > MaxPartBytes - PartTotal)
    HtRaise<EHtXML>("The XML of the document exceeds the limit of {} bytes ({})", MaxPartBytes, Name);
  PartTotal += declared;
  WString text;
  {
    // The packed bytes are gone before the nodes are built.
    const THtBytes bytes = Zip->Read(Name);
    std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    // The shape is measured on the raw text before a single node is built, so a document over the
    // depth or node limit is refused before it costs the memory of a tree.
    const TXMLShape shape = MeasureXML(utf8, MaxXMLNodes - NodeTotal, kMaxXMLNesting);
    if (shape.Depth > kMaxXMLNesting)
      HtRaise<EHtXML>("XML nesting deeper than {} levels ({})", kMaxXMLNesting, Name);
    if (shape.Nodes > MaxXMLNodes - NodeTotal)
      HtRaise<EHtXML>("The XML of the document exceeds the limit of {} nodes ({})", MaxXMLNodes, Name);
    NodeTotal += shape.Nodes;
    text = Utf8ToWide(utf8);
  }
  auto node = THtXMLNode::CreateXML(std::move(text));
  if (!node || TagOf(node.get()).empty()) return THtXMLNode::CreateXML(u"<dummy/>");
  return node;
}

// Styles, relationships and numbering must be loaded before WriteNode, which looks them up while
// it writes. Output, Notes, Splices and the totals are not reset here, so one converter object
// serves one conversion; the static functions create a fresh one for each call.
void TDOCXConverter::Convert(std::span<const uint8_t> Data) {
  Bytes = Data;
  Zip = std::make_unique<TZipFile>(Bytes);
  Document = ReadPart("word/document.xml");
  Styles = ReadPart("word/styles.xml");
  Rels = ReadPart("word/_rels/document.xml.rels");
  NumberingPart = ReadPart("word/numbering.xml");
  // The index stores pointers into the Styles tree, so that tree has to stay in place for as long
  // as styles are looked up.
  if (Styles->Nodes)
    for (THtNode* c : *Styles->Nodes)
      if (TagOf(c) == u"w:style") StyleIndex.emplace(WString(Attr(c, u"w:styleId")), static_cast<THtXMLNode*>(c));
  // Relationship ids are resolved against CurrentRels. Headers, footers and notes point it at
  // their own relationships for a while and put it back.
  CurrentRels = Rels.get();
  Output.reserve(65530);
  WriteNode(Document.get(), 0);
}

WString TDOCXConverter::ConvertBytes(std::span<const uint8_t> Data, const THtPictureEvent& OnPicture) {
  TDOCXConverter c;
  c.OnPicture = OnPicture;
  c.Convert(Data);
  return c.Html();
}

// Output holds the page without its picture data; each splice names an offset and the base64 text
// that belongs there. With Output "AB" and the text "xyz" at 1 the result is "AxyzB". The offsets
// must be in ascending order, since each piece is copied from the previous offset up to the next.
WString TDOCXConverter::Html() const {
  size_t size = Output.size();
  for (const TSplice& s : Splices) size += s.Text->size();
  WString html;
  html.reserve(size);
  size_t from = 0;
  for (const TSplice& s : Splices) {
    html.append(Output, from, s.At - from);
    html.append(s.Text->begin(), s.Text->end());
    from = s.At;
  }
  html.append(Output, from);
  return html;
}

// Same assembly as Html, but the base64 is appended as it is and never widened to UTF-16, which
// saves memory with large pictures. The reserved size counts UTF-16 units, so it is a lower bound
// when the text is not ASCII.
std::string TDOCXConverter::HtmlUtf8() const {
  const WStringView text(Output);
  size_t size = Output.size();
  for (const TSplice& s : Splices) size += s.Text->size();
  std::string html;
  html.reserve(size);
  size_t from = 0;
  for (const TSplice& s : Splices) {
    // Every cut lies directly behind ";base64,", so converting the pieces one by one cannot split
    // a surrogate pair.
    html += WideToUtf8(text.substr(from, s.At - from));
    html += *s.Text;
    from = s.At;
  }
  html += WideToUtf8(text.substr(from));
  return html;
}

std::string TDOCXConverter::FileToHtml(std::string_view FileName, const THtPictureEvent& OnPicture,
                                       IHtImageConverter* Converter) {
  // Declared before the converter, so the bytes outlive the converter that is given a span of
  // them.
  const std::string data = LoadFileAsString(FileName);
  TDOCXConverter c;
  c.OnPicture = OnPicture;
  c.ImageConverter = Converter;
  c.Convert(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  return c.HtmlUtf8();
}

// The same id can name different targets in the body and in a header, so the answer depends on the
// part being written. An unknown id gives an empty string, which callers take as no target.
WString TDOCXConverter::RelationshipTarget(WStringView Id) const {
  if (Id.empty() || !CurrentRels || !CurrentRels->Nodes) return {};
  for (THtNode* c : *CurrentRels->Nodes)
    if (TagOf(c) == u"Relationship" && Attr(c, u"Id") == Id) return WString(Attr(c, u"Target"));
  return {};
}

// The package part a relationship target of the word/ folder names. The
// name is only looked up in the archive: ".." segments are resolved inside
// the package and never reach a file system.
std::string TDOCXConverter::PartName(WStringView Target) const {
  std::string t = WideToUtf8(Target);
  std::vector<std::string> parts;
  // A relative target starts in word/: "media/image1.png" becomes "word/media/image1.png" and
  // "../customXml/item1.xml" becomes "customXml/item1.xml". A leading slash starts at the package
  // root.
  if (t.empty() || t[0] != '/') parts.push_back("word");
  size_t start = 0;
  // The bound is inclusive so that the last segment is handled too; a target ending in a slash
  // then yields an empty segment, which is skipped.
  while (start <= t.size()) {
    size_t end = t.find('/', start);
    if (end == std::string::npos) end = t.size();
    const std::string seg = t.substr(start, end - start);
    if (seg == "..") {
      // A ".." at the root has nothing to remove and is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    start = end + 1;
  }
  std::string name;
  for (const auto& p : parts) name += (name.empty() ? "" : "/") + p;
  return name;
}

// These fields carry side results of the style and property readers to WriteElement. Since every
// nested element clears them again, WriteElement must use them before it writes children.
// TableBorders and TableCellPadding are left alone on purpose: they pass from a table to its
// cells.
void TDOCXConverter::ClearElementState() {
  StyleId.clear();
  ColSpan.clear();
  NumId.clear();
  NumLevel.clear();
  VMergeRestart = VMergeContinue = false;
  ParaMarginLeft.clear();
  ParaMarginRight.clear();
  ParaTextIndent.clear();
  ParaRtl = false;
}

// Writes the element children in order and wraps neighbouring blocks that have the same frame
// style in one shared division. Children that are neither paragraph nor table leave an open frame
// as it is.
void TDOCXConverter::WriteChildren(THtXMLNode* Node, int32_t Depth) {
  if (!Node->Nodes) return;
  WString outerFrame;
  // The frame of the enclosing level is set aside, so that nested content opens and closes only
  // divisions of its own. It comes back at the end.
  std::swap(outerFrame, OpenFrame);
  for (THtNode* c : *Node->Nodes) {
    if (!IsElement(c)) continue;
    auto* child = static_cast<THtXMLNode*>(c);
    const WStringView tag = TagOf(child);
    // The depth test matches the one in WriteNode: a block that WriteNode would skip must not open
    // a frame or write text boxes.
    if ((tag == u"w:p" || tag == u"w:tbl") && Depth + 1 <= kMaxDepth) {
      const WString frame = tag == u"w:p" ? FrameStyleOf(child) : WString();
      // A table has an empty frame style, so it closes a frame left open by the paragraph before
      // it.
      if (frame != OpenFrame) {
        if (!OpenFrame.empty()) Output += u"</div>";
        if (!frame.empty()) Output += u"<div class=\"frame\" style=\"" + HTMLEncodeAttr(frame) + u"\">";
        OpenFrame = frame;
      }
      // The text boxes anchored in a paragraph go before it, at block level.
      if (tag == u"w:p") {
        std::vector<THtXMLNode*> boxes;
        // Collecting also records each box in TextBoxesWritten. When WriteNode then reaches the
        // same shape inside the paragraph, WriteSpecial finds it there and does not write it
        // again.
        CollectTextBoxes(child, boxes, 0);
        for (THtXMLNode* box : boxes) WriteTextBox(box, Depth + 1);
      }
    }
    WriteNode(child, Depth + 1);
  }
  if (!OpenFrame.empty()) Output += u"</div>";
  OpenFrame = std::move(outerFrame);
}

// Builds the CSS of a paragraph's w:framePr. An empty result means there is no frame;
// WriteChildren also compares the string with the open frame's to decide whether two paragraphs
// share a division.
WString TDOCXConverter::FrameStyleOf(THtXMLNode* Block) {
  THtXMLNode* frame = Child(Child(Block, u"w:pPr"), u"w:framePr");
  if (!frame) return {};
  // Missing, negative and absurdly large values are forced into 0 to 1000000 twips, and a 0 then
  // leaves its declaration out. Twips are twentieths of a point, hence the divisor 20 below.
  auto twips = [&](WStringView Name) { return std::clamp<int64_t>(AttrInt(frame, Name), 0, 1000000); };
  WString css;
  // Text flows beside the frame unless its wrapping says otherwise.
  const WStringView wrap = Attr(frame, u"w:wrap");
  if (wrap != u"none" && wrap != u"notBeside") css += Attr(frame, u"w:xAlign") == u"right" ? u"float: right;" : u"float: left;";
  // A position from the page's edge counts from the text's.
  int64_t x = twips(u"w:x");
  // With x at 1800 and a left page margin of 1440 twips, 360 remain, which is 18pt. A frame that
  // lies inside the margin gets a negative x and no margin at all.
  if (Attr(frame, u"w:hAnchor") == u"page")
    x -= std::clamp<int64_t>(AttrInt(Child(Child(Child(Document.get(), u"w:body"), u"w:sectPr"), u"w:pgMar"), u"w:left"), 0, 1000000);
  if (x > 0) css += u" margin-left: " + Units(x, 20) + u"pt;";
  if (frame->HasAttribute(u"w:y") && twips(u"w:y") > 0) css += u" margin-top: " + Units(twips(u"w:y"), 20) + u"pt;";
  if (twips(u"w:hSpace") > 0) css += u" margin-right: " + Units(twips(u"w:hSpace"), 20) + u"pt;";
  if (twips(u"w:vSpace") > 0) css += u" margin-bottom: " + Units(twips(u"w:vSpace"), 20) + u"pt;";
  if (twips(u"w:w") > 0) css += u" width: " + Units(twips(u"w:w"), 20) + u"pt;";
  // Only the rule "exact" fixes the height; otherwise the frame may grow with its text.
  if (twips(u"w:h") > 0)
    css += (Attr(frame, u"w:hRule") == u"exact" ? u" height: " : u" min-height: ") + Units(twips(u"w:h"), 20) + u"pt;";
  // A frame without position or size still gets its division.
  return css.empty() ? u"display: block;" : css;
}

namespace {

// The branch of an mc:AlternateContent that is read: its first choice (the
// drawing the choice requires is understood), the fallback only when there
// is no choice.
THtXMLNode* ChosenContent(THtXMLNode* Alternate) {
  // CollectTextBoxes and WriteSpecial both choose through this function, so they see the same
  // branch. Reading both branches would show a drawing twice, since the fallback usually repeats
  // it in an older form.
  if (THtXMLNode* choice = Child(Alternate, u"mc:Choice")) return choice;
  return Child(Alternate, u"mc:Fallback");
}

// A length of a VML style ("width:143.95pt") as CSS; empty when the style
// has none or it is not a number with a unit of letters.
WString VmlLength(WStringView Style, WStringView Name) {
  size_t at = 0;
  while ((at = Style.find(Name, at)) != WStringView::npos) {
    // The name has to begin a declaration, so "width" is not found inside "mso-width-percent".
    const bool starts = at == 0 || Style[at - 1] == u';' || Style[at - 1] == u' ';
    size_t p = at + Name.size();
    while (p < Style.size() && Style[p] == u' ') ++p;
    if (!starts || p >= Style.size() || Style[p] != u':') {
      // The search resumes behind the rejected match, which guarantees progress.
      at = p;
      continue;
    }
    ++p;
    while (p < Style.size() && Style[p] == u' ') ++p;
    size_t end = p, digits = 0;
    while (end < Style.size() && ((Style[end] >= u'0' && Style[end] <= u'9') || Style[end] == u'.')) {
      // Digits are counted apart from dots, so a lone "." is not taken for a number.
      digits += Style[end] != u'.';
      ++end;
    }
    const size_t number = end;
    while (end < Style.size() && Style[end] >= u'a' && Style[end] <= u'z') ++end;
    // Only a number with at most two lower-case letters, ending at ';', a space or the end of the
    // style, gets through. "143.95pt" passes; "-5pt", "50%" and "auto" give an empty result.
    if (digits == 0 || end - number > 2 || (end < Style.size() && Style[end] != u';' && Style[end] != u' '))
      return {};
    // A bare number counts as pixels: "width:120" gives "120px".
    return WString(Style.substr(p, end - p)) + (end == number ? u"px" : u"");
  }
  return {};
}

}  // namespace

bool TDOCXConverter::IsTextBox(THtXMLNode* Shape) {
  const WStringView tag = TagOf(Shape);
  return (tag == u"w:drawing" || tag == u"w:pict" || tag == u"w:object") && Descendant(Shape, u"w:txbxContent");
}

// Gathers the outermost text boxes below a node. It does not descend into a box: boxes nested in
// its paragraphs are found when WriteTextBox hands that content to WriteChildren.
void TDOCXConverter::CollectTextBoxes(THtXMLNode* Node, std::vector<THtXMLNode*>& Boxes, int32_t Depth) {
  if (!Node->Nodes || Depth > kMaxDepth) return;
  for (THtNode* c : *Node->Nodes) {
    if (!IsElement(c)) continue;
    auto* child = static_cast<THtXMLNode*>(c);
    const WStringView tag = TagOf(child);
    if (tag == u"mc:AlternateContent") {
      if (THtXMLNode* chosen = ChosenContent(child)) CollectTextBoxes(chosen, Boxes, Depth + 1);
    } else if (IsTextBox(child)) {
      // A box beyond the limit is not marked as written, so WriteSpecial still writes it at its
      // place inside the paragraph.
      if (Boxes.size() < kMaxTextBoxes) {
        Boxes.push_back(child);
        TextBoxesWritten.insert(child);
      }
    } else if (tag != u"w:txbxContent") {
      CollectTextBoxes(child, Boxes, Depth + 1);
    }
  }
}

// A text box is written as a division of the shape's width holding the
// paragraphs of its w:txbxContent, like the divisions of w:framePr frames:
// it floats when text wraps around it.
void TDOCXConverter::WriteTextBox(THtXMLNode* Shape, int32_t Depth) {
  if (Depth > kMaxDepth) return;
  WString css;
  if (TagOf(Shape) == u"w:drawing") {
    THtXMLNode* anchor = Child(Shape, u"wp:anchor");
    // Only the wrappings that let text run beside the shape make it float; an inline drawing or
    // another wrapping stays a plain block.
    if (anchor && (Child(anchor, u"wp:wrapSquare") || Child(anchor, u"wp:wrapTight") || Child(anchor, u"wp:wrapThrough"))) {
      THtXMLNode* align = Child(Child(anchor, u"wp:positionH"), u"wp:align");
      css += align && align->GetNodeText() == u"right" ? u"float: right;" : u"float: left;";
    }
    THtXMLNode* extent = Child(anchor ? anchor : Child(Shape, u"wp:inline"), u"wp:extent");
    const int64_t cx = std::clamp<int64_t>(AttrInt(extent, u"cx"), 0, INT32_MAX);
    const int64_t cy = std::clamp<int64_t>(AttrInt(extent, u"cy"), 0, INT32_MAX);
    // Drawing sizes are in EMU, 12700 to the point: a cx of 1828800 gives 144pt. The height is a
    // minimum, so longer text is not cut off.
    if (cx > 0) css += u" width: " + Units(cx, 12700) + u"pt;";
    if (cy > 0) css += u" min-height: " + Units(cy, 12700) + u"pt;";
  } else {
    // In VML the size and position are in the style attribute of the shape around v:textbox, so
    // the lookup goes from the text box up to its parent.
    THtXMLNode* textbox = Descendant(Shape, u"v:textbox");
    const THtNode* shape = textbox ? textbox->GetParent() : nullptr;
    const WStringView style = Attr(shape, u"style");
    const WStringView wrap = Attr(shape ? Child(shape, u"w10:wrap") : nullptr, u"type");
    if (wrap == u"square" || wrap == u"tight" || wrap == u"through")
      css += style.find(u"mso-position-horizontal:right") != WStringView::npos ? u"float: right;" : u"float: left;";
    const WString width = VmlLength(style, u"width"), height = VmlLength(style, u"height");
    if (!width.empty()) css += u" width: " + width + u";";
    if (!height.empty()) css += u" min-height: " + height + u";";
  }
  // Without a float the first declaration begins with a space, which is trimmed here.
  css = WString(TrimControls(css));
  if (css.empty()) css = u"display: block;";
  Output += u"<div class=\"frame\" style=\"" + HTMLEncodeAttr(css) + u"\">";
  // Every text of the shape (a group holds several), none inside another.
  const THtNode* n = Shape->Nodes && Shape->Nodes->GetCount() > 0 ? Shape->Nodes->GetNode(0) : nullptr;
  // Walks the shape's subtree without recursion. At a w:txbxContent it writes the content and
  // moves on without descending; at a leaf it climbs until a node has a next sibling.
  while (n) {
    if (TagOf(n) == u"w:txbxContent") {
      WriteChildren(static_cast<THtXMLNode*>(const_cast<THtNode*>(n)), Depth);
    } else if (n->Nodes && n->Nodes->GetCount() > 0) {
      n = n->Nodes->GetNode(0);
      continue;
    }
    while (n && n != Shape && !n->GetNextSibling()) n = n->GetParent();
    // Reaching the shape again ends the walk, so its own siblings are never entered.
    if (!n || n == Shape) break;
    n = n->GetNextSibling();
  }
  Output += u"</div>";
}

// Entry point for each element. WriteSpecial takes the tags that need their own output, and what
// it declines goes to WriteElement. Below kMaxDepth a subtree is left out without an error, which
// bounds the recursion.
void TDOCXConverter::WriteNode(THtXMLNode* Node, int32_t Depth) {
  if (Depth > kMaxDepth) return;
  const WStringView tag = TagOf(Node);
  if (tag.empty() || WriteSpecial(Node, tag, Depth)) return;
  WriteElement(Node, tag, Depth);
}

void TDOCXConverter::WriteText(THtXMLNode* Node) {
  const WString text = Node->GetNodeText();
  if (Node->PreserveSpace) Output += u"<span style=\"white-space: pre-wrap\">";
  if (HasPendingInstruction) {
    // The number the document saved as the field's result is replaced by an empty span, which the
    // style sheet fills with the page counter.
    if (IsPageField(PendingInstruction)) Output += u"<span class=\"pagenum\"/>";
    PendingInstruction.clear();
    HasPendingInstruction = false;
  } else if (!TrimControls(text).empty()) {
    Output += HTMLEncode(text);
  } else {
    // Text made up of blanks alone would collapse in HTML, so its spaces are written as
    // non-breaking ones.
    for (WChar c : text)
      if (c == u' ') Output += u"&nbsp;";
      else Output += c;
  }
  if (Node->PreserveSpace) Output += u"</span>";
}

// Returns true when the tag is dealt with, even if nothing was written for it; false sends the
// node on to WriteElement.
bool TDOCXConverter::WriteSpecial(THtXMLNode* Node, WStringView Tag, int32_t Depth) {
  if (Tag == u"w:t") {
    WriteText(Node);
  } else if (Tag == u"w:tab") {
    // The walk passes through property elements as well, where a w:tab inside w:tabs defines a tab
    // stop and is not a character.
    if (TagOf(Node->GetParent()) != u"w:tabs") Output += u"      ";
  } else if (Tag == u"w:br") {
    if (Attr(Node, u"w:type") == u"page") {
      Output += u"<div style=\"page-break-before: always;\"></div>";
      ++PageBreaks;
    } else {
      Output += u"<br/>";
    }
  } else if (Tag == u"w:cr") {
    Output += u"<br/>";
  } else if (Tag == u"w:sym") {
    int64_t code = 0;
    for (WChar c : Attr(Node, u"w:char")) {
      const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      // Stopping above 0xFFFFF keeps the code within 0xFFFFFF, however many digits the attribute
      // has. A character that is no hex digit ends the number.
      if (d < 0 || code > 0xFFFFF) break;
      code = code * 16 + d;
    }
    // Symbol fonts are addressed through the private use area: "F0B7" is read as 0xF0B7 and
    // becomes 0xB7, that is 183, the position in the font.
    if (code > 0xF000) code -= 0xF000;
    if (code > 0 && code <= 0x10FFFF)
      Output += u"<span style=\"font-family: '" + HTMLEncodeAttr(CssSafe(Attr(Node, u"w:font"))) + u"'\">&#" +
                W(std::to_string(code)) + u"</span>";
  } else if (Tag == u"mc:AlternateContent") {
    if (THtXMLNode* chosen = ChosenContent(Node)) WriteChildren(chosen, Depth);
  } else if (Tag == u"w:drawing" || Tag == u"w:object" || Tag == u"w:pict") {
    // A text box was written before its paragraph; one met elsewhere is
    // written in its place.
    if (IsTextBox(Node)) {
      if (!TextBoxesWritten.count(Node)) WriteTextBox(Node, Depth);
    } else {
      WritePicture(Node, Tag);
    }
  } else if (Tag == u"w:sdt" && Child(Child(Node, u"w:sdtPr"), u"w14:checkbox")) {
    // The box replaces the whole content control, including the glyph the document keeps as its
    // content. A control without a checkbox is not caught here, and its children are written as
    // usual.
    THtXMLNode* checked = Child(Child(Child(Node, u"w:sdtPr"), u"w14:checkbox"), u"w14:checked");
    Output += u"<input type=\"check\"";
    if (checked && checked->HasAttribute(u"w14:val") && Attr(checked, u"w14:val") != u"0") Output += u" checked";
    Output += u"/>";
  } else if (Tag == u"w:tblGrid") {
    // Column widths go from twips to pixels at 96 per inch: 2880 * 96 / 1440 gives 192.
    if (Node->Nodes)
      for (THtNode* c : *Node->Nodes)
        if (TagOf(c) == u"w:gridCol")
          Output += u"<col width=\"" + W(std::to_string(RoundEven(double(std::clamp<int64_t>(AttrInt(c, u"w:w"), 0, 1000000)) * 96.0 / 1440.0))) + u"\"/>";
  } else if (Tag == u"w:instrText") {
    // An instruction split over several runs is read as one.
    PendingInstruction = (HasPendingInstruction ? PendingInstruction : WString()) + Node->GetNodeText();
    // WriteText tests this flag and not the string. Runs holding "PA" and "GE" have been joined to
    // "PAGE" by the time the result text arrives.
    HasPendingInstruction = true;
  } else if (Tag == u"w:fldChar") {
    // A field without result text must not swallow the text after it.
    if (Attr(Node, u"w:fldCharType") == u"end") {
      PendingInstruction.clear();
      HasPendingInstruction = false;
    }
  } else if (Tag == u"w:fldSimple") {
    // For a page number the saved result inside the field is skipped; for other fields that result
    // is what gets written.
    if (IsPageField(Attr(Node, u"w:instr"))) Output += u"<span class=\"pagenum\"/>";
    else WriteChildren(Node, Depth);
  } else if (Tag == u"w:headerReference" || Tag == u"w:footerReference") {
    WriteHeaderFooter(Node, Tag == u"w:headerReference");
  } else if (Tag == u"w:footnoteReference" || Tag == u"w:endnoteReference") {
    WriteNoteReference(Node, Tag == u"w:endnoteReference");
  } else if (Tag == u"w:footnoteRef" || Tag == u"w:endnoteRef") {
    // CurrentNote is set only while WriteNotes writes a note's body. Anywhere else the mark has
    // nothing to link back to and is dropped.
    if (CurrentNote) {
      const WString label = NoteLabel(CurrentNote->End, CurrentNote->Number);
      Output += u"<a href=\"#" + WString(CurrentNote->End ? u"endnote-ref-" : u"footnote-ref-") + label + u"\">" +
                label + u"</a>";
    }
  } else if (Tag == u"m:oMathPara") {
    Output += OmmlToMathML(Child(Node, u"m:oMath"));
  } else if (Tag == u"m:oMath") {
    Output += OmmlToMathML(Node);
  } else {
    return false;
  }
  return true;
}

// Writes one mapped element: it reads the style and properties into CSS and attributes, opens the
// tag, writes the children and closes it. All state taken from the properties has to be turned
// into local strings before WriteChildren, because each child overwrites it.
void TDOCXConverter::WriteElement(THtXMLNode* Node, WStringView Tag, int32_t Depth) {
  ClearElementState();
  const char16_t* tagName = HtmlTagOf(Tag);
  if (!tagName) {
    WriteChildren(Node, Depth);
    return;
  }
  WString html = tagName, attrs, css;
  if (Tag == u"w:hyperlink") {
    const WString target = RelationshipTarget(Attr(Node, u"r:id"));
    const WStringView anchor = Attr(Node, u"w:anchor");
    // A relationship target wins over an anchor; the anchor alone links within the document.
    if (!target.empty()) attrs += u" href =\"" + HTMLEncodeAttr(target) + u"\"";
    else if (!anchor.empty()) attrs += u" href =\"#" + HTMLEncodeAttr(anchor) + u"\"";
  }
  // Properties count only as the first child element; the same tag further back is not read here.
  THtXMLNode* props = FirstElement(Node);
  if (!IsPropertiesElement(props)) props = nullptr;
  if (props && props->Nodes)
    for (THtNode* c : *props->Nodes) {
      const WStringView t = TagOf(c);
      // The style id is picked out ahead of the other properties, because the style has to be
      // applied before them.
      if (t == u"w:pStyle" || t == u"w:rStyle" || t == u"w:tblStyle" || t == u"w:tcStyle") {
        StyleId = WString(Attr(c, u"w:val"));
        break;
      }
    }
  if (THtXMLNode* style = StyleById(StyleId)) {
    // Headings are recognised by the style's name, not its id, which may differ between languages.
    // The name is lowered first, so "Heading 3" matches: eight characters of "heading " and the
    // digit at index 8 give h3.
    WString name(Attr(Child(style, u"w:name"), u"w:val"));
    for (WChar& c : name)
      if (c >= u'A' && c <= u'Z') c = WChar(c + 32);
    if (name.size() == 9 && name.rfind(u"heading ", 0) == 0 && name[8] >= u'1' && name[8] <= u'6')
      html = WString(u"h") + name[8];
  }
  // The table style first, so the table's own properties override it.
  if (Tag == u"w:tbl") ApplyTableStyle(StyleId.empty() ? DefaultTableStyle : StyleById(StyleId));
  if (Tag == u"w:p" && !StyleId.empty()) ApplyParagraphStyle(StyleId);
  if (props) css = PropertiesToCSS(props, false);
  if (Tag == u"w:tbl") css = u"border-collapse: collapse;" + css;
  // The borders and padding inherited from the table come first, so the cell's own declarations
  // win in the CSS.
  if (Tag == u"w:tc") css = WString(TrimControls(TableBorders + TableCellPadding + css));
  if (!ColSpan.empty()) attrs += u" colspan=\"" + ColSpan + u"\"";
  if (!StyleId.empty())
    attrs += (Tag == u"w:p" && html == u"p" ? u" class=\"docpara s_" : u" class=\"s_") + HTMLEncodeAttr(ClassName(StyleId)) + u"\"";
  else if (html == u"p")
    attrs += u" class=\"docpara\"";
  // A continued cell of a vertical merge writes nothing, since the rowspan of the cell that starts
  // the merge covers its place. The flag is known only after the properties have been read.
  if (Tag == u"w:tc" && VMergeContinue) return;
  if (Tag == u"w:tc" && VMergeRestart) {
    const int32_t n = RowSpan(Node);
    if (n > 1) attrs += u" rowspan=\"" + W(std::to_string(n)) + u"\"";
  }
  WString marker;
  if (Tag == u"w:p" && !NumId.empty()) {
    if (TDOCXNumbering* numbering = NumberingFor(NumId)) {
      // The level is clamped because it indexes LevelProperties below.
      const int32_t level = int32_t(std::clamp<int64_t>(ParseInt(NumLevel), 0, TDOCXNumbering::kMaxLevel));
      // The counter has to advance before the marker is built, as the marker shows this
      // paragraph's number.
      numbering->Advance(level);
      marker = numbering->Marker(level);
      const WString keep = StyleId;
      // The list level's CSS goes in front, so the paragraph's own declarations override it.
      css = PropertiesToCSS(numbering->LevelProperties[size_t(level)], false) + css;
      StyleId = keep;
    }
  }
  // Margins and indent are taken from their fields only now, after the last call of
  // PropertiesToCSS for this paragraph, so they reflect everything that was read.
  if (Tag == u"w:p") css = WString(TrimControls(ParaMarginLeft + ParaMarginRight + ParaTextIndent + css));
  if (Tag == u"w:p" && ParaRtl) attrs += u" dir=\"rtl\"";
  if (!css.empty()) attrs += u" style=\"" + HTMLEncodeAttr(css) + u"\"";
  if (Tag == u"w:p") Output += u"\r\n";
  const bool span = html == u"span";
  // A run without formatting needs no span; its text goes straight into the parent.
  if (span && attrs.empty()) {
    WriteChildren(Node, Depth);
    return;
  }
  // Word often splits equally formatted text into several runs. If the last span closed exactly at
  // the end of Output and had the same attributes, its "</span>" (7 characters) is cut off and the
  // text continues inside it. Anything written in between changes the size and prevents the merge.
  if (span && attrs == LastSpanAttributes && LastSpanEnd == Output.size() && Output.size() >= 7)
    Output.resize(Output.size() - 7);  // reopens the span written just before
  else
    Output += u"<" + html + attrs + u">";
  Output += marker;
  if (Tag == u"w:document") WriteDocumentCSS();
  const size_t contentStart = Output.size();
  const WString borders = TableBorders, padding = TableCellPadding;
  WriteChildren(Node, Depth);
  if (Tag == u"w:tbl") {
    TableBorders = borders;
    TableCellPadding = padding;
  }
  // An empty paragraph would collapse to no height, so it gets a blank. One with a list marker
  // already has content.
  if (Tag == u"w:p" && Output.size() == contentStart && marker.empty()) Output += u"&nbsp;";
  // The notes go in just before the body closes, when its text has been written and its references
  // are numbered.
  if (Tag == u"w:body") WriteNotes();
  Output += u"</" + html + u">";
  if (span) {
    LastSpanAttributes = attrs;
    LastSpanEnd = Output.size();
  }
}

// Each part is read once, and the outcome is kept even when it is a failure, so the hook sees a
// part once, with the size of its first reference. Splices keep pointers to the Base64 strings, so
// entries of Pictures must neither move nor be erased while the output is still to be assembled.
const TDOCXConverter::TPicture* TDOCXConverter::ReadPicture(const std::string& Part, int32_t PicH, int32_t PicW) {
  if (auto found = Pictures.find(Part); found != Pictures.end()) return &found->second;
  TPicture& picture = Pictures[Part];
  const int32_t index = Zip->IndexOf(Part);
  if (index < 0) return &picture;
  // A picture whose declared size alone is over what the budget has left is
  // never inflated (the reader refuses data that inflates past the size).
  const size_t declared = Zip->Entries()[size_t(index)].UncompressedSize;
  // Base64 turns 3 bytes into 4 characters; dividing first keeps the product from overflowing.
  // PictureTotal only grows, so a picture once found too large stays so for later references.
  if (declared / 3 * 4 > MaxPictureBytes - PictureTotal) {
    picture.TooLarge = true;
    return &picture;
  }
  std::string data;
  try {
    const THtBytes bytes = Zip->Read(Part);
    data.assign(bytes.begin(), bytes.end());
  } catch (const EZipException&) {
    return &picture;  // a damaged picture costs the picture only
  }
  std::string extension;
  const size_t dot = Part.rfind('.');
  // The dot has to be in the last segment, so a dot in a folder name is not taken for an
  // extension.
  if (dot != std::string::npos && Part.find('/', dot) == std::string::npos) extension = Part.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  if (OnPicture) OnPicture(this, data, 8, PicH, PicW, extension);
  picture.Mime = MimeOf(extension);
  if (data.empty() || picture.Mime.empty()) return &picture;
  // Checked again with the exact encoded size, since the hook may have returned more bytes than it
  // got: 10 bytes make (10 + 2) / 3 * 4 = 16 characters.
  if ((data.size() + 2) / 3 * 4 > MaxPictureBytes - PictureTotal) {
    picture.TooLarge = true;
    return &picture;
  }
  picture.Base64 = Base64EncodeString(data);
  return &picture;
}

// Finds the relationship of the picture, has ReadPicture load it, and writes an img element whose
// data is only noted as a splice. A picture without a target, a part or a known type leaves no
// trace in the output.
void TDOCXConverter::WritePicture(THtXMLNode* Node, WStringView Tag) {
  WStringView id;
  THtXMLNode* extent = nullptr;
  THtXMLNode* shape = nullptr;
  if (Tag == u"w:drawing") {
    id = Attr(Descendant(Node, u"a:blip"), u"r:embed");
    extent = Descendant(Node, u"wp:extent");
  } else {
    // Only a shape directly below the node supplies a style for the image; a picture found deeper,
    // as in a group, is written without a size.
    shape = Child(Node, u"v:shape");
    THtXMLNode* data = shape ? Child(shape, u"v:imagedata") : Descendant(Node, u"v:imagedata");
    id = Attr(data, u"r:id");
  }
  const WString target = RelationshipTarget(id);
  if (target.empty()) return;
  const std::string part = PartName(target);
  if (Zip->IndexOf(part) < 0) return;
  const int64_t cx = std::clamp<int64_t>(AttrInt(extent, u"cx"), 0, INT32_MAX);
  const int64_t cy = std::clamp<int64_t>(AttrInt(extent, u"cy"), 0, INT32_MAX);
  // The size is passed in pixels, height first: at 9525 EMU to the pixel a cx of 952500 is a width
  // of 100. Without an extent both are 0.
  const TPicture* picture = ReadPicture(part, extent ? int32_t(cy / 9525) : 0, extent ? int32_t(cx / 9525) : 0);
  // Every reference embeds its own copy; the copies share one budget.
  if (picture->TooLarge || picture->Base64.size() > MaxPictureBytes - PictureTotal) {
    Output += u"<span class=\"picture-left-out\">[picture left out: too large]</span>";
    return;
  }
  if (picture->Base64.empty()) return;
  Output += u"<img ";
  if (extent)
    Output += u"style=\"width:" + Units(cx, 12700) + u"pt;height: " + Units(cy, 12700) + u"pt;\"";
  else if (shape && shape->HasAttribute(u"style")) {
    WString style(Attr(shape, u"style"));
    // An embedded object is kept in the flow of the text. The search resumes 6 characters on, the
    // length of the "static" just put in.
    if (Tag == u"w:object")
      for (size_t p = style.find(u"absolute"); p != WString::npos; p = style.find(u"absolute", p + 6))
        style.replace(p, 8, u"static");
    Output += u"style=\"" + HTMLEncodeAttr(style) + u"\"";
  }
  Output += u" src=\"data:" + W(picture->Mime) + u";base64,";
  // The offset must be taken right here, after "base64," and before the closing quote. Output only
  // grows at its end, which keeps the splices in order.
  Splices.push_back({Output.size(), &picture->Base64});
  PictureTotal += picture->Base64.size();
  Output += u"\">";
}

// Writes the first default header and the first default footer of the document; those of later
// sections and of other types are skipped. Output, CurrentRels and the span state are exchanged
// for the duration and must all be restored.
void TDOCXConverter::WriteHeaderFooter(THtXMLNode* Node, bool Header) {
  if (Attr(Node, u"w:type") != u"default") return;
  bool& written = Header ? HeaderWritten : FooterWritten;
  if (written) return;
  written = true;
  const WString target = RelationshipTarget(Attr(Node, u"r:id"));
  if (target.empty()) return;
  const std::string part = PartName(target);
  if (Zip->IndexOf(part) < 0) return;
  std::unique_ptr<THtXMLNode> root = ReadPart(part);
  // A header's pictures and links are named by its own relationships.
  const size_t slash = part.rfind('/');
  // "word/header1.xml" has its relationships in "word/_rels/header1.xml.rels". Without a slash in
  // the name, slash + 1 wraps to 0 and the formula still holds.
  const std::string relsName = part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
  std::unique_ptr<THtXMLNode> rels = Zip->IndexOf(relsName) >= 0 ? ReadPart(relsName) : nullptr;
  THtXMLNode* keepRels = CurrentRels;
  if (rels) CurrentRels = rels.get();
  WString body;
  // The content is collected in an empty buffer, so that it can be wrapped in its division
  // afterwards.
  std::swap(body, Output);
  const size_t firstSplice = Splices.size();
  const WString keepSpan = LastSpanAttributes;
  const size_t keepEnd = LastSpanEnd;
  // LastSpanEnd is an offset into the buffer set aside. Left as it was, it could happen to match a
  // position in the new one and cut off text there.
  LastSpanEnd = WString::npos;
  WriteNode(root.get(), 1);
  std::swap(body, Output);
  // The header's relationships are freed on return, so the pointer has to be reset before that.
  CurrentRels = keepRels;
  LastSpanAttributes = keepSpan;
  LastSpanEnd = keepEnd;
  Output += Header ? u"<div class=\"pageheader\">" : u"<div class=\"pagefooter\">";
  // Splices made inside the header count from the start of its own buffer. They move by the length
  // of Output including the opening tag: with 500 characters there, an offset of 40 becomes 540.
  // This must happen before the body is appended.
  for (size_t i = firstSplice; i < Splices.size(); ++i) Splices[i].At += Output.size();
  Output += body + u"</div>";
}

// References, notes and their link ids all take the label from here, so the links match in both
// directions. Endnotes use roman numerals, which keeps them apart from footnotes on the page.
WString TDOCXConverter::NoteLabel(bool End, int32_t Number) const {
  return W(End ? Roman(Number, false) : std::to_string(Number));
}

void TDOCXConverter::WriteNoteReference(THtXMLNode* Node, bool End) {
  const WString id(Attr(Node, u"w:id"));
  const TNote* note = nullptr;
  for (const TNote& n : Notes)
    if (n.End == End && n.Id == id) note = &n;
  if (!note) {
    if (Notes.size() >= kMaxNotes) return;
    // Footnotes and endnotes are counted separately, in the order of their first reference. A
    // further reference to the same id finds the entry above and reuses its number.
    Notes.push_back({End, id, ++NoteCount[End ? 1 : 0]});
    note = &Notes.back();
  }
  const WString label = NoteLabel(End, note->Number);
  const WString kind = End ? u"endnote-" : u"footnote-";
  Output += u"<sup><a href=\"#" + kind + label + u"\" id=\"" + kind + u"ref-" + label + u"\">" + label + u"</a></sup>";
}

// Writes the bodies of the notes referred to, footnotes before endnotes, each kind in a division
// of its own. It relies on Notes having been filled by the references written so far.
void TDOCXConverter::WriteNotes() {
  if (Notes.empty()) return;
  // The parts the document's relationships name, else the usual names.
  auto partOf = [&](std::u16string_view Type, const char* Usual) {
    // Relationship types are full URIs whose beginning differs between variants of the format, so
    // only the end is compared.
    if (Rels && Rels->Nodes)
      for (THtNode* c : *Rels->Nodes)
        if (TagOf(c) == u"Relationship" && Attr(c, u"Type").ends_with(Type)) return PartName(Attr(c, u"Target"));
    return std::string(Usual);
  };
  THtXMLNode* keepRels = CurrentRels;
  const size_t keepEnd = LastSpanEnd;
  LastSpanEnd = WString::npos;
  for (bool end : {false, true}) {
    const std::string part = partOf(end ? u"/endnotes" : u"/footnotes", end ? "word/endnotes.xml" : "word/footnotes.xml");
    if (Zip->IndexOf(part) < 0) continue;
    std::unique_ptr<THtXMLNode> root = ReadPart(part);
    const size_t slash = part.rfind('/');
    const std::string relsName = part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
    std::unique_ptr<THtXMLNode> rels = Zip->IndexOf(relsName) >= 0 ? ReadPart(relsName) : nullptr;
    // Each kind of note has its own relationships; without them the document's are used, not those
    // left over from the previous pass.
    CurrentRels = rels ? rels.get() : Rels.get();
    const WStringView tag = end ? u"w:endnote" : u"w:footnote";
    bool opened = false;
    // A note may refer to further notes: they join the list being walked.
    for (size_t i = 0; i < Notes.size(); ++i) {
      if (Notes[i].End != end) continue;
      THtXMLNode* body = nullptr;
      if (root->Nodes)
        for (THtNode* c : *root->Nodes)
          if (TagOf(c) == tag && Attr(c, u"w:id") == Notes[i].Id) {
            body = static_cast<THtXMLNode*>(c);
            break;
          }
      if (!body) continue;
      // The division is opened at the first note that has a body, so a list without one writes
      // neither a rule nor an empty block.
      if (!opened) {
        Output += end ? u"\r\n<div class=\"endnotes\"><hr/>" : u"\r\n<div class=\"footnotes\"><hr/>";
        opened = true;
      }
      // A copy, because a reference inside this note can add to Notes and move its elements while
      // CurrentNote still points here.
      const TNote note = Notes[i];
      const WString label = NoteLabel(end, note.Number);
      // (Not the class "footnote": the editor's own footnotes have it.)
      Output += u"<div class=\"note\" id=\"" +
                WString(end ? u"endnote-" : u"footnote-") + label + u"\">";
      // Without a reference mark of its own the note starts with the link.
      if (!Descendant(body, end ? u"w:endnoteRef" : u"w:footnoteRef"))
        Output += u"<a href=\"#" + WString(end ? u"endnote-ref-" : u"footnote-ref-") + label + u"\">" + label + u"</a>";
      CurrentNote = &note;
      WriteChildren(body, 1);
      CurrentNote = nullptr;
      Output += u"</div>";
    }
    if (opened) Output += u"</div>";
  }
  CurrentRels = keepRels;
  LastSpanEnd = keepEnd;
}

// The document's head: its style sheet. The body element of the document
// part writes the one body that follows.
void TDOCXConverter::WriteDocumentCSS() {
  // Called from WriteElement right after the html tag is opened, so the head comes before the body
  // element.
  Output += u"<head><style type=\"text/css\">\r\n";
  Output += u" html {background: silver;} body {max-width: 1160px; margin-left: auto; margin-right: auto; padding: 20px; background: white}";
  // The running positions take the header and footer divisions out of the text and into the page
  // margins for a renderer that supports paged media.
  Output += u".pageheader {position: running(heading); text-align: center; font-size: 10px; left: 5%; width: 90%; }\r\n";
  Output += u".pagefooter {position: running(footer); text-align: center; font-size: 10px; left: 5%; width: 90%; }\r\n";
  Output += u".pagenum:before {content:counter(page)}";
  // The section properties directly below w:body supply the margins for all pages; those of
  // earlier sections, kept in paragraphs, are not consulted.
  THtXMLNode* margins = Child(Child(Child(Document.get(), u"w:body"), u"w:sectPr"), u"w:pgMar");
  WString page;
  // Only margins the document gives are written: 1440 twips become 72pt. If there are none at all,
  // the fixed page rule below applies.
  for (auto [attr, name] : {std::pair{u"w:left", u"margin-left: "}, std::pair{u"w:right", u"margin-right: "},
                            std::pair{u"w:top", u"margin-top: "}, std::pair{u"w:bottom", u"margin-bottom: "}})
    if (margins && margins->HasAttribute(attr)) page += WString(name) + Units(AttrInt(margins, attr), 20) + u"pt;";
  if (!page.empty()) Output += u" @page {size: A4; " + page + u"}\r\n";
  else Output += u"@page {size: A4; margin: 10mm 3mm 10mm 3mm;}\r\n";
  WriteStyleSheet(Styles.get());
  if (THtXMLNode* bg = Child(Document.get(), u"w:background")) {
    const WString color = ColorText(Attr(bg, u"w:color"));
    // Only a colour in '#' form is used. The rule follows the white body background set above and
    // so overrides it.
    if (!color.empty() && color[0] == u'#') Output += u"body {background: " + color + u"}";
  }
  Output += u"</style></head>";
  // The style sheet is built with the same fields that describe an element, so they are emptied
  // before the body. This matters most for TableBorders and TableCellPadding, which
  // ClearElementState does not touch and the first cells would otherwise inherit.
  StyleId.clear();
  TableBorders.clear();
  TableCellPadding.clear();
  ColSpan.clear();
  NumId.clear();
  NumLevel.clear();
  ParaRtl = false;
}

}  // namespace ht
