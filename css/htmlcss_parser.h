// The CSS parser: reads CSS text rule by rule into sections (selectors,
// declarations, source range, media set), keeps what the at-rules leave
// (@import records, the @keyframes name, the media sets of @media rules) and
// never stops on bad input: what it cannot read it skips rule by rule or
// declaration by declaration.
//
// Hostile text is bounded: a selector of more than kMaxCompounds compounds,
// a selector list of more than kMaxSelectors selectors and a declaration
// value nested deeper than kMaxNesting are dropped (the first two with their
// rule), so parsing costs linear time in the length of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "css/htmlcss_media.h"
#include "css/htmlcss_rules.h"
#include "css/htmlcss_selectors.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_values.h"

namespace ht {

// A token of the selector being read, as the compound builder reads it: the
// text as a view into the parse's text store, and the positions, number and
// type copied as the tokenizer's one block. Gathering a selector copies
// this much of each token and no more.
struct TCSSSelectorToken {
  const WChar* Text;
  uint32_t Size;
  int32_t StartPos;
  int32_t EndPos;
  float Number;
  TCSSTokenType TokenType;
  TMeasureUnit Unit;
  uint8_t SystemColor;

  WStringView View() const { return WStringView(Text, Size); }
};
static_assert(offsetof(TCSSSelectorToken, StartPos) + TCSSToken::kFieldBytes <= sizeof(TCSSSelectorToken) &&
              offsetof(TCSSSelectorToken, SystemColor) == offsetof(TCSSSelectorToken, StartPos) +
                                                            (offsetof(TCSSToken, SystemColor) - offsetof(TCSSToken, StartPos)));

class TCSSParser {
 public:
  static constexpr int32_t kMaxCompounds = 256;
  static constexpr int32_t kMaxSelectors = 4096;
  static constexpr int32_t kMaxNesting = 256;

  explicit TCSSParser(WString Text);
  // Reads the text of Store from Offset (0-based) on: a rule of a text
  // read before, read again.
  TCSSParser(TCSSTextStorePtr Store, size_t Offset);
  TCSSParser(const TCSSParser&) = delete;
  TCSSParser& operator=(const TCSSParser&) = delete;
  ~TCSSParser();

  std::unique_ptr<TCSSTokenizer> Tokenizer;  // none for an empty text
  // The tokens of the declaration value being read are the first RuleCount
  // entries; the entry after them may hold the token being looked at, the
  // others are kept only for their storage, so that reading a rule
  // allocates little.
  TCSSTokens RuleTokens;
  size_t RuleCount() const { return RuleCount_; }
  TCSSMediaSet* CurrentMediaSet = nullptr;  // owned by MediaSets
  std::unique_ptr<TCSSSection> Section;     // the caller takes it
  std::vector<TCSSImport> Imports;
  std::string KeyframesName;  // set inside an @keyframes block
  std::vector<std::unique_ptr<TCSSMediaSet>> MediaSets;

  // Reads the next rule into a new Section; false when the text has ended
  // and nothing was read.
  bool ParseRule();
  // Reads declarations into Section (set by the caller) up to "}" or the
  // end of the text.
  void ParseDeclarationBlock();
  // Appends every remaining token (white space and comments included);
  // returns false, the end.
  bool ReadTokens(TCSSTokens& Tokens);
  // Reads tokens until a "}" has been read, then one more; false when the
  // text ends first.
  bool SkipToBlockEnd();
  // Reads tokens until the current one is "}" or ";" and returns its type;
  // ctUnknown when the text ends first.
  TCSSTokenType SkipToDeclarationEnd();
  // Of the selectors of the rule read last, bit I for Section's selector I
  // (of the first 32) when it was made in the arena current while it was
  // read, from names, ids, classes, pseudo-classes and combinators alone
  // (no attribute or argument text, no negation, no class name given a
  // text of its own): such a chain owns nothing outside that arena.
  uint32_t PlainSelectors() const { return PlainSelectors_; }
  // The caller keeps the tokenizer's store (Tokenizer->Store) for as long
  // as every rule and media set read from here on: they refer to it
  // without a count of their own, which spares a sheet of a thousand rules
  // as many counted references taken and given back.
  void LendStore() {
    if (Tokenizer) SectionStore_ = TCSSTextStorePtr(TCSSTextStorePtr(), Tokenizer->Store.get());
  }

