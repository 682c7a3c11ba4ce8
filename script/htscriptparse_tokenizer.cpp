// The script tokenizer, the keyword table and the source-unit record.
#include "script/htscriptparse_tokenizer.h"

#include <array>

namespace ht {

using enum TScriptTokenType;
using enum TReservedType;

// ---------------------------------------------------------------------------
// Keywords
// ---------------------------------------------------------------------------

namespace {

// Texts are in lower case because lookup compares them with lowered words. Each must have at least
// two characters, the first two between '0' and 'z', since these form the bucket index. Entries
// with rtNone are told apart by kind or text only and do not affect block tracking. "operator"
// shares rtFunc, so it is tracked like "function".
constexpr TKeywordEntry kKeywords[] = {
    {"array", rtNone, ttVarType},          {"break", rtBreak, ttReserved},
    {"class", rtClass, ttReserved},        {"else", rtElse, ttReserved},
    {"function", rtFunc, ttReserved},      {"object", rtObject, ttReserved},
    {"if", rtIf, ttReserved},              {"then", rtThen, ttReserved},
    {"do", rtDo, ttReserved},              {"for", rtFor, ttReserved},
    {"to", rtTo, ttReserved},              {"downto", rtDownto, ttReserved},
    {"case", rtCase, ttReserved},          {"of", rtOf, ttReserved},
    {"begin", rtBegin, ttReserved},        {"end", rtEnd, ttReserved},
    {"var", rtVar, ttReserved},            {"external", rtExternal, ttReserved},
    {"procedure", rtProc, ttReserved},     {"continue", rtContinue, ttReserved},
    {"exit", rtExit, ttReserved},          {"try", rtTry, ttReserved},
    {"except", rtExcept, ttReserved},      {"on", rtOn, ttReserved},
    {"constructor", rtConstructor, ttReserved}, {"destructor", rtDestructor, ttReserved},
    {"finally", rtFinally, ttReserved},    {"uses", rtUses, ttReserved},
    {"const", rtConst, ttReserved},        {"unit", rtUnit, ttReserved},
    {"program", rtProgram, ttReserved},    {"interface", rtInterface, ttReserved},
    {"implementation", rtImplementation, ttReserved}, {"initialization", rtInitialization, ttReserved},
    {"raise", rtRaise, ttReserved},        {"abstract", rtAbstract, ttReserved},
    {"overload", rtOverload, ttReserved},  {"override", rtOverride, ttReserved},
    {"private", rtPrivate, ttReserved},    {"protected", rtProtected, ttReserved},
    {"public", rtPublic, ttReserved},      {"published", rtPublished, ttReserved},
    {"packed", rtPacked, ttReserved},      {"static", rtStatic, ttReserved},
    {"record", rtRecord, ttReserved},      {"type", rtType, ttReserved},
    {"property", rtProperty, ttReserved},  {"parallel", rtParallel, ttReserved},
    {"repeat", rtRepeat, ttReserved},      {"until", rtUntil, ttReserved},
    {"virtual", rtVirtual, ttReserved},    {"while", rtWhile, ttReserved},
    {"integer", rtNone, ttVarType},        {"int64", rtNone, ttVarType},
    {"cardinal", rtNone, ttVarType},       {"string", rtNone, ttVarType},
    {"widestring", rtNone, ttVarType},     {"ansistring", rtNone, ttVarType},
    {"rawbytestring", rtNone, ttVarType},  {"tbytes", rtNone, ttVarType},
    {"word", rtNone, ttVarType},           {"char", rtNone, ttVarType},
    {"pchar", rtNone, ttVarType},          {"boolean", rtNone, ttVarType},
    {"byte", rtNone, ttVarType},           {"tdatetime", rtNone, ttVarType},
    {"double", rtNone, ttVarType},         {"extended", rtNone, ttVarType},
    {"set", rtNone, ttVarType},            {"true", rtNone, ttBoolValue},
    {"false", rtNone, ttBoolValue},        {"and", rtNone, ttBoolOp},
    {"or", rtNone, ttBoolOp},              {"not", rtNone, ttBoolOp},
    {"div", rtNone, ttOperation},          {"mod", rtNone, ttOperation},
    {"shl", rtNone, ttOperation},          {"shr", rtNone, ttOperation},
    {"xor", rtNone, ttOperation},          {"is", rtNone, ttOperation},
    {"in", rtNone, ttOperation},           {"longint", rtNone, ttVarType},
    {"operator", rtFunc, ttReserved},      {"inline", rtNone, ttReserved},
};
static_assert(std::size(kKeywords) == 84);

// 'z' is 122 and '0' is 48, so the range has 75 characters.
constexpr int kBucketSide = 75;  // '0'..'z'

using TKeywordBuckets = std::array<std::vector<const TKeywordEntry*>, kBucketSide * kBucketSide>;

// Built on first use and only read afterwards; C++ makes the initialization of a local static
// thread-safe. The stored pointers stay valid because kKeywords has static storage.
const TKeywordBuckets& KeywordBuckets() {
  static const TKeywordBuckets buckets = [] {
    TKeywordBuckets b;
    // The first two characters choose the bucket. For "do" that is (100 - 48) * 75 + (111 - 48) =
    // 3963, shared with "downto" and "double".
    for (const TKeywordEntry& e : kKeywords) b[size_t((e.Text[0] - '0') * kBucketSide + (e.Text[1] - '0'))].push_back(&e);
    return b;
  }();
  return buckets;
}

// Guards the bucket index: a character outside this range would give an index outside the table or
// in a wrong bucket.
constexpr bool InBucketRange(WChar c) { return c >= u'0' && c <= u'z'; }

// Everything from 0x80 up counts as a word character, so names may use non-English letters. Digits
// count too, so NextToken must pick out numbers before it tries a word.
constexpr bool IsWordChar(WChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') || c >= 0x80;
}

}  // namespace

std::span<const TKeywordEntry> ScriptKeywords() { return kKeywords; }

// Builds the table ahead of time, so that the first lookup does not have to.
void InitKeywordTable() { (void)KeywordBuckets(); }

// Word must already be in lower case, as the comparison is exact. Words of one character are
// rejected at once, since the index needs two. The length test comes first and keeps the loop
// inside both texts.
const TKeywordEntry* FindScriptKeyword(WStringView Word) {
  if (Word.size() < 2 || !InBucketRange(Word[0]) || !InBucketRange(Word[1])) return nullptr;
  const auto& bucket = KeywordBuckets()[size_t((Word[0] - u'0') * kBucketSide + (Word[1] - u'0'))];
  for (const TKeywordEntry* e : bucket) {
    if (e->Text.size() != Word.size()) continue;
    bool same = true;
    for (size_t i = 0; i < Word.size() && same; ++i) same = WChar(e->Text[i]) == Word[i];
    if (same) return e;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------

void THtScriptUnit::SetName(WStringView NewName) {
  // Name keeps the spelling given; Key is the lower-case form, with only ASCII letters changed.
  // The copy is made before the assignment, so NewName may be a view of the old Name.
  Name = WString(NewName);
  Key = Name;
  for (WChar& c : Key) c = AsciiLower(c);
}

// EndPos comes before Pos in the parameter list, and both are int32_t, so the compiler will not
// notice a swap.
void THtScriptUnit::AddWarning(std::string Msg, int32_t Line, uint8_t Kind, int32_t EndPos, int32_t Pos) {
  auto w = std::make_unique<THtScriptWarning>();
  w->Message = std::move(Msg);
  w->Line = Line;
  w->Kind = Kind;
  w->EndPos = EndPos;
  w->Pos = Pos;
  Warnings.push_back(std::move(w));
}

// The unit keeps ownership of the object returned. A line without a breakpoint gives null.
THtObject* THtScriptUnit::FindBreakpoint(int32_t Line) const {
  auto found = Breakpoints.find(Line);
  return found == Breakpoints.end() ? nullptr : found->second.get();
}

// Line counts from 0, like the tokenizer's Line. S is left empty for a negative line or one past
// the end, so a caller cannot tell these from an empty line.
void THtScriptUnit::GetSourceLine(int32_t Line, WString& S) const {
  S.clear();
  if (Line < 0) return;
  size_t i = 0;
  int32_t n = 0;
  while (i <= Source.size()) {
    size_t end = i;
    while (end < Source.size() && Source[end] != u'\r' && Source[end] != u'\n') ++end;
    if (end == Source.size() && i == Source.size() && n > 0) return;  // no line after a final break
    if (n == Line) {
      S.assign(Source, i, end - i);
      return;
    }
    if (end == Source.size()) return;
    // CR LF is stepped over as one break. In "a\r\nb" the next line starts at 1 + 2 = 3, the
    // position of "b".
    i = end + ((Source[end] == u'\r' && end + 1 < Source.size() && Source[end + 1] == u'\n') ? 2 : 1);
    ++n;
  }
}

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------

TScriptTokenizer::TScriptTokenizer(WString Source) : Scanner(std::move(Source)) {
  // Skips a byte order mark, which would otherwise be read as part of the first word, since it is
  // above 0x80.
  if (Scanner.CurrentChar() == 0xFEFF) Scanner.NextChar();
}

TScriptTokenizer::TScriptTokenizer(TBorrowed, const WString& Source) {
  Scanner.SetView(Source);
  if (Scanner.CurrentChar() == 0xFEFF) Scanner.NextChar();
}

// BlockTop mirrors the last entry of Blocks, so both must change together, here and in PopBlock.
void TScriptTokenizer::PushBlock(uint8_t Mark) {
  Blocks.push_back(Mark);
  BlockTop = Mark;
}

void TScriptTokenizer::PopBlock() {
  // Popping an empty stack does nothing, so a surplus "end" or bracket does no harm to it.
  if (!Blocks.empty()) Blocks.pop_back();
  BlockTop = Blocks.empty() ? HtNoBlock : Blocks.back();
}

// Offset 0 is the top block and -1 the one below it. Signed arithmetic lets an empty stack give
// -1, which falls out as HtNoBlock.
uint8_t TScriptTokenizer::BlockAt(int32_t Offset) const {
  const int64_t i = int64_t(Blocks.size()) - 1 + Offset;
  return (i >= 0 && i < int64_t(Blocks.size())) ? Blocks[size_t(i)] : HtNoBlock;
}

// Returns normally when OnError takes the error, so callers must be able to carry on after it;
// otherwise it throws. Line counts from 0 and is shown plus one. A negative Pos means the current
// scan position.
void TScriptTokenizer::SyntaxError(const std::string& Msg, int32_t Pos) {
  std::string message = fmt::format("{} at line {}", Msg, Line + 1);
  if (ScriptUnit && ScriptUnit->Name != u"Program") message += " unit " + WideToUtf8(ScriptUnit->Name);
  if (OnError && OnError(*this, message)) return;
  EHtScriptException e(message);
  e.Parser = Parser;
  e.Position = Pos >= 0 ? Pos : ScanPos();
  e.Line = Line;
  if (ScriptUnit) {
    e.UnitName = ScriptUnit->Name;
    ScriptUnit->GetSourceLine(Line, e.SourceLine);
  }
  throw e;
}

// Fmt is checked only at run time and gets a single argument, the raw text of the token.
void TScriptTokenizer::TokenError(std::string_view Fmt) {
  SyntaxError(fmt::format(fmt::runtime(Fmt), WideToUtf8(Token.RawText)));
}

// Skips spaces and comments. At the end of the source it returns false and Token still holds the
// last token read, so callers have to test Eof before they trust Token.
bool TScriptTokenizer::NextSignificant() {
  bool more;
  do {
    more = NextToken();
  } while (more && (Token.Kind == ttComment || Token.Kind == ttSpace));
  return more;
}

namespace {

// Counts the line breaks in [from, to): CR LF once, a lone CR or LF once.
int32_t CountBreaks(const WChar* from, const WChar* to) {
  // The LF of a CR LF pair does the counting and its CR is passed over: "\r\n\r" gives 2.
  int32_t n = 0;
  for (const WChar* p = from; p < to; ++p) {
    if (*p == u'\n') ++n;
    else if (*p == u'\r' && !(p + 1 < to && p[1] == u'\n')) ++n;
  }
  return n;
}

}  // namespace

void TScriptTokenizer::ReadSpace() {
  const WChar* start = Scanner.CurrentPtr();
  for (WChar c = Scanner.CurrentChar(); c != 0 && (c <= 0x20 || c == 0xA0); c = Scanner.CurrentChar()) {
    if (c == u'\r') {
      // Moves from the CR to its LF, so that the pair counts as one line; the step at the end of
      // the loop then passes the LF.
      if (Scanner.PeekChar() == u'\n') Scanner.NextChar();
      ++Line;
    } else if (c == u'\n') {
      ++Line;
    }
    Scanner.NextChar();
  }
  Token.Text.assign(start, Scanner.CurrentPtr());
  Token.Kind = ttSpace;
}

// Comments do not nest: the first closing brace ends one. Without a closing brace the comment runs
// to the end of the source and no error is raised.
void TScriptTokenizer::ReadBraceComment() {
  const WChar* start = Scanner.CurrentPtr();
  while (!AtEnd()) {
    const WChar c = Scanner.CurrentChar();
    if (c == u'\n') ++Line;
    Scanner.NextChar();
    if (c == u'}') break;
  }
  Token.Text.assign(start, Scanner.CurrentPtr());
  Token.Kind = ttComment;
}

void TScriptTokenizer::ReadParenComment() {
  const WChar* start = Scanner.CurrentPtr();
  // Stepping over "(" only makes "(*)" a complete comment.
  Scanner.NextChar();  // "(": the "*" after it may also close the comment
  while (!AtEnd()) {
    const WChar c = Scanner.CurrentChar();
    if (c == u'*' && Scanner.PeekChar() == u')') {
      Scanner.Advance(2);
      break;
    }
    if (c == u'\n') ++Line;
    Scanner.NextChar();
  }
  Token.Text.assign(start, Scanner.CurrentPtr());
  Token.Kind = ttComment;
}

// The line break is left for ReadSpace, which counts it.
void TScriptTokenizer::ReadLineComment() {
  const WChar* start = Scanner.CurrentPtr();
  while (!AtEnd() && Scanner.CurrentChar() != u'\r' && Scanner.CurrentChar() != u'\n') Scanner.NextChar();
  Token.Text.assign(start, Scanner.CurrentPtr());
  Token.Kind = ttComment;
}

void TScriptTokenizer::ReadString() {
  const int32_t startLine = Line;
  Scanner.NextChar();
  Token.Kind = ttStr;
  // The literal's length first, so that its text is made in one piece.
  size_t length = 0;
  // A doubled quote stands for one character, so 'it''s' counts 4. The count only sizes the
  // buffer; the loop below does the reading.
  for (const WChar *p = Scanner.CurrentPtr(), *end = Scanner.EndPtr(); p < end && *p != 0; ++p, ++length)
    if (*p == u'\'') {
      if (p + 1 < end && p[1] == u'\'') ++p;
      else break;
    }
  Token.Text.reserve(length);
  for (;;) {
    if (AtEnd()) {
      // Goes back to the opening quote's line, so that the error names the place where the string
      // starts and not the end of the source.
      Line = startLine;
      SyntaxError("Unterminated string");
      return;
    }
    // Text is copied in runs, each ending at a quote or an LF. A CR is part of its run, so a CR LF
    // inside a string is kept whole and counts as one line.
    const WChar* run = Scanner.CurrentPtr();
    WChar c = *run;
    while (c != 0 && c != u'\'' && c != u'\n') c = Scanner.NextChar();
    Token.Text.append(run, Scanner.CurrentPtr());
    if (c == u'\'') {
      // A doubled quote adds one quote and the string goes on; a single one ends it.
      if (Scanner.PeekChar() == u'\'') {
        Token.Text += u'\'';
        Scanner.Advance(2);
        continue;
      }
      Scanner.NextChar();
      return;
    }
    if (c == u'\n') {
      ++Line;
      Token.Text += c;
      Scanner.NextChar();
    }
  }
}

// Successive codes make one token: "#13#10" is a string of two characters, and "#$41" is "A".
// Quoted text next to them becomes a token of its own.
void TScriptTokenizer::ReadCharCodes() {
  Token.Kind = ttStr;
  while (Scanner.CurrentChar() == u'#') {
    Scanner.NextChar();
    const WChar* before = Scanner.CurrentPtr();
    int64_t code;
    if (Scanner.CurrentChar() == u'$') {
      Scanner.NextChar();
      code = Scanner.ReadHex();
    } else {
      code = Scanner.ReadInteger();
    }
    Line += CountBreaks(before, Scanner.CurrentPtr());
    if (code < 0 || code > 65535) {
      SyntaxErrorFmt(-1, "Char index ({}) out of range (#0..#65535)", code);
      // If OnError took the error, a replacement character stands in for the bad code, so the text
      // still has one character per code.
      Token.Text += WChar(0xFFFD);
    } else {
      Token.Text += WChar(code);
    }
  }
}

// Kind tells which value field is current. The other one keeps what an earlier token left in it.
// The scanner may stand on a sign here, as NextToken leaves it in place for signed numbers.
void TScriptTokenizer::ReadNumber() {
  const WChar* before = Scanner.CurrentPtr();
  int64_t i;
  long double f;
  if (Scanner.ReadIntOrFloat(i, f)) {
    Token.Kind = ttInt;
    Token.IntValue = i;
  } else {
    Token.Kind = ttNum;
    Token.FloatValue = f;
  }
  Line += CountBreaks(before, Scanner.CurrentPtr());
}

// Raw gets the spelling as written and Text its lower-case form, with only ASCII letters changed.
// Both are empty when no word character follows, as after a final dot in a dotted name.
void TScriptTokenizer::ReadWord(WString& Text, WString& Raw) {
  const WChar* start = Scanner.CurrentPtr();
  while (!AtEnd() && IsWordChar(Scanner.CurrentChar())) Scanner.NextChar();
  Raw.assign(start, Scanner.CurrentPtr());
  Text = Raw;
  for (WChar& c : Text) c = AsciiLower(c);
}

// With keywordLookup false, used after "&", neither dotted names nor keywords are recognized.
void TScriptTokenizer::ReadIdentifier(bool keywordLookup) {
  Token.Kind = ttVar;
  ReadWord(Token.Text, Token.RawText);
  // Where the last part of a dotted name starts in Text.
  size_t lastStart = 0;
  // Dotted names: a unit name in a uses clause, a method name after
  // "procedure" and the like, read as one token.
  if (keywordLookup && Scanner.CurrentChar() == u'.' &&
      (IsBlockTop(rtUses) || LastReserved == rtFunc || LastReserved == rtProc || LastReserved == rtConstructor ||
       LastReserved == rtDestructor)) {
    // After "procedure", "TFoo.Create" becomes one token with the text "tfoo.create", and
    // lastStart is 5.
    while (Scanner.CurrentChar() == u'.') {
      Scanner.NextChar();
      WString text, raw;
      ReadWord(text, raw);
      Token.Text += u'.';
      lastStart = Token.Text.size();
      Token.Text += text;
      Token.RawText += u'.';
      Token.RawText += raw;
    }
  }
  // A word after a dot is a member name, so in "x.end" the last word stays an identifier.
  if (keywordLookup && LastKind != ttMethod) {
    // Only the last part of a dotted name is looked up; for a plain word lastStart is 0 and the
    // whole text is used.
    if (const TKeywordEntry* e = FindScriptKeyword(WStringView(Token.Text).substr(lastStart))) {
      Token.Reserved = e->Reserved;
      Token.Kind = e->Kind;
    }
  }
  // The bracket must follow directly: "Foo(" gives ttFunc, but "Foo (" gives ttVar.
  if (Token.Kind == ttVar && Scanner.CurrentChar() == u'(') Token.Kind = ttFunc;
}

// Keeps the block stack in step with the keywords. It has to run before NextToken updates LastKind
// and LastReserved, because here they must still describe the token before the keyword.
void TScriptTokenizer::AfterKeyword() {
  const TReservedType r = Token.Reserved;
  // Taken before any push or pop, so the tests below refer to the block that was open when the
  // keyword came.
  const uint8_t t = BlockTop;
  const TScriptTokenType pk = LastKind;
  const TReservedType pr = LastReserved;
  const auto top = [t](TReservedType m) { return t == uint8_t(m); };
  const bool declTop = top(rtConst) || top(rtVar) || top(rtType);
  switch (r) {
    case rtInterface:
      // With no open block and Section still 0, this keyword starts the interface section. After
      // "=" it declares an interface type and opens a block.
      if (Blocks.empty() && Section == 0) Section = 1;
      else if (pk == ttBool && !top(r)) PushBlock(r);
      break;
    case rtClass:
    case rtObject:
    case rtRecord:
      // Opens a block for "T = class" or "T = packed record". In "class function" no "=" comes
      // before the word, so nothing is opened.
      if ((pk == ttBool || pr == rtPacked) && !top(r)) PushBlock(r);
      break;
    case rtBegin:
    case rtExcept:
    // "try" opens no block itself. The one opened by "except" or "finally" is what the statement's
    // "end" closes.
    case rtFinally: PushBlock(r); break;
    case rtCase:
      // The variant part of a record has no "end" of its own, so a "case" directly in a record
      // must not open a block.
      if (!top(rtRecord)) PushBlock(r);
      break;
    case rtEnd: PopBlock(); break;
    case rtFunc:
    case rtProc:
    case rtConstructor:
    case rtDestructor:
      // A routine heading ends an open const, var or type section. After "=" or "to" the word is
      // part of a type, as in "T = procedure", and the section stays open.
      if (declTop && pk != ttBool && pr != rtTo) PopBlock();
      PushBlock(rtProc);
      break;
    case rtType:
      if (declTop) PopBlock();
      PushBlock(rtType);
      break;
    case rtConst:
    case rtVar:
      if (top(rtBracket)) break;  // a parameter modifier
      // A new section replaces the one before it, so sections do not pile up on the stack.
      if (declTop) PopBlock();
      PushBlock(r);
      break;
    case rtOf:
      // "T = class of" has no body and no "end", so the block that "class" has just opened is
      // closed again.
      if (pr == rtClass) PopBlock();
      break;
    case rtUses: PushBlock(rtUses); break;
    case rtImplementation: Section = 2; break;
    default: break;
  }
}

void TScriptTokenizer::AfterDelimiter() {
  const auto top = [this](TReservedType m) { return BlockTop == uint8_t(m); };
  // Routines in the interface section are headings without a body, so the semicolon closes their
  // block.
  if (Section == 1 && top(rtProc)) {
    PopBlock();
  } else if (top(rtClass) || top(rtObject) || top(rtProc) || top(rtInterface)) {
    // LastKind and LastReserved describe the token before the semicolon. "T = class;" and "T =
    // class(TBase);" end there and have no body. A field such as "x: Integer;" matches neither
    // test, so the class stays open.
    const TReservedType lr = LastReserved;
    if (LastKind == ttCloseBr || lr == rtClass || lr == rtObject || lr == rtFunc || lr == rtProc ||
        lr == rtInterface || lr == rtConstructor || lr == rtDestructor) {
      PopBlock();
    } else if (top(rtProc)) {
      // A heading without parameters, such as "function Count: Integer;", is closed here if it
      // stands directly in a class, object, interface or record.
      const uint8_t below = BlockAt(-1);
      if (below == uint8_t(rtClass) || below == uint8_t(rtObject) || below == uint8_t(rtInterface) ||
          below == uint8_t(rtRecord))
        PopBlock();
    }
  } else if (top(rtUses)) {
    PopBlock();
  }
}

// Drops blocks left open inside the bracket, then the bracket itself. If no bracket is open, the
// whole stack is emptied.
void TScriptTokenizer::CloseBlock() {
  while (!Blocks.empty() && BlockTop != uint8_t(rtBracket)) PopBlock();
  PopBlock();
}

// Reads one token, spaces and comments included. The order is fixed: save the old token, scan by
// the first character, update the blocks, and only then record LastKind and LastReserved.
bool TScriptTokenizer::NextToken() {
  if (AtEnd()) {
    Eof = true;
    return false;
  }
  // Spaces are not saved, so PrevToken skips them, but a comment can become the previous token.
  if (Token.Kind != ttSpace) {
    // The token becomes the previous one without copying its text (the
    // new token's text starts empty). The previous token keeps no raw
    // text: the current token still has it until a word replaces it.
    WString spare = std::move(PrevToken.Text);
    spare.clear();
    PrevToken.Kind = Token.Kind;
    PrevToken.Text = std::move(Token.Text);
    PrevToken.Pos = Token.Pos;
    PrevToken.EndPos = Token.EndPos;
    PrevToken.Line = Token.Line;
    PrevToken.Reserved = Token.Reserved;
    PrevToken.FloatValue = Token.FloatValue;
    PrevToken.IntValue = Token.IntValue;
    Token.Text = std::move(spare);
  }
  Token.Pos = ScanPos();
  // The line where the token starts. Line itself may move on while a comment or string is read.
  Token.Line = Line;
  Token.Reserved = rtNone;
  Token.Text.clear();
  const WChar c = Scanner.CurrentChar();
  const WChar next = Scanner.PeekChar();
  const auto single = [this](TScriptTokenType kind, const char16_t* text) {
    Token.Kind = kind;
    Token.Text = text;
    Scanner.NextChar();
  };
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    case 0xA0: ReadSpace(); break;
    case u'#': ReadCharCodes(); break;
    case u'$':
      Scanner.NextChar();
      if (Scanner.CurrentChar() == u'(') {
        // "$(" gives a function token named "jquery". The bracket is not consumed and comes as the
        // next token. Otherwise "$" starts a hexadecimal number: "$1F" is 31.
        Token.Kind = ttFunc;
        Token.Text = u"jquery";
      } else {
        const WChar* before = Scanner.CurrentPtr();
        Token.Kind = ttInt;
        Token.IntValue = Scanner.ReadHex();
        Line += CountBreaks(before, Scanner.CurrentPtr());
      }
      break;
    case u'%': {
      Scanner.NextChar();
      const WChar* before = Scanner.CurrentPtr();
      Token.Kind = ttInt;
      Token.IntValue = Scanner.ReadBinary();
      Line += CountBreaks(before, Scanner.CurrentPtr());
      break;
    }
    case u'&':
      if (IsWordChar(next)) {
        // "&" makes any word an identifier, keywords included.
        Scanner.NextChar();
        ReadIdentifier(false);
      } else {
        single(ttOperation, u"&");
      }
      break;
    case u'\'': ReadString(); break;
    case u'(':
      if (next == u'*') {
        ReadParenComment();
      } else {
        single(ttBracket, u"(");
        PushBlock(rtBracket);
      }
      break;
    case u')':
      single(ttCloseBr, u")");
      CloseBlock();
      break;
    case u'*':
    case u'+':
    case u'-':
      if (next == u'=') {
        // The text holds the operator of a combined assignment, "+" for "+=". For ":=" it stays
        // empty, which tells the two forms apart.
        Token.Kind = ttAssign;
        Token.Text = WString(1, c);
        Scanner.Advance(2);
      } else if (c != u'*' && (next == u'.' || IsAsciiDigit(next)) &&
                 (LastKind == ttParamdiv || LastKind == ttAssign || LastKind == ttOperation || LastKind == ttBool ||
                  LastKind == ttBoolOp || LastKind == ttBracket || LastKind == ttSquare)) {
        // After an operator, an assignment, a comma or an opening bracket an operand is due, so "a
        // := -5" has one number token. In "a -5" the token before is a name, and the minus is an
        // operator.
        ReadNumber();  // the sign belongs to the number
      } else {
        Token.Kind = ttOperation;
        Token.Text = WString(1, c);
        Scanner.NextChar();
      }
      break;
    case u'/':
      if (next == u'/') {
        ReadLineComment();
      } else if (next == u'=') {
        Token.Kind = ttAssign;
        Token.Text = u"/";
        Scanner.Advance(2);
      } else {
        single(ttOperation, u"/");
      }
      break;
    case u',': single(ttParamdiv, u""); break;
    case u'.':
      if (IsAsciiDigit(next)) {
        Token.Kind = ttNum;
        Token.FloatValue = Scanner.ReadFloat();
      } else if (next == u'.') {
        Token.Kind = ttRange;
        Scanner.Advance(2);
      } else {
        single(ttMethod, u"");
      }
      break;
    case u'0': case u'1': case u'2': case u'3': case u'4':
    case u'5': case u'6': case u'7': case u'8': case u'9': ReadNumber(); break;
    case u':':
      if (next == u'=') {
        Token.Kind = ttAssign;
        Scanner.Advance(2);
      } else {
        single(ttTypePref, u"");
      }
      break;
    case u';':
      single(ttDelimiter, u"");
      // Must come before LastKind is updated, as AfterDelimiter looks at the token before the
      // semicolon.
      AfterDelimiter();
      break;
    case u'<':
    case u'=':
    case u'>':
      if (c == u'<' && (IsBlockTop(rtType) || (IsBlockTop(rtBracket) && BlockAt(-1) == uint8_t(rtClass)))) {
        Token.Kind = ttGenericLeft;  // nothing consumed: "<" is read again as an operator
        // With rtGeneric now on top, the same "<" fails this test when it is read again and
        // becomes a ttBool token, so the scan moves on.
        PushBlock(rtGeneric);
      } else if (c == u'>' && IsBlockTop(rtGeneric)) {
        // Nothing is consumed here either. Once the block is popped, the next call reads ">" as an
        // operator.
        Token.Kind = ttGenericRight;
        PopBlock();
      } else {
        Token.Kind = ttBool;
        Token.Text = WString(1, c);
        Scanner.NextChar();
        if (Scanner.CurrentChar() == u'=' || Scanner.CurrentChar() == u'>') {
          Token.Text += Scanner.CurrentChar();
          Scanner.NextChar();
        }
      }
      break;
    case u'@': single(ttAddress, u""); break;
    case u'[':
      single(ttSquare, u"[");
      // Without this, RawText would still hold the last word read, since only words replace it.
      Token.RawText = u"[";
      PushBlock(rtBracket);
      break;
    case u']':
      single(ttCloseSquare, u"]");
      CloseBlock();
      break;
    case u'^': single(ttRef, u"^"); break;
    case u'{': ReadBraceComment(); break;
    default:
      if (IsWordChar(c)) {
        ReadIdentifier(true);
      } else {
        SyntaxErrorFmt(-1, "Unexpected symbol {}", char(c));
        // Steps past the symbol, so that scanning makes progress when OnError took the error.
        Scanner.NextChar();
      }
      break;
  }
  if (Token.Kind == ttReserved && Token.Reserved != rtNone) AfterKeyword();
  // EndPos is the position of the token's last character, not the one after it. For the generic
  // marks, which consume nothing, it is one less than Pos.
  Token.EndPos = ScanPos() - 1;
  // Spaces and comments leave these two unchanged, so "procedure {x} TFoo.Create" is still read as
  // a dotted name after "procedure".
  if (Token.Kind != ttComment && Token.Kind != ttSpace) {
    LastKind = Token.Kind;
    LastReserved = Token.Reserved;
  }
  return true;
}

}  // namespace ht
