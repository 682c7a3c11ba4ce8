// DOCX to HTML (module htdocx): turns a WordprocessingML package into one
// HTML document with an embedded style sheet.
//
// The package is read with TZipFile; its XML parts with the engine's XML
// reader. Styles become CSS classes ".s_<id>", properties elements inline
// CSS, numbered paragraphs get their marker as text, tables keep their grid
// and spans, pictures of the types the platform decodes are inlined as
// data: URLs and Office Math becomes MathML.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_lists.h"
#include "convert/htconvert_picture.h"

namespace ht {

class IHtImageConverter;
class THtXMLNode;
class TZipFile;
class TDOCXConverter;

// The state of one numbering (a w:num with its w:abstractNum).
class TDOCXNumbering {
 public:
  static constexpr int32_t kMaxLevel = 20;
  enum class TFormat : uint8_t { Bullet = 0, None = 1, Decimal = 4, LowerLetter = 5, UpperLetter = 6, LowerRoman = 9, UpperRoman = 10 };

  TDOCXNumbering(THtXMLNode* ANum, THtXMLNode* AAbstractNum, TDOCXConverter* AOwner);

  // Counts one more item at Level; a numbered format copies the counter to
  // every later numbering of the converter and resets the deeper levels.
  void Advance(int32_t Level);
  // The marker text of an item at Level (HTML), followed by a space; the
  // levels count from their Starts.
  WString Marker(int32_t Level) const;

  THtXMLNode* Num = nullptr;
  THtXMLNode* AbstractNum = nullptr;
  TDOCXConverter* Owner = nullptr;
  std::array<int32_t, kMaxLevel + 1> Counters{};
  std::array<TFormat, kMaxLevel + 1> Formats{};
  std::array<THtXMLNode*, kMaxLevel + 1> LevelProperties{};
  // The number of each level's first item: w:start of the level, replaced
  // by the numbering's w:lvlOverride/w:startOverride; 1 when neither says.
  std::array<int32_t, kMaxLevel + 1> Starts{};
};

class TDOCXConverter : public THtObject {
 public:
  // Bounds against hostile input.
  static constexpr int32_t kMaxDepth = 512;          // element nesting that is written
  static constexpr int32_t kMaxStyleChain = 32;      // w:basedOn links followed
  static constexpr size_t kMaxNumberings = 4096;     // numberings in use
  static constexpr int32_t kMaxSpan = 1000;          // colspan and rowspan values
  // Base64 text of the pictures embedded in one document, every reference
  // counted; a picture beyond it is left out with a placeholder.
  static constexpr size_t kMaxPictureBytes = size_t(64) << 20;
  // The XML parts of one document together: the bytes they inflate to and
  // the nodes read from them (elements, attributes and texts). A part that
  // would pass either, or nest deeper than the XML reader's limit, is
  // refused (EHtXML) before it is read into nodes.
  static constexpr size_t kMaxPartBytes = size_t(64) << 20;
  static constexpr size_t kMaxXMLNodes = size_t(1) << 20;

  TDOCXConverter();
  ~TDOCXConverter() override;

  // Opens the package held in Bytes (which must outlive the call) and
  // converts it. Raises EZipException for a damaged package, EHtXML or
  // EHtmlParserException (the XML reader's errors) for a damaged XML part,
  // and EHtXML for XML past the budget below.
  void Convert(std::span<const uint8_t> Bytes);
  // The HTML written by Convert, as UTF-16 and as UTF-8.
  WString Html() const;
  std::string HtmlUtf8() const;
  // The bytes of base64 picture data embedded so far.
  size_t PictureBytes() const { return PictureTotal; }
  // The inflated bytes and the nodes of the XML parts read so far.
  size_t PartBytes() const { return PartTotal; }
  size_t XMLNodes() const { return NodeTotal; }

  // The HTML of the package in Bytes.
  static WString ConvertBytes(std::span<const uint8_t> Bytes, const THtPictureEvent& OnPicture = {});
  // Reads the whole file and converts it; the HTML as UTF-8. Raises
  // EInOutError when the file cannot be read.
  static std::string FileToHtml(std::string_view FileName, const THtPictureEvent& OnPicture,
                                IHtImageConverter* Converter = nullptr);

  // ---- Properties, styles, numbering and equations -----------------------

  // CSS for the children of one properties element. IntoParts sends
  // indentation to the paragraph fragments; CollectDefaults also collects
  // spacing and indentation into DocParaDefaults.
  WString PropertiesToCSS(THtXMLNode* Element, bool IntoParts, bool CollectDefaults = false);
  WString BordersToCSS(THtXMLNode* Element);
  WString MarginsToCSS(THtXMLNode* Element);
  WString BorderValue(THtXMLNode* Element);
  void WriteStyleSheet(THtXMLNode* StylesRoot, int32_t Depth = 0);
  void ApplyParagraphStyle(WStringView Id);
  void ApplyTableStyle(THtXMLNode* StyleNode);
  THtXMLNode* StyleById(WStringView Id);
  TDOCXNumbering* NumberingFor(WStringView NumId);
  WString OmmlToMathML(THtXMLNode* Element, int32_t Depth = 0);

