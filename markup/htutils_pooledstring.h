// A UTF-16 string whose characters live in the small-block pool.
//
// The text of a node (THtNode::Content) is one: a parse makes a text node
// for nearly every run of text, and a WString of its own would take a
// block from the C library for each run longer than its inline buffer,
// to be merged back one by one when the tree goes. Here the characters
// take a pool block of their size (the C library only above the pool's
// largest class), and the string itself is 16 bytes instead of 32.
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

#include "markup/htutils_base.h"

namespace ht {

class THtPooledString {
 public:
  using value_type = WChar;
  using size_type = size_t;
  using const_iterator = const WChar*;
  using iterator = WChar*;
  static constexpr size_type npos = WString::npos;

  THtPooledString() noexcept = default;
  explicit THtPooledString(WStringView S) { assign(S); }
  THtPooledString(const THtPooledString& Other) { assign(WStringView(Other)); }
  THtPooledString(THtPooledString&& Other) noexcept { TakeFrom(Other); }
  ~THtPooledString() { FreeBuffer(); }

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
  size_type capacity() const noexcept { return data_ ? HeapCapacity() : kInlineChars; }
  const WChar* data() const noexcept { return data_ ? data_ : extra_; }
  WChar* data() noexcept { return data_ ? data_ : extra_; }
  const WChar* c_str() const noexcept { return data(); }
  const WChar& operator[](size_type I) const noexcept { return data()[I]; }
  WChar& operator[](size_type I) noexcept { return data()[I]; }
  const WChar& at(size_type I) const;
  WChar& at(size_type I);
  const WChar& front() const noexcept { return data()[0]; }
  const WChar& back() const noexcept { return data()[size_ - 1]; }
  WChar& front() noexcept { return data()[0]; }
  WChar& back() noexcept { return data()[size_ - 1]; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size_; }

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
  THtPooledString& assign(WStringView S);
  THtPooledString& assign(const WChar* S, size_type N) { return assign(WStringView(S, N)); }
  THtPooledString& assign(size_type N, WChar C);
  THtPooledString& append(WStringView S) { return replace(size_, 0, S); }
  THtPooledString& append(const WChar* S, size_type N) { return append(WStringView(S, N)); }
  THtPooledString& append(size_type N, WChar C);
  THtPooledString& operator+=(WStringView S) { return append(S); }
  THtPooledString& operator+=(const WString& S) { return append(WStringView(S)); }
  THtPooledString& operator+=(const WChar* S) { return append(WStringView(S)); }
  THtPooledString& operator+=(WChar C) { return append(1, C); }
  void push_back(WChar C) { append(1, C); }
  void pop_back() noexcept { Terminate(size_ - 1); }
  THtPooledString& insert(size_type Pos, WStringView S) { return replace(Pos, 0, S); }
  THtPooledString& insert(size_type Pos, size_type N, WChar C);
  THtPooledString& erase(size_type Pos = 0, size_type N = npos);
  // Characters Pos..Pos+N (clamped to the end) become S. Raises
  // std::out_of_range for Pos beyond the end, as WString does.
  THtPooledString& replace(size_type Pos, size_type N, WStringView S);
  void resize(size_type N, WChar C = 0);
  void reserve(size_type N);
  void clear() noexcept { Terminate(0); }
  void shrink_to_fit();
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
  // A text of one character, the most common text of a page (a line break
  // between tags), needs no block: without one (data_ null) the text and
  // its NUL live in extra_, where a text in a pool block keeps its
  // capacity. Nothing points into the string itself, so a list may move
  // it by copying its bytes.
  static constexpr size_type kInlineChars = 1;
  // The capacity of a text in a block (0 without one).
  size_type HeapCapacity() const noexcept {
    if (!data_) return 0;
    uint32_t c;
    std::memcpy(&c, extra_, sizeof c);
    return c;
  }
  void SetHeapCapacity(size_type C) noexcept {
    const uint32_t c = uint32_t(C);
    std::memcpy(extra_, &c, sizeof c);
  }
  void TakeFrom(THtPooledString& Other) noexcept {
    data_ = Other.data_;
    size_ = Other.size_;
    std::memcpy(extra_, Other.extra_, sizeof extra_);
    Other.data_ = nullptr;
    Other.size_ = 0;
    Other.extra_[0] = Other.extra_[1] = 0;
  }
  // A block for at least N characters and the NUL; Capacity receives its
  // characters. Changes nothing here.
  WChar* NewBuffer(size_type N, size_type& Capacity) const;
  // Room for at least N characters and the NUL, the first Keep characters
  // kept.
  void Grow(size_type N, size_type Keep);
  void FreeBuffer() noexcept;
  void Terminate(size_type N) noexcept {
    size_ = uint32_t(N);
    data()[N] = 0;
  }

  WChar* data_ = nullptr;
  uint32_t size_ = 0;
  // The capacity (characters, without the NUL) of a text in a block, or
  // the characters and NUL of an inline one.
  WChar extra_[2] = {0, 0};
};

}  // namespace ht
