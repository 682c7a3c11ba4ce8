// Compound selectors: the parts a compound names (element name, id, classes,
// attribute conditions, pseudo-classes), the matching operation it compiles
// to, and the matching of a compound and of a whole selector chain against
// a node.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_pool.h"
#include "base/htutils_smallvec.h"
#include "css/htmlcss_arena.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_types.h"

namespace ht {

class TCSSSection;
class THtNode;

// An attribute condition of a compound selector. Its texts are kept by the
// list it belongs to.
struct TCSSCondition {
  std::string_view Name;  // trimmed, case as written
  WStringView Value;      // trimmed
  // 0 equals or presence, 1 "^=", 2 "$=", 3 "*=", 4 "~=", 5 "|=", 6 "!=".
  uint8_t Op = 0;
};
// A compound's conditions, read from its attribute text at once: the
// records and their texts in one block, no block without conditions. Few
// compounds have any: 8 bytes inside the compound instead of a vector's
// 24. The block of a compound a sheet reads into its arena comes from that
// arena (and goes with it), any other from the small-block pool.
class TCSSConditions {
 public:
  TCSSConditions() noexcept = default;
  TCSSConditions(const TCSSConditions& Other) { CopyFrom(Other); }
  TCSSConditions(TCSSConditions&& Other) noexcept : block_(Other.block_) { Other.block_ = nullptr; }
  TCSSConditions& operator=(const TCSSConditions& Other) {
    if (this != &Other) {
      Release();
      CopyFrom(Other);
    }
    return *this;
  }
  TCSSConditions& operator=(TCSSConditions&& Other) noexcept {
    if (this != &Other) {
      Release();
      block_ = Other.block_;
      Other.block_ = nullptr;
    }
    return *this;
  }
  ~TCSSConditions() { Release(); }

  size_t size() const { return block_ ? block_->Size : 0; }
  bool empty() const { return size() == 0; }
  const TCSSCondition* begin() const { return Items(); }
  const TCSSCondition* end() const { return Items() + size(); }
  const TCSSCondition& operator[](size_t I) const { return Items()[I]; }
  // Whether the list has a block of its own to give back (a block of an
  // arena goes with the arena).
  bool OwnsMemory() const { return block_ && !block_->InArena; }

  // The conditions become those of Text, attribute groups separated by
  // the character 1 (see TCSSSelector::AttributeText), in a block from
  // Arena (the pool when null): only for a list of an object of that
  // arena, which the arena outlives.
  void Read(std::string_view Text, TCSSArena* Arena);
  void clear() noexcept { Release(); }

 private:
  struct THead {
    uint32_t Size;
    uint32_t Bytes;  // of the whole block
    bool InArena;
  };
  static constexpr size_t kHeadBytes = (sizeof(THead) + alignof(TCSSCondition) - 1) & ~(alignof(TCSSCondition) - 1);
  TCSSCondition* Items() const {
    return block_ ? reinterpret_cast<TCSSCondition*>(reinterpret_cast<char*>(block_) + kHeadBytes) : nullptr;
  }
  void CopyFrom(const TCSSConditions& Other);
  void Release() noexcept {
    if (block_ && !block_->InArena) THtPool::Free(block_, block_->Bytes);
    block_ = nullptr;
  }
  THead* block_ = nullptr;
};

// A compound's element name, id or attribute text, in UTF-8, in 8 bytes
// inside the compound instead of a string's 32: a sheet makes compounds by
// the ten thousand, most have no id and no attribute text, and nearly every
// element name ("div", "li", "section") and many ids are short. Up to 7
// bytes stay inside, after a byte that holds their number, odd (a block's
// address is even); a longer text goes to one block, its size before it:
// from the small-block pool, or, for the parser's compounds of a sheet
// with an arena, from that arena (AssignIn, ResetIn), which keeps it for
// as long as the compound; nothing when empty.
class TCSSSelectorText {
 public:
  // The longest text kept inside.
  static constexpr size_t kInline = sizeof(uint64_t) - 1;

