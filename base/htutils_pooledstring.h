// A UTF-16 string whose characters live in the small-block pool.
//
// The text of a node (THtNode::Content) is one: a parse makes a text node
// for nearly every run of text, and a WString of its own would take a
// block from the C library for each run longer than its inline buffer,
// to be merged back one by one when the tree goes. Here the characters
// take a pool block of their size (the C library only above the pool's
// largest class), and the string itself is 16 bytes instead of 32. A text
// of up to five characters, most line breaks between tags and most short
// attribute values, takes no block at all: it lives in the string.
//
// A longer text may also be lent to the string (AssignBorrowed): it then
// reads characters it does not own, and takes a block of its own at the
// first change, or at the first access that could change them (the
// non-const data(), [], begin() and their kin). The lender keeps the
// characters for as long as the string, or a string it was moved to, may
// read them: the attribute list lends a parsed element's values from its
// own block and moves them only among its own entries.
//
// It reads and writes like a WString: it converts to WStringView (and, by
// a copy, to WString), compares with either, and offers the members of
// WString the engine uses. A pointer or view into it stays valid until the
// string is changed or freed, as with WString. The characters are always
// followed by a NUL.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/htutils_base.h"

namespace ht {

class THtPooledString {
 public:
  using value_type = WChar;
  using size_type = size_t;
  using const_iterator = const WChar*;
  using iterator = WChar*;
  static constexpr size_type npos = WString::npos;
  // The longest text the string holds in itself, without a block.
  static constexpr size_type kInlineChars = 5;

  THtPooledString() noexcept = default;
  explicit THtPooledString(WStringView S) { assign(S); }
  THtPooledString(const THtPooledString& Other) { assign(WStringView(Other)); }
  THtPooledString(THtPooledString&& Other) noexcept { TakeFrom(Other); }
  // A text held in the string itself (most of a tree's texts) goes
  // without a call.
  ~THtPooledString() {
    if (!IsInline()) FreeBuffer();
  }

  THtPooledString& operator=(const THtPooledString& Other) { return assign(WStringView(Other)); }
  THtPooledString& operator=(THtPooledString&& Other) noexcept {
    if (this != &Other) {
      FreeBuffer();
      TakeFrom(Other);
    }
    return *this;
  }
  THtPooledString& operator=(WStringView S) { return assign(S); }
  THtPooledString& operator=(const WString& S) { return assign(WStringView(S)); }
  THtPooledString& operator=(const WChar* S) { return assign(WStringView(S)); }
  THtPooledString& operator=(WChar C) { return assign(1, C); }

  // ---- Reading -----------------------------------------------------------
  operator WStringView() const noexcept { return WStringView(data(), size_); }
  // A copy, for readers that need a WString.
  operator WString() const { return WString(data(), size_); }
  WStringView view() const noexcept { return WStringView(data(), size_); }
  WString str() const { return WString(data(), size_); }

  bool empty() const noexcept { return size_ == 0; }
  size_type size() const noexcept { return size_; }
  size_type length() const noexcept { return size_; }
  size_type capacity() const noexcept { return IsInline() ? kInlineChars : HeapCapacity(); }
  const WChar* data() const noexcept { return IsInline() ? store_ : HeapData(); }
  // A borrowed text is copied into a block of its own first.
  WChar* data() { return IsInline() ? store_ : HeapCapacity() != 0 ? HeapData() : TakeOwnership(); }
  const WChar* c_str() const noexcept { return data(); }
  const WChar& operator[](size_type I) const noexcept { return data()[I]; }
  WChar& operator[](size_type I) { return data()[I]; }
  const WChar& at(size_type I) const;
  WChar& at(size_type I);
  const WChar& front() const noexcept { return data()[0]; }
  const WChar& back() const noexcept { return data()[size_ - 1]; }
  WChar& front() { return data()[0]; }
  WChar& back() { return data()[size_ - 1]; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }

