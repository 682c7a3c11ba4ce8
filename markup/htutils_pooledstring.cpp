/*
 * Carries out the changes to a string that holds one character inside itself and longer text in a
 * pool block. Writers check the length, get room through NewBuffer or Grow, move the characters
 * and end in Terminate, which sets the size and the NUL together. While a block is held, extra_
 * stores its capacity, so that value must stay intact until the block has been freed.
 */
#include "markup/htutils_pooledstring.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "markup/htutils_pool.h"

namespace ht {

namespace {

// Length and capacity are stored in 32 bits; this limit lets the count including the NUL fit as
// well.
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

// The pool finds the size class from the byte count, so this must run before extra_ is
// overwritten. data_ is left dangling for the caller to replace.
void THtPooledString::FreeBuffer() noexcept {
  if (data_) THtPool::Free(data_, BufferBytes(HeapCapacity()));
}

WChar* THtPooledString::NewBuffer(size_type N, size_type& Capacity) const {
  if (N > kMaxLength) throw std::length_error("THtPooledString: text too long");
  // Whole pool granules; beyond the pool, half as much again, so that
  // appending runs in amortised constant time.
  size_t capacity = N;
  const size_t current = HeapCapacity();
  if (BufferBytes(N) <= THtPool::kMaxSize) {
    // For N = 10, 22 bytes round up to 32, which gives a capacity of 15 characters plus the NUL.
    const size_t bytes = (BufferBytes(N) + THtPool::kGranule - 1) / THtPool::kGranule * THtPool::kGranule;
    capacity = bytes / sizeof(WChar) - 1;
  } else if (current != 0) {
    // A full capacity of 400 asked for 401 grows to 600; text coming straight from inline storage
    // gets exactly N.
    capacity = std::min(kMaxLength, std::max(N, current + current / 2));
  }
  WChar* buffer = static_cast<WChar*>(THtPool::Allocate(BufferBytes(capacity)));
  Capacity = capacity;
  return buffer;
}

void THtPooledString::Grow(size_type N, size_type Keep) {
  if (!data_ && N <= kInlineChars) return;  // room enough in the string itself
  size_type capacity;
  WChar* buffer = NewBuffer(N, capacity);
  // Copying comes first because inline text lives in extra_, which SetHeapCapacity overwrites.
  if (Keep) std::memcpy(buffer, data(), Keep * sizeof(WChar));
  FreeBuffer();
  data_ = buffer;
  SetHeapCapacity(capacity);
}

THtPooledString& THtPooledString::assign(WStringView S) {
  const size_t n = S.size();
  if (n > capacity()) {
    // S may lie in this string: it is copied before the old buffer goes.
    size_type capacity;
    WChar* buffer = NewBuffer(n, capacity);
    std::memcpy(buffer, S.data(), n * sizeof(WChar));
    FreeBuffer();
    data_ = buffer;
    SetHeapCapacity(capacity);
  } else if (n != 0) {
    // S may overlap this string's own characters, hence memmove.
    std::memmove(data(), S.data(), n * sizeof(WChar));
  }
  Terminate(n);
  return *this;
}

// The text is cleared first, so a length error from append leaves the string empty.
THtPooledString& THtPooledString::assign(size_type N, WChar C) {
  clear();
  return append(N, C);
}

THtPooledString& THtPooledString::append(size_type N, WChar C) {
  if (N > kMaxLength - size_) throw std::length_error("THtPooledString: text too long");
  const size_t n = size_ + N;
  if (n > capacity()) Grow(n, size_);
  std::fill(data() + size_, data() + n, C);
  Terminate(n);
  return *this;
}

THtPooledString& THtPooledString::insert(size_type Pos, size_type N, WChar C) {
  if (Pos > size_) throw std::out_of_range("THtPooledString::insert");
  const WString fill(N, C);
  return replace(Pos, 0, fill);
}

THtPooledString& THtPooledString::erase(size_type Pos, size_type N) {
  if (Pos > size_) throw std::out_of_range("THtPooledString::erase");
  N = std::min(N, size_ - Pos);
  if (N == 0) return *this;
  WChar* d = data();
  std::memmove(d + Pos, d + Pos + N, (size_ - Pos - N) * sizeof(WChar));
  Terminate(size_ - N);
  return *this;
}

THtPooledString& THtPooledString::replace(size_type Pos, size_type N, WStringView S) {
  if (Pos > size_) throw std::out_of_range("THtPooledString::replace");
  N = std::min(N, size_ - Pos);
  if (S.size() > kMaxLength - (size_ - N)) throw std::length_error("THtPooledString: text too long");
  const size_t n = size_ - N + S.size();
  const size_t tail = size_ - Pos - N;
  const WChar* base = data();
  // S may lie in this string: then it is copied out first.
  if (S.data() >= base && S.data() < base + size_ + 1) {
    const WString copy(S);
    return replace(Pos, N, copy);
  }
  if (n > capacity()) Grow(n, size_);
  WChar* d = data();
  // The tail moves before S is written over its old place: replacing 2 characters at 1 of "abcdef"
  // with "XYZ" shifts "def" from 3 to 4, giving "aXYZdef".
  std::memmove(d + Pos + S.size(), d + Pos + N, tail * sizeof(WChar));
  if (!S.empty()) std::memcpy(d + Pos, S.data(), S.size() * sizeof(WChar));
  Terminate(n);
  return *this;
}

void THtPooledString::resize(size_type N, WChar C) {
  if (N <= size_)
    Terminate(N);
  else
    append(N - size_, C);
}

void THtPooledString::reserve(size_type N) {
  if (N > capacity()) Grow(N, size_);
}

void THtPooledString::shrink_to_fit() {
  // Only an empty string gives up its block. Zeroing extra_ turns the old capacity into a valid
  // empty inline text.
  if (size_ == 0) {
    FreeBuffer();
    data_ = nullptr;
    extra_[0] = extra_[1] = 0;
  }
}

}  // namespace ht