  TCSSSelectorText() noexcept = default;
  TCSSSelectorText(std::string_view S) { Assign(S); }  // NOLINT: implicit on purpose
  TCSSSelectorText(const TCSSSelectorText& Other) {
    if (Other.IsInline())
      word_ = Other.word_;
    else
      Assign(Other.View());
  }
  TCSSSelectorText(TCSSSelectorText&& Other) noexcept : word_(Other.word_) { Other.word_ = 0; }
  TCSSSelectorText& operator=(const TCSSSelectorText& Other) {
    if (this != &Other) {
      if (Other.IsInline()) {
        Release();
        word_ = Other.word_;
      } else {
        Assign(Other.View());
      }
    }
    return *this;
  }
  TCSSSelectorText& operator=(TCSSSelectorText&& Other) noexcept {
    if (this != &Other) {
      Release();
      word_ = Other.word_;
      Other.word_ = 0;
    }
    return *this;
  }
  TCSSSelectorText& operator=(std::string_view S) {
    Assign(S);
    return *this;
  }
  ~TCSSSelectorText() { Release(); }

  bool empty() const { return word_ == 0; }
  // Whether the text has a block of its own to give back (a block of an
  // arena goes with the arena).
  bool OwnsMemory() const { return (word_ & kTagBits) == 0 && word_ != 0; }
  size_t size() const {
    if (IsInline()) return size_t(word_ & 0xFF) >> 1;
    if (!word_) return 0;
    uint32_t n;
    std::memcpy(&n, Block(), sizeof n);
    return n;
  }
  // The characters (not followed by U+0000).
  const char* data() const {
    if (IsInline()) return InlineChars();
    return word_ ? Block() + kHeader : "";
  }
  std::string_view View() const {
    if (IsInline()) return std::string_view(InlineChars(), size_t(word_ & 0xFF) >> 1);
    if (!word_) return std::string_view();
    uint32_t n;
    std::memcpy(&n, Block(), sizeof n);
    return std::string_view(Block() + kHeader, n);
  }
  operator std::string_view() const { return View(); }  // NOLINT: implicit on purpose
  std::string str() const { return std::string(View()); }
  void clear() { Release(); }
  // The characters become S (which may be a view of them).
  void Assign(std::string_view S) {
    if (S.size() <= kInline) {
      TCSSSelectorText chars;
      if (!S.empty()) std::memcpy(chars.MakeInline(S.size()), S.data(), S.size());
      Release();
      word_ = chars.word_;
      chars.word_ = 0;
      return;
    }
    char* chars = NewBlock(S.size());
    std::memcpy(chars, S.data(), S.size());
    Release();
    word_ = reinterpret_cast<uintptr_t>(chars - kHeader);
  }
  // The characters become the N (0 < N <= kInline) packed in Chars, the
  // first in its lowest byte, the bytes past them zero: written as one
  // word, where characters written one by one and read back as the word
  // would wait for the writes to reach memory.
  void SetInline(uint64_t Chars, size_t N) {
    Release();
    if constexpr (kLowFirst)
      word_ = Chars << 8 | uint64_t(N) << 1 | 1;
    else
      word_ = __builtin_bswap64(Chars) | uint64_t(N) << 1 | 1;
  }
  // Makes room for N characters (N > 0), which the caller writes at the
  // pointer returned; the earlier characters are gone.
  char* Reset(size_t N) { return ResetIn(N, nullptr); }
  // Reset and Assign with a longer text's block from Arena (the pool when
  // null): only for a text of an object of that arena, which the arena
  // outlives.
  char* ResetIn(size_t N, TCSSArena* Arena) {
    Release();
    if (N <= kInline) return MakeInline(N);
    char* chars = NewBlock(N, Arena);
    word_ = reinterpret_cast<uintptr_t>(chars - kHeader) | (Arena ? kArenaBit : 0);
    return chars;
  }
  void AssignIn(std::string_view S, TCSSArena* Arena) {
    if (S.size() <= kInline) {
      Assign(S);
      return;
    }
    char* chars = NewBlock(S.size(), Arena);
    std::memcpy(chars, S.data(), S.size());
    Release();
    word_ = reinterpret_cast<uintptr_t>(chars - kHeader) | (Arena ? kArenaBit : 0);
  }

  friend bool operator==(const TCSSSelectorText& A, std::string_view B) { return A.View() == B; }

 private:
  static constexpr size_t kHeader = sizeof(uint32_t);
  // The byte of the word that holds its lowest bits: the number of the
  // characters kept inside; the characters fill the other seven.
  static constexpr bool kLowFirst = std::endian::native == std::endian::little;
  static_assert(kLowFirst || std::endian::native == std::endian::big);

