#include "css/htmlcss_parser.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstring>
#include <type_traits>

#include "base/htdictionary.h"
#include "base/htutils_pool_prefetch.h"
#include "base/htutils_text.h"
#include "css/htmlcss_prepare.h"
#include "css/htmlcss_text.h"

namespace ht {

using enum TCSSTokenType;

namespace {

// Whether Text is "important" in any case. Its letters compared through
// the lower-case bit, four characters at a time ("|0x20" makes no other
// character one of these letters).
inline bool IsImportant(WStringView Text) {
  if (Text.size() != 9) return false;
  constexpr uint64_t kLower = 0x0020002000200020u;
  uint64_t a, b;
  std::memcpy(&a, Text.data(), sizeof a);
  std::memcpy(&b, Text.data() + 4, sizeof b);
  return ((a | kLower) == 0x006f0070006d0069u &&  // "impo"
          (b | kLower) == 0x006e006100740072u &&  // "rtan"
          (Text[8] | 0x20) == u't');
}

// The media sets of @media rules come from the small-block pool: a
// framework's sheet has one for nearly every block of responsive rules.
class TPooledMediaSet final : public TCSSMediaSet {
 public:
  HT_POOLED_CLASS
};

}  // namespace

TCSSMediaSet* DefaultMediaSet() {
  static TCSSMediaSet set;
  return &set;
}

TCSSParser::TCSSParser(WString Text) {
  if (!Text.empty()) {
    Tokenizer = std::make_unique<TCSSTokenizer>(std::move(Text));
    Cur_ = &Tokenizer->Token;
    SectionStore_ = Tokenizer->Store;
  }
}

TCSSParser::TCSSParser(TCSSTextStorePtr Store, size_t Offset) {
  TStringParser& source = Store->Source;
  source.Advance((source.Text().data() + std::min(Offset, source.Text().size())) - source.CurrentPtr());
  Tokenizer = std::make_unique<TCSSTokenizer>(std::move(Store));
  Cur_ = &Tokenizer->Token;
  SectionStore_ = Tokenizer->Store;
}

void TCSSParser::GrowRuleTokens() {
  if (Cur_ >= RuleTokens.data() && Cur_ < RuleTokens.data() + RuleTokens.size()) {
    Tokenizer->Token.ShareFrom(*Cur_);
    Cur_ = &Tokenizer->Token;
  }
  if (RuleCount_ + 1 > RuleTokens.capacity()) RuleTokens.reserve(std::max(RuleTokens.capacity() * 2, RuleCount_ + 1));
  RuleTokens.resize(RuleCount_ + 1);
}

void TCSSParser::MakePlainRoom() {
  if (Cur_ >= RuleTokens.data() && Cur_ < RuleTokens.data() + RuleTokens.size()) {
    Tokenizer->Token.ShareFrom(*Cur_);
    Cur_ = &Tokenizer->Token;
  }
  const size_t size = RuleCount_ + kPlainRoom;
  if (size > RuleTokens.capacity()) RuleTokens.reserve(std::max(RuleTokens.capacity() * 2, size));
  RuleTokens.resize(size);
}

TCSSParser::~TCSSParser() = default;

bool TCSSParser::ReadTokens(TCSSTokens& Tokens) {
  if (!Tokenizer) return false;
  Cur_ = &Tokenizer->Token;
  bool more = true;
  while (more) {
    more = Tokenizer->NextToken();
    if (Tokenizer->AtEnd) break;
    Tokens.push_back(Tokenizer->Token);
  }
  return false;
}

bool TCSSParser::SkipToBlockEnd() {
  do {
    if (!Next()) return false;
  } while (Type() != ctBlockEnd);
  return Next();
}

TCSSTokenType TCSSParser::SkipToDeclarationEnd() {
  while (!Tokenizer->AtEnd) {
    const TCSSTokenType type = Type();
    if (type == ctBlockEnd || type == ctSemicolon) return type;
    Next();
  }
  return ctUnknown;
}

bool TCSSParser::ParseRule() {
  if (!Tokenizer) return false;
  const bool more = Tokenizer->NextTokenInline();
  if (!Tokenizer->AtEnd) Cur_ = &Tokenizer->Token;
  if (!more) return false;
  // Every member has its initializer: no zero-filling before them.
  Section = std::make_unique_for_overwrite<TCSSSection>();
  CSSArenaPrefetchNext<sizeof(TCSSSection)>();
  Section->TextStore = SectionStore_;
  Section->TextStart = Current().StartPos;
  DropRule_ = false;
  bool inBlock = false;
  while (!Tokenizer->AtEnd && !inBlock) {
    assert(Tokenizer->LastType() == Cur_->TokenType);
    switch (Tokenizer->LastType()) {  // Type(), known sooner
      case ctIdent: case ctHash: case ctNumber: case ctPercentage: case ctDimension:
      case ctFunction: case ctColon: case ctOpenBr: case ctSlash:
        ParseSelector();
        break;
      case ctDelimiter:
        if (CSSTextIs(Current().Text, "*") || CSSTextIs(Current().Text, "."))
          ParseSelector();
        else
          Next();
        break;
      case ctAtKeyword:
        ParseAtRule();
        break;
      case ctBlockStart:
        inBlock = true;
        break;
      case ctBlockEnd:  // ends an @media or @keyframes block
        if (CurrentMediaSet && CurrentMediaSet->MediaTypes.Empty())
          CurrentMediaSet->MediaTypes = {TCSSMedia::cmAll};
        CurrentMediaSet = nullptr;
        KeyframesName.clear();
        Next();
        break;
      case ctString: case ctURI: case ctCDO: case ctCDC: case ctSemicolon:
      case ctOpenPar: case ctClosePar: case ctCloseBr:
        SkipToBlockEnd();
        break;
      case ctComment: case ctComma: case ctSpace:
        Next(kPastSpace);
        break;
      default:
        HtRaise<ECSSParserError>("Unknown token type");
    }
  }
  TCSSRuleSelectors& selectors = Section->Selectors;
  if (!selectors.Items.empty()) selectors.TextEnd = selectors.Items.back()->TextEnd;
  if (inBlock) ParseDeclarationBlock();
  if (DropRule_) {
    selectors.Clear();
    Section->Declarations.clear();
  }
  Section->TextEnd = Current().EndPos;
  Section->MediaSet = CurrentMediaSet ? CurrentMediaSet : DefaultMediaSet();
  if (CurrentMediaSet) CurrentMediaSetUsed_ = true;
  Section->ExpandShorthandsLater();
  return !(Tokenizer->AtEnd && selectors.Items.empty() && Section->Declarations.empty());
}

// ---------------------------------------------------------------------------
// At-rules
// ---------------------------------------------------------------------------

void TCSSParser::ParseAtRule() {
  const WStringView name = Current().Text;
  if (CSSTextIsIgnoreCase(name, "@charset")) {
    while (Type() != ctSemicolon)
      if (!Next()) return;
    Next();
  } else if (CSSTextIsIgnoreCase(name, "@font-face") || CSSTextIsIgnoreCase(name, "@page")) {
    Section->IsFontFace = CSSTextIsIgnoreCase(name, "@font-face");
    ParseSelector();
  } else if (CSSTextIsIgnoreCase(name, "@import")) {
    ParseImport();
  } else if (CSSTextIsIgnoreCase(name, "@keyframes")) {
    while (Next() && Type() != ctBlockStart)
      if (Type() == ctIdent || Type() == ctString) KeyframesName = WideToUtf8(Current().Text);
    Next();
  } else if (CSSTextIsIgnoreCase(name, "@media")) {
    ParseMedia();
  } else {
    // Any other at-rule: a statement ends at ";", a block at its matching
    // "}" (nested blocks such as @supports rules are skipped whole).
    int depth = 0;
    while (Next()) {
      const TCSSTokenType type = Type();
      if (type == ctSemicolon && depth == 0) break;
      if (type == ctBlockStart) ++depth;
      if (type == ctBlockEnd && --depth <= 0) break;
    }
    Next();
  }
}

void TCSSParser::ParseImport() {
  if (!Next()) return;
  while (Type() == ctSpace)
    if (!Next()) return;
  if (Type() == ctSemicolon) {
    Next();
    return;
  }
  TCSSImport import;
  import.Token = Current();
  while (Next() && Type() != ctSemicolon) {
    const TCSSTokenType type = Type();
    if (type == ctIdent || type == ctString || type == ctFunction) import.Tokens.push_back(Current());
  }
  Imports.push_back(std::move(import));
  Next();
}

namespace {

constexpr size_t kMaxMediaName = 64;

// A media type name packed for look-up as the enumeration's name look-up
// compares it: its ASCII letters in any case, five bits each, dashes left
// out; 0 for a text with any other character or more than twelve letters,
// which names no media type. The look-up runs for every word of every
// @media prelude, and most words are no media type.
template <class CharT>
constexpr uint64_t MediaKey(std::basic_string_view<CharT> S) {
  uint64_t key = 0;
  int letters = 0;
  for (const CharT ch : S) {
    if (ch == CharT('-')) continue;
    const uint32_t c = uint32_t(static_cast<std::make_unsigned_t<CharT>>(ch));
    const uint32_t l = (c | 0x20) - 'a';
    if (c > 0x7F || l >= 26 || ++letters > 12) return 0;
    key = key << 5 | (l + 1);
  }
  return key;
}

constexpr auto kMediaKeys = [] {
  std::array<uint64_t, std::size(TCSSMedia_Names_)> keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = MediaKey(TCSSMedia_Names_[i].substr(2));  // after "cm"
  for (const uint64_t key : keys)
    if (key == 0) throw "a media type name that cannot be packed";
  return keys;
}();

void LookUpMedia(WStringView Text, TCSSMediaTypes& Types) {
  const uint64_t key = MediaKey(Text);
  if (key == 0) return;
  for (size_t i = 0; i < kMediaKeys.size(); ++i)
    if (kMediaKeys[i] == key) {
      Types.Include(TCSSMedia(i));
      return;
    }
}

}  // namespace

// Reads the next token of an @media prelude through the tokenizer's token
// and records it in MediaTokens_ (for the set's tokens), as
// TCSSMediaSet::AddNextToken does, but with the parser's inline reading
// and a view for a text.
[[gnu::always_inline]] inline bool TCSSParser::NextMediaToken() {
  if (!Next()) return false;
  const TCSSTokenType type = Cur_->TokenType;
  // A view of the token's text, which the set's reference to the text
  // store keeps valid.
  if (type != ctBlockStart && type != ctSemicolon) MediaTokens_.emplace_back(*Cur_, TCSSToken::kShareView);
  return true;
}

// Reads one "(feature: value)" of a media query; the current token is
// "(". Stops at ")" (stored), or before "{" and ";".
void TCSSParser::ReadMediaFeature(TCSSMediaSet& Set) {
  auto stop = [&] { return Cur_->TokenType == ctBlockStart || Cur_->TokenType == ctSemicolon; };
  if (!NextMediaToken() || stop()) return;
  // The tokenizer's texts are views into its store, which outlives this.
  const WStringView feature = Cur_->Text.View();
  while (Cur_->TokenType != ctColon && Cur_->TokenType != ctClosePar)
    if (!NextMediaToken() || stop()) return;
  int32_t value = 0;
  if (Cur_->TokenType == ctColon) {
    do {
      if (!NextMediaToken() || stop()) return;
    } while (Cur_->TokenType == ctSpace);
    if (Cur_->TokenType == ctNumber || Cur_->TokenType == ctDimension) {
      value = int32_t(std::clamp<int64_t>(RoundEven(Cur_->Number), INT32_MIN, INT32_MAX));
      if (!NextMediaToken() || stop()) return;
    }
    while (Cur_->TokenType != ctClosePar)
      if (!NextMediaToken() || stop()) return;
  }
  if (CSSTextIs(feature, "min-width"))
    Set.MinWidth = value;
  else if (CSSTextIs(feature, "max-width"))
    Set.MaxWidth = value;
  else if (CSSTextIs(feature, "min-device-width"))
    Set.MinDeviceWidth = value;
  else if (CSSTextIs(feature, "max-device-width"))
    Set.MaxDeviceWidth = value;
}

void TCSSParser::ParseMedia() {
  // An @media block that opens another before any rule of its own gives no
  // rule its set (blocks do not nest here): the set is dropped, so that
  // deeply nested blocks keep one set, not one per level.
  if (CurrentMediaSet && !CurrentMediaSetUsed_ && !MediaSets.empty() && MediaSets.back().get() == CurrentMediaSet) {
    CurrentMediaSet = nullptr;
    MediaSets.pop_back();
  }
  CurrentMediaSetUsed_ = false;
  MediaSets.push_back(std::make_unique<TPooledMediaSet>());
  TCSSMediaSet& set = *MediaSets.back();
  Cur_ = &Tokenizer->Token;  // the prelude is read through the tokenizer's token
  CurrentMediaSet = &set;
  set.TextStore = SectionStore_;
  MediaTokens_.ClearTrivially();
  // One query of the comma-separated list: its types, and whether it
  // started with "not" (then it stands for every other medium).
  TCSSMediaTypes queryTypes;
  bool negated = false, wordsSeen = false, queryStart = true;
  // The texts since the last ":" outside parentheses, each after a space:
  // gatheredSize characters, of which the first kMaxMediaName are kept (a
  // longer text names no medium and is not looked up).
  WChar gathered[kMaxMediaName];
  size_t gatheredSize = 0;
  auto lookUpGathered = [&] {
    // No medium has an empty name ("(min-width: 576px)" gathers nothing).
    if (gatheredSize != 0 && gatheredSize <= kMaxMediaName)
      LookUpMedia(CSSTrim(WStringView(gathered, gatheredSize)), queryTypes);
    gatheredSize = 0;
  };
  auto gather = [&](WStringView Text) {
    if (gatheredSize > kMaxMediaName) return;
    if (gatheredSize < kMaxMediaName) gathered[gatheredSize] = u' ';
    ++gatheredSize;
    if (gatheredSize < kMaxMediaName)
      std::copy_n(Text.data(), std::min(Text.size(), kMaxMediaName - gatheredSize), gathered + gatheredSize);
    gatheredSize += Text.size();
  };
  auto endQuery = [&] {
    if (negated) {
      if (!queryTypes.Contains(TCSSMedia::cmAll))
        for (int m = int(TCSSMedia::cmAural); m < int(TCSSMedia::cmUnknown); ++m)
          if (!queryTypes.Contains(TCSSMedia(m))) set.MediaTypes.Include(TCSSMedia(m));
    } else {
      set.MediaTypes = set.MediaTypes | queryTypes;
    }
    queryTypes = {};
    negated = false;
    queryStart = true;
  };
  bool more = NextMediaToken();
  while (more && Type() != ctBlockStart && Type() != ctSemicolon) {
    const TCSSToken& t = *Cur_;
    switch (t.TokenType) {
      case ctOpenPar:
        ReadMediaFeature(set);
        queryStart = false;
        break;
      case ctSpace:
        break;
      case ctColon:
        lookUpGathered();
        wordsSeen = true;
        break;
      case ctComma:
        lookUpGathered();
        endQuery();
        wordsSeen = true;
        break;
      case ctIdent:
        if (CSSTextIsIgnoreCase(t.Text, "not") && queryStart) negated = true;
        if (!CSSTextIsIgnoreCase(t.Text, "only") && !CSSTextIsIgnoreCase(t.Text, "and")) wordsSeen = true;
        LookUpMedia(t.Text, queryTypes);
        queryStart = false;
        [[fallthrough]];
      default:
        if (t.TokenType != ctIdent) {
          wordsSeen = true;
          queryStart = false;
        }
        gather(WStringView(t.Text));
        break;
    }
    if (Tokenizer->AtEnd) break;
    if (Type() == ctBlockStart || Type() == ctSemicolon) break;
    more = NextMediaToken();
  }
  // The prelude's tokens, views of the text, copied as one block.
  set.Tokens.AssignBytewiseToEmpty(MediaTokens_.data(), MediaTokens_.size());
  MediaTokens_.ClearTrivially();
  lookUpGathered();
  endQuery();
  if (set.MediaTypes.Empty() && wordsSeen) set.MediaTypes = {TCSSMedia::cmUnknown};
  if (Tokenizer->AtEnd) return;
  if (Type() == ctSemicolon) {
    // "@media print;" has no block: it gives no rule a media set.
    CurrentMediaSet = nullptr;
    Next();
    return;
  }
  // Past the "{": the block's first token is not part of the query.
  Next();
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------

void TCSSParser::ParseDeclarationBlock() {
  if (!Tokenizer || !Section) return;
  Section->AdoptTextStore(SectionStore_);
  // The block's declarations are added to those the section already has.
  // White space between declarations means nothing to this loop.
  Next(kPastSpace);
  while (!Tokenizer->AtEnd) {
    assert(Tokenizer->LastType() == Cur_->TokenType);
    // A name, and the ";" after a declaration, are nearly every token
    // here: they are told first, the others by SkipBetweenDeclarations.
    const TCSSTokenType type = Tokenizer->LastType();  // Type(), known sooner
    if (type == ctIdent) {
      ParseDeclaration();
    } else if (type == ctSemicolon) {
      Next(kPastSpace);
    } else if (type == ctBlockEnd || !SkipBetweenDeclarations(type)) {
      break;
    }
  }
  if (HasHoles_ || NameCount_ != 0) [[unlikely]]
    EndLargeBlock();
}

bool TCSSParser::SkipBetweenDeclarations(TCSSTokenType Type) {
  switch (Type) {
    case ctBlockEnd: case ctCDC:
      return false;
    case ctCDO: case ctComment: case ctSemicolon: case ctSlash: case ctSpace:
      Next(kPastSpace);
      break;
    case ctDelimiter:
      if (CSSTextIs(Current().Text, "*"))
        SkipToDeclarationEnd();
      else
        Next();
      break;
    default:
      SkipToDeclarationEnd();
      break;
  }
  return true;
}

void TCSSParser::EndLargeBlock() {
  if (HasHoles_) {
    TCSSValueList& decls = Section->Declarations;
    decls.erase(std::remove(decls.begin(), decls.end(), nullptr), decls.end());
    HasHoles_ = false;
  }
  if (NameCount_ != 0) ClearNames();
}

// Passes over the white space and comments between a declaration's name
// and its colon; false, with the declaration to be skipped, when no colon
// comes next. Out of line: nearly every colon follows its name.
[[gnu::noinline]] bool TCSSParser::PassSpacedColon() {
  do {
    if (!Next(kPastSpace)) return false;
  } while (Type() == ctSpace);
  return Type() == ctColon;
}

// Reads the token of a declaration value after a run of plain tokens
// stopped before it, and whatever it decides ("!important", the end of the
// value, a token that drops the declaration). Out of line: most values are
// read by the runs alone.
[[gnu::noinline]] TCSSParser::TValueStep TCSSParser::ReadValueToken(TValueState& State) {
  if (!NextRuleToken(kPastSpace)) return TValueStep::End;
  assert(Tokenizer->LastType() == Cur_->TokenType);
  switch (Tokenizer->LastType()) {  // Cur_'s type, known sooner
    case ctBlockEnd: case ctSemicolon: case ctCDO:
      return TValueStep::End;
    case ctAtKeyword: case ctBlockStart: case ctCDC:
      SkipToDeclarationEnd();
      return TValueStep::Drop;
    case ctComment: case ctSpace:
      break;
    case ctDelimiter:
      if (CSSTextIs(Cur_->Text, "!")) {
        if (!NextRuleToken()) break;
        const TCSSTokenType after = Cur_->TokenType;
        // A "!" just before the end of the declaration or block is
        // dropped; the ";" or "}" still ends the value.
        if (after == ctSemicolon || after == ctBlockEnd) return TValueStep::End;
        if (after == ctIdent && IsImportant(Cur_->Text)) {
          State.Important = true;
        } else {
          if (after == ctHash) cssdecl::ReadHashColor(*Cur_);
          KeepRuleToken();
        }
        break;
      }
      KeepRuleToken();
      break;
    case ctHash:
      cssdecl::ReadHashColor(*Cur_);  // as in the runs
      KeepRuleToken();
      break;
    case ctOpenPar:
      if (++State.Depth > kMaxNesting) State.TooDeep = true;
      KeepRuleToken();
      break;
    case ctClosePar:
      --State.Depth;
      KeepRuleToken();
      break;
    default:
      KeepRuleToken();
      break;
  }
  return TValueStep::More;
}

// Copies the rule tokens of a value of more than one token into Value
// (out of line: most values are one token, which stays in the value).
// While a sheet reads its rules they are carved from its arena right after
// the declaration, which was carved last: written with it, read with it
// when the sheet is freed, rather than on a line of a pool block of their
// size anywhere in the heap.
//
// A value of very many tokens (a gradient of thousands of stops) takes the
// array the tokens gathered in instead: a copy would hold them twice at
// once, and the parser would keep its array at that size for the rest of
// the text. The array's room past the tokens was never written.
[[gnu::noinline]] void TCSSParser::CopyValueTokens(TCSSValue& Value) {
  constexpr size_t kTakenTokens = 4096;
  if (RuleCount_ >= kTakenTokens) {
    if (Cur_ >= RuleTokens.data() && Cur_ < RuleTokens.data() + RuleTokens.size()) {
      Tokenizer->Token.ShareFrom(*Cur_);
      Cur_ = &Tokenizer->Token;
    }
    RuleTokens.resize(RuleCount_);
    Value.Tokens = std::move(RuleTokens);
    RuleTokens = TCSSTokens();
    return;
  }
  if (TCSSArena* arena = css_arena_internal::tCurrent) {
    Value.Tokens.UseBlock(static_cast<TCSSToken*>(arena->Allocate(RuleCount_ * sizeof(TCSSToken))), RuleCount_);
    Value.Tokens.AppendBytewise(RuleTokens.data(), RuleCount_);
  } else {
    Value.Tokens.AssignBytewiseToEmpty(RuleTokens.data(), RuleCount_);
  }
}

inline void TCSSParser::ParseDeclaration() {
  // The name's characters are in the text store (the tokenizer's texts
  // are views), so the name stays valid while the value is read.
  assert(Current().Text.IsView());
  const WStringView name = Current().Text.View();
  // The colon right after the name (as nearly always) is passed over
  // without a token of its own.
  const WChar* colon = Tokenizer->PassColon();
  if (!colon && !PassSpacedColon()) [[unlikely]]
    return;
  // The declaration is made once its value is read (a value that drops it
  // makes none), where the arena carves it: that memory is asked for now.
  CSSArenaPrefetchNext<sizeof(TCSSValue)>();
  // The value's tokens gather in RuleTokens and are copied once, at their
  // number.
  RuleCount_ = 0;
  TValueState state;
  // White space in a value is not kept (but a token after "!" is read as
  // it stands).
  for (;;) {
    // The tokens that are only kept, read in a run; the others one by one
    // by ReadValueToken.
    if (RuleTokens.size() - RuleCount_ < kPlainRoom) [[unlikely]]
      MakePlainRoom();
    TCSSToken* const first = RuleTokens.data();
    TCSSToken* const end = first + RuleTokens.size();
    bool ended = false;
    TCSSToken* const stop =
        Tokenizer->ReadPlainValue(first + RuleCount_, end, state.Depth, kMaxNesting, ended, [](TCSSToken& T) {
          // Its colour is read while the token is at hand rather than in a
          // pass of its own over the value (see Prepare below).
          cssdecl::ReadHashColor(T);
        });
    if (stop != first + RuleCount_) {
      Cur_ = stop - 1;
      RuleCount_ = size_t(stop - first);
    }
    if (ended) [[likely]] {
      Cur_ = &Tokenizer->Token;
      break;
    }
    if (stop == end) continue;
    // "!important", the usual token after a run, is read without the
    // general way below.
    if (Tokenizer->ReadImportant(RuleTokens[RuleCount_])) {
      Cur_ = &RuleTokens[RuleCount_];
      state.Important = true;
      continue;
    }
    const TValueStep step = ReadValueToken(state);
    if (step == TValueStep::End) break;
    if (step == TValueStep::Drop) return;
  }
  if (colon && Tokenizer->AtEnd && Tokenizer->AtPosition(colon + 1)) [[unlikely]] {
    // The text ended after the colon: it is the token read last, as
    // though it had been read.
    Tokenizer->WriteColon(colon);
    Cur_ = &Tokenizer->Token;
  }
  if (state.TooDeep || RuleCount_ == 0) [[unlikely]]
    return;
  auto value = std::make_unique_for_overwrite<TCSSValue>();  // see ParseRule
  TCSSValue& v = *value;
  TCSSSection* const section = Section.get();
  v.Name.SetViewOverView(name.data(), name.size());
  v.Important = state.Important;
  v.Section = section;
  // The rule tokens' texts are the tokenizer's views: a byte copy of them
  // is a true copy, made as one block.
  assert(std::all_of(RuleTokens.data(), RuleTokens.data() + RuleCount_,
                     [](const TCSSToken& t) { return t.Text.IsView(); }));
  if (RuleCount_ == 1) [[likely]]
    v.Tokens.AppendBytewise(RuleTokens.data(), 1);
  else
    CopyValueTokens(v);
  v.ViewTokens.Set();
  // An earlier declaration of the same name stays when this one cannot be
  // read ("color: red; color: hsl(...)" keeps red).
  if (!cssdecl::PrepareNamed</*HashesRead=*/true>(v, section, nullptr, name)) return;
  // Filing the rule looks for custom properties in the rules that have one.
  if (v.IsCustom) [[unlikely]]
    section->HasCustomProperties = true;
  StoreDeclaration(std::move(value), name);
}

namespace {

// The hash of a declaration name in a block's name index, over the whole
// name: a hostile block of many names that differ in a few places must
// not file them all in one probe chain. The slots keep it, so that a
// probe compares a name only when the hashes are equal.
inline uint32_t DeclarationNameHash(WStringView Name) { return CSSNameHash(Name.data(), Name.size()); }

}  // namespace

// Inlined into ParseDeclaration, which calls it once per declaration.
[[gnu::always_inline]] inline void TCSSParser::StoreDeclaration(std::unique_ptr<TCSSValue> Value, WStringView Name) {
  TCSSValueList& decls = Section->Declarations;
  assert(Name == Value->WrittenName());
  const WStringView name = Name;
  // Small blocks are searched; large ones keep an index so that a block of
  // many declarations costs linear time.
  constexpr size_t kSearchLimit = 16;
  if (NameCount_ == 0 && decls.size() < kSearchLimit) {
    // The name as written is as long as Name (lower-casing keeps the
    // length): a declaration of another length is passed over without
    // reading its name.
    const size_t size = name.size();
    for (auto& d : decls) {
      assert(!d || d->WrittenName().size() == d->Name.size());
      if (d && d->Name.size() == size && d->WrittenName() == name) {
        d.reset();
        HasHoles_ = true;
        break;
      }
    }
    // Blocks of more than one declaration mostly have up to four: their
    // list is given room once.
    if (decls.size() == decls.capacity()) [[unlikely]]
      MakeDeclarationRoom();
    decls.push_back(std::move(Value));
    return;
  }
  StoreIndexed(std::move(Value));
}

void TCSSParser::StoreIndexed(std::unique_ptr<TCSSValue> Value) {
  TCSSValueList& decls = Section->Declarations;
  const WStringView name = Value->WrittenName();
  if (NameCount_ == 0) IndexNames();
  if (2 * (NameCount_ + 1) > NameSlots_.size()) GrowNames();
  const uint32_t hash = DeclarationNameHash(name);
  TNameSlot& slot = NameSlot(name, hash);
  if (slot.Place != 0) {
    decls[slot.Place - 1].reset();
    HasHoles_ = true;
  } else {
    slot.Hash = hash;
    ++NameCount_;
  }
  if (decls.size() == decls.capacity()) MakeDeclarationRoom();
  decls.push_back(std::move(Value));
  slot.Place = uint32_t(decls.size());
}

TCSSArena* TCSSParser::SectionArena() const {
  TCSSArena* const arena = css_arena_internal::tCurrent;
  return arena && Section && css_arena_internal::InArena(Section.get()) ? arena : nullptr;
}

void TCSSParser::MakeDeclarationRoom() {
  TCSSValueList& decls = Section->Declarations;
  const size_t count = decls.size() < 4 ? 4 : 2 * decls.size();
  if (TCSSArena* arena = SectionArena())
    CSSArenaGrowList(*arena, decls, count);
  else if (count == 4)
    decls.ReserveFixed<4>();
  else
    decls.reserve(count);
}

void TCSSParser::MakeSelectorRoom() {
  auto& items = Section->Selectors.Items;
  const size_t count = 2 * items.size();
  if (TCSSArena* arena = SectionArena())
    CSSArenaGrowList(*arena, items, count);
  else
    items.reserve(count);
}

TCSSParser::TNameSlot& TCSSParser::NameSlot(WStringView Name, uint32_t Hash) {
  const size_t mask = NameSlots_.size() - 1;
  const TCSSValueList& decls = Section->Declarations;
  for (size_t i = Hash & mask;; i = (i + 1) & mask) {
    TNameSlot& slot = NameSlots_[i];
    if (slot.Place == 0) return slot;
    if (slot.Hash == Hash && decls[slot.Place - 1]->WrittenName() == Name) return slot;
  }
}

void TCSSParser::IndexNames() {
  const TCSSValueList& decls = Section->Declarations;
  size_t size = NameSlots_.empty() ? 64 : NameSlots_.size();
  while (size < 4 * decls.size()) size *= 2;
  if (size != NameSlots_.size()) NameSlots_.assign(size, TNameSlot());
  NameCount_ = 0;
  // Later declarations of one name have removed the earlier ones, so every
  // name is filed once.
  for (size_t i = 0; i < decls.size(); ++i)
    if (decls[i]) {
      const WStringView name = decls[i]->WrittenName();
      const uint32_t hash = DeclarationNameHash(name);
      TNameSlot& slot = NameSlot(name, hash);
      if (slot.Place == 0) ++NameCount_;
      slot = {uint32_t(i + 1), hash};
    }
}

void TCSSParser::GrowNames() {
  // The filed names are all different: each goes to the first free slot
  // from its hash, without comparing names.
  std::vector<TNameSlot> old(2 * NameSlots_.size());
  old.swap(NameSlots_);
  const size_t mask = NameSlots_.size() - 1;
  for (const TNameSlot& s : old) {
    if (s.Place == 0) continue;
    size_t i = s.Hash & mask;
    while (NameSlots_[i].Place != 0) i = (i + 1) & mask;
    NameSlots_[i] = s;
  }
}

void TCSSParser::ClearNames() {
  if (NameSlots_.size() > 4096)
    NameSlots_ = std::vector<TNameSlot>();
  else
    std::fill(NameSlots_.begin(), NameSlots_.end(), TNameSlot());
  NameCount_ = 0;
}

}  // namespace ht
