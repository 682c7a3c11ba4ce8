// MathML formulas: a tree of XML nodes of their own (TMathElement and its
// descendants) held by a TMathDocument, the tag-to-class registry of the
// formula tree, and the layout and painting of formulas. The formula tree is
// separate from the HTML element tree: its nodes are never TElements.
//
// Ownership: the document is the root and owns its nodes through the node
// base; fonts, canvas classes and canvases are referenced, never owned
// (except the font collection a document makes for itself when its canvas
// class has none).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/htinit.h"
#include "base/htutils_geometry.h"
#include "markup/htxml.h"

namespace ht {

class THtCanvas;
class THtCanvasClass;
class THtFont;
class THtFontCollection;
class THtPen;
class TMathDocument;

// The smallest font size, in pixels, given to scripts, root indexes and
// under/over scripts.
constexpr float kMathMinScriptFontSize = 8;
// The factor by which script contexts shrink their font and by which script
// elements scale the tokens inside them.
constexpr float kMathScriptScale = 0.72f;
// Formulas nest at most this deep; deeper MathML is not read.
constexpr int32_t kMaxMathNesting = 200;

// The depth of the deepest node below Root (0 without children), without
// recursion.
int32_t MathTreeDepth(THtNode& Root);
// The family the formula's root font asks for, and the installed family with
// good mathematical coverage that the text families of formulas map to.
inline constexpr WStringView kMathRootFamily = u"Arial";
inline constexpr WStringView kMathFontFamily = u"STIX";
// Fixed colours of painting.
constexpr uint32_t kMathHighlightColor = 0xFFEEEEFA;
constexpr uint32_t kMathPlaceholderColor = 0xFF908080;
constexpr uint32_t kMathDefaultColor = 0xFF505050;

// What a node receives when it is laid out: where the next child goes
// inside the parent (X, Y; rows advance X) and the font tokens inherit.
struct TMathLayoutContext {
  const THtCanvasClass* CanvasClass = nullptr;
  THtFontCollection* Fonts = nullptr;  // where fonts come from; never null in a layout
  THtFont* Font = nullptr;
  uint32_t Color = kMathDefaultColor;
  float X = 0, Y = 0;
};

// What a node receives when it is painted: the canvas and the position at
// which its parent's content starts.
struct TMathPaintContext {
  THtCanvas* Canvas = nullptr;
  float X = 0, Y = 0;
};

// An absolute canvas coordinate on the nearest pixel centre, so that
// 1-pixel lines fall on whole pixels: round(c - 0.25) + 0.5, ties to even.
float MathSnapToPixel(float C);
// The family a formula's font request uses: the text families of the
// formula's sources ("Arial", "Cambria", "Cambria Math", "Times New Roman")
// become kMathFontFamily; others stay.
WString MapMathFontFamily(WStringView Family);

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------

class TMathElement : public THtXMLNode {
  HT_DECLARE_NODE_CLASS(TMathElement)

 public:
  // FamilyBits bit that marks formula nodes.
  static constexpr uint8_t kFamilyMath = 0x40;
  TMathElement();
  ~TMathElement() override;

  // ---- Fields (CSS pixels) ----
  THtFont* Font = nullptr;                       // of the last layout; not owned
  const THtCanvasClass* CanvasClass = nullptr;   // of the last layout
  float Width = 0;     // content box, without LSpace and RSpace
  float Height = 0;
  float Baseline = 0;  // from the top; 0: no baseline
  float Axis = 0;      // from the top: the line fraction bars and tables sit on
  float LSpace = 1, RSpace = 1;
  TRectF BoxRect;      // in the parent's content coordinates, TotalWidth wide
  uint8_t VAlign = 0;  // 0 on the baseline; non-zero on the axis
  bool IsArgument = false;