  bool IsInline() const { return word_ & 1; }
  const char* InlineChars() const { return reinterpret_cast<const char*>(&word_) + (kLowFirst ? 1 : 0); }
  // The low bits of a word that holds a block: 0, or kArenaBit for a
  // block of an arena.
  static constexpr uint64_t kArenaBit = 2;
  static constexpr uint64_t kTagBits = 3;
  const char* Block() const { return reinterpret_cast<const char*>(uintptr_t(word_ & ~kArenaBit)); }
  // Inside room for N characters (0 < N <= kInline), the rest zero; the
  // word holds no block.
  char* MakeInline(size_t N) {
    word_ = uint64_t(N) << 1 | 1;
    return const_cast<char*>(InlineChars());
  }
  // A block for N characters; the size is written, the characters are the
  // caller's.
  static char* NewBlock(size_t N, TCSSArena* Arena = nullptr) {
    char* block = static_cast<char*>(Arena ? Arena->Allocate(kHeader + N) : THtPool::Allocate(kHeader + N));
    const uint32_t n = uint32_t(N);
    std::memcpy(block, &n, sizeof n);
    return block + kHeader;
  }
  void Release() noexcept {
    if (OwnsMemory()) {
      uint32_t n;
      std::memcpy(&n, Block(), sizeof n);
      THtPool::Free(const_cast<char*>(Block()), kHeader + n);
    }
    word_ = 0;
  }
  // 0 when empty; the address of a block, which is aligned to 16 bytes,
  // plus kArenaBit for a block of an arena; or, when odd, the characters
  // kept inside.
  uint64_t word_ = 0;
};

// A class name. A selector's names are views into its section's text store
// (of the name as written, or of a lower-cased copy kept there); every
// other name, and every copy, holds its own characters.
struct TCSSClassRec {
  TCSSText Name;  // trimmed, ASCII lower-cased
  uint32_t Hash = 0;  // RSHash of Name
};
// A node's class list, in the 8 bytes of a pointer: every element and
// text node has one and most are empty (null); the others keep their
// count, their room and their records in one block of the small-block
// pool.
class TClassesArray {
 public:
  TClassesArray() noexcept = default;
  TClassesArray(const TClassesArray&) = delete;
  TClassesArray& operator=(const TClassesArray&) = delete;
  ~TClassesArray() { clear(); }

  size_t size() const { return block_ ? block_->Size : 0; }
  bool empty() const { return size() == 0; }
  const TCSSClassRec& operator[](size_t Index) const { return Items()[Index]; }
  const TCSSClassRec* begin() const { return Items(); }
  const TCSSClassRec* end() const { return Items() + size(); }
  void clear() {
    if (!block_) return;
    std::destroy_n(Items(), block_->Size);
    THtPool::Free(block_, BlockSize(block_->Capacity));
    block_ = nullptr;
  }
  void push_back(TCSSClassRec&& Rec) {
    if (size() == (block_ ? block_->Capacity : 0)) Grow();
    new (Items() + block_->Size) TCSSClassRec(std::move(Rec));
    ++block_->Size;
  }

