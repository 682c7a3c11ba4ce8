// The script tokenizer: splits the text of a script, or of one unit it uses,
// into the tokens of the script language, and keeps the context its parsers
// rely on: the line, the section of a unit, and a small stack of open blocks
// that decides how some characters are read ("<" as a generic mark, dotted
// names in uses clauses). Also the source-unit record and the keyword table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_lists.h"
#include "base/htutils_parser.h"

namespace ht {

class THtScriptParser;
class TScriptTokenizer;

#define HT_SCRIPT_TOKEN_TYPE(X)                                                                              \
  X(ttReserved) X(ttDelimiter) X(ttParamdiv) X(ttAssign) X(ttOperation) X(ttRange) X(ttBool) X(ttBoolOp)     \
  X(ttVar) X(ttStr) X(ttNum) X(ttInt) X(ttBracket) X(ttCloseBr) X(ttSquare) X(ttCloseSquare) X(ttFunc)      \
  X(ttRef) X(ttAddress) X(ttBoolValue) X(ttVarType) X(ttTypePref) X(ttMethod) X(ttComment) X(ttSpace)       \
  X(ttGenericLeft) X(ttGenericRight)
HT_DEFINE_ENUM(TScriptTokenType, uint8_t, HT_SCRIPT_TOKEN_TYPE)
#undef HT_SCRIPT_TOKEN_TYPE

// Reserved-word ids; they double as the marks of the block stack (rtBracket
// and rtGeneric are only marks: an open bracket, an open generic list).
#define HT_RESERVED_TYPE(X)                                                                                   \
  X(rtNone) X(rtAbstract) X(rtArray) X(rtClass) X(rtObject) X(rtBegin) X(rtBreak) X(rtCase) X(rtConst)        \
  X(rtContinue) X(rtEnd) X(rtExcept) X(rtVar) X(rtExit) X(rtElse) X(rtFor) X(rtFinally) X(rtFunc) X(rtIf)     \
  X(rtThen) X(rtTry) X(rtRaise) X(rtProc) X(rtWhile) X(rtTo) X(rtDownto) X(rtDo) X(rtRepeat) X(rtUntil)       \
  X(rtOf) X(rtOn) X(rtProgram) X(rtUnit) X(rtUses) X(rtInterface) X(rtImplementation) X(rtInitialization)     \
  X(rtExternal) X(rtConstructor) X(rtDestructor) X(rtOverload) X(rtOverride) X(rtPrivate) X(rtProtected)      \
  X(rtPublic) X(rtPublished) X(rtVirtual) X(rtStatic) X(rtRecord) X(rtType) X(rtProperty) X(rtParallel)       \
  X(rtPacked) X(rtBracket) X(rtGeneric)
HT_DEFINE_ENUM(TReservedType, uint8_t, HT_RESERVED_TYPE)
#undef HT_RESERVED_TYPE

// The block-stack top when the stack is empty (a space).
inline constexpr uint8_t HtNoBlock = 32;

// One token, copied by value.
struct TScriptToken {
  TScriptTokenType Kind = TScriptTokenType::ttReserved;
  // Identifiers and keywords: the word with A-Z lower-cased; literals: the
  // value; operators and brackets: the operator; empty for numbers, ":=",
  // ":", ",", ";", "..", "@", "." and the generic marks.
  WString Text;
  // Identifiers and keywords: the word as written; "[" for "["; otherwise
  // what the previous token left.
  WString RawText;
  int32_t Pos = 0;     // pos1: first character
  int32_t EndPos = 0;  // pos1: last character
  int32_t Line = 0;    // 0-based line of the first character
  TReservedType Reserved = TReservedType::rtNone;
  long double FloatValue = 0;  // ttNum
  int64_t IntValue = 0;        // ttInt
};

struct TKeywordEntry {
  std::string_view Text;
  TReservedType Reserved;
  TScriptTokenType Kind;
};

// The 84 keywords in table order.
std::span<const TKeywordEntry> ScriptKeywords();
// The keyword entry of a lower-case word, or null. The lookup goes through
// buckets indexed by the first two characters (each in '0'..'z').
const TKeywordEntry* FindScriptKeyword(WStringView Word);
// Builds the keyword buckets (also done on first use).
void InitKeywordTable();

// A warning, or a syntax error absorbed while errors were collected.
class THtScriptWarning : public THtObject {
 public:
  std::string Message;
  int32_t Line = 0;    // 0-based
  int32_t Pos = 0;     // pos1
  int32_t EndPos = 0;  // pos1
  uint8_t Kind = 0;    // 0 absorbed syntax error, 1 warning
};

// One source unit: the script's own text ("Program") or a unit it uses.
class THtScriptUnit : public THtObject {
 public:
  WString Name;
  // Lower case of Name: the key of the script's unit dictionary.
  WString Key;
  // One mark per source line (expression compiler, flow statements).
  std::vector<uint8_t> CodeLines;
  // Breakpoints by 0-based line, filled by the debugger side.
  std::unordered_map<int32_t, std::unique_ptr<THtObject>> Breakpoints;
  std::vector<std::unique_ptr<THtScriptWarning>> Warnings;
  bool Loaded = false;
  WString Source;

