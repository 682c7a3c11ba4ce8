// Mouse sessions of the headless editor: clicks place the caret at the
// character under the point, drags select with the caret at the selection's
// end, a double click selects a word and a triple click the paragraph;
// pictures with a resize handle are selected as objects, an empty cell gets
// a text for the caret, a click on a cell's padding, border or resize edge
// goes into the cell, a click below a table that ends the document adds a
// paragraph; the release asks for the selection tool bar, applies a picked
// up format once, merges selected cells and opens a footnote's text when it
// lands on the footnote's call; an element dragged with the mouse shows the
// drop marker where it would land, and where it is dropped it floats by the
// edge it comes near and moves to the caret place under the point.
#include "editor/htmledit_items_misc.h"
#include "tables/httables.h"
#include "tests/editor/editor_test_util.h"

namespace ht::edittest {
namespace {

using namespace HtShift;

class MouseTest : public EditorTest {
 protected:
  void LoadPainted(const std::string& Html, int32_t Width = 400, int32_t Height = 200) {
    Load(Html, Width, Height);
    // The document hit-tests only after it has been painted once.
    Doc->SetFlag(nfPainted, true);
    Editor.MouseClock = [this] { return Now; };
  }
  void Click(int32_t X, int32_t Y, uint32_t Shift = 0) {
    Editor.MouseDown(1, Shift, X, Y);
    Editor.MouseUp(1, Shift, X, Y);
  }
  void DoubleClick(int32_t X, int32_t Y) {
    Click(X, Y);
    Editor.MouseDown(1, ssDouble, X, Y);
    Editor.MouseUp(1, 0, X, Y);
  }
  void Drag(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
    Editor.MouseDown(1, 0, X0, Y0);
    Editor.MouseMove(ssLeft, (X0 + X1) / 2, (Y0 + Y1) / 2);
    Editor.MouseMove(ssLeft, X1, Y1);
    Editor.MouseUp(1, 0, X1, Y1);
  }
  std::string Selected() { return WideToUtf8(Doc->GetSelectedText()); }
  int64_t Now = 100000;
};

TEST_F(MouseTest, ClicksPlaceTheCaretAtTheCharacterUnderThePoint) {
  LoadPainted("<p>Hello world</p><p>Second line</p>");
  struct {
    int32_t X, Y;
    const char* Caret;
  } const cases[] = {
      {26, 5, "Hello world:4"},       // nearest boundary of "l|lo"
      {2, 5, "Hello world:1"},        // line start
      {300, 5, "Hello world:12|end"},  // right of the line: its end
      {46, 30, "Second line:7|end"},  // "Second| line", the end of the word's block
      {2, 25, "Second line:1"},
  };
  for (const auto& c : cases) {
    Click(c.X, c.Y);
    EXPECT_EQ(Caret(), c.Caret) << c.X << "," << c.Y;
    EXPECT_FALSE(Editor.HasSelection());
  }
}

TEST_F(MouseTest, DragSelectsWithTheCaretAtTheEnd) {
  LoadPainted("<p>Hello world</p><p>Second line</p>");
  Drag(8, 5, 48, 25);
  EXPECT_EQ(Selected(), "ello world\r\nSecond");
  EXPECT_EQ(Caret(), "Second line:7");
  // Backwards: the caret goes with the moving end.
  Drag(48, 5, 8, 5);
  EXPECT_EQ(Selected(), "ello ");
  EXPECT_EQ(Caret(), "Hello world:2");
  // A click drops the selection.
  Click(20, 25);
  EXPECT_FALSE(Editor.HasSelection());
}

TEST_F(MouseTest, DragEndingBetweenParagraphsTakesNothingOfTheOtherOne) {
  // Lines at y 22-38, 62-78 and 102-118, margins between them.
  const std::string p = "<p style='margin: 20px 0'>";
  LoadPainted(p + "Hello world</p>" + p + "Second line</p>" + p + "Third</p>");
  struct {
    int32_t X0, Y0, X1, Y1;
    const char *Selected, *Caret;
  } const cases[] = {
      {8, 30, 300, 41, "ello world", "Hello world:12"},                   // just under the first line
      {8, 30, 20, 58, "ello world", "Hello world:12"},                    // just over the second
      {8, 30, 300, 70, "ello world\r\nSecond line", "Second line:12"},  // on the second line
      {48, 70, 300, 50, "Second", "Second line:1"},                       // upwards from the second line
      {48, 70, 300, 90, " line", "Second line:12"},                       // downwards from it
  };
  for (const auto& c : cases) {
    Drag(c.X0, c.Y0, c.X1, c.Y1);
    EXPECT_EQ(Selected(), c.Selected) << c.X1 << "," << c.Y1;
    EXPECT_EQ(Caret(), c.Caret) << c.X1 << "," << c.Y1;
  }
}

// A drag or a Shift+click that ends over no line (in the page's margin,
// beside the window, in the blank page below the text) ends at the nearest
// caret place in the drag's direction, never at the document's start:
// beside a line at its near end, below the text at the document's end,
// above it on the first line.
TEST_F(MouseTest, SelectionEndingOverNoLineTakesTheNearestPlace) {
  // An 8 px margin round the page; "Para k" on the line at y 8 + 20 (k - 1).
  std::string page = "<style>body{margin:8px}</style>";
  for (int k = 1; k <= 6; ++k) page += "<p>Para " + std::to_string(k) + "</p>";
  struct {
    int32_t X1, Y1;
    const char *Selected, *Caret;
  } const cases[] = {
      {3, 98, "Para 3\r\nPara 4", "Para 5:1"},                     // left margin: the line's start
      {-30, 98, "Para 3\r\nPara 4", "Para 5:1"},                   // left of the window
      {600, 98, "Para 3\r\nPara 4\r\nPara 5", "Para 5:7"},         // right of the window: the line's end
      {50, 180, "Para 3\r\nPara 4\r\nPara 5\r\nPara 6", "Para 6:7"},  // blank page below
      {3, 180, "Para 3\r\nPara 4\r\nPara 5\r\nPara 6", "Para 6:7"},   // below, in the margin
      {50, 260, "Para 3\r\nPara 4\r\nPara 5\r\nPara 6", "Para 6:7"},  // below the window
      {50, 3, "1\r\nPara 2", "Para 1:6"},                           // top margin: the first line at x
      {3, 3, "Para 1\r\nPara 2", "Para 1:1"},
      {50, -20, "1\r\nPara 2", "Para 1:6"},                         // above the window
  };
  for (const auto& c : cases) {
    LoadPainted(page);
    Drag(8, 50, c.X1, c.Y1);  // from the start of "Para 3"
    EXPECT_EQ(Selected(), c.Selected) << c.X1 << "," << c.Y1;
    EXPECT_EQ(Caret(), c.Caret) << c.X1 << "," << c.Y1;
  }
  // Shift+click below the text: from the caret to the end.
  LoadPainted(page);
  Click(8, 50);
  Host.Shift = ssShift;
  Click(50, 180, ssShift);
  Host.Shift = 0;
  EXPECT_EQ(Selected(), "Para 3\r\nPara 4\r\nPara 5\r\nPara 6");
  // A plain click there puts the caret at the end.
  Click(3, 180);
  EXPECT_EQ(Caret(), "Para 6:7|end");
  Click(3, 3);
  EXPECT_EQ(Caret(), "Para 1:1");
}

// After a heading, a list and a table: a drag from the paragraph into the
// blank page below, and Delete, leave everything above the paragraph.
TEST_F(MouseTest, DragIntoTheBlankPageBelowKeepsWhatIsAbove) {
  const std::string page = "<style>body{margin:8px}</style><h1>Head</h1><ul><li>one</li><li>two</li></ul>"
                           "<table><tr><td>c1</td><td>c2</td></tr></table><p>last words</p>";
  for (const int32_t x : {60, 3, -30}) {
    LoadPainted(page, 400, 400);
    TElement* last = Text(5);
    ASSERT_EQ(WideToUtf8(WString(last->Content)), "last words");
    const TRectF r = last->LineBlocks.GetItem(0)->GetRect();
    Drag(int32_t(r.Left) + 1, int32_t(r.Top) + 5, x, 380);
    EXPECT_EQ(Selected(), "last words") << x;
    Editor.KeyDown(ekDelete, 0, false);
    const std::string text = WideToUtf8(Doc->Body->GetPlainText());
    for (const char* kept : {"Head", "one", "two", "c1", "c2"}) EXPECT_NE(text.find(kept), std::string::npos) << x;
    EXPECT_EQ(text.find("words"), std::string::npos) << x;
  }
}

// Scrolled down a long page: a drag that ends left of the window selects
// down to the line there, and Delete takes only the lines dragged over.
TEST_F(MouseTest, DragEndingLeftOfTheWindowOnAScrolledPage) {
  std::string page = "<style>body{margin:8px}</style>";
  for (int k = 1; k <= 60; ++k) page += "<p>Para " + std::to_string(k) + "</p>";
  LoadPainted(page);
  // Paragraph 41 at the window's top.
  Host.SetScrollY(808);
  Drag(8, 30, -20, 70);  // from the start of 42 to left of 44
  EXPECT_EQ(Selected(), "Para 42\r\nPara 43");
  Editor.KeyDown(ekDelete, 0, false);
  const std::string text = WideToUtf8(Doc->Body->GetPlainText());
  for (const char* kept : {"Para 1\r\n", "Para 41\r\n", "Para 44", "Para 60"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  EXPECT_EQ(text.find("Para 42"), std::string::npos);
  EXPECT_EQ(text.find("Para 43"), std::string::npos);
}

TEST_F(MouseTest, DoubleClickSelectsAWordTripleClickTheParagraph) {
  LoadPainted("<p>Hello brave world</p><p>Next</p>");
  DoubleClick(60, 5);  // in "brave"
  EXPECT_EQ(Selected(), "brave");
  EXPECT_EQ(Caret(), "Hello brave world:12");
  // A third click soon after: the paragraph.
  Now += 100;
  Click(60, 5);
  EXPECT_EQ(Selected(), "Hello brave world");
  // Later, a single click is a click again.
  Now += 5000;
  Click(60, 5);
  EXPECT_FALSE(Editor.HasSelection());
}

TEST_F(MouseTest, ResizablePictureIsSelectedAsAnObject) {
  LoadPainted("<p>ab<img id=\"pic\" style=\"width:40px;height:20px;resize:both\">cd</p>");
  Click(30, 10);
  TElement* img = ById("pic");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(Editor.GetSelectedObject(), img);
  EXPECT_EQ(Editor.GetCaretElement(), img);
  EXPECT_EQ(Doc->Selection.StartElement, img);
  EXPECT_EQ(Doc->Selection.EndElement, img);
  EXPECT_EQ(Doc->Selection.StartOffset, 1);
  EXPECT_TRUE(img->HasFlag(nfEditFrame));
  // A click on text gives it up.
  Click(4, 10);
  EXPECT_EQ(Editor.GetSelectedObject(), nullptr);
  EXPECT_FALSE(img->HasFlag(nfEditFrame));
  EXPECT_EQ(Caret(), "ab:1");
}

TEST_F(MouseTest, EmptyCellGetsATextForTheCaret) {
  LoadPainted("<table style=\"border-spacing:0\"><tr><td id=\"a\" style=\"width:60px;height:20px\"></td>"
              "<td style=\"width:60px\">x</td></tr></table><p>after</p>");
  Click(20, 8);
  TElement* cell = ById("a");
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->GetCount(), 1);
  EXPECT_EQ(Caret(), "\xC2\xA0:1");
  EXPECT_EQ(Editor.GetCaretElement()->GetParentElement(), cell);
  // One undo step takes the text away again.
  Editor.Undo();
  EXPECT_EQ(ById("a")->GetCount(), 0);
}

// A click on a cell's padding or border puts the caret at the nearest
// place in that cell, also where the mouse stands on a resize edge of the
// cell or its row (a press there resizes only once the mouse moves).
TEST_F(MouseTest, ClickOnACellsPaddingOrBorderGoesIntoTheCell) {
  // Cell a spans x 4..156 and y 71..163 with "one two" at x 30..86, y
  // 105..121; cell b spans x 160..229 with "x" and "yy" on two lines.
  LoadPainted("<style>td {resize: horizontal} tr {resize: vertical}</style><h1>Head</h1>"
              "<table style=\"border-spacing:4px\"><tr><td style=\"padding:20px;border:6px solid;width:100px\">one two</td>"
              "<td style=\"padding:20px;border:6px solid\">x<br>yy</td></tr><tr><td>c</td><td>d</td></tr></table>");
  const std::string before = Html();
  struct {
    int32_t X, Y;
    const char* Caret;
  } const cases[] = {
      {6, 100, "one two:1"},        // left border, above the line's middle
      {20, 112, "one two:1"},       // left padding
      {60, 80, "one two:5"},        // top padding, over "one t|wo"
      {60, 150, "one two:5"},       // bottom padding
      {200, 80, "x:2|end"},         // top padding of a cell of two lines
      {222, 100, "x:2|end"},        // right padding
      {200, 150, "yy:3|end"},       // bottom padding
      {154, 100, "one two:8|end"},  // right border: the column's resize edge
      {60, 160, "one two:5"},       // bottom border: the row's resize edge
  };
  for (const auto& c : cases) {
    Editor.SetCaret(Text(0), 1, true, false);
    Editor.MouseMove(0, c.X, c.Y);
    Click(c.X, c.Y);
    EXPECT_EQ(Caret(), c.Caret) << c.X << "," << c.Y;
  }
  EXPECT_EQ(Html(), before);
  EXPECT_FALSE(Editor.CanUndo());
  // Moved with the button down, the press on the edge resizes the column.
  Editor.MouseMove(0, 154, 100);
  Drag(154, 100, 184, 100);
  EXPECT_NE(Html(), before);
  EXPECT_TRUE(Editor.CanUndo());
}

// A row added at the insert mark between two rows holds a no-break space
// in each cell; a click into a new cell goes to that space, and what is
// typed there takes its place.
TEST_F(MouseTest, TypingIntoARowAddedAtTheInsertMarkReplacesItsPlaceholder) {
  LoadPainted("<table id=\"t\" style=\"border-spacing:0\"><tr><td style=\"width:60px;height:20px\">a</td>"
              "<td style=\"width:60px\">b</td></tr><tr><td style=\"height:20px\">c</td><td>d</td></tr></table>");
  auto* table = dynamic_cast<TTableElement*>(ById("t"));
  ASSERT_NE(table, nullptr);
  // The body's 8 px margin and a first row of 20 px with 1 px padding.
  const int32_t edge = 30;
  Editor.MouseMove(0, 3, edge);
  ASSERT_EQ(table->RowMark, 1);
  Click(3, edge);
  ASSERT_EQ(table->RowCount, 3);
  Click(30, edge + 10);
  // The cell's own space takes the caret; nothing is added.
  EXPECT_EQ(Caret(), "\xC2\xA0:1");
  EXPECT_EQ(Editor.GetCaretElement()->GetParentElement()->GetCount(), 1);
  for (char16_t c : std::u16string(u"Total")) Editor.CharKey(c, 0, false);
  EXPECT_NE(Html().find("<td>Total</td>"), std::string::npos) << Html();
}

TEST_F(MouseTest, ClickBelowATableEndingTheDocumentAddsAParagraph) {
  LoadPainted("<p>top</p><table><tr><td>x</td></tr></table>");
  const std::string before = Html();
  Click(20, 150);
  EXPECT_NE(Html(), before);
  TElement* c = Editor.GetCaretElement();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetParentElement()->Tag, u"p");
  EXPECT_EQ(c->GetParentElement()->GetParentElement(), Doc->Body);
  EXPECT_EQ(TElement::From(Doc->Body->GetLastChild()), c->GetParentElement());
  // Below a table with text after it nothing is added.
  LoadPainted("<table><tr><td>x</td></tr></table><p>end</p>");
  const std::string second = Html();
  Click(20, 150);
  EXPECT_EQ(Html(), second);
}

TEST_F(MouseTest, ReleaseAsksForTheSelectionToolbar) {
  LoadPainted("<p>Hello world</p>");
  struct TCall {
    int32_t X, Y;
    bool Image;
  };
  std::vector<TCall> calls;
  int hides = 0;
  Editor.OnShowSelectionToolbar = [&](int32_t X, int32_t Y, float, bool Image) { calls.push_back({X, Y, Image}); };
  Editor.OnHidePanels = [&] { ++hides; };
  Click(20, 5);
  EXPECT_TRUE(calls.empty());
  Drag(2, 5, 40, 5);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].X, 40);
  EXPECT_EQ(calls[0].Y, 5);
  EXPECT_FALSE(calls[0].Image);
  EXPECT_GT(hides, 0);
  // A right click keeps the selection and asks for the tool bar where it
  // was let go.
  Editor.MouseDown(3, 0, 30, 5);
  Editor.MouseUp(3, 0, 30, 5);
  EXPECT_EQ(Selected(), "Hello");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].X, 30);
  // Read-only and without the option: none.
  Editor.SetOptions(Editor.GetOptions() & ~EditorOption(THtEditorOption::eoSelectionToolbar));
  Drag(2, 5, 40, 5);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(MouseTest, FormatPainterStyleGoesOnTheNextSelectionOnce) {
  LoadPainted("<p>Hello world</p>");
  Editor.FormatPainterStyle = u"color: red";
  Drag(0, 5, 40, 5);
  EXPECT_EQ(Html(), "<body><p><span style=\"color: red\">Hello</span> world</p></body>");
  EXPECT_EQ(Selected(), "Hello");
  EXPECT_TRUE(Editor.FormatPainterStyle.empty());
  const std::string once = Html();
  Drag(48, 5, 88, 5);
  EXPECT_EQ(Html(), once);
  Editor.Undo();
  EXPECT_EQ(Html(), "<body><p>Hello world</p></body>");
}