  WString substr(size_type Pos = 0, size_type N = npos) const { return WString(view().substr(Pos, N)); }
  size_type find(WChar C, size_type Pos = 0) const noexcept { return view().find(C, Pos); }
  size_type find(WStringView S, size_type Pos = 0) const noexcept { return view().find(S, Pos); }
  size_type rfind(WChar C, size_type Pos = npos) const noexcept { return view().rfind(C, Pos); }
  size_type rfind(WStringView S, size_type Pos = npos) const noexcept { return view().rfind(S, Pos); }
  size_type find_first_of(WStringView S, size_type Pos = 0) const noexcept { return view().find_first_of(S, Pos); }
  size_type find_first_not_of(WStringView S, size_type Pos = 0) const noexcept {
    return view().find_first_not_of(S, Pos);
  }
  size_type find_last_of(WStringView S, size_type Pos = npos) const noexcept { return view().find_last_of(S, Pos); }
  size_type find_last_not_of(WStringView S, size_type Pos = npos) const noexcept {
    return view().find_last_not_of(S, Pos);
  }
  int compare(WStringView S) const noexcept { return view().compare(S); }
  bool starts_with(WStringView S) const noexcept { return view().starts_with(S); }
  bool starts_with(WChar C) const noexcept { return view().starts_with(C); }
  bool ends_with(WStringView S) const noexcept { return view().ends_with(S); }
  bool ends_with(WChar C) const noexcept { return view().ends_with(C); }

  // ---- Writing -----------------------------------------------------------
  THtPooledString& assign(WStringView S) {
    if (size_ == 0)
      AssignToEmpty(S.data(), S.size());
    else
      Splice(0, size_, S.data(), S.size(), 0);
    return *this;
  }
  THtPooledString& assign(const WChar* S, size_type N) { return assign(WStringView(S, N)); }
  THtPooledString& assign(size_type N, WChar C) {
    Splice(0, size_, nullptr, N, C);
    return *this;
  }
  THtPooledString& append(WStringView S) {
    Splice(size_, 0, S.data(), S.size(), 0);
    return *this;
  }
  THtPooledString& append(const WChar* S, size_type N) { return append(WStringView(S, N)); }
  THtPooledString& append(size_type N, WChar C) {
    Splice(size_, 0, nullptr, N, C);
    return *this;
  }
  THtPooledString& operator+=(WStringView S) { return append(S); }
  THtPooledString& operator+=(const WString& S) { return append(WStringView(S)); }
  THtPooledString& operator+=(const WChar* S) { return append(WStringView(S)); }
  THtPooledString& operator+=(WChar C) { return append(1, C); }
  void push_back(WChar C) { append(1, C); }
  void pop_back() { Truncate(size_ - 1); }
  THtPooledString& insert(size_type Pos, WStringView S) { return replace(Pos, 0, S); }
  THtPooledString& insert(size_type Pos, size_type N, WChar C);
  THtPooledString& erase(size_type Pos = 0, size_type N = npos);
  // Characters Pos..Pos+N (clamped to the end) become S. Raises
  // std::out_of_range for Pos beyond the end, as WString does.
  THtPooledString& replace(size_type Pos, size_type N, WStringView S);
  void resize(size_type N, WChar C = 0);
  // A text that fits in the string stays there: reserving room beyond it
  // takes a block only once the text is longer.
  void reserve(size_type N);
  void clear() noexcept { TruncateInline(0); }
  // Nothing to give back: a text that fits in the string holds no block.
  void shrink_to_fit() noexcept {}

  // ---- Lent characters ---------------------------------------------------
  // The string becomes the N characters at S without copying them, when N
  // is above what the string holds itself (else they are copied in as by
  // assign). S[N] must be a NUL, and the characters must stay unchanged and
  // readable for as long as the string reads them (see above).
  void AssignBorrowed(const WChar* S, size_type N) {
    if (N <= kInlineChars) {
      assign(WStringView(S, N));
      return;
    }
    FreeBuffer();
    SetHeap(const_cast<WChar*>(S), 0);
    size_ = uint32_t(N);
  }
  // Whether the characters are lent (AssignBorrowed) rather than owned.
  bool IsBorrowed() const noexcept { return !IsInline() && HeapCapacity() == 0; }
  void swap(THtPooledString& Other) noexcept {
    THtPooledString t(std::move(Other));
    Other = std::move(*this);
    *this = std::move(t);
  }

