// Asking ahead for the block the small-block pool hands out next.
//
// A block taken from a free list has mostly gone cold since it was freed,
// and the first writes to the object made in it wait for its lines. A
// reader that makes many objects of one size one after another (the rules,
// compound selectors and declarations of a style sheet) asks for the next
// block while it fills the current one.
#pragma once

#include <cstddef>

#include "base/htutils_pool.h"

namespace ht {

// Asks, for writing, for every line of the block that THtPool::Allocate(Size)
// hands out next on this thread. Reads only the pool's free list; does
// nothing when that is empty (new blocks are carved in address order,
// which the processor follows by itself) and under AddressSanitizer.
template <size_t Size>
inline void HtPoolPrefetchNext() {
  static_assert(Size > 0 && Size <= THtPool::kMaxSize, "a size the pool serves");
#ifndef HT_POOL_ASAN
  const pool_internal::TFreeList& list = pool_internal::tPool.Free[pool_internal::ClassOf(Size)];
  if (list.Count == 0) return;
  const char* block = static_cast<const char*>(list.Items[list.Count - 1]);
  for (size_t offset = 0; offset < Size; offset += 64) __builtin_prefetch(block + offset, 1);
  __builtin_prefetch(block + Size - 1, 1);
#endif
}

}  // namespace ht