 private:
  struct alignas(16) THeader {
    uint32_t Size = 0, Capacity = 0;
  };
  static size_t BlockSize(uint32_t Capacity) { return sizeof(THeader) + Capacity * sizeof(TCSSClassRec); }
  TCSSClassRec* Items() const {
    return block_ ? reinterpret_cast<TCSSClassRec*>(reinterpret_cast<char*>(block_) + sizeof(THeader)) : nullptr;
  }
  void Grow() {
    const uint32_t capacity = block_ ? 2 * block_->Capacity : 1;
    auto* grown = new (THtPool::Allocate(BlockSize(capacity))) THeader{0, capacity};
    if (block_) {
      TCSSClassRec* to = reinterpret_cast<TCSSClassRec*>(reinterpret_cast<char*>(grown) + sizeof(THeader));
      std::uninitialized_move_n(Items(), block_->Size, to);
      grown->Size = block_->Size;
      clear();
    }
    block_ = grown;
  }
  THeader* block_ = nullptr;
};
// A compound's classes: nearly every compound has none or one, which stays
// inside the compound; more go to a block of the arena of the sheet the
// compound is read into (see TCSSConditions), or of the small-block pool.
class TCSSSelectorClasses {
 public:
  TCSSSelectorClasses() noexcept = default;
  TCSSSelectorClasses(const TCSSSelectorClasses& Other) { *this = Other; }
  TCSSSelectorClasses& operator=(const TCSSSelectorClasses& Other) {
    if (this != &Other) {
      clear();
      for (const TCSSClassRec& c : Other) emplace_back() = c;
    }
    return *this;
  }
  ~TCSSSelectorClasses() {
    std::destroy_n(data_, size_);
    FreeBlock();
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TCSSClassRec* begin() { return data_; }
  TCSSClassRec* end() { return data_ + size_; }
  const TCSSClassRec* begin() const { return data_; }
  const TCSSClassRec* end() const { return data_ + size_; }
  TCSSClassRec& operator[](size_t I) { return data_[I]; }
  const TCSSClassRec& operator[](size_t I) const { return data_[I]; }
  // A new record at the end. A new block comes from the arena Owner, the
  // object of an arena class that holds the list, was made in, when it was
  // made in one (then the current arena, as for TCSSConditions::Read), else
  // from the pool.
  TCSSClassRec& emplace_back(const void* Owner = nullptr) {
    if (size_ == Capacity()) [[unlikely]]
      Grow(Owner && css_arena_internal::InArena(Owner) ? css_arena_internal::tCurrent : nullptr);
    return *new (data_ + size_++) TCSSClassRec();
  }
  void clear() noexcept {
    std::destroy_n(data_, size_);
    size_ = 0;
  }
  // Neither the list nor a name has memory of its own to give back.
  bool OwnsNothing() const {
    if (OnPool()) return false;
    for (const TCSSClassRec& c : *this)
      if (c.Name.OwnsMemory()) return false;
    return true;
  }

 private:
  static constexpr uint32_t kArenaBit = 1u << 31;
  TCSSClassRec* Inline() { return reinterpret_cast<TCSSClassRec*>(inline_); }
  bool OnInline() const { return data_ == reinterpret_cast<const TCSSClassRec*>(inline_); }
  bool OnPool() const { return !OnInline() && !(cap_ & kArenaBit); }
  size_t Capacity() const { return cap_ & ~kArenaBit; }
  void FreeBlock() noexcept {
    if (OnPool()) THtPool::Free(data_, Capacity() * sizeof(TCSSClassRec));
  }
  void Grow(TCSSArena* Arena) {
    const size_t capacity = 2 * Capacity();
    const size_t bytes = capacity * sizeof(TCSSClassRec);
    auto* block = static_cast<TCSSClassRec*>(Arena ? Arena->Allocate(bytes) : THtPool::Allocate(bytes));
    std::uninitialized_move_n(data_, size_, block);
    std::destroy_n(data_, size_);
    FreeBlock();
    data_ = block;
    cap_ = uint32_t(capacity) | (Arena ? kArenaBit : 0);
  }
  TCSSClassRec* data_ = Inline();
  uint32_t size_ = 0;
  uint32_t cap_ = 1;
  alignas(TCSSClassRec) unsigned char inline_[sizeof(TCSSClassRec)];
};

// The pseudo-elements among the pseudo-classes a compound names. They do
// not count as pseudo-classes when its matching operation is chosen.
inline constexpr TCSSPseudoClasses kCSSPseudoElements{TCSSPseudoClass::pcBefore, TCSSPseudoClass::pcAfter,
                                                      TCSSPseudoClass::pcMarker};

// The matching operation a compound selector compiles to.
enum class TCSSSelectorMatcher : uint8_t {
  General, Any, Tag, Id, Classes, TagAndClasses, AttributesAndPseudo, Attributes, ClassesAndPseudo
};

class TCSSSelector;

// A compound's negations: the compounds its ":not()" groups name, owned.
// Few compounds have any: 8 bytes inside the compound, and for those that
// do one block listing them, from the arena of the sheet the compound is
// read into (see TCSSConditions) or from the small-block pool.
class TCSSNegations {
 public:
  TCSSNegations() noexcept = default;
  TCSSNegations(const TCSSNegations&) = delete;
  TCSSNegations& operator=(const TCSSNegations&) = delete;
  inline ~TCSSNegations();