  float TotalWidth() const { return LSpace + Width + RSpace; }
  // The layout unit: the font size / 10.
  float EmUnit() const;
  // N as a formula node; null for null or another kind of node.
  static TMathElement* From(THtNode* N) {
    return N && (N->FamilyBits & kFamilyMath) ? static_cast<TMathElement*>(N) : nullptr;
  }
  // Child at Index as a formula node; null out of range.
  TMathElement* MathChild(int32_t Index) const {
    return Index >= 0 && Index < GetCount() ? From(GetChild(Index)) : nullptr;
  }
  // The document at the root; null for a node outside one.
  TMathDocument* GetDocument() const;

  // ---- Virtual operations ----
  // Every child tag gets its class from the formula registry.
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override;
  // The font of a token: Size (0: the context font's size rounded) and
  // Family (empty: the context font's), the element's style attribute
  // applied, multiplied by GetScale.
  virtual THtFont* GetFont(const TMathLayoutContext& Context, uint8_t Style, int32_t Size, WStringView Family);
  // Takes the context's font and canvas class, measures with X 0 and sets
  // BoxRect at the context's X and Y.
  virtual void Layout(const TMathLayoutContext& Context);
  // Lays the children out as a row.
  virtual void Measure(TMathLayoutContext& Context);
  // Offsets a rectangle into the document's coordinates.
  virtual void LocalToDocument(TRectF& R);
  // 1 at the root, else the parent's; script elements shrink it. Bounded
  // below by kMathMinScale.
  virtual float GetScale();
  virtual void Paint(const TMathPaintContext& Context);
  // The text the node shows: empty here, the token text for tokens (in
  // formula trees this takes the place of the node's plain text).
  WString GetText() override;
  virtual bool IsRow() { return false; }

  // ---- Shared layout steps ----
  void MeasureRow(TMathLayoutContext& Context, int32_t First, int32_t Last);
  void PlaceRow(TMathLayoutContext& Context, int32_t First, int32_t Last);
  void AlignChild(TMathElement* Child, float ABaseline, float AAxis, float AWidth);
  void FitChildren(float MinTop);
  // The context font's pixel size (0 without one).
  static float FontSize(const TMathLayoutContext& Context);
  // The context font's family, style 0, at Size pixels, from the context's
  // fonts.
  static THtFont* ScriptFont(const TMathLayoutContext& Context, float Size);

  // ---- Shared painting steps ----
  // Where the content of this element starts when its parent's content
  // starts at the context's position.
  TPointF ContentOrigin(const TMathPaintContext& Context) const;
  void PaintChildren(const TMathPaintContext& Context);
  void PaintHighlight(const TMathPaintContext& Context);
  void DrawHLine(const TMathPaintContext& Context, float X1, float Y, float X2, THtPen* Pen = nullptr);
  void DrawLeftArrow(const TMathPaintContext& Context, bool Half, float X1, float Y, float X2);
  void DrawRightArrow(const TMathPaintContext& Context, bool Half, float X1, float Y, float X2);
  void DrawBothArrow(const TMathPaintContext& Context, float X1, float Y, float X2);
  void DrawUnderBrace(const TMathPaintContext& Context);
  void DrawOverBrace(const TMathPaintContext& Context);
  void DrawRadical(const TMathPaintContext& Context, float XOffset);
  // A pen in the document's colour, 1 pixel wide.
  std::unique_ptr<THtPen> MakePen(THtCanvas& Canvas, float PenWidth = 1) const;
  uint32_t DocumentColor() const;
  // Draws Text in Rect with the document's colour in Font (or the element's).
  void DrawTextIn(const TMathPaintContext& Context, WStringView Text, const TRectF& Rect, THtFont* AFont = nullptr);