 private:
  // Reads a token into the tokenizer's; false once AtEnd. (Inline, as Type:
  // the parser's loops call both once per token.) PastSpace is for a loop
  // to which white space before another token means nothing: such white
  // space is passed over.
  [[gnu::always_inline]] bool Next(bool PastSpace = false) {
    if (!Tokenizer->ReadInto(Tokenizer->Token, PastSpace)) return false;
    Cur_ = &Tokenizer->Token;
    return true;
  }
  static constexpr bool kPastSpace = true;
  // Reads a token straight into the rule token after the RuleCount kept
  // ones, where KeepRuleToken keeps it: a value's token is written once,
  // in its place. False once AtEnd.
  [[gnu::always_inline]] bool NextRuleToken(bool PastSpace = false) {
    if (RuleCount_ >= RuleTokens.size()) GrowRuleTokens();
    TCSSToken& slot = RuleTokens[RuleCount_];
    if (!Tokenizer->ReadInto(slot, PastSpace)) return false;
    Cur_ = &slot;
    return true;
  }
  // Keeps the token NextRuleToken read last.
  void KeepRuleToken() { ++RuleCount_; }
  // Makes room for one more rule token (at least twice the room, so that a
  // long value costs linear time); the current token moves to the
  // tokenizer's first when it is one of them.
  void GrowRuleTokens();
  // Makes room for kPlainRoom more rule tokens, the room a run of a
  // value's plain tokens is read into (the rule tokens are kept from
  // declaration to declaration, so this is rarely needed).
  static constexpr size_t kPlainRoom = 8;
  void MakePlainRoom();
  TCSSTokenType Type() const { return Tokenizer->AtEnd ? TCSSTokenType::ctUnknown : Cur_->TokenType; }
  const TCSSToken& Current() const { return *Cur_; }
  void ParseSelector();
  // Appends the current token to the selector being read at Out, when the
  // array is full or the token's text is its own; returns the place after
  // it.
  TCSSSelectorToken* AppendSelectorTokenSlow(TCSSSelectorToken* Out);
  void BuildCompounds();
  size_t ParseNotList(TCSSSelector& C, size_t I);
  void ParseAtRule();
  void ParseImport();
  void ParseMedia();
  bool NextMediaToken();
  void ReadMediaFeature(TCSSMediaSet& Set);
  // Inline in ParseDeclarationBlock, its one caller.
  [[gnu::always_inline]] inline void ParseDeclaration();
  bool PassSpacedColon();
  // What a declaration's value reader keeps between the tokens it reads.
  struct TValueState {
    int32_t Depth = 0;  // of parentheses
    bool Important = false;
    bool TooDeep = false;
  };
  // What ReadValueToken found: more of the value to read, its end, or a
  // token that drops the declaration (skipped up to its end).
  enum class TValueStep : uint8_t { More, End, Drop };
  TValueStep ReadValueToken(TValueState& State);
  void CopyValueTokens(TCSSValue& Value);
  // Appends a prepared declaration; an earlier one written with exactly
  // the same name is removed.
  // Name is its name as written.
  void StoreDeclaration(std::unique_ptr<TCSSValue> Value, WStringView Name);
  // Gives the section's declarations room for more than they hold: four,
  // then twice as many, in the sheet's arena when the section was made
  // there (see SectionArena), else in the pool.
  [[gnu::noinline]] void MakeDeclarationRoom();
  // The same for the section's selectors.
  [[gnu::noinline]] void MakeSelectorRoom();
  // The arena current on this thread when Section was made in it; null
  // otherwise (a section of a style attribute, or one a caller made).
  TCSSArena* SectionArena() const;
  // StoreDeclaration for a block too large to be searched: through the
  // name index (out of line, as the few large blocks are).
  [[gnu::noinline]] void StoreIndexed(std::unique_ptr<TCSSValue> Value);
  // Reads past a token of Type between two declarations of a block, as
  // the block's loop does for all but names and ";"; false for the end of
  // the block.
  [[gnu::noinline]] bool SkipBetweenDeclarations(TCSSTokenType Type);
  // Removes the holes a block left and empties the name index.
  [[gnu::noinline]] void EndLargeBlock();

  // The selector list of the rule being read went over a limit: the rule
  // is dropped.
  bool DropRule_ = false;
  bool CurrentMediaSetUsed_ = false;  // a section took CurrentMediaSet
  size_t RuleCount_ = 0;
  // The token read last: the tokenizer's, or the rule token it was read
  // into.
  TCSSToken* Cur_ = nullptr;
  // Declarations dropped by a later declaration of the same name in a large
  // block are nulled and removed at the end of the block.
  bool HasHoles_ = false;
  // Declaration names of a large block: an open-addressing table of the
  // places in the section's declarations (plus one; 0 is a free slot) with
  // the hashes of their names, kept from block to block so that indexing a
  // block allocates nothing once the table is large enough. The table's
  // size is a power of two; NameCount_ places are filled.
  struct TNameSlot {
    uint32_t Place = 0;
    uint32_t Hash = 0;
  };
  std::vector<TNameSlot> NameSlots_;
  size_t NameCount_ = 0;
  // The slot of Name (whose hash is Hash) in NameSlots_: the one holding
  // the place of the declaration written with exactly Name, or the free
  // slot where it goes.
  TNameSlot& NameSlot(WStringView Name, uint32_t Hash);
  // Files the place of every declaration the section has so far.
  void IndexNames();
  // Doubles the table, filing its names again.
  void GrowNames();
  // Empties the table, giving back a large one.
  void ClearNames();
  // The tokens of the selector being read are the first SelectorCount_.
  std::vector<TCSSSelectorToken> SelectorTokens_;
  // The tokens of the @media prelude being read, views all: kept from
  // prelude to prelude and copied into the media set once, at their
  // number, rather than grown in the set token by token.
  TCSSTokens MediaTokens_;
  size_t SelectorCount_ = 0;
  uint32_t PlainSelectors_ = 0;  // see PlainSelectors
  // What the rules and media sets read keep of the tokenizer's store: the
  // store itself, or a pointer to it without a count (see LendStore).
  TCSSTextStorePtr SectionStore_;
};

// The media set of rules outside @media: no media types, no width bounds,
// never excluded. Built on first use, never changed.
TCSSMediaSet* DefaultMediaSet();

}  // namespace ht