  // ---- Comparison --------------------------------------------------------
  friend bool operator==(const THtPooledString& A, const THtPooledString& B) noexcept { return A.view() == B.view(); }
  friend bool operator==(const THtPooledString& A, WStringView B) noexcept { return A.view() == B; }
  friend bool operator==(const THtPooledString& A, const WString& B) noexcept { return A.view() == WStringView(B); }
  friend bool operator==(const THtPooledString& A, const WChar* B) noexcept { return A.view() == WStringView(B); }
  friend std::strong_ordering operator<=>(const THtPooledString& A, const THtPooledString& B) noexcept {
    return A.view() <=> B.view();
  }
  friend std::strong_ordering operator<=>(const THtPooledString& A, WStringView B) noexcept { return A.view() <=> B; }
  friend std::strong_ordering operator<=>(const THtPooledString& A, const WString& B) noexcept {
    return A.view() <=> WStringView(B);
  }
  friend WString operator+(const THtPooledString& A, WStringView B) {
    WString r(A.view());
    r.append(B);
    return r;
  }
  friend WString operator+(WStringView A, const THtPooledString& B) {
    WString r(A);
    r.append(B.view());
    return r;
  }

 private:
  // A text of up to kInlineChars characters, the most common texts of a
  // page (line breaks and indentation between tags, short values), needs
  // no block: it lives with its NUL in store_. A longer one keeps its
  // block's capacity in store_[0..1] and the block's address in
  // store_[2..5]. Which of the two holds follows from the size alone, so
  // nothing points into the string itself and a list may move it by
  // copying its bytes.
  bool IsInline() const noexcept { return size_ <= kInlineChars; }
  WChar* HeapData() const noexcept {
    WChar* p;
    std::memcpy(&p, store_ + 2, sizeof p);
    return p;
  }
  size_type HeapCapacity() const noexcept {
    uint32_t c;
    std::memcpy(&c, store_, sizeof c);
    return c;
  }
  void SetHeap(WChar* Buffer, size_type Capacity) noexcept {
    const uint32_t c = uint32_t(Capacity);
    std::memcpy(store_, &c, sizeof c);
    std::memcpy(store_ + 2, &Buffer, sizeof Buffer);
  }
  void TakeFrom(THtPooledString& Other) noexcept {
    size_ = Other.size_;
    std::memcpy(store_, Other.store_, sizeof store_);
    Other.size_ = 0;
    Other.store_[0] = 0;
  }
  // A block for at least N characters and the NUL; Capacity receives its
  // characters. Changes nothing here.
  WChar* NewBuffer(size_type N, size_type& Capacity) const;
  void FreeBuffer() noexcept;
  // Characters Pos..Pos+Count (within the text) become the Length
  // characters at Src, or Length times Fill when Src is null. Src may lie
  // in this string.
  void Splice(size_type Pos, size_type Count, const WChar* Src, size_type Length, WChar Fill);
  // Splice for the common first assignment, to a string that holds no
  // block: the text is copied once, into the string or into a block of
  // its size.
  void AssignToEmpty(const WChar* Src, size_type Length);
  // Keeps the first N characters (N at most the size).
  // Truncate to N of at most kInlineChars characters: never allocates.
  void TruncateInline(size_type N) noexcept;
  void Truncate(size_type N);
  // Copies a borrowed text into a block of its own; returns its characters.
  WChar* TakeOwnership();

  uint32_t size_ = 0;
  WChar store_[6] = {0, 0, 0, 0, 0, 0};
};

}  // namespace ht