  // ---- Caret positions and editing (htmath_caret*.cpp) ----
  // A caret position is (E, I). In a caret target (tokens, placeholders,
  // empty rows) I runs from 1 to GetCaretLength + 1; elsewhere I = 1 is
  // just before E (with a leading stop) and I = 2 just after it (with a
  // trailing stop). Text children of tokens are no positions.
  bool IsCaretTarget();
  bool HasLeadingCaretStop();
  bool HasTrailingCaretStop();
  // The text length of a token, 1 for a placeholder, 0 otherwise.
  int32_t GetCaretLength();
  // The next and previous positions from (this, I); E comes back null when
  // there is none.
  void NextCaretPosition(TMathElement*& E, int32_t& I);
  void PreviousCaretPosition(TMathElement*& E, int32_t& I);
  // The last position inside this element.
  void GetLastPosition(TMathElement*& E, int32_t& I);
  // The absolute number of (this, I) counted over the whole formula
  // (TMathDocument::SetCaretPosition turns it back into a position).
  int32_t GetCaretIndex(int32_t I);
  // The position under (X, Y) in the parent's content coordinates; the
  // caller sets E to null first.
  void HitTest(TMathElement*& E, int32_t& I, float X, float Y);
  // The caret rectangle of (this, I) in document coordinates.
  void GetCaretRect(int32_t I, TRectF& R);
  // Editing at (this, I); each ends with the document laid out again.
  void InsertText(const WString& Text, int32_t I);
  // MathML text (its outer element dropped) inserted at (this, I); text
  // without "<" is typed. Raises EHtXML for text that is not well-formed
  // XML or would nest deeper than kMaxMathNesting, before anything changes.
  void InsertFragment(const WString& Text, int32_t I);
  void DeleteForward(int32_t I);
  void DeleteBackward(int32_t I);
  // The next element after this one in document order that is a caret
  // target or has a leading stop; null when none.
  TMathElement* FindCaretTarget();
  // Whether the editor's highlight stops climbing at this element.
  bool IsHighlightStop();
};

// The smallest scale the nesting of script elements reaches.
constexpr float kMathMinScale = 0.25f;

// "mrow", "mtd", "menclose" and the document: a row that shows a box when it
// is empty.
class TMathMrowElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathMrowElement)
 public:
  TMathMrowElement();
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
  bool IsRow() override { return true; }
  // The dotted box of an empty row.
  void PaintEmpty(const TMathPaintContext& Context);
};

class TMathMEncloseElement : public TMathMrowElement {
  HT_DECLARE_NODE_CLASS(TMathMEncloseElement)
 public:
  void Paint(const TMathPaintContext& Context) override;
};

// Tokens: "mi", "mn", "mo", "mtext", "ms", "mspace".
class TMathTextElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathTextElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
  // The node text with CR and LF as spaces and trailing characters below
  // U+0021 removed.
  WString GetText() override;
};

// "ph": a placeholder of the equation editor.
class TMathPlaceholderElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathPlaceholderElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
};

class TMathSupElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathSupElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  float GetScale() override;
};

class TMathSubElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathSubElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  float GetScale() override;
};

// "msubsup" and "munderover".
class TMathSubSupElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathSubSupElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  float GetScale() override;
 private:
  void MeasureUnderOver(TMathLayoutContext& Context);
};

class TMathOverElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathOverElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
};

class TMathUnderElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathUnderElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
};

class TMathMultiScriptsElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathMultiScriptsElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
};

class TMathFracElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathFracElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
};

class TMathSqrtElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathSqrtElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
  bool IsRow() override { return true; }
};

class TMathRootElement : public TMathSqrtElement {
  HT_DECLARE_NODE_CLASS(TMathRootElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
};

class TMathTableElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathTableElement)
 public:
  TMathTableElement();
  void Measure(TMathLayoutContext& Context) override;
  std::vector<float> ColumnWidths;  // the widest cell of each column
  float CellSpacing = 2;
};

class TMathFencedElement : public TMathElement {
  HT_DECLARE_NODE_CLASS(TMathFencedElement)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Paint(const TMathPaintContext& Context) override;
  bool IsRow() override { return true; }
 private:
  void DrawFence(const TMathPaintContext& Context, char16_t F, bool Opening);
};

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------

class TMathDocument : public TMathMrowElement {
  HT_DECLARE_NODE_CLASS(TMathDocument)

 public:
  TMathDocument();
  ~TMathDocument() override;