  size_t size() const { return block_ ? block_->Size : 0; }
  bool empty() const { return size() == 0; }
  TCSSSelector* const* begin() const { return Items(); }
  TCSSSelector* const* end() const { return Items() + size(); }
  TCSSSelector* operator[](size_t I) const { return Items()[I]; }
  // Takes Negation over; a new block comes from Arena (the pool when
  // null), as for TCSSConditions::Read.
  inline void push_back(std::unique_ptr<TCSSSelector> Negation, TCSSArena* Arena = nullptr);
  // Whether the list has a block of its own to give back.
  bool OwnsMemory() const { return block_ && !block_->InArena; }

 private:
  struct THead {
    uint32_t Size;
    uint32_t Capacity;
    bool InArena;
  };
  static constexpr size_t kHeadBytes = (sizeof(THead) + alignof(TCSSSelector*) - 1) & ~(alignof(TCSSSelector*) - 1);
  static size_t BlockBytes(size_t N) { return kHeadBytes + N * sizeof(TCSSSelector*); }
  TCSSSelector** Items() const {
    return block_ ? reinterpret_cast<TCSSSelector**>(reinterpret_cast<char*>(block_) + kHeadBytes) : nullptr;
  }
  void FreeBlock() noexcept {
    if (block_ && !block_->InArena) THtPool::Free(block_, BlockBytes(block_->Capacity));
  }
  THead* block_ = nullptr;
};

// One compound selector; a whole selector is the chain from the rightmost
// compound (the subject) through Next to the left. Compounds are made by
// the ten thousand and never held as objects of any other type: no
// virtual destructor.
class TCSSSelector final {
 public:
  HT_CSS_ARENA_CLASS(TCSSSelector)
  explicit TCSSSelector(std::unique_ptr<TCSSSelector> ANext = nullptr) : Next(std::move(ANext)) {}
  TCSSSelector(const TCSSSelector&) = delete;
  TCSSSelector& operator=(const TCSSSelector&) = delete;
  ~TCSSSelector();

  // The small members come first, side by side: no padding between them
  // and the texts and lists, which keeps a compound at 136 bytes.
  TCSSSelectorMatcher Matcher = TCSSSelectorMatcher::General;
  // Relation to the node matched by Next: 0 descendant, 1 child, 2 adjacent
  // sibling, 3 general sibling.
  uint8_t Combinator = 0;
  bool Universal = false;
  TCSSPseudoClass FirstPseudoClass = TCSSPseudoClass::pcNone;
  // The An+B of an nth-child or nth-of-type count: the positions A*k + B
  // for k = 0, 1, 2, ... ("odd" is 2n+1, "even" 2n, a number B is 0n+B;
  // A is kept within 16 bits).
  int16_t NthA = 0;
  int16_t PseudoClassCount = 0;
  TCSSPseudoClasses PseudoClasses;
  int32_t NthB = 0;
  int32_t Weight = 0;
  int32_t Order = 0;
  int32_t TextStart = 0;
  int32_t TextEnd = 0;
  TCSSSelectorText Tag;            // lower case; "*" for the universal selector
  TCSSSelectorText Id;
  TCSSSelectorText AttributeText;  // bracket groups separated by the character 1
  TCSSConditions Conditions;
  TCSSSelectorClasses Classes;
  std::unique_ptr<TCSSSelector> Next;
  TCSSNegations NotSelectors;
  TCSSSection* Section = nullptr;  // rightmost compound only; not owned

