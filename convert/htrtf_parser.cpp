/*
 * Turns the token stream into paragraphs and writes them as HTML once the input has ended. Text
 * gathers in Run, FlushRun wraps it in the current character style and adds it to Pieces, and
 * EndParagraph joins Pieces into a paragraph filed by table depth. Groups work on a copy of the
 * state, pushed at "{" and popped at "}". Tables, pictures, notes and fields go to readers of
 * their own, which read their group to its end. Run takes its style when it is flushed, so it must
 * be flushed before that style changes.
 */
#include <algorithm>

#include "base/htutils_codepage.h"
#include "base/htutils_text.h"
#include "convert/htrtf.h"
#include "convert/htrtf_util.h"
#include "convert/htrtf_words.h"
#include "markup/htmlpars_entities.h"

namespace ht {

using namespace rtf;
using enum TRTFTokenKind;

// A twip is 1/1440 inch and a CSS pixel 1/96 inch, hence 15 to a pixel: 720 gives 48. From 1 to 15
// the result is 1, so that a thin line does not vanish: 5 would otherwise round to 0.
int32_t RtfTwipsToPixels(int32_t N) {
  if (N == 0) return 0;
  if (N >= 1 && N <= 15) return 1;
  return int32_t(RoundEven(double(N) / 15.0));
}

// Name, ListText, ParStart and LastRow are left out, as they belong to one group or paragraph;
// PushState and EndParagraph set Name themselves.
void TRTFState::CopyFrom(const TRTFState& Other) {
  ParaCSS.Assign(Other.ParaCSS);
  CharCSS.Assign(Other.CharCSS);
  CodePage = Other.CodePage;
  Deleted = Other.Deleted;
  InTable = Other.InTable;
  TableDepth = Other.TableDepth;
  ListId = Other.ListId;
  ListLevel = Other.ListLevel;
  Borders = Other.Borders;
}

TRTFParser::TRTFParser(std::string_view Text) : Tokenizer(Text), State(std::make_unique<TRTFState>()) {}

TRTFParser::~TRTFParser() = default;

void TRTFParser::Execute() {
  Output.Add("<div class=\"part docbody\">");
  while (Tokenizer.NextToken()) HandleToken();
  FlushRun();
  if (!Pieces.empty()) EndParagraph();
  // Nested tables still waiting at the end of the input are folded into the outer paragraphs here,
  // before those are written.
  FlushNestedTables(0);
  ResolveLists();
  WriteParagraphs();
  WriteNotes();
  Output.Add(BehindHTML);
  Output.Add("</div>");
}

void TRTFParser::HandleToken() {
  switch (Tokenizer.Kind) {
    case rkGroupStart: HandleGroupStart(); break;
    case rkGroupEnd: HandleGroupEnd(); break;
    case rkText:
    case rkSemicolon:
    case rkHexText: HandleText(true); break;
    case rkControlWord: HandleControlWord(); break;
    case rkControlSymbol: {
      const std::string& w = Tokenizer.Word;
      if (w == "*") {
        if (!Tokenizer.NextToken()) break;
        if (Tokenizer.Kind == rkControlWord) {
          if (!HandleControlWord()) SkipRestOfGroup();
        } else if (Tokenizer.Kind == rkGroupEnd) {
          HandleGroupEnd();
        } else if (Tokenizer.Kind == rkGroupStart) {
          HandleGroupStart();
        }
      } else if (w == "\r" || w == "\n") {
        AddToRun(u"<br/>", true);
      } else if (w == "~") {
        AddToRun(u"\u00A0", true);
      } else if (w == "-" || w == "_") {
        // An optional hyphen shows nothing; a non-breaking one a hyphen.
        if (w == "_") AddToRun(u"\u2011", true);
      }
      break;
    }
  }
}

// State is the innermost group and Stack holds the ones around it. Past kMaxDepth nothing is
// pushed and the group shares its parent's state; Overflow counts such groups so that
// HandleGroupEnd can match their closing braces without popping.
void TRTFParser::PushState(std::string Name) {
  if (int32_t(Stack.size()) >= kMaxDepth) {
    ++Overflow;
    return;
  }
  auto next = std::make_unique<TRTFState>();
  next->CopyFrom(*State);
  next->Name = std::move(Name);
  Stack.push_back(std::move(State));
  State = std::move(next);
}

void TRTFParser::PopState() {
  if (Stack.empty()) return;
  State = std::move(Stack.back());
  Stack.pop_back();
  // The tokenizer decodes with its own copy of the code page, which must go back together with the
  // state.
  SetCodePage(State->CodePage);
}

void TRTFParser::SetCodePage(int32_t CP) {
  State->CodePage = CP;
  Tokenizer.CodePage = CP;
}

// S is finished HTML and is not encoded here, unlike the text in HandleText. Content marks the
// paragraph as having something to show.
void TRTFParser::AddToRun(WStringView S, bool Content) {
  Run += S;
  if (Content) HasContent = true;
}

void TRTFParser::HandleText(bool CheckDeleted) {
  if (CheckDeleted && State->Deleted) return;
  Run += HTMLEncode(Tokenizer.Text);
  if (!BlankString(Tokenizer.Text)) HasContent = true;
}

// Reads on past the brace and pushes the new state under the name of the group's first word. An
// empty group pushes nothing, as its closing brace is used up here too.
void TRTFParser::HandleGroupStart() {
  // The token after "{" decides what the group is.
  for (;;) {
    if (!Tokenizer.NextToken()) return;
    if (Tokenizer.Kind == rkGroupEnd) return;  // "{}"
    if (Tokenizer.Kind != rkGroupStart) break;
    // The brace read before this one gets an unnamed state, and the loop looks at the next. For
    // "{{\b" the outer group is unnamed and the inner one is "b".
    PushState({});
  }
  bool ignorable = false;
  if (Tokenizer.Kind == rkControlSymbol && Tokenizer.Word == "*") {
    ignorable = true;
    if (!Tokenizer.NextToken()) return;
    if (Tokenizer.Kind == rkGroupEnd) return;  // "{\*}"
    if (Tokenizer.Kind == rkGroupStart) {
      PushState({});
      // Two braces are open but only one state was pushed. Skipping both and then ending one group
      // keeps the stack level.
      SkipRestOfGroup(2);
      return;
    }
  }
  const bool word = Tokenizer.Kind == rkControlWord;
  std::string name = word ? Tokenizer.Word : Narrow(Tokenizer.Text);
  // Pushed before a reader is called, because the readers finish through HandleGroupEnd, which
  // pops it.
  PushState(name);
  if (name == "rtf") return;
  if (word) {
    if (name == "colortbl") return ReadColorTable();
    if (name == "fonttbl") return ReadFontTable();
    if (name == "listtable") return ReadListTable();
    if (name == "listoverridetable") return ReadListOverrideTable();
    if (name == "stylesheet") return ReadStyleSheet();
    if (name == "shp" || name == "shppict" || name == "pict") {
      TPicture picture;
      WString html;
      if (name == "pict") {
        ShapeProperties.Clear();
        ReadPicture(picture);
        html = PictureHTML(picture);
      } else {
        html = ReadShape(picture, false);
      }
      // The picture readers use up the closing brace but pop nothing. Popping first puts the
      // picture into the run of the group around it. At the end of the input there was no brace to
      // answer.
      if (!Tokenizer.Eof) HandleGroupEnd();
      if (!html.empty()) AddToRun(html, true);
      return;
    }
    if (name == "background") return ReadBackground();
    if (name == "field" || name == "fldrslt") return;
    if (name == "fldinst") return ReadFieldInstruction();
    if (name == "nonshppict" || name == "nonesttables") return SkipRestOfGroup();
    if (name == "footnote") return ReadNote();
    if (name == "nesttableprops") {
      // The nested row's definition, after its cells; the row around it
      // is defined already.
      SavedRows.push_back({RowPara, CellIndex, InRowDefinition});
      RowPara = nullptr;
      InRowDefinition = false;
      return;
    }
    if (name == "htmltag") return ReadHtmlTag();
    if (ignorable) return SkipRestOfGroup();
    if (name == "generator" || name == "info" || name == "footerr" || name == "headerr") return SkipRestOfGroup();
    HandleControlWord();
    return;
  }
  if (ignorable) return SkipRestOfGroup();
  if (Tokenizer.Kind == rkText || Tokenizer.Kind == rkHexText || Tokenizer.Kind == rkSemicolon) HandleText(false);
}

// Text whose style differs from the outer group's has to be flushed while the inner state is still
// current, so the state is popped last.
void TRTFParser::HandleGroupEnd() {
  if (Overflow > 0) {
    --Overflow;
    return;
  }
  if (Stack.empty()) return;
  const TRTFState& outer = *Stack.back();
  const bool listText = State->Name == "listtext";
  if (listText) {
    // The bullet or number text is set aside for EndParagraph to attach to its paragraph, not
    // shown as part of the text.
    ListText = u"<span style=\"" + StyleText(State->CharCSS) + u"\">" + FixSpaces(Run) + u"</span>";
    Run.clear();
  } else if (!Run.empty() && !SameCSS(outer.CharCSS, State->CharCSS)) {
    FlushRun();
  }
  if (State->Name == "field" && !Link.empty()) {
    // The link's text is part of it: the run goes before the closing tag.
    FlushRun();
    Pieces.push_back(u"</a>");
    Link.clear();
  }
  // A paragraph has one set of paragraph properties. If the group changed them and has shown
  // something, its paragraph must end before the outer ones return.
  if (HasContent && !listText && !SameCSS(outer.ParaCSS, State->ParaCSS)) {
    // The run is this paragraph's text: it ends with it.
    FlushRun();
    EndParagraph();
  }
  // EndParagraph may have replaced State above, but it carries the name over, so this test still
  // holds.
  if (State->Name == "nesttableprops" && !SavedRows.empty()) {
    RowPara = SavedRows.back().RowPara;
    CellIndex = SavedRows.back().CellIndex;
    InRowDefinition = SavedRows.back().InRowDefinition;
    SavedRows.pop_back();
  }
  PopState();
}

// Open is the number of braces still to be closed. At zero the group's state is popped; if the
// input ends first, it is not. Links are picked up even from skipped groups.
void TRTFParser::SkipRestOfGroup(int32_t Open) {
  while (Open > 0 && Tokenizer.NextToken()) {
    switch (Tokenizer.Kind) {
      case rkGroupStart: ++Open; break;
      case rkGroupEnd: --Open; break;
      case rkText:
      case rkHexText:
        // Open is passed on because a long target can run over braces, which must be counted here
        // as well.
        if (StartsWith(Trim(Tokenizer.Text), u"HYPERLINK")) StartLinkFromText(Open);
        break;
      default: break;
    }
  }
  if (Open == 0) HandleGroupEnd();
}

void TRTFParser::FlushRun() {
  if (Run.empty()) return;
  if (Run[0] == 0x0301) {
    // A combining accent joins the piece before it.
    if (!Pieces.empty()) {
      WString& prev = Pieces.back();
      static constexpr std::u16string_view kClose = u"</span>";
      if (prev.size() >= kClose.size() && prev.compare(prev.size() - kClose.size(), kClose.size(), kClose) == 0)
        prev.insert(prev.size() - kClose.size(), Run);
      else
        prev += Run;
    } else {
      Pieces.push_back(Run);
    }
    Run.clear();
    return;
  }
  TCSSStyleSet css;
  css.Assign(State->CharCSS);
  // What the paragraph already sets need not be repeated on a span; with nothing left over, the
  // text goes out bare.
  css.RemoveEqual(State->ParaCSS);
  const WString run = FixSpaces(Run);
  const WString va = css.GetValue("vertical-align");
  if (va == u"sub" || va == u"super") {
    // The first three letters are the tag: "sub" stays, "super" becomes "sup". The tag brings its
    // own size and position, so both properties are removed.
    const WString tag = va.substr(0, 3);
    RemoveProp(css, "vertical-align");
    RemoveProp(css, "font-size");
    const WString style = StyleText(css);
    Pieces.push_back(u"<" + tag + (style.empty() ? WString() : u" style=\"" + style + u"\"") + u">" + run + u"</" +
                     tag + u">");
  } else if (css.Count() == 0 || css.GetAsText().empty()) {
    Pieces.push_back(run);
  } else {
    Pieces.push_back(u"<span style=\"" + StyleText(css) + u"\">" + run + u"</span>");
  }
  Run.clear();
}

// The paragraph takes the current state itself, and the group goes on with a copy, so later
// changes do not reach the finished paragraph. Run is not touched: callers flush it first.
void TRTFParser::EndParagraph() {
  auto para = std::make_unique<TRTFPara>();
  para->State = std::move(State);
  State = std::make_unique<TRTFState>();
  State->CopyFrom(*para->State);
  // The group goes on: it keeps its destination name.
  State->Name = para->State->Name;
  para->State->ListText = std::move(ListText);
  para->State->ParStart = ParStart;
  para->LastRow = para->State->LastRow;
  ListText.clear();
  size_t total = 0;
  for (const WString& p : Pieces) total += p.size();
  para->Text.reserve(total);
  for (const WString& p : Pieces) para->Text += p;
  if (para->Text.empty() && !para->State->InTable) para->Text = u"&nbsp;";
  Pieces.clear();
  HasContent = false;
  ParStart = false;
  const int32_t depth = DepthOf(*para->State);
  // A deeper table came before this paragraph ended, so it is written and filed first to keep the
  // order.
  FlushNestedTables(depth);
  ParagraphsAt(depth).push_back(std::move(para));
}

// 0 is outside tables, 1 the outer table, 2 and more nested ones. A table state with depth 0
// counts as 1.
int32_t TRTFParser::DepthOf(const TRTFState& S) {
  return S.InTable ? std::clamp(S.TableDepth, 1, kMaxTableDepth) : 0;
}

// Depths 0 and 1 share the main list; only nested tables have lists of their own.
std::vector<std::unique_ptr<TRTFPara>>& TRTFParser::ParagraphsAt(int32_t Depth) {
  return Depth >= 2 ? NestedParagraphs[std::min(Depth, kMaxTableDepth)] : Paragraphs;
}

void TRTFParser::FlushNestedTables(int32_t Depth) {
  // From the deepest up: a table at depth 3 becomes a raw paragraph at depth 2, and is then
  // written as part of the table there.
  for (int32_t d = kMaxTableDepth; d > std::max(Depth, 1); --d) {
    std::vector<std::unique_ptr<TRTFPara>>& nested = NestedParagraphs[d];
    NestedRowFirst[d] = 0;
    if (nested.empty()) continue;
    // Written by the table writer as if they were the document.
    std::swap(Paragraphs, nested);
    const int32_t start = Output.GetLength();
    for (size_t i = 0; i < Paragraphs.size();) i = WriteTable(i);
    WString html = Output.AsText().substr(size_t(start));
    Output.RemoveLast(Output.GetLength() - start);
    std::swap(Paragraphs, nested);
    nested.clear();
    auto para = std::make_unique<TRTFPara>();
    para->State = std::make_unique<TRTFState>();
    para->State->InTable = true;
    para->State->TableDepth = d - 1;
    para->Raw = true;
    para->Text = std::move(html);
    ParagraphsAt(d - 1).push_back(std::move(para));
  }
}

// Index must be that of an existing entry, as it is not checked here.
WString TRTFParser::ColorText(int32_t Index) const {
  return Widen(HexColor(Colors[size_t(Index)] & 0xFFFFFF));
}

// The first font with the key wins. The pointer goes into Fonts and holds only until that vector
// grows.
const TRTFFont* TRTFParser::FindFont(std::string_view Key) const {
  for (const TRTFFont& f : Fonts)
    if (f.Key == Key) return &f;
  return nullptr;
}

// Text gathered so far keeps the value it was read under, so it is flushed before the change. An
// unchanged value returns early and does not split the run. An empty Saved means that the property
// was not set, so it is removed.
void TRTFParser::RestoreSaved(const char* Name, const WString& Saved) {
  if (State->CharCSS.GetValue(Name) == Saved) return;
  FlushRun();
  if (Saved.empty())
    RemoveProp(State->CharCSS, Name);
  else
    State->CharCSS.SetValue(Name, Saved);
}

}  // namespace ht
