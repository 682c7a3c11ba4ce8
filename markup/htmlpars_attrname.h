// The name of an attribute: one pointer to a shared, immutable name.
//
// Attribute names repeat even more than tag names (class, href, id, ...),
// so the common names of HTML, SVG, MathML and ARIA are kept once per
// process and an attribute only points at its name. A name outside that
// set (data-*, custom names, a case an XML document keeps) that the parser
// reads is kept for the process too, while a bounded share of the table
// has room for it (AssignRead). Any other gets one pool block of its own,
// which copies of the name share (counted, also across threads) and the
// last of them frees: hostile input cannot make the process keep more
// names than that bounded share.
//
// A name block holds its length, then the characters and a NUL, so reading
// the name is one pointer and one length away, for shared and own names
// alike. Reading is as with a WStringView: the name converts to one,
// compares with views and strings, and offers the read-only members the
// engine uses; str() gives a WString copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/htutils_base.h"

namespace ht {

class THtAttrName {
 public:
  using size_type = size_t;
  using const_iterator = const WChar*;
  static constexpr size_type npos = WString::npos;

  THtAttrName() noexcept : bits_(EmptyBits()) {}
  explicit THtAttrName(WStringView S, bool Lower = false) : THtAttrName() { Assign(S, Lower); }
  THtAttrName(const THtAttrName& Other);
  THtAttrName(THtAttrName&& Other) noexcept : bits_(Other.bits_) { Other.bits_ = EmptyBits(); }
  ~THtAttrName() {
    if (Owned()) Release();
  }
  THtAttrName& operator=(const THtAttrName& Other) {
    // Two shared names: nothing to count or give back.
    if (((bits_ | Other.bits_) & kOwned) == 0) {
      bits_ = Other.bits_;
      return *this;
    }
    return AssignCounted(Other);
  }
  THtAttrName& operator=(THtAttrName&& Other) noexcept {
    if (this != &Other) {
      if (Owned()) Release();
      bits_ = Other.bits_;
      Other.bits_ = EmptyBits();
    }
    return *this;
  }

  // The name becomes S, with A-Z lower-cased when Lower is set.
  void Assign(WStringView S, bool Lower = false);
  // As Assign for a name the parser read: a name outside the shared set
  // is kept for the process (markup/htmlpars_intern.h) while there is room
  // for it, so that the next element or page to name it takes no block.
  void AssignRead(WStringView S, bool Lower);

  // Whether the name is one of those kept once per process (the empty name
  // counts as shared).
  bool IsShared() const noexcept { return !Owned(); }
  // A shared name as one word, and the name again from that word: a cache
  // may keep the word instead of the name, for as long as the process
  // runs (shared names are never freed).
  uintptr_t SharedWord() const noexcept { return bits_; }
  static THtAttrName FromSharedWord(uintptr_t Word) noexcept {
    THtAttrName name;
    name.bits_ = Word;
    return name;
  }

  WStringView view() const noexcept { return WStringView(data(), size()); }
  operator WStringView() const noexcept { return view(); }
  WString str() const { return WString(view()); }

  bool empty() const noexcept { return size() == 0; }
  size_type size() const noexcept { return Block()->Size; }
  size_type length() const noexcept { return size(); }
  const WChar* data() const noexcept { return Block()->Chars(); }
  const WChar* c_str() const noexcept { return data(); }
  const WChar& operator[](size_type I) const noexcept { return data()[I]; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  WString substr(size_type Pos = 0, size_type N = npos) const { return WString(view().substr(Pos, N)); }
  size_type find(WChar C, size_type Pos = 0) const noexcept { return view().find(C, Pos); }
  size_type find(WStringView S, size_type Pos = 0) const noexcept { return view().find(S, Pos); }
  int compare(WStringView S) const noexcept { return view().compare(S); }
  bool starts_with(WStringView S) const noexcept { return view().starts_with(S); }
  bool ends_with(WStringView S) const noexcept { return view().ends_with(S); }

  friend bool operator==(const THtAttrName& A, const THtAttrName& B) noexcept {
    return A.bits_ == B.bits_ || A.view() == B.view();
  }
  friend bool operator==(const THtAttrName& A, WStringView B) noexcept { return A.view() == B; }
  friend bool operator==(const THtAttrName& A, const WString& B) noexcept { return A.view() == WStringView(B); }
  friend bool operator==(const THtAttrName& A, const WChar* B) noexcept { return A.view() == WStringView(B); }
  friend auto operator<=>(const THtAttrName& A, WStringView B) noexcept { return A.view() <=> B; }

  // The block every name points at: the length, the number of names that
  // share an own block (unused in shared ones), then the characters and a
  // NUL right after it.
  struct TBlock {
    uint32_t Size;
    uint32_t Refs;
    const WChar* Chars() const noexcept { return reinterpret_cast<const WChar*>(this + 1); }
    WChar* Chars() noexcept { return reinterpret_cast<WChar*>(this + 1); }
  };

 private:
  struct TEmpty {
    TBlock Head{0, 0};
    WChar Nul[2] = {0, 0};
  };
  static const TEmpty kEmpty;

 private:
  // The low bit of bits_ marks a block of the attribute's own.
  static constexpr uintptr_t kOwned = 1;
  static uintptr_t EmptyBits() noexcept { return reinterpret_cast<uintptr_t>(&kEmpty.Head); }
  bool Owned() const noexcept { return (bits_ & kOwned) != 0; }
  const TBlock* Block() const noexcept { return reinterpret_cast<const TBlock*>(bits_ & ~kOwned); }
  // operator= where a block of a name's own is involved.
  THtAttrName& AssignCounted(const THtAttrName& Other);
  // Shares an own block (one more name on it) or copies a shared pointer.
  static uintptr_t Share(uintptr_t Bits) noexcept;
  void Release() noexcept;
  // A new block of the name's own holding S (lower-cased when Lower is set).
  static uintptr_t OwnBlock(WStringView S, bool Lower);

  uintptr_t bits_;
};

}  // namespace ht
