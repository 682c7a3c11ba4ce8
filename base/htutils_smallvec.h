// A vector that keeps its first N elements inside the object.
//
// Made for lists that are nearly always tiny and made by the hundred
// thousand (the value tokens of CSS declarations: most hold one): such a
// list costs no allocation, and its elements sit beside the object that
// owns it. Longer lists move to a block of the small-block pool.
//
// The interface is the part of std::vector's that the engine uses. One
// difference: moving a list whose elements are inside it moves the
// elements, so pointers to them do not survive the move (pointers to the
// elements of a list moved from a pooled block do, as with std::vector).
//
// A list may also keep its elements in a block that someone else owns
// (UseBlock: a style sheet carves the tokens of its declarations from its
// arena, beside the declarations): the list never frees that block, and
// moves to a pooled block when it grows past it. A list on a block of
// either kind tells which by a byte of its unused inline room.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "base/htutils_pool.h"

namespace ht {

template <class T, size_t N>
class THtSmallVector {
  static_assert(N > 0, "at least one element inside");
  static_assert(std::is_nothrow_move_constructible_v<T>, "elements move without throwing");

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  THtSmallVector() noexcept : data_(Inline()) {}
  explicit THtSmallVector(size_t Count) : THtSmallVector() { resize(Count); }
  THtSmallVector(size_t Count, const T& Value) : THtSmallVector() { resize(Count, Value); }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  THtSmallVector(It First, It Last) : THtSmallVector() {
    assign(First, Last);
  }
  THtSmallVector(std::initializer_list<T> Items) : THtSmallVector(Items.begin(), Items.end()) {}
  THtSmallVector(const THtSmallVector& Other) : THtSmallVector() { assign(Other.begin(), Other.end()); }
  THtSmallVector(THtSmallVector&& Other) noexcept : THtSmallVector() { TakeFrom(Other); }
  THtSmallVector& operator=(const THtSmallVector& Other) {
    if (this != &Other) assign(Other.begin(), Other.end());
    return *this;
  }
  THtSmallVector& operator=(THtSmallVector&& Other) noexcept {
    if (this != &Other) {
      clear();
      ReleaseBlock();
      TakeFrom(Other);
    }
    return *this;
  }
  ~THtSmallVector() {
    std::destroy_n(data_, size_);
    // Only the block goes back; the fields need no reset. A block in use is
    // never null and never empty, which spares the pool both checks.
    if (OwnsBlock()) {
      if (data_ == nullptr || cap_ == 0) __builtin_unreachable();
      THtPool::Free(data_, size_t(cap_) * sizeof(T));
    }
  }

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  size_t size() const noexcept { return size_; }
  size_t capacity() const noexcept { return cap_; }
  bool empty() const noexcept { return size_ == 0; }

  iterator begin() noexcept { return data_; }
  iterator end() noexcept { return data_ + size_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }
  const_iterator cbegin() const noexcept { return data_; }
  const_iterator cend() const noexcept { return data_ + size_; }

  T& operator[](size_t I) noexcept { return data_[I]; }
  const T& operator[](size_t I) const noexcept { return data_[I]; }
  T& at(size_t I) {
    if (I >= size_) throw std::out_of_range("THtSmallVector::at");
    return data_[I];
  }
  const T& at(size_t I) const {
    if (I >= size_) throw std::out_of_range("THtSmallVector::at");
    return data_[I];
  }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  void reserve(size_t Count) {
    if (Count > cap_) Grow(Count);
  }
  // reserve(Count) with Count known where it is called, for a list that
  // may still keep its elements inside: that move to a block is made
  // inline, a block of a constant size taken the pool's short way, where
  // reserve calls the general way of growing a list.
  template <size_t Count>
  void ReserveFixed() {
    static_assert(Count > N, "more than the inline room");
    if (cap_ >= Count) return;
    if (OnHeap()) [[unlikely]] {
      Grow(Count);
      return;
    }
    T* const block = NewBlock(Count);
    std::uninitialized_move_n(data_, size_, block);
    std::destroy_n(data_, size_);
    data_ = block;
    cap_ = uint32_t(Count);
    inline_[0] = kPoolBlock;
  }
  void clear() noexcept {
    std::destroy_n(data_, size_);
    size_ = 0;
  }
  // Empties the list without running the destructors of its elements, and
  // gives back its block: for elements the caller knows to own nothing
  // (whose destructors would only read them).
  void ForgetTrivially() noexcept {
    size_ = 0;
    ReleaseBlock();
  }
  // The same, keeping the block for the elements that come next.
  void ClearTrivially() noexcept { size_ = 0; }
  void resize(size_t Count) {
    if (Count < size_) {
      std::destroy(data_ + Count, data_ + size_);
    } else {
      reserve(Count);
      std::uninitialized_value_construct(data_ + size_, data_ + Count);
    }
    size_ = uint32_t(Count);
  }
  void resize(size_t Count, const T& Value) {
    if (Count < size_) {
      std::destroy(data_ + Count, data_ + size_);
      size_ = uint32_t(Count);
      return;
    }
    if (Count > cap_) {
      // Value may be one of the elements: copied before they move.
      T copy(Value);
      Grow(Count);
      std::uninitialized_fill(data_ + size_, data_ + Count, copy);
    } else {
      std::uninitialized_fill(data_ + size_, data_ + Count, Value);
    }
    size_ = uint32_t(Count);
  }