  void SetName(WStringView NewName);
  void AddWarning(std::string Msg, int32_t Line, uint8_t Kind, int32_t EndPos, int32_t Pos);
  THtObject* FindBreakpoint(int32_t Line) const;
  // The 0-based line Line of Source (CR LF, CR and LF end lines); empty
  // outside the text.
  void GetSourceLine(int32_t Line, WString& S) const;
};

// Handler of syntax errors: true absorbs the error (nothing is raised).
using TScriptTokenizerError = std::function<bool(TScriptTokenizer&, const std::string&)>;

class TScriptTokenizer {
 public:
  // A leading U+FEFF is skipped. The text ends at its end or at the first
  // U+0000.
  explicit TScriptTokenizer(WString Source);
  // Reads Source without a copy: the caller keeps it alive and unchanged
  // while the tokenizer lives (e.g. a unit's Source).
  struct TBorrowed {};
  TScriptTokenizer(TBorrowed, const WString& Source);
  TScriptTokenizer(const TScriptTokenizer&) = delete;
  TScriptTokenizer& operator=(const TScriptTokenizer&) = delete;

  TStringParser Scanner;
  THtScriptParser* Parser = nullptr;  // not owned
  TScriptTokenizerError OnError;
  TScriptToken Token;
  // The token before Token (white space never is): everything but the
  // raw text.
  TScriptToken PrevToken;
  bool Eof = false;
  int32_t Line = 0;  // 0-based line of the scanner position
  // 0 none, 1 interface, 2 implementation, 3 initialization.
  uint8_t Section = 0;
  bool IsUnit = false;
  TScriptTokenType LastKind = TScriptTokenType::ttReserved;
  TReservedType LastReserved = TReservedType::rtNone;
  THtScriptUnit* ScriptUnit = nullptr;  // not owned
  std::vector<uint8_t> Blocks;
  uint8_t BlockTop = HtNoBlock;

  // Reads the next token, comments and white space included; false (and
  // Eof set) at the end of the text.
  bool NextToken();
  // NextToken until a token that is neither a comment nor white space.
  bool NextSignificant();

  // Raises EHtScriptException with Msg + " at line N" (1-based) and, outside
  // the main unit, " unit " and its name, unless OnError absorbs it. Pos < 0
  // takes the scanner position.
  void SyntaxError(const std::string& Msg, int32_t Pos = -1);
  template <class... Args>
  void SyntaxErrorFmt(int32_t Pos, fmt::format_string<Args...> Fmt, Args&&... args) {
    SyntaxError(fmt::format(Fmt, std::forward<Args>(args)...), Pos);
  }
  // Fmt formatted with the raw text of the current token.
  void TokenError(std::string_view Fmt);

  void PushBlock(uint8_t Mark);
  void PushBlock(TReservedType Mark) { PushBlock(uint8_t(Mark)); }
  void PopBlock();
  // BlockAt(0) is the top, BlockAt(-1) the entry below it; 32 when none.
  uint8_t BlockAt(int32_t Offset) const;

 private:
  bool AtEnd() const { return Scanner.CurrentChar() == 0; }
  int32_t ScanPos() const { return Scanner.Position(); }
  void ReadSpace();
  void ReadBraceComment();
  void ReadParenComment();
  void ReadLineComment();
  void ReadString();
  void ReadCharCodes();
  void ReadNumber();
  void ReadIdentifier(bool keywordLookup);
  void ReadWord(WString& Text, WString& Raw);
  void AfterKeyword();
  void AfterDelimiter();
  void CloseBlock();
  bool IsBlockTop(TReservedType r) const { return BlockTop == uint8_t(r); }
};

}  // namespace ht
