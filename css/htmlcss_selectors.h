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

// An attribute condition of a compound selector.
struct TCSSCondition {
  std::string Name;  // trimmed, case as written
  WString Value;     // trimmed
  // 0 equals or presence, 1 "^=", 2 "$=", 3 "*=", 4 "~=", 5 "|=", 6 "!=".
  uint8_t Op = 0;
};
// A compound's conditions: made for every compound with attribute groups
// and freed with it, in one block of the small-block pool (their number and
// room before them); no block without conditions. Few compounds have any:
// 8 bytes inside the compound instead of a vector's 24.
class TCSSConditions {
 public:
  TCSSConditions() noexcept = default;
  TCSSConditions(const TCSSConditions& Other) { *this = Other; }
  TCSSConditions(TCSSConditions&& Other) noexcept : block_(Other.block_) { Other.block_ = nullptr; }
  TCSSConditions& operator=(const TCSSConditions& Other) {
    if (this != &Other) {
      clear();
      reserve(Other.size());
      for (const TCSSCondition& c : Other) emplace_back(c);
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
  size_t capacity() const { return block_ ? block_->Capacity : 0; }
  bool empty() const { return size() == 0; }
  TCSSCondition* begin() { return Items(); }
  TCSSCondition* end() { return Items() + size(); }
  const TCSSCondition* begin() const { return Items(); }
  const TCSSCondition* end() const { return Items() + size(); }
  TCSSCondition& operator[](size_t I) { return Items()[I]; }
  const TCSSCondition& operator[](size_t I) const { return Items()[I]; }

  void reserve(size_t N) {
    if (N <= capacity()) return;
    THead* block = static_cast<THead*>(THtPool::Allocate(BlockBytes(N)));
    block->Size = 0;
    block->Capacity = uint32_t(N);
    TCSSCondition* to = reinterpret_cast<TCSSCondition*>(block + 1);
    if (block_) {
      for (TCSSCondition& c : *this) new (to + block->Size++) TCSSCondition(std::move(c));
      Release();
    }
    block_ = block;
  }
  template <class... Args>
  TCSSCondition& emplace_back(Args&&... A) {
    if (size() == capacity()) reserve(std::max<size_t>(2, 2 * capacity()));
    TCSSCondition* c = new (Items() + block_->Size) TCSSCondition{std::forward<Args>(A)...};
    ++block_->Size;
    return *c;
  }
  // Every condition goes; the block stays for the next.
  void clear() noexcept {
    if (!block_) return;
    std::destroy_n(Items(), block_->Size);
    block_->Size = 0;
  }

 private:
  struct THead {
    uint32_t Size;
    uint32_t Capacity;
  };
  static_assert(sizeof(THead) % alignof(TCSSCondition) == 0);
  static size_t BlockBytes(size_t N) { return sizeof(THead) + N * sizeof(TCSSCondition); }
  TCSSCondition* Items() const { return block_ ? reinterpret_cast<TCSSCondition*>(block_ + 1) : nullptr; }
  void Release() noexcept {
    if (!block_) return;
    std::destroy_n(Items(), block_->Size);
    THtPool::Free(block_, BlockBytes(block_->Capacity));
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
// Class lists are short and made by the thousand: their arrays come from
// the small-block pool.
using TClassesArray = std::vector<TCSSClassRec, THtPoolAllocator<TCSSClassRec>>;
// A compound's classes: nearly every compound has none or one, which stays
// inside the compound; more go to a block of the small-block pool.
using TCSSSelectorClasses = THtSmallVector<TCSSClassRec, 1>;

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
// Few compounds have any: 8 bytes inside the compound, and a list of their
// own for those that do.
class TCSSNegations {
 public:
  using TItems = THtSmallVector<std::unique_ptr<TCSSSelector>, 1>;
  TCSSNegations() noexcept = default;
  TCSSNegations(const TCSSNegations&) = delete;
  TCSSNegations& operator=(const TCSSNegations&) = delete;
  inline ~TCSSNegations();

  size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  std::unique_ptr<TCSSSelector>* begin() { return items_ ? items_->begin() : nullptr; }
  std::unique_ptr<TCSSSelector>* end() { return items_ ? items_->end() : nullptr; }
  const std::unique_ptr<TCSSSelector>* begin() const { return items_ ? items_->begin() : nullptr; }
  const std::unique_ptr<TCSSSelector>* end() const { return items_ ? items_->end() : nullptr; }
  const std::unique_ptr<TCSSSelector>& operator[](size_t I) const { return (*items_)[I]; }
  inline void push_back(std::unique_ptr<TCSSSelector> Negation);

 private:
  std::unique_ptr<TItems> items_;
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
  int32_t PseudoClassCount = 0;
  TCSSPseudoClasses PseudoClasses;
  int32_t NthArgument = 0;  // -1 "odd", -2 "even"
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
  // parentheses (a number, "odd" or "even"), or null.
  void AddPseudoClass(std::string_view Name, const TCSSToken* Argument);
  void AddPseudoClass(WStringView Name, const TCSSToken* Argument);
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
  // hold no memory outside it (short texts, no conditions, at most one
  // class and that a view, no negations): their destructors would free
  // nothing, and their memory goes with the arena's.
  bool ChainOwnsNothing() const {
    for (const TCSSSelector* s = this; s; s = s->Next.get())
      if (!css_arena_internal::InArena(s) || s->Tag.OwnsMemory() || s->Id.OwnsMemory() ||
          s->AttributeText.OwnsMemory() || s->Conditions.capacity() != 0 || s->Classes.capacity() > 1 ||
          (!s->Classes.empty() && s->Classes[0].Name.OwnsMemory()) || !s->NotSelectors.empty())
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
};

// Made by the ten thousand per style sheet, in its arena behind a 16-byte
// header and rounded up to 16 bytes: 160 bytes a compound on 64-bit
// targets.
static_assert(sizeof(void*) != 8 || sizeof(TCSSSelector) <= 136);

TCSSNegations::~TCSSNegations() = default;
void TCSSNegations::push_back(std::unique_ptr<TCSSSelector> Negation) {
  if (!items_) items_ = std::make_unique<TItems>();
  items_->push_back(std::move(Negation));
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