  THtPictureEvent OnPicture;
  IHtImageConverter* ImageConverter = nullptr;
  // The picture budget of this conversion.
  size_t MaxPictureBytes = kMaxPictureBytes;
  // The XML budget of this conversion.
  size_t MaxPartBytes = kMaxPartBytes;
  size_t MaxXMLNodes = kMaxXMLNodes;

  // Numberings in use, in order of first use (owning).
  std::vector<std::unique_ptr<TDOCXNumbering>> Numberings;

 private:
  friend class TDOCXNumbering;
  std::unique_ptr<THtXMLNode> ReadPart(std::string_view Name);
  void WriteNode(THtXMLNode* Node, int32_t Depth);
  void WriteChildren(THtXMLNode* Node, int32_t Depth);
  bool WriteSpecial(THtXMLNode* Node, WStringView Tag, int32_t Depth);
  void WriteElement(THtXMLNode* Node, WStringView Tag, int32_t Depth);
  void WriteText(THtXMLNode* Node);
  void WritePicture(THtXMLNode* Node, WStringView Tag);
  struct TPicture;
  const TPicture* ReadPicture(const std::string& Part, int32_t PicH, int32_t PicW);
  void WriteHeaderFooter(THtXMLNode* Node, bool Header);
  // Footnotes and endnotes: a reference gets the note's number and a link
  // to it; the notes follow the text (footnotes, then endnotes), each with
  // a link back to its reference.
  void WriteNoteReference(THtXMLNode* Node, bool End);
  // Text frames: the CSS of a paragraph's w:framePr (empty without one).
  // Consecutive paragraphs of the same frame share one floating division,
  // closed before the next block outside it or at the end of the container.
  WString FrameStyleOf(THtXMLNode* Block);
  // Text boxes (a drawing or VML shape holding w:txbxContent): those
  // anchored in a paragraph are collected, marked written and written
  // before it as one division of the box's width.
  static bool IsTextBox(THtXMLNode* Shape);
  void CollectTextBoxes(THtXMLNode* Node, std::vector<THtXMLNode*>& Boxes, int32_t Depth);
  void WriteTextBox(THtXMLNode* Shape, int32_t Depth);
  void WriteNotes();
  WString NoteLabel(bool End, int32_t Number) const;
  void WriteDocumentCSS();
  void ApplyStyleChain(THtXMLNode* Style, int32_t Depth);
  int32_t RowSpan(THtXMLNode* Cell);
  WString RelationshipTarget(WStringView Id) const;
  std::string PartName(WStringView Target) const;
  void ClearElementState();

  std::span<const uint8_t> Bytes;
  std::unique_ptr<TZipFile> Zip;
  std::unique_ptr<THtXMLNode> Document, Styles, Rels, NumberingPart;
  THtXMLNode* CurrentRels = nullptr;  // the relationships of the part being written
  WString Output;

  WString StyleId, TableBorders, TableCellPadding, ColSpan, NumId, NumLevel;
  bool VMergeRestart = false, VMergeContinue = false;
  WString ParaMarginLeft, ParaMarginRight, ParaTextIndent;
  bool ParaRtl = false;  // the paragraph's properties (or its style's) read right to left
  WString DocParaDefaults;
  THtXMLNode* DefaultTableStyle = nullptr;
  WString LastSpanAttributes;
  size_t LastSpanEnd = WString::npos;  // output length right after the last "</span>"
  WString PendingInstruction;
  bool HasPendingInstruction = false;
  bool HeaderWritten = false, FooterWritten = false;
  int32_t PageBreaks = 0;
  std::unordered_map<WString, THtXMLNode*> StyleIndex;

  // Every picture part is read (and handed to OnPicture) once; its base64
  // text stays 8-bit and is spliced into the HTML only when that is asked
  // for, at the recorded positions of Output.
  struct TPicture {
    std::string Base64;
    std::string Mime;
    bool TooLarge = false;
  };
  struct TSplice {
    size_t At;
    const std::string* Text;
  };
  WString OpenFrame;  // the style of the frame division open in the container being written
  static constexpr size_t kMaxTextBoxes = 4096;   // text boxes written before one paragraph
  std::unordered_set<const THtXMLNode*> TextBoxesWritten;
  struct TNote {
    bool End;
    WString Id;
    int32_t Number;
  };
  static constexpr size_t kMaxNotes = 100000;
  std::vector<TNote> Notes;  // in order of first reference
  int32_t NoteCount[2] = {0, 0};
  const TNote* CurrentNote = nullptr;  // the note being written
  std::unordered_map<std::string, TPicture> Pictures;
  std::vector<TSplice> Splices;
  size_t PictureTotal = 0;
  size_t PartTotal = 0, NodeTotal = 0;
};

}  // namespace ht
