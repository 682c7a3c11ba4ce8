#include "base/htutils_pooledstring.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/htutils_pool.h"

namespace ht {

namespace {

constexpr size_t kMaxLength = UINT32_MAX - 1;

// Bytes of a buffer for Capacity characters and the NUL.
constexpr size_t BufferBytes(size_t capacity) { return (capacity + 1) * sizeof(WChar); }

}  // namespace

const WChar& THtPooledString::at(size_type I) const {
  if (I >= size_) throw std::out_of_range("THtPooledString::at");
  return data()[I];
}

WChar& THtPooledString::at(size_type I) {
  if (I >= size_) throw std::out_of_range("THtPooledString::at");
  return data()[I];
}

void THtPooledString::FreeBuffer() noexcept {
  // A borrowed text (capacity 0) has no block to give back.
  if (!IsInline() && HeapCapacity() != 0) THtPool::Free(HeapData(), BufferBytes(HeapCapacity()));
}

[[gnu::hot]] WChar* THtPooledString::NewBuffer(size_type N, size_type& Capacity) const {
  if (N > kMaxLength) throw std::length_error("THtPooledString: text too long");
  // Whole pool granules; beyond the pool, half as much again, so that
  // appending runs in amortised constant time.
  size_t capacity = N;
  const size_t current = IsInline() ? 0 : HeapCapacity();
  if (BufferBytes(N) <= THtPool::kMaxSize) {
    const size_t bytes = (BufferBytes(N) + THtPool::kGranule - 1) / THtPool::kGranule * THtPool::kGranule;
    capacity = bytes / sizeof(WChar) - 1;
  } else if (current != 0) {
    capacity = std::min(kMaxLength, std::max(N, current + current / 2));
  }
  WChar* buffer = static_cast<WChar*>(THtPool::Allocate(BufferBytes(capacity)));
  Capacity = capacity;
  return buffer;
}

void THtPooledString::Splice(size_type Pos, size_type Count, const WChar* Src, size_type Length, WChar Fill) {
  if (Length > kMaxLength - (size_ - Count)) throw std::length_error("THtPooledString: text too long");
  const size_t n = size_ - Count + Length;
  const size_t tail = size_ - Pos - Count;
  // Read only, unless the text is changed in place below, which a borrowed
  // text (capacity 0) never is.
  WChar* old = const_cast<WChar*>(std::as_const(*this).data());
  // The new text written into a buffer apart from the old one, which Src
  // may lie in.
  auto write = [&](WChar* d) {
    if (Pos) std::memcpy(d, old, Pos * sizeof(WChar));
    if (Src) {
      if (Length) std::memcpy(d + Pos, Src, Length * sizeof(WChar));
    } else {
      std::fill(d + Pos, d + Pos + Length, Fill);
    }
    if (tail) std::memcpy(d + Pos + Length, old + Pos + Count, tail * sizeof(WChar));
    d[n] = 0;
  };
  // In place while the text keeps its form (in the string, or in a block
  // with room enough) and Src lies elsewhere.
  const bool fromHere = Src && Src >= old && Src < old + size_ + 1;
  if (!fromHere && (IsInline() ? n <= kInlineChars : n > kInlineChars && n <= HeapCapacity())) {
    std::memmove(old + Pos + Length, old + Pos + Count, tail * sizeof(WChar));
    if (Src) {
      if (Length) std::memcpy(old + Pos, Src, Length * sizeof(WChar));
    } else {
      std::fill(old + Pos, old + Pos + Length, Fill);
    }
    old[n] = 0;
    size_ = uint32_t(n);
    return;
  }
  if (n <= kInlineChars) {
    WChar text[kInlineChars + 1];
    write(text);
    FreeBuffer();
    std::memcpy(store_, text, (n + 1) * sizeof(WChar));
    size_ = uint32_t(n);
    return;
  }
  size_type capacity;
  WChar* buffer = NewBuffer(n, capacity);
  write(buffer);
  FreeBuffer();
  SetHeap(buffer, capacity);
  size_ = uint32_t(n);
}

[[gnu::hot]] void THtPooledString::AssignToEmpty(const WChar* Src, size_type Length) {
  WChar* d = store_;
  if (Length > kInlineChars) {
    size_type capacity;
    d = NewBuffer(Length, capacity);
    SetHeap(d, capacity);
  }
  if (Length) std::memcpy(d, Src, Length * sizeof(WChar));
  d[Length] = 0;
  size_ = uint32_t(Length);
}

void THtPooledString::TruncateInline(size_type N) noexcept {
  if (!IsInline()) {
    WChar* block = HeapData();
    const size_t capacity = HeapCapacity();
    std::memcpy(store_, block, N * sizeof(WChar));
    if (capacity != 0) THtPool::Free(block, BufferBytes(capacity));
  }
  size_ = uint32_t(N);
  store_[N] = 0;
}

void THtPooledString::Truncate(size_type N) {
  if (N <= kInlineChars) {
    TruncateInline(N);
    return;
  }
  if (N == size_) return;
  // A longer text is cut in its block; a borrowed one is copied first.
  data()[N] = 0;
  size_ = uint32_t(N);
}

WChar* THtPooledString::TakeOwnership() {
  size_type capacity;
  WChar* buffer = NewBuffer(size_, capacity);
  std::memcpy(buffer, HeapData(), size_ * sizeof(WChar));
  buffer[size_] = 0;
  SetHeap(buffer, capacity);
  return buffer;
}

THtPooledString& THtPooledString::insert(size_type Pos, size_type N, WChar C) {
  if (Pos > size_) throw std::out_of_range("THtPooledString::insert");
  Splice(Pos, 0, nullptr, N, C);
  return *this;
}

THtPooledString& THtPooledString::erase(size_type Pos, size_type N) {
  if (Pos > size_) throw std::out_of_range("THtPooledString::erase");
  N = std::min(N, size_ - Pos);
  if (N != 0) Splice(Pos, N, nullptr, 0, 0);
  return *this;
}

THtPooledString& THtPooledString::replace(size_type Pos, size_type N, WStringView S) {
  if (Pos > size_) throw std::out_of_range("THtPooledString::replace");
  N = std::min(N, size_ - Pos);
  Splice(Pos, N, S.data(), S.size(), 0);
  return *this;
}

void THtPooledString::resize(size_type N, WChar C) {
  if (N <= size_)
    Truncate(N);
  else
    append(N - size_, C);
}

void THtPooledString::reserve(size_type N) {
  if (IsInline() || N <= HeapCapacity()) return;
  // A borrowed text (capacity 0) moves into a block that holds it whole.
  N = std::max(N, size_type(size_));
  size_type capacity;
  WChar* buffer = NewBuffer(N, capacity);
  std::memcpy(buffer, HeapData(), (size_ + 1) * sizeof(WChar));
  FreeBuffer();
  SetHeap(buffer, capacity);
}

}  // namespace ht