TEST_F(MouseTest, MergingATwoByTwoBlock) {
  LoadPainted("<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>");
  TDocSelection& sel = Doc->Selection;
  sel.SetStart(Text(0), 1);
  sel.SetEnd(Text(4), 2);
  ASSERT_TRUE(sel.CellMode);
  const std::string before = Html();
  ASSERT_TRUE(Editor.MergeCells());
  TElement* first = Text(0)->GetParentElement();
  EXPECT_EQ(WideToUtf8(WString(first->GetAttribute(u"colspan"))), "2");
  EXPECT_EQ(WideToUtf8(WString(first->GetAttribute(u"rowspan"))), "2");
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(MouseTest, InputMethodCommitIsOneUndoStep) {
  LoadPainted("<p>ab</p>");
  Editor.MoveCaretToDocumentEnd();
  Editor.CharKey(u'x', 0, false);
  Editor.CommitInputText(u"\u6F22\u5B57");
  EXPECT_EQ(Html(), "<body><p>abx\u6F22\u5B57</p></body>");
  EXPECT_EQ(Caret(), "abx\u6F22\u5B57:6");
  Editor.Undo();
  EXPECT_EQ(Html(), "<body><p>abx</p></body>");
  // Over a selection the text replaces it.
  Drag(0, 5, 16, 5);
  Editor.CommitInputText(u"Z");
  EXPECT_EQ(Html(), "<body><p>Zx</p></body>");
}

// The centre of an element's first line box in control pixels (the
// document is neither scrolled nor zoomed).
TPoint CentreOf(TElement* E) {
  if (!E || E->LineBlocks.empty()) return {-1, -1};
  const TRectF r = E->LineBlocks.front()->GetRect();
  return {int32_t((r.Left + r.Right) / 2), int32_t((r.Top + r.Bottom) / 2)};
}

TEST_F(MouseTest, ReleaseOnAFootnoteCallEditsTheFootnotesText) {
  LoadPainted("<p>ab<span id=\"n\" style=\"float:footnote\">old note</span>cd</p><p>more</p>");
  TElement* note = ById("n");
  ASSERT_NE(note, nullptr);
  ASSERT_NE(note->AfterElement(), nullptr);
  const TPoint call = CentreOf(note->AfterElement());
  ASSERT_GE(call.X, 0);
  struct TAsked {
    WString Caption, Prompt, Value;
  };
  std::vector<TAsked> asked;
  WString answer;
  bool ok = false;
  struct TReset {
    ~TReset() { ContextDialogs().InputQuery = nullptr; }
  } reset;
  ContextDialogs().InputQuery = [&](const WString& Caption, const WString& Prompt, WString& Value) {
    asked.push_back({Caption, Prompt, Value});
    if (ok) Value = answer;
    return ok;
  };
  const std::string before = Html();
  // Text and other places ask nothing.
  Click(4, 5);
  Click(4, 25);
  Drag(2, 5, 12, 25);
  EXPECT_TRUE(asked.empty());
  // Cancelled: nothing changes.
  Click(call.X, call.Y);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Caption, u"Edit footnote");
  EXPECT_EQ(asked[0].Prompt, u"Footnote text:");
  EXPECT_EQ(asked[0].Value, u"old note");
  EXPECT_EQ(Html(), before);
  // Confirmed: the entered text (as text) is the footnote's content, one
  // undo step, and its call keeps showing it.
  ok = true;
  answer = u"1 < 2 & <b>x</b>";
  Click(call.X, call.Y);
  ASSERT_EQ(asked.size(), 2u);
  note = ById("n");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(WideToUtf8(note->GetInnerHTML()), "1 &lt; 2 &amp; &lt;b&gt;x&lt;/b&gt;");
  EXPECT_TRUE(Editor.GetModified());
  ASSERT_NE(note->AfterElement(), nullptr);
  EXPECT_EQ(note->AfterElement()->GetAttribute(u"title"), answer);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
  // Read-only: nothing is asked.
  Editor.SetReadOnly(true);
  Click(call.X, call.Y);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(MouseTest, DraggedElementShowsTheDropMarkerAtTheCaretPlaceUnderThePoint) {
  LoadPainted("<p>Hello world</p><p>Second line</p>"
              "<p><img id=\"pic\" draggable=\"true\" style=\"width:20px;height:20px\">tail</p>");
  TElement* pic = ById("pic");
  const TPoint at = CentreOf(pic);
  ASSERT_GE(at.X, 0);
  auto empty = [](const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; };
  // The press on the picture starts its drag in the document (its hit test
  // needs painted layers, which this canvas does not make).
  Editor.MouseDown(1, 0, at.X, at.Y);
  pic->StartDrag(at.X, at.Y);
  ASSERT_EQ(Doc->Mouse.DragElement, pic);
  // Not yet a drag: no marker.
  Editor.MouseMove(ssLeft, at.X + 3, at.Y);
  EXPECT_TRUE(empty(Editor.GetDropMarker()));
  // Over the first line, then the second: the caret's place there.
  struct {
    int32_t X, Y;
  } const points[] = {{44, 5}, {20, 25}};
  for (const auto& p : points) {
    Editor.MouseMove(ssLeft, p.X, p.Y);
    const TRect marker = Editor.GetDropMarker();
    ASSERT_FALSE(empty(marker)) << p.X << "," << p.Y;
    const TRect expected = Editor.CaretRectAtPoint({p.X, p.Y});
    EXPECT_EQ(marker.Left, expected.Left);
    EXPECT_EQ(marker.Top, expected.Top);
    EXPECT_EQ(marker.Bottom, expected.Bottom);
    EXPECT_LE(marker.Top, p.Y);
    EXPECT_GE(marker.Bottom, p.Y);
  }
  // The release ends it.
  Editor.MouseUp(1, 0, 20, 25);
  EXPECT_TRUE(empty(Editor.GetDropMarker()));
  // A drag that selects text shows none.
  Drag(2, 5, 40, 25);
  EXPECT_TRUE(empty(Editor.GetDropMarker()));
}

TEST_F(MouseTest, DroppedElementsFloatByTheEdgeAndMoveToTheCaretPlace) {
  LoadPainted("<p>Hello world</p><p>Second line</p><p><img id=\"pic\" style=\"width:20px;height:20px\">tail</p>");
  TElement* pic = ById("pic");
  const std::string before = Html();
  auto where = [&] { return WideToUtf8(pic->GetParentElement()->GetText()); };
  auto floats = [&] { return WideToUtf8(WString(pic->GetAttribute(u"style"))); };
  // Near the right edge: it floats right and goes to the first line's end.
  Editor.ElementDropped(pic, {float(Doc->GetBoxWidth()) - 5, 5});
  EXPECT_EQ(where(), "Hello world");
  EXPECT_NE(floats().find("float:right"), std::string::npos) << floats();
  // A right float dropped in the left third floats left, in the second line.
  Doc->UpdateStyles();
  Editor.ElementDropped(pic, {44, 25});
  EXPECT_EQ(where(), "Second line");
  EXPECT_NE(floats().find("float:left"), std::string::npos) << floats();
  EXPECT_EQ(floats().find("float:right"), std::string::npos) << floats();
  // Each change is undone as it was made.
  while (Editor.CanUndo()) Editor.Undo();
  EXPECT_EQ(Html(), before);
  // Read-only: nothing; a positioned element only floats.
  pic = ById("pic");
  Editor.SetReadOnly(true);
  Editor.ElementDropped(pic, {5, 5});
  EXPECT_EQ(Html(), before);
  Editor.SetReadOnly(false);
  pic->SetStyleAttr(u"position:relative");
  Doc->UpdateStyles();
  Editor.ElementDropped(pic, {5, 5});
  EXPECT_EQ(where(), "tail");
  EXPECT_NE(floats().find("float:left"), std::string::npos) << floats();
}

TEST_F(MouseTest, AResizedPictureDropsTheAttributesOfTheSidesItChanged) {
  LoadPainted("<p><img id=\"a\" width=\"20\" height=\"30\"><svg id=\"s\" width=\"20\" height=\"30\"></svg>"
              "<span id=\"t\" width=\"9\">x</span></p>");
  Editor.ElementResized(ById("a"), false, true);
  EXPECT_TRUE(ById("a")->HasAttribute(u"width"));
  EXPECT_FALSE(ById("a")->HasAttribute(u"height"));
  Editor.ElementResized(ById("s"), true, true);
  EXPECT_FALSE(ById("s")->HasAttribute(u"width"));
  EXPECT_FALSE(ById("s")->HasAttribute(u"height"));
  Editor.ElementResized(ById("t"), true, true);  // neither a picture nor svg
  EXPECT_TRUE(ById("t")->HasAttribute(u"width"));
}

}  // namespace
}  // namespace ht::edittest
