// Small-block pool for the objects a parse makes by the hundred thousand
// (nodes, their child and attribute lists and the arrays behind them).
//
// Blocks come in size classes of 16 bytes up to kMaxSize; each class keeps
// a free list, so a block is taken and given back in a few instructions and
// never merged with its neighbours. Blocks are carved from large chunks that
// stay with the process: freeing a whole tree is one pass over its blocks,
// and the next parse reuses them without asking the C library again.
// Larger requests go to the global operator new.
//
// Every thread has its own free lists; a block may be freed on another
// thread than the one that took it (it joins that thread's lists). The free
// lists of a thread that ends are handed to the next thread that needs a
// new chunk.
//
// Under AddressSanitizer every free block is poisoned, so a read or write
// through a pointer to a freed object is reported, and a freed block waits
// behind many others of its class before it is handed out again, so that a
// pointer still held to it keeps being reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace ht {

class THtPool {
 public:
  static constexpr size_t kGranule = 16;
  static constexpr size_t kMaxSize = 512;

  // A block of at least Size bytes, aligned to 16 bytes. Raises
  // std::bad_alloc when memory runs out.
  static void* Allocate(size_t Size);
  // Gives back a block that Allocate returned for the same Size. Null does
  // nothing.
  static void Free(void* Block, size_t Size) noexcept;

  // Blocks of the pool (Size up to kMaxSize) taken minus blocks given back
  // by the calling thread.
  static int64_t LiveBlocks();
  // Whether a block of the pool is poisoned (free) for AddressSanitizer;
  // false in a build without it.
  static bool IsPoisoned(const void* Block);
};

// Asks the processor for the start of the memory at P and the word before
// it, where the C library keeps a heap block's size: what freeing that
// block reads first. Reads nothing itself; P may be any address.
inline void HtPrefetchBlock(const void* P) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(P) - 8));
}

// Class-level allocation through the pool: a class that puts this in its
// body has its objects (and those of every derived class, by their own size
// since the destructor is virtual) taken from the pool.
#define HT_POOLED_CLASS                                                                     \
  static void* operator new(size_t size) { return ::ht::THtPool::Allocate(size); }         \
  static void operator delete(void* p, size_t size) noexcept { ::ht::THtPool::Free(p, size); }

// Standard allocator over the pool, for the arrays of small lists.
template <class T>
struct THtPoolAllocator {
  using value_type = T;
  THtPoolAllocator() = default;
  template <class U>
  THtPoolAllocator(const THtPoolAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(THtPool::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { THtPool::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const THtPoolAllocator<U>&) const noexcept { return true; }
};

}  // namespace ht
