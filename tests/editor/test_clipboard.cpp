// Copy and paste through the host's clipboard: what Copy writes, the
// cleaning of pasted "HTML Format" text (the fragment, scripts, event
// attributes, frames and controls, pictures: rebased, embedded, dropped),
// plain text as paragraphs, pictures, rich text, and fixtures of HTML as
// other programs put it on the clipboard.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/htutils_base64.h"
#include "paste_test_util.h"

namespace ht::edittest {
namespace {

using enum THtEditorOption;

// An "HTML Format" envelope around Fragment (offsets are not read).
WString Envelope(const std::string& Fragment, const std::string& Source = "", const std::string& Before = "") {
  // With the offsets left at zero, the two comment markers are what sets the fragment apart.
  // Before goes inside the body but ahead of the first marker, so a test can hand over a table tag
  // or a style sheet that surrounds the fragment without being part of it.
  std::string s = "Version:0.9\r\nStartHTML:000000\r\nEndHTML:000000\r\nStartFragment:000000\r\nEndFragment:000000\r\n";
  // Without a source the whole line is left out, so those cases show what becomes of a relative
  // address that has nothing to be resolved against.
  if (!Source.empty()) s += "SourceURL:" + Source + "\r\n";
  s += "<html><body>\r\n" + Before + "<!--StartFragment-->" + Fragment + "<!--EndFragment-->\r\n</body></html>";
  return Utf8ToWide(s);
}

std::string Clean(PasteTest& T, THtmlEditorCore& Editor, const WString& Html) {
  (void)T;
  // CleanClipboardHTML rewrites its argument in place, so it gets a copy and the caller's envelope
  // stays as it was.
  WString h = Html;
  Editor.CleanClipboardHTML(h);
  return WideToUtf8(h);
}

// The bytes must be a real picture: a data picture that does not decode is dropped, as the AAAA
// case in kCleanCases shows.
std::string DataPng() { return "data:image/png;base64," + Base64Encode(TinyPng()); }

// Name also becomes the test's name once its punctuation is replaced, so two rows must differ in
// more than punctuation. Options comes last with a default, so rows for the plain cleaning leave
// it out.
struct TCleanCase {
  const char* Name;
  const char* Fragment;
  const char* Source;
  const char* Expected;
  THtEditorOptions Options = 0;
};

const TCleanCase kCleanCases[] = {
    {"scripts and event attributes", "<p onclick=\"x()\" onMouseOver=\"y()\">a<script>alert(1)</script></p>", "",
     "<p>a</p>"},
    {"frames objects and controls", "<iframe src=\"http://e/\"></iframe><object data=\"x\"></object><control>c</control><p>k</p>",
     "", "<p>k</p>"},
    {"script urls", "<a href=\" JavaScript:alert(1)\">a</a><a href=\"http://e/\">b</a>", "",
     "<a>a</a><a href=\"http://e/\">b</a>"},
    {"style loading a local file", "<p style=\"background:url(file:///etc/x.png)\">a</p><p style=\"color:red\">b</p>", "",
     "<p>a</p><p style=\"color:red\">b</p>"},
    {"relative picture rebased on the source folder", "<img src=\"pic.png\"><img src=\"http://h/a.png\">",
     "file:///C:/docs/page.htm", "<img src=\"file:///C:/docs/pic.png\"/><img src=\"http://h/a.png\"/>"},
    {"web root path rebased on the web host", "<img src=\"/img/a.png\">", "https://h/dir/page.htm",
     "<img src=\"https://h/img/a.png\"/>"},
    {"local file picture left as a link", "<img src=\"file:///etc/secret.png\">", "",
     "<a href=\"file:///etc/secret.png\">secret.png</a>"},
    {"relative picture without a source location left as a link", "<img src=\"pic.png\">", "",
     "<a href=\"pic.png\">pic.png</a>"},
    {"windows path left as a link", "<img src=\"C:\\Users\\u\\x.png\" alt=\"shot\">", "",
     "<a href=\"C:\\Users\\u\\x.png\">shot</a>"},
    {"local file picture dropped when embedding", "<p>a<img src=\"file:///etc/secret.png\">b</p>", "", "<p>ab</p>",
     EditorOption(eoEmbedPastedImages)},
    {"data picture that does not decode", "<img src=\"data:image/png;base64,AAAA\"><b>k</b>", "", "<b>k</b>"},
    {"word picture data keeps no local source",
     "<v:shape><v:imagedata src=\"file:///C:/Users/u/AppData/Local/Temp/msohtmlclip1/01/clip_image001.png\" "
     "o:title=\"\"></v:imagedata></v:shape>",
     "", "<v:shape><v:imagedata o:title=\"\"></v:imagedata></v:shape>"},
    {"clear pasted formatting", "<p class=\"MsoNormal\" style=\"margin:0\"><span style=\"color:red\">a</span><span id=\"k\">b</span></p>",
     "", "<p>a<span id=\"k\">b</span></p>", EditorOption(eoClearPastedFormatting)},
};

// PasteTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class CleanTest : public PasteTest, public ::testing::WithParamInterface<TCleanCase> {};

TEST_P(CleanTest, Cleans) {
  const TCleanCase& c = GetParam();
  // The options reach the editor through Start, so it has to run before Clean. The paragraph
  // itself plays no part in the result.
  Start("<p>x</p>", c.Options);
  EXPECT_EQ(Clean(*this, Editor, Envelope(c.Fragment, c.Source)), c.Expected);
  // Nothing local is ever read.
  for (const std::string& r : Host.Requests) EXPECT_EQ(r.rfind("file:", 0), std::string::npos) << r;
}

INSTANTIATE_TEST_SUITE_P(Pasted, CleanTest, ::testing::ValuesIn(kCleanCases),
                         [](const ::testing::TestParamInfo<TCleanCase>& I) {
                           // Test names may hold only letters, digits and underscores, so "script
                           // urls" is registered as script_urls. The cast below keeps isalnum
                           // defined for a char with a negative value.
                           std::string n;
                           for (const char* p = I.param.Name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST_F(PasteTest, DataPicturesThatDecodeAreKept) {
  Start("<p>x</p>");
  // Written the way the serializer writes it, closing slash included, so the same string serves as
  // input and as expected output.
  const std::string img = "<img src=\"" + DataPng() + "\"/>";
  EXPECT_EQ(Clean(*this, Editor, Envelope(img)), img);
}

// A data: URL opens a document of the author's choosing wherever a link,
// frame or form follows it: unless it is a picture it goes like a
// javascript: URL, in any spelling, and nothing of it is pasted or saved.
TEST_F(PasteTest, DataDocumentsLeaveLinksFramesAndForms) {
  // The spellings cover upper and mixed case, leading blanks, line breaks inside the scheme and an
  // absent media type. SVG is in the list although its type starts with image/: it counts as a
  // document here and has to go like the others.
  const char* kDocuments[] = {"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==",
                              "DATA:TEXT/HTML,<script>alert(1)</script>",
                              " \tDaTa:text/html;charset=utf-8,x",
                              "d\na\rta:text/html,x",
                              "data:,x",
                              "data:application/xhtml+xml,x",
                              "data:image/svg+xml;base64,PHN2Zz4=",
                              "data:;base64,PHNjcmlwdD4="};
  // Six places times eight documents make 48 pieces. The form and the frame rows hold two slots
  // each, so 64 URLs go in altogether.
  const char* kPlaces[] = {"<a href=\"%s\">a</a>",
                           "<map><area href=\"%s\"></map>",
                           "<form action=\"%s\"><button formaction=\"%s\">b</button></form>",
                           "<svg><a xlink:href=\"%s\"><text>t</text></a></svg>",
                           "<blockquote cite=\"%s\">q</blockquote>",
                           "<iframe src=\"%s\"></iframe><frameset><frame src=\"%s\"></frameset>"};
  std::string fragment;
  for (const char* place : kPlaces)
    for (const char* url : kDocuments) {
      std::string p = place;
      // Each round searches from the front again; it ends because no URL in the list contains %s
      // itself.
      for (size_t at; (at = p.find("%s")) != std::string::npos;) p.replace(at, 2, url);
      fragment += p;
    }
  // Picture links stay.
  const std::string picture = "<a href=\"" + DataPng() + "\">pic</a>";
  fragment += picture;

  Start("<p>ab|cd</p>");
  const std::string out = Clean(*this, Editor, Envelope(fragment));
  // Text is taken by value and lowercased, so DATA: and DaTa: are counted too. What has to be
  // given in lower case.
  auto count = [](std::string Text, const std::string& What) {
    for (char& c : Text) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t n = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++n;
    return n;
  };
  // The one hit left is the scheme of the picture link. Its payload cannot add another, as base64
  // has no colon.
  EXPECT_EQ(count(out, "data:"), 1u) << out;
  EXPECT_NE(out.find(picture), std::string::npos) << out;

  // Pasted into the document, the saved page holds the picture link alone.
  Host.Html = Envelope(fragment);
  // Clean above ran the cleaner alone; this takes the same fragment from the host's clipboard
  // through the whole paste into the document.
  Editor.Paste();
  const std::string body = Body();
  EXPECT_EQ(count(body, "data:"), 1u) << body;
  // This also finds a document whose scheme is split by line breaks, as in the fourth spelling,
  // which a search for "data:" would pass over.
  EXPECT_EQ(count(body, "text/html"), 0u) << body;
}

TEST_F(PasteTest, EmbeddingLoadsOnlyWebAndSameFolderPictures) {
  Start("<p>x</p>", EditorOption(eoEmbedPastedImages));
  Host.Pictures["http://h/a.png"] = TinyPng();
  Host.Pictures["http://h/d/rel.png"] = TinyPng();
  Host.Pictures["http://h/bad.png"] = "<html>not found</html>";
  const std::string out = Clean(*this, Editor,
                                Envelope("<img src=\"http://h/a.png\"><img src=\"rel.png\"><img src=\"http://h/bad.png\">"
                                         "<img src=\"file:///x.png\">",
                                         "http://h/d/page.htm"));
  // Embedded pictures are labelled image/bitmap even though the bytes are a PNG, the same form
  // PastesPictures expects for a picture taken from the clipboard.
  const std::string data = "data:image/bitmap;base64," + Base64Encode(TinyPng());
  EXPECT_EQ(out, "<img src=\"" + data + "\"/><img src=\"" + data + "\"/><img src=\"http://h/bad.png\"/>");
  EXPECT_EQ(Host.Requests, (std::vector<std::string>{"http://h/a.png", "http://h/d/rel.png", "http://h/bad.png"}));
}

TEST_F(PasteTest, TablePiecesTakeTheirSourceTableTag) {
  Start("<p>x</p>");
  // The table tag stands ahead of the fragment marker, so the fragment starts with a bare row. The
  // cleaner puts that tag, attributes included, around the rows again.
  EXPECT_EQ(Clean(*this, Editor, Envelope("<tr ><td>a</td></tr>", "", "<table border=\"1\" class=\"t\">")),
            "<table border=\"1\" class=\"t\"><tr><td>a</td></tr></table>");
  // Text without any envelope is cleaned as well. With no source table to take a tag from, the
  // rows get a plain table with collapsed borders.
  WString bare = u"<tr ><td>a</td></tr>";
  Editor.CleanClipboardHTML(bare);
  EXPECT_EQ(WideToUtf8(bare), "<table style=\"border-collapse: collapse\"><tr><td>a</td></tr></table>");
}

TEST_F(PasteTest, EmbedsPastedStylesUnlessTheyLoadSomething) {
  Start("<p>x</p>", EditorOption(eoEmbedPastedStyles));
  // The result is dropped on purpose: what counts here is the side effect, the source's sheet
  // being added to a style element of the open document.
  Clean(*this, Editor, Envelope("<b>k</b>", "", "<style>.k { color: red }</style>"));
  TElement* style = nullptr;
  for (TElement* e = Doc->NextElement(); e && !style; e = e->NextElement())
    if (!e->IsTextNode() && WStringView(e->Tag) == u"style") style = e;
  ASSERT_NE(style, nullptr);
  EXPECT_NE(WideToUtf8(style->GetText()).find(".k { color: red }"), std::string::npos);
  // The url() in this sheet is what keeps it out, so none of its rule may turn up in the style
  // element found above.
  Clean(*this, Editor, Envelope("<b>k</b>", "", "<style>.m { background: url(file:///etc/x.png) }</style>"));
  EXPECT_EQ(WideToUtf8(style->GetText()).find(".m"), std::string::npos);
}

TEST_F(PasteTest, PrepareHandlerCanCancel) {
  Start("<p>a|b</p>");
  Host.Html = Envelope("<b>x</b>");
  // A handler gets the text by reference and cancels the paste by emptying it. No undo step may be
  // left behind, or the user could undo a paste that never happened.
  Editor.OnPrepareClipboardText = [](WString& H) { H.clear(); };
  Editor.Paste();
  EXPECT_EQ(Body(), "<p>ab</p>");
  EXPECT_FALSE(Editor.CanUndo());
}

// White space alone between pasted blocks shows nothing where white space
// collapses: it goes, and no text node stays for it (a third of the nodes
// of a long paste of paragraphs). It stays where white space is kept (a
// white-space style in the fragment, a pasted sheet that may set one, the
// place the blocks go) and beside inline content.
TEST_F(PasteTest, WhiteSpaceBetweenPastedBlocksGoes) {
  struct TCase {
    const char* Name;
    const char* Start;
    const char* Before;  // the envelope's part before the fragment
    const char* Fragment;
    const char* Expected;
  };
  // In every row the first pasted block joins the text before the caret and the text after it ends
  // up in a paragraph of its own: x and y pasted at ab|cd give abx, y and cd. Where white space is
  // kept it goes to the end of the joined paragraph, as a space under the pasted sheet and as a
  // line break in the pre-wrap div.
  const TCase kCases[] = {
      {"between blocks", "<p>ab|cd</p>", "", "<p>x</p>\r\n<p>y</p>\n<div>\n  <p>z</p>\n</div>\n<p>w</p>",
       "<p>abx</p><p>y</p><div><p>z</p></div><p>w</p><p>cd</p>"},
      {"kept by a style and beside inline content", "<p>ab|cd</p>", "",
       "<p>x</p>\n<div style=\"white-space: pre-line\">\n<p>y</p>\n</div>\n<div><b>b</b> <p>z</p> </div>",
       "<p>abx</p><div style=\"white-space: pre-line\">\n<p>y</p>\n</div><div><b>b</b> <p>z</p></div><p>cd</p>"},
      {"kept under a pasted sheet", "<p>ab|cd</p>", "<style>div{white-space:pre}</style>", "<p>x</p>\n<p>y</p>",
       "<p>abx </p><p>y</p><p>cd</p>"},
      {"kept where the blocks go", "<div style=\"white-space: pre-wrap\"><p>ab|cd</p></div>", "", "<p>x</p>\n<p>y</p>",
       "<div style=\"white-space: pre-wrap\"><p>abx\n</p><p>y</p><p>cd</p></div>"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    Start(c.Start);
    // Read back from the document rather than taken from the case, whose markup still holds the
    // bar that marks the caret.
    const std::string before = Body();
    Host.Html = Envelope(c.Fragment, "", c.Before);
    Editor.Paste();
    EXPECT_EQ(Body(), c.Expected);
    ExpectOneUndoStep(before, c.Expected);
  }
}

TEST_F(PasteTest, PlainTextToHtml) {
  struct TCase {
    const char* In;
    THtEditorOptions Options;
    // With no options a line end becomes br and the last one adds nothing. With
    // eoPasteTextBlockAsPara blank lines, however many, separate paragraphs and a single line end
    // stays a br; with eoPasteTextAsPara each line is a paragraph. Two spaces become a no-break
    // space and a space, three a no-break space and two spaces, so the gap does not collapse.
    const char* Out;
  } cases[] = {
      {"a\r\nb\r\n", 0, "a<br/>b"},
      {"a\r\n\r\n\r\nb\r\nc", EditorOption(eoPasteTextBlockAsPara), "<p>a</p><p>b<br/>c</p>"},
      {"a\r\nb", EditorOption(eoPasteTextAsPara), "<p>a</p><p>b</p>"},
      {"a  b   c", 0, "a\xC2\xA0 b\xC2\xA0  c"},
  };
  for (const TCase& c : cases) {
    WString t = Utf8ToWide(c.In);
    THtmlEditorCore::PlainTextToHTML(t, c.Options);
    EXPECT_EQ(WideToUtf8(t), c.Out) << c.In;
  }
}

TEST_F(PasteTest, PastesPlainTextAsParagraphs) {
  Start("<p>ab|cd</p>", EditorOption(eoPasteTextAsPara));
  // The less-than sign and the ampersand must come out escaped, or the text would be read as
  // markup. The line end here is a lone LF, where PlainTextToHtml uses CR LF.
  Host.Text = u"x<y\ny&z";
  Editor.Paste();
  EXPECT_EQ(Body(), "<p>abx&lt;y</p><p>y&amp;z</p><p>cd</p>");
  ExpectOneUndoStep("<p>abcd</p>", "<p>abx&lt;y</p><p>y&amp;z</p><p>cd</p>");
}

// Plain text pasted into an empty paragraph takes the place of its
// placeholder space, as typed text does.
TEST_F(PasteTest, PlainTextReplacesTheEmptyParagraphsSpace) {
  struct TCase {
    const char* Start;
    bool Track;
    const char* Html;
    const char* Caret;
  };
  // The caret is given as text and index, counted from 1: the pasted words have 12 characters, so
  // 13 is the place after the last one.
  const TCase kCases[] = {
      {"<p>a|</p>", false, "<p>a</p><p>pasted words</p>", "pasted words:13"},
      {"<p>|&nbsp;</p>", false, "<p>pasted words</p>", "pasted words:13"},
      {"<p>a|</p>", true,
       "<p>a</p><p><span class=\"_added\" title=\"&lt;b&gt;&lt;/b&gt; now\">pasted words</span></p>",
       "pasted words:13"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Start);
    Start(c.Start);
    // Rows without a space of their own get their empty paragraph from Enter, so the placeholder
    // is the one the editor itself puts in.
    if (std::string(c.Start).find("&nbsp;") == std::string::npos) Editor.CharKey(13, 0, false);
    // Set after the Enter, so that the paste alone is tracked and the new paragraph carries no
    // mark.
    Editor.TrackChanges = c.Track;
    // A fixed time text makes the title of the tracked span predictable.
    Editor.ChangeTimeText = [] { return std::string("now"); };
    Host.Text = u"pasted words";
    Editor.Paste();
    EXPECT_EQ(Body(), c.Html);
    EXPECT_EQ(Caret(), c.Caret);
    Editor.TrackChanges = false;
  }
}

TEST_F(PasteTest, PastesPlainTextIntoPreAsItIs) {
  Start("<pre>ab|cd</pre>");
  Host.Text = u"x\ny";
  Editor.Paste();
  // In pre the line end stays a character of the text and no br or paragraph is made; it is
  // written out as CR LF.
  EXPECT_EQ(Body(), "<pre>abx\r\nycd</pre>");
}

TEST_F(PasteTest, PastesPictures) {
  Start("<p>ab|cd</p>");
  Host.Image = TinyPng();
  Editor.Paste();
  EXPECT_EQ(Body(), "<p>ab<img src=\"data:image/bitmap;base64," + Base64Encode(TinyPng()) + "\"/>cd</p>");
  EXPECT_TRUE(Host.Errors.empty());
  // A picture that cannot be read or decoded is reported, not swallowed.
  Start("<p>ab|cd</p>");
  // Two different failures follow: the host cannot deliver the picture, then it delivers bytes
  // that do not decode. The flag is reset in between so that the second paste gets as far as
  // decoding. Each adds one error, and the second is the one whose wording is checked.
  Host.ImageReadFails = true;
  Editor.Paste();
  Host.ImageReadFails = false;
  Host.Image = "not a picture";
  Editor.Paste();
  EXPECT_EQ(Body(), "<p>abcd</p>");
  ASSERT_EQ(Host.Errors.size(), 2u);
  EXPECT_EQ(WideToUtf8(Host.Errors[1]), "Cannot paste the picture: The clipboard picture cannot be decoded");
  // A handler may insert the picture itself.
  Host.Image = TinyPng();
  Editor.OnPrepareClipboardImageEx = [](std::string&, bool& Handled) { Handled = true; };
  // True means the picture was dealt with, even though the handler inserted nothing and the
  // document is unchanged.
  EXPECT_TRUE(Editor.PasteImage());
  EXPECT_EQ(Body(), "<p>abcd</p>");
}

TEST_F(PasteTest, RichTextComesBeforeThePicture) {
  Start("<p>ab|cd</p>");
  Host.Image = TinyPng();
  // All three formats are on the clipboard at once, each with content that can be told apart in
  // the body: the word bold, the word html and an img tag.
  Host.Rtf = "{\\rtf1\\ansi {\\b bold} text\\par}";
  Host.Html = Envelope("<i>html</i>");
  Editor.Paste();
  const std::string body = Body();
  EXPECT_NE(body.find("bold"), std::string::npos) << body;
  EXPECT_EQ(body.find("html"), std::string::npos) << body;
  EXPECT_EQ(body.find("<img"), std::string::npos) << body;
}

TEST_F(PasteTest, CopyWritesSelectionPictureOrBlock) {
  Start("<p id=\"p\"><b>ab</b>cd</p><table><tbody><tr><td>c</td></tr></tbody></table>");
  // The selection as HTML and text with the document's URL.
  Host.Shift = HtShift::ssShift;
  Editor.MoveCaretRight();
  Editor.MoveCaretRight();
  Editor.MoveCaretRight();
  Host.Shift = 0;
  Editor.CopyToClipboard();
  EXPECT_EQ(WideToUtf8(Host.CopiedText), "abc");
  EXPECT_NE(WideToUtf8(Host.CopiedHtml).find("<b>ab</b>"), std::string::npos) << WideToUtf8(Host.CopiedHtml);
  EXPECT_EQ(Host.CopiedSource, "file:///home/u/doc.htm");
  // Nothing selected in a table cell: nothing is copied.
  Host.CopiedHtml.clear();
  Doc->Selection.Clear();
  Editor.MoveCaretToDocumentEnd();
  Editor.CopyToClipboard();
  EXPECT_TRUE(Host.CopiedHtml.empty());
}

TEST_F(PasteTest, CopyThenPasteRoundTripsAFormattedSelection) {
  Start("<p>x<b>bo<i>ld</i></b>y</p><p>|z</p>");
  TElement* p = Doc->Body->GetChildElement(0);
  TElement* b = p->GetChildElement(1);
  // Selection ends are caret indexes in their elements: "bo" and "ld".
  Doc->Selection.SetStart(b->GetChildElement(0), 1);
  Doc->Selection.SetEnd(b->GetChildElement(1)->GetChildElement(0), 3);
  Editor.CopyToClipboard();
  Doc->Selection.Clear();
  Start("<p>x<b>bo<i>ld</i></b>y</p><p>|z</p>");
  // The copied HTML comes without an envelope, so it is wrapped here, with its source, before it
  // can be pasted as clipboard text.
  Host.Html = Envelope(WideToUtf8(Host.CopiedHtml), Host.CopiedSource);
  Editor.Paste();
  EXPECT_EQ(Body(), "<p>x<b>bo<i>ld</i></b>y</p><p><b>bo<i>ld</i></b>z</p>");
}

// Items copied with their list: pasted into a list they are items of it,
// pasted into a paragraph one list again.
TEST_F(PasteTest, CopiedListItemsPasteAsItemsOrAList) {
  const std::string doc = "<ol><li>one</li><li>two</li></ol><ul><li>ab|</li></ul><p>cd</p>";
  Start(doc);
  TElement* ol = Doc->Body->GetChildElement(0);
  // Index 2 is after the "o" of one and index 3 after the "tw" of two, so both items are copied in
  // part, as ne and tw.
  Doc->Selection.SetStart(ol->GetChildElement(0)->GetChildElement(0), 2);
  Doc->Selection.SetEnd(ol->GetChildElement(1)->GetChildElement(0), 3);
  Editor.CopyToClipboard();
  // An assertion that stops the test, since both pastes below build on exactly this text.
  ASSERT_EQ(WideToUtf8(Host.CopiedHtml), "<ol><li>ne</li><li>tw</li></ol>");
  const WString copied = Envelope(WideToUtf8(Host.CopiedHtml), Host.CopiedSource);
  Doc->Selection.Clear();
  Start(doc);
  Host.Html = copied;
  Editor.Paste();
  // The first item joins the one at the caret, ab and ne giving abne, and the second becomes a new
  // item of the same list. The target's ul wins over the ol they were copied from.
  EXPECT_EQ(Body(), "<ol><li>one</li><li>two</li></ol><ul><li>abne</li><li>tw</li></ul><p>cd</p>");
  Start("<p>cd|</p>");
  // Host.Html still holds the copied items. With no list around the caret they arrive as their own
  // ol after the paragraph, and ne does not join cd.
  Editor.Paste();
  EXPECT_EQ(Body(), "<p>cd</p><ol><li>ne</li><li>tw</li></ol>");
}

// HTML as browsers, office suites and mail programs put it on the
// clipboard (tests/data/editor_paste).
std::string Fixture(const char* Name) {
  // Binary mode keeps the CR LF line ends of the clipboard text. A file that cannot be opened
  // gives an empty string, which the caller checks for.
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/editor_paste/" + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(PasteTest, PastesFixturesOfOtherPrograms) {
  struct TCase {
    const char* File;
    const char* Expected;
  } cases[] = {
      {"browser.txt", "<p>ab<strong>Bold</strong> and <a href=\"https://example.org/x\">link</a></p>"
                      "<p style=\"margin: 0px;\">second<img alt=\"pic\" src=\"https://example.org/img/pic.png\"/></p><p>cd</p>"},
      {"office.txt", "<p>ab</p><table border=\"1\" cellpadding=\"4\"><tbody><tr><td>one</td><td>two</td></tr>"
                     "</tbody></table><p>cd</p>"},
      {"mail.txt", "<p>ab</p><div>Hello <b>there</b></div><blockquote>quoted</blockquote><p>cd</p>"},
  };
  for (const TCase& c : cases) {
    Start("<p>ab|cd</p>");
    const std::string raw = Fixture(c.File);
    ASSERT_FALSE(raw.empty()) << c.File;
    // The fixtures are handed over as stored, without Envelope around them.
    Host.Html = Utf8ToWide(raw);
    Editor.Paste();
    const std::string body = Body();
    // A leading paragraph joins ab, as in the browser row, while a table or a div starts after it
    // and leaves ab as a paragraph of its own.
    EXPECT_EQ(body, c.Expected) << c.File;
    EXPECT_EQ(body.find("script"), std::string::npos) << c.File;
    EXPECT_EQ(body.find("onload"), std::string::npos) << c.File;
    ExpectOneUndoStep("<p>abcd</p>", c.Expected);
  }
}

}  // namespace
}  // namespace ht::edittest