  void AddClass(std::string_view Name);
  void AddClass(WStringView Name);
  // As AddClass, but the name stays a view of Name's characters, which the
  // text store of the compound's section keeps, when it needs no
  // lower-casing; a name that does is lower-cased into Store (the same
  // store) when one is given.
  void ShareClass(WStringView Name, TCSSTextStore* Store = nullptr);
  // Adds the pseudo-class or pseudo-element Name ("first-child", "before";
  // pcUnknown for any other name) once; Argument is the token inside its
  // parentheses (a number, "odd", "even" or an An+B text such as "2n+1",
  // "-n + 3"), or null. An argument that is no count matches no position.
  void AddPseudoClass(std::string_view Name, const TCSSToken* Argument);
  void AddPseudoClass(WStringView Name, const TCSSToken* Argument);
  // Whether the 1-based Position is one of the An+B count's.
  bool NthMatches(int32_t Position) const {
    if (NthA == 0) return Position == NthB;
    const int64_t d = int64_t(Position) - NthB;
    return d % NthA == 0 && d / NthA >= 0;
  }
  // Parses AttributeText into Conditions and chooses Matcher, for this
  // compound and every compound to its left.
  void Compile();
  // The same for this compound alone, once its parts are complete (the
  // parser compiles each compound as it finishes it).
  void CompileCompound();
  // 1 per element name, 16 per class, pseudo-class and attribute group,
  // 256 per id, over the whole chain (negations count nothing).
  int32_t GetSpecificity() const;
  // What this compound alone adds to GetSpecificity.
  int64_t CompoundSpecificity() const {
    return int64_t(!Tag.empty() && !Universal) + 16 * (int64_t(Classes.size()) + int64_t(PseudoClassCount)) +
           (Id.empty() ? 0 : 256) + (AttributeText.empty() ? 0 : 16);
  }
  // This compound and every one to its left were made in an arena and
  // hold no memory outside it (texts, conditions, class and negation
  // lists in the arena, class names that are views, negations that own
  // nothing either): their destructors would free nothing, and their
  // memory goes with the arena's.
  bool ChainOwnsNothing() const {
    for (const TCSSSelector* s = this; s; s = s->Next.get())
      if (!css_arena_internal::InArena(s) || s->Tag.OwnsMemory() || s->Id.OwnsMemory() ||
          s->AttributeText.OwnsMemory() || s->Conditions.OwnsMemory() || !s->Classes.OwnsNothing() ||
          !NegationsOwnNothing(*s))
        return false;
    return true;
  }
  // This compound alone, its negations aside, looks further along the
  // siblings than the one just before its node: a general sibling
  // combinator or an nth-child / nth-of-type count.
  bool CompoundReachesPastNextSibling() const {
    return Combinator == 3 || PseudoClasses.Contains(TCSSPseudoClass::pcNthChild) ||
           PseudoClasses.Contains(TCSSPseudoClass::pcNthOfType);
  }

 private:
  void AddPseudoClass(TCSSPseudoClass Pseudo, const TCSSToken* Argument);
  static bool NegationsOwnNothing(const TCSSSelector& S) {
    if (S.NotSelectors.empty()) return true;
    if (S.NotSelectors.OwnsMemory()) return false;
    for (const TCSSSelector* n : S.NotSelectors)
      if (!n->ChainOwnsNothing()) return false;
    return true;
  }
};

// Made by the ten thousand per style sheet, in its arena behind an 8-byte
// header: 144 bytes a compound on 64-bit targets.
static_assert(sizeof(void*) != 8 || sizeof(TCSSSelector) <= 136);
static_assert(alignof(TCSSSelector) <= TCSSArena::kAlign);

TCSSNegations::~TCSSNegations() {
  for (TCSSSelector* n : *this) delete n;
  FreeBlock();
}
void TCSSNegations::push_back(std::unique_ptr<TCSSSelector> Negation, TCSSArena* Arena) {
  if (size() == (block_ ? block_->Capacity : 0)) {
    const size_t capacity = block_ ? 2 * size_t(block_->Capacity) : 2;
    void* memory = Arena ? Arena->Allocate(BlockBytes(capacity)) : THtPool::Allocate(BlockBytes(capacity));
    THead* block = new (memory) THead{uint32_t(size()), uint32_t(capacity), Arena != nullptr};
    if (block_) std::memcpy(reinterpret_cast<char*>(block) + kHeadBytes, Items(), size() * sizeof(TCSSSelector*));
    FreeBlock();
    block_ = block;
  }
  Items()[block_->Size++] = Negation.release();
}

// Whole-chain match of the rightmost compound Selector against Node:
// PseudoElement must be among the subject's pseudo-classes, every compound
// must match its node with the node's pseudo-class state plus PseudoElement,
// and the combinators must hold. Work is bounded by the number of compounds
// times the ancestors and siblings walked, never exponential.
bool MatchSelector(THtNode* Node, const TCSSSelector* Selector, TCSSPseudoClasses PseudoElement);
// The compound's own matching operation (no negations, no combinators).
bool MatchCompound(const TCSSSelector& Selector, THtNode* Node, TCSSPseudoClasses State);

}  // namespace ht