  template <class... Args>
  T& emplace_back(Args&&... A) {
    if (size_ == cap_) return GrowAndEmplace(std::forward<Args>(A)...);
    T* p = ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(A)...);
    ++size_;
    return *p;
  }
  // Appends copies of [First, First + Count), not this list's own
  // elements, made byte for byte as one block. Only for elements whose byte
  // copy is a true copy: the caller knows they own nothing (a token whose
  // text is a view into characters kept elsewhere, say).
  void AppendBytewise(const T* First, size_t Count) {
    reserve(size_t(size_) + Count);
    void* out = data_ + size_;
    // One element, the common case, as a copy of known size: no library
    // call.
    if (Count == 1)
      std::memcpy(out, static_cast<const void*>(First), sizeof(T));
    else
      std::memcpy(out, static_cast<const void*>(First), Count * sizeof(T));
    size_ += uint32_t(Count);
  }
  // The elements move to Block, room for Count elements (at least size()),
  // which the list uses but never frees: its owner keeps it for as long as
  // the list lives. A list that grows past Count moves to a pooled block.
  void UseBlock(T* Block, size_t Count) noexcept {
    Adopt(Block, Count);
    inline_[0] = kForeignBlock;
  }
  // Shows the Count elements at First, which someone else keeps (the
  // elements of another list, say), without copying them: the list owns
  // neither them nor their block. Only for a list that is empty and keeps
  // its elements inside (one just made). The caller keeps the elements
  // alive and in place for as long as the list shows them, never changes
  // the list's size (growing would move the elements out of their
  // owner's block) and empties it with ForgetTrivially, never by
  // destroying the elements, before it goes.
  void ShowForeign(T* First, size_t Count) noexcept {
    data_ = First;
    size_ = cap_ = uint32_t(Count);
    inline_[0] = kForeignBlock;
  }
  // Whether the elements are in a block given by UseBlock.
  bool OnForeignBlock() const noexcept { return OnHeap() && inline_[0] == kForeignBlock; }
  // AppendBytewise for a list that is empty and keeps its elements inside
  // (one just made): more than N elements take a block of exactly Count
  // straight away, without the general way of growing a list (which moves
  // the elements the list holds and gives its block back).
  void AssignBytewiseToEmpty(const T* First, size_t Count) {
    if (size_ != 0 || OnHeap()) [[unlikely]] {
      clear();
      AppendBytewise(First, Count);
      return;
    }
    if (Count > N) {
      data_ = NewBlock(Count);
      cap_ = uint32_t(Count);
      inline_[0] = kPoolBlock;
    }
    std::memcpy(static_cast<void*>(data_), static_cast<const void*>(First), Count * sizeof(T));
    size_ = uint32_t(Count);
  }
  void push_back(const T& Value) { emplace_back(Value); }
  void push_back(T&& Value) { emplace_back(std::move(Value)); }
  void pop_back() noexcept {
    --size_;
    std::destroy_at(data_ + size_);
  }

  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  void assign(It First, It Last) {
    // The source may be this list's own elements: built aside first.
    if (IsOwn(First)) {
      THtSmallVector copy(First, Last);
      *this = std::move(copy);
      return;
    }
    clear();
    if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>)
      reserve(size_t(std::distance(First, Last)));
    for (; First != Last; ++First) emplace_back(*First);
  }

  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  iterator insert(const_iterator Pos, It First, It Last) {
    const size_t at = size_t(Pos - data_);
    THtSmallVector added(First, Last);  // may read this list's own elements
    THtSmallVector tail(std::make_move_iterator(data_ + at), std::make_move_iterator(end()));
    std::destroy(data_ + at, end());
    size_ = uint32_t(at);
    reserve(size_t(at) + added.size() + tail.size());
    for (T& t : added) emplace_back(std::move(t));
    for (T& t : tail) emplace_back(std::move(t));
    return data_ + at;
  }
  iterator insert(const_iterator Pos, const T& Value) { return insert(Pos, &Value, &Value + 1); }
  iterator erase(const_iterator First, const_iterator Last) {
    T* first = data_ + (First - data_);
    T* last = data_ + (Last - data_);
    if (first != last) {
      T* e = std::move(last, end(), first);
      std::destroy(e, end());
      size_ = uint32_t(e - data_);
    }
    return first;
  }
  iterator erase(const_iterator Pos) { return erase(Pos, Pos + 1); }

  friend bool operator==(const THtSmallVector& A, const THtSmallVector& B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end());
  }

 private:
  T* Inline() noexcept { return reinterpret_cast<T*>(inline_); }
  bool OnHeap() const noexcept { return data_ != reinterpret_cast<const T*>(inline_); }
  // On a block of the pool (not inline, not given by UseBlock). The first
  // byte of the inline room, unused while the elements are on a block,
  // tells the two kinds of block apart.
  static constexpr unsigned char kPoolBlock = 0, kForeignBlock = 1;
  bool OwnsBlock() const noexcept { return OnHeap() && inline_[0] == kPoolBlock; }
  template <class It>
  bool IsOwn(const It& I) const noexcept {
    if constexpr (std::is_pointer_v<It>)
      return size_ > 0 && std::less_equal<>()(data_, I) && std::less<>()(I, data_ + size_);
    else
      return false;
  }

  void ReleaseBlock() noexcept {
    if (OwnsBlock()) THtPool::Free(data_, size_t(cap_) * sizeof(T));
    data_ = Inline();
    cap_ = N;
  }
  // Other's elements become this list's; this list is empty and inline.
  void TakeFrom(THtSmallVector& Other) noexcept {
    if (Other.OnHeap()) {
      data_ = Other.data_;
      cap_ = Other.cap_;
      size_ = Other.size_;
      inline_[0] = Other.inline_[0];
      Other.data_ = Other.Inline();
      Other.cap_ = N;
    } else {
      std::uninitialized_move_n(Other.data_, Other.size_, data_);
      size_ = Other.size_;
      std::destroy_n(Other.data_, Other.size_);
    }
    Other.size_ = 0;
  }
  static T* NewBlock(size_t Count) {
    if (Count > size_t(UINT32_MAX) || Count > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(THtPool::Allocate(Count * sizeof(T)));
  }
  // The elements move to Block, a pooled block of room for Count.
  void Adopt(T* Block, size_t Count) noexcept {
    std::uninitialized_move_n(data_, size_, Block);
    std::destroy_n(data_, size_);
    if (OwnsBlock()) THtPool::Free(data_, size_t(cap_) * sizeof(T));
    data_ = Block;
    cap_ = uint32_t(Count);
    inline_[0] = kPoolBlock;
  }
  void Grow(size_t Count) { Adopt(NewBlock(Count), Count); }
  size_t NextCapacity() const { return std::max<size_t>(size_t(cap_) * 2, size_t(size_) + 1); }
  template <class... Args>
  T& GrowAndEmplace(Args&&... A) {
    const size_t count = NextCapacity();
    T* block = NewBlock(count);
    // Made before the old elements move: the arguments may refer to them.
    T* p;
    try {
      p = ::new (static_cast<void*>(block + size_)) T(std::forward<Args>(A)...);
    } catch (...) {
      THtPool::Free(block, count * sizeof(T));
      throw;
    }
    Adopt(block, count);
    ++size_;
    return *p;
  }

  T* data_;
  uint32_t size_ = 0;
  uint32_t cap_ = N;
  alignas(T) unsigned char inline_[N * sizeof(T)];
};

}  // namespace ht