  // A document read from MathML text: it takes the outer element's tag and
  // attributes and the elements inside become its children. Raises EHtXML
  // for text that is not well-formed XML or nests deeper than
  // kMaxMathNesting.
  static std::unique_ptr<TMathDocument> CreateXML(WString Text);
  // A document read from MathML written in HTML: entities, unclosed tags and
  // attribute quoting are first settled by reading the text as HTML, and the
  // result is read as XML (MathMLFromHTML). Raises what CreateXML raises.
  static std::unique_ptr<TMathDocument> CreateFromHTML(const WString& Html);

  // Lays the whole formula out with fonts of CanvasClass: from Fonts when
  // given, else from the class's own collection, else from one the document
  // makes and keeps.
  void LayoutDocument(const THtCanvasClass* ACanvasClass, THtFontCollection* Fonts = nullptr);
  // LayoutDocument again with what the last one used.
  void Relayout();
  // Paints the formula centred in Rect (offsets rounded ties to even).
  void PaintCentered(THtCanvas& Canvas, const TRectF& Rect);
  bool IsRow() override { return true; }

  // ---- The caret (htmath_caret*.cpp) ----
  // CaretElement := E, and Highlight follows it.
  void SetCaretElement(TMathElement* E);
  // One position forward or back; false (nothing changes) without a caret
  // element or a further position.
  bool CaretNext();
  bool CaretPrevious();
  void CaretToStart();
  void CaretToEnd();
  // The position whose absolute number (GetCaretIndex) is N; the start
  // when there is none.
  void SetCaretPosition(int32_t N);
  void CaretToLastPosition(TMathElement* E);
  void CaretToElement(TMathElement* E);
  // The first empty "mrow" in E or below it gets the caret; false when
  // there is none.
  bool CaretToEmptyRow(TMathElement* E);
  // Removes and frees E, the caret moved out of it first.
  void RemoveElement(TMathElement* E);
  // An empty "mrow" takes E's place (nothing for an "mrow").
  void ReplaceWithRow(TMathElement* E);
  void InsertTextAtCaret(const WString& Text);
  void DeleteForwardAtCaret();
  void DeleteBackwardAtCaret();
  // A caret left on a stop that no longer exists goes to the nearest
  // position that does; a target's index is kept within its text.
  void KeepCaretOnAStop();

  THtCanvas* PaintCanvas = nullptr;  // of the last paint; not owned
  int32_t OffsetX = 0, OffsetY = 0;
  TMathElement* Highlight = nullptr;
  TMathElement* CaretElement = nullptr;
  int32_t CaretX = 0, CaretY = 0, CaretIndex = 0, CaretHeight = 0;
  int32_t FontSize = 26;  // base font size in pixels
  uint32_t Color = kMathDefaultColor;
  bool Editing = false;
  THtFontCollection* LayoutFonts = nullptr;  // of the last layout; not owned

 private:
  std::unique_ptr<THtFontCollection> OwnFonts;
};

// ---------------------------------------------------------------------------
// Sources and the registry
// ---------------------------------------------------------------------------

// Writes a node read from HTML (the HTML parser has already turned entities
// into characters and closed what was left open) as well-formed XML: tags
// and attribute names as they are, values and texts escaped, blank texts
// between elements dropped except inside tokens. Raises EHtXML when the
// subtree nests deeper than kMaxMathNesting.
WString MathMLFromHTMLNode(THtNode& Node);
// MathML written in HTML as well-formed XML: the text is read as an HTML
// fragment and its first "math" element (or, without one, the whole
// fragment inside a "math" element) is written by MathMLFromHTMLNode.
WString MathMLFromHTML(const WString& Html);

// The formula registry, created on first use (RegisterMathElements).
TElementClasses& MathElementClasses();
// Creates the registry when missing and fills in the formula tags.
void RegisterMathElements();
// Adds Tag -> Class ("*": the default class; empty: the text class).
void RegisterMathElement(WStringView Tag, const THtNodeClass* Class);
// Frees the registry.
void FreeMathElements();

// The start-up unit of the module: the formula registry, and the HTML tag
// "math" in the document's element-class registry.
const THtUnit& HtMathMLUnit();

}  // namespace ht
