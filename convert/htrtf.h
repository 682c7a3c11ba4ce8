// TRTFParser: RTF text into an HTML fragment with a small CSS header.
//
// A single pass over the tokens keeps a stack of formatting states for the
// RTF groups and collects each paragraph as HTML pieces; when the whole
// document has been read the paragraphs are written out, lists and tables
// resolved, and the CSS header built. Formatting becomes inline style
// attributes; paragraphs carry the class MsoNormal, whose defaults the header
// sets. Malformed input gives less output, never an error: unknown words are
// ignored, unbalanced groups end at the end of the text, and nesting, picture
// sizes, table widths and list levels are bounded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_lists.h"
#include "base/htutils_strings.h"
#include "convert/htconvert_picture.h"
#include "convert/htrtf_tokenizer.h"
#include "css/htmlcss_styleset.h"

namespace ht {

class IHtImageConverter;

// Borders of a paragraph or a table cell; sides 0 top, 1 right, 2 bottom,
// 3 left.
struct TRTFBorders {
  int32_t Side = 0;
  float Width[4] = {0, 0, 0, 0};  // pixels
  uint32_t Color[4] = {0, 0, 0, 0};  // ARGB
  std::string Style[4];
};

struct TRTFState {
  TCSSStyleSet ParaCSS;
  TCSSStyleSet CharCSS;
  int32_t CodePage = 0;
  std::string Name;  // destination: the first token after the group's "{"
  bool Deleted = false;
  bool ParStart = false;
  TRTFBorders Borders;
  bool InTable = false;
  int32_t TableDepth = 0;  // \itap: 2 and more in nested tables
  bool CellEnd = false, RowEnd = false, LastRow = false;
  int32_t ListId = 0;
  int32_t ListLevel = 0;
  WString ListText;

  // The fields that carry over into a nested group or the next paragraph.
  void CopyFrom(const TRTFState& Other);
};

struct TRTFFont {
  std::string Key;  // font number as text, or "fhiminor"
  WString Name;     // quotes and CSS punctuation removed
  int32_t CodePage = 0;
};

struct TRTFListLevel {
  int32_t StartAt = 1, NumberFormat = 0, Justification = 0, Follow = 0, Picture = 0;
};

struct TRTFListStyle {
  int32_t ListId = 0, TemplateId = 0, StyleId = 0;
  bool Simple = false;
  std::vector<TRTFListLevel> Levels;
};

struct TRTFListOverride {
  int32_t Id = 0;
  const TRTFListStyle* List = nullptr;
};

struct TRTFCellDef {
  float Right = 0;  // right edge, pixels
  float Width = 0;  // \clwWidth
  int32_t WidthType = 0;  // \clftsWidth: 2 fiftieths of a percent, 3 twips
  bool Merged = false;  // \clvmrg
  TRTFBorders Borders;
  TCSSStyleSet CSS;
};

// One finished paragraph.
struct TRTFPara {
  std::unique_ptr<TRTFState> State;
  WString Text;
  const TRTFListOverride* ListOverride = nullptr;
  int32_t OpenListType = -1;  // number format of the list level opened before this item
  int32_t OpenListStart = 1;  // the first number of that level
  int32_t CloseCount = 0;     // list levels closed after this item
  bool KeepOpen = false;      // the item's li stays open: the next item is deeper
  bool RowStart = false;
  bool LastRow = false;
  bool Raw = false;  // Text is finished HTML (a nested table) written as it stands
  std::string RowAlign;
  std::vector<TRTFCellDef> Cells;
};

class TRTFParser : public THtObject {
 public:
  // Bounds against hostile input.
  static constexpr int32_t kMaxDepth = 512;          // nested formatting states
  static constexpr size_t kMaxPictureBytes = 64u << 20;  // one picture's data
  static constexpr int32_t kMaxCells = 256;          // cell definitions of a row
  static constexpr int32_t kMaxListLevel = 8;        // \ilvl and list levels 0..8
  static constexpr float kMaxEdge = 100000;          // cell edges and widths, pixels
  static constexpr size_t kMaxTableEntries = 65536;  // colours, fonts, styles, lists
  static constexpr int32_t kMaxTableDepth = 16;      // tables nested in table cells

  explicit TRTFParser(std::string_view Text);
  ~TRTFParser() override;

  // Reads the whole text and writes the body (the document division).
  void Execute();
  // The body written by Execute.
  WString Body() const { return Output.AsText(); }
  // The CSS header; call after Execute.
  WString GetCSS() const;

  // "<style>" CR LF header CR LF "</style>" and the body of RTF.
  static WString Convert(std::string_view RTF, const THtPictureEvent& OnPicture,
                         IHtImageConverter* Converter = nullptr);
  // Reads the whole file and converts it; the HTML as UTF-8. Raises
  // EInOutError when the file cannot be read.
  static std::string FileToHtml(std::string_view FileName, const THtPictureEvent& OnPicture,
                                IHtImageConverter* Converter = nullptr);

  THtPictureEvent OnPicture;
  IHtImageConverter* ImageConverter = nullptr;

 private:
  friend struct TRTFWriter;

  // The main loop, groups and runs (htrtf_parser.cpp).
  void HandleToken();
  void HandleGroupStart();
  void HandleGroupEnd();
  // False for a word the converter does not know.
  bool HandleControlWord();
  void HandleText(bool CheckDeleted);
  void PushState(std::string Name);
  void PopState();
  // Reads to the end of the Open innermost groups, then ends the group.
  void SkipRestOfGroup(int32_t Open = 1);
  void FlushRun();
  void EndParagraph();
  void AddToRun(WStringView S, bool Content);
  bool ParagraphProperty(const std::string& Word, int32_t N, TCSSStyleSet& CSS, TRTFBorders& B);
  bool CharacterProperty(const std::string& Word, int32_t N, TCSSStyleSet& CSS, bool Flush);
  bool TableWord(const std::string& Word, int32_t N);
  void SetCodePage(int32_t CP);
  void RestoreSaved(const char* Name, const WString& Saved);
  TRTFCellDef& CellDef();
  void StartRow();
  // Nested tables: the table depth of a state (0 outside tables), the
  // paragraph list of a depth, and the tables deeper than Depth written
  // as finished HTML into the cells around them.
  static int32_t DepthOf(const TRTFState& S);
  std::vector<std::unique_ptr<TRTFPara>>& ParagraphsAt(int32_t Depth);
  void FlushNestedTables(int32_t Depth);
  WString ColorText(int32_t Index) const;
  const TRTFFont* FindFont(std::string_view Key) const;

  // Tables of the document head (htrtf_tables.cpp).
  void ReadColorTable();
  void ReadFontTable();
  void ReadStyleSheet();
  void ReadListTable();
  void ReadListOverrideTable();

  // Pictures, fields, encapsulated HTML, background (htrtf_pictures.cpp).
  // A picture being read.
  struct TPicture {
    std::string Data;
    std::string Extension;
    int32_t MappingMode = 1;
    int64_t PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 0, ScaleY = 0;
    int64_t ShapeLeft = -1, ShapeTop = -1, ShapeRight = -1, ShapeBottom = -1;
    bool AddBmpHeader = false;
    bool Behind = false;     // shape property fBehindDocument = 1
    bool TooLarge = false;   // over kMaxPictureBytes: dropped
    int PendingNibble = -1;  // first digit of a pair split between two texts
  };
  // Reads a "pict" group's words and data up to its end.
  void ReadPicture(TPicture& P);
  // Reads a shape group up to its end; its picture's HTML unless Discard.
  WString ReadShape(TPicture& P, bool Discard);
  void ReadShapeInstructions(TPicture& P);
  WString PictureHTML(TPicture& P);
  void ReadFieldInstruction();
  void StartLink(WString Target);
  void StartLinkFromText(int32_t& Open);
  void ReadHtmlTag();
  void ReadBackground();

  // Footnotes and endnotes: a note group is read on its own (its
  // paragraphs written apart); its reference gets the note's number and a
  // link to it, and the notes follow the text (footnotes, then endnotes),
  // each with a link back (htrtf_notes.cpp).
  struct TNote {
    bool End = false;      // \ftnalt: an endnote
    int32_t Number = 0;    // 0 until known
    bool BackLink = false;  // the note's own mark (\chftn) was written
    WString Html;
  };
  void ReadNote();
  TNote& NumberNote(TNote& Note);
  WString NoteLabel(const TNote& Note) const;
  void WriteNotes();

  // Writing (htrtf_writer.cpp).
  void ResolveLists();
  void WriteParagraphs();
  // Writes the table whose first paragraph is First; the index after it.
  size_t WriteTable(size_t First);
  void WriteCellParagraph(const TRTFPara& P);

  TRTFTokenizer Tokenizer;
  TFastString Output{65535};
  std::vector<uint32_t> Colors;
  std::vector<TRTFFont> Fonts;
  std::vector<std::pair<std::string, std::unique_ptr<TRTFState>>> Styles;
  std::vector<std::unique_ptr<TRTFState>> Stack;
  int32_t Overflow = 0;  // groups beyond kMaxDepth, read without a state of their own
  std::unique_ptr<TRTFState> State;
  std::vector<WString> Pieces;
  WString Run;
  std::vector<std::unique_ptr<TRTFPara>> Paragraphs;
  std::vector<std::unique_ptr<TRTFListStyle>> ListTable;
  std::vector<std::unique_ptr<TRTFListOverride>> ListOverrides;
  std::unordered_map<int32_t, TRTFListStyle*> ListById;
  std::unordered_map<int32_t, TRTFListOverride*> OverrideById;
  TRTFPara* RowPara = nullptr;
  int32_t CellIndex = 0;
  bool InRowDefinition = false;
  // Paragraphs of nested tables by depth (2 and deeper) until the cell
  // around them ends, and where each depth's current row began (its row
  // definition comes after its cells, in a nesttableprops group).
  std::vector<std::unique_ptr<TRTFPara>> NestedParagraphs[kMaxTableDepth + 1];
  size_t NestedRowFirst[kMaxTableDepth + 1] = {};
  // The row being defined around a nesttableprops group.
  struct TSavedRow {
    TRTFPara* RowPara;
    int32_t CellIndex;
    bool InRowDefinition;
  };
  std::vector<TSavedRow> SavedRows;
  static constexpr size_t kMaxNotes = 100000;
  std::vector<std::unique_ptr<TNote>> Notes;
  TNote* CurrentNote = nullptr;  // the note being read
  int32_t NoteCount[2] = {0, 0};
  bool ParStart = false;
  bool HasContent = false;
  WString Link;
  WString ListText;
  int32_t DocCodePage = 0;
  int32_t DefaultFont = 0;
  int32_t PageMargins[4] = {96, 120, 96, 120};
  std::string Background;
  WString BehindHTML;
  TCSSStyleSet ShapeProperties;
  WString SavedFontSize, SavedVerticalAlign;
  bool ReadingStyle = false;  // style-sheet entries: no run to flush
};

// Converts RTF (UTF-8 between the markup) to HTML; OnPicture may be empty.
void RtfToHtml(std::string_view RTF, const THtPictureEvent& OnPicture, WString& HTML);

// Twips to pixels: 0 stays 0, 1 to 15 give 1, otherwise N / 15 rounded with
// ties to even.
int32_t RtfTwipsToPixels(int32_t N);

}  // namespace ht
