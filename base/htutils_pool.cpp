#include "base/htutils_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef HT_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define HT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HT_POISON(p, n) ((void)(p), (void)(n))
#define HT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ht {

namespace pool_internal {

constinit thread_local TThreadPool tPool;

}  // namespace pool_internal

namespace {

using pool_internal::ClassOf;
using pool_internal::kClasses;
using pool_internal::TFreeList;
using pool_internal::tPool;
constexpr size_t kChunkSize = 64 * 1024;
#ifdef HT_POOL_ASAN
// A freed block is handed out again only after this many others of its
// class were freed after it.
constexpr size_t kQuarantine = 512;
#endif

size_t ListSize(const TFreeList& L) { return L.Count - L.Start; }

bool Grow(TFreeList& L) {
  const size_t capacity = L.Capacity ? 2 * L.Capacity : 256;
  void* items = std::realloc(L.Items, capacity * sizeof(void*));
  if (!items) return false;
  L.Items = static_cast<void**>(items);
  L.Capacity = capacity;
  return true;
}

void Push(TFreeList& L, void* b) {
  if (L.Count == L.Capacity && !Grow(L)) return;  // the block stays unused
  L.Items[L.Count++] = b;
}

void* Pop(TFreeList& L) {
#ifdef HT_POOL_ASAN
  void* b = L.Items[L.Start++];
  if (L.Start == L.Count) {
    L.Start = L.Count = 0;
  } else if (L.Start >= 4096 && 2 * L.Start >= L.Count) {
    std::memmove(L.Items, L.Items + L.Start, (L.Count - L.Start) * sizeof(void*));
    L.Count -= L.Start;
    L.Start = 0;
  }
  return b;
#else
  return L.Items[--L.Count];
#endif
}

// Appends every block of Other, which becomes empty.
void Splice(TFreeList& L, TFreeList& Other) {
  for (size_t i = Other.Start; i < Other.Count; ++i) Push(L, Other.Items[i]);
  std::free(Other.Items);
  Other = TFreeList();
}

// What the process keeps: every chunk ever taken (so the blocks stay
// reachable for leak checkers) and the free blocks of threads that ended.
struct TShared {
  std::mutex Lock;
  void* Chunks = nullptr;  // linked through their first word
  TFreeList Orphans[kClasses];
  bool HasOrphans = false;
};

TShared& Shared() {
  static TShared* shared = new TShared;  // never freed: blocks outlive every thread
  return *shared;
}

// Hands the free lists of an ending thread to the process.
struct TThreadExit {
  ~TThreadExit() {
    TShared& s = Shared();
    std::lock_guard<std::mutex> guard(s.Lock);
    for (size_t i = 0; i < kClasses; ++i) Splice(s.Orphans[i], tPool.Free[i]);
    s.HasOrphans = true;
  }
};
thread_local TThreadExit tThreadExit;

// Takes a new chunk for class cls (or the free blocks that threads which
// ended left behind) and returns a block carved from it, or null when the
// orphans filled the class's list.
void* Refill(size_t cls) {
  const size_t size = (cls + 1) * THtPool::kGranule;
  pool_internal::TThreadPool& pool = tPool;
  TShared& s = Shared();
  {
    std::lock_guard<std::mutex> guard(s.Lock);
    if (s.HasOrphans) {
      for (size_t i = 0; i < kClasses; ++i) Splice(pool.Free[i], s.Orphans[i]);
      s.HasOrphans = false;
    }
#ifndef HT_POOL_ASAN
    if (ListSize(pool.Free[cls]) != 0) return nullptr;  // the caller takes it from the list
#endif
    (void)&tThreadExit;  // registers the hand-over at thread exit
    // The chunk's first granule links it into the process's chunk list.
    char* chunk = static_cast<char*>(::operator new(kChunkSize));
    *reinterpret_cast<void**>(chunk) = s.Chunks;
    s.Chunks = chunk;
    pool.Bump = chunk + THtPool::kGranule;
    pool.BumpEnd = chunk + kChunkSize;
    HT_POISON(pool.Bump, size_t(pool.BumpEnd - pool.Bump));
  }
  char* b = pool.Bump;
  pool.Bump += size;
  return b;
}

// The paths that leave the free lists: kept out of line, so that taking
// or giving back a block through its list saves no registers.
[[gnu::noinline]] void* AllocateSlow(size_t Size) {
  if (Size > THtPool::kMaxSize) return ::operator new(Size);
  const size_t cls = ClassOf(Size);
  const size_t size = (cls + 1) * THtPool::kGranule;
  pool_internal::TThreadPool& pool = tPool;
  ++pool.Live;
  TFreeList& list = pool.Free[cls];
  void* b;
#ifdef HT_POOL_ASAN
  if (ListSize(list) > kQuarantine) {
    b = Pop(list);
    HT_UNPOISON(b, size);
    return b;
  }
#endif
  if (size_t(pool.BumpEnd - pool.Bump) >= size) {
    b = pool.Bump;
    pool.Bump += size;
  } else {
    b = Refill(cls);
    if (!b) b = Pop(list);
  }
  HT_UNPOISON(b, size);
  return b;
}

[[gnu::noinline]] void FreeSlow(void* Block, size_t Size) noexcept {
  if (Size > THtPool::kMaxSize) {
    ::operator delete(Block);
    return;
  }
  const size_t cls = ClassOf(Size);
#ifdef HT_POOL_ASAN
  // Every block starts on a granule: anything else is a pointer into a
  // block, which would later be handed out as if it were one.
  if (reinterpret_cast<uintptr_t>(Block) % THtPool::kGranule != 0) {
    std::fprintf(stderr, "THtPool::Free: %p is not a block\n", Block);
    std::abort();
  }
#endif
  pool_internal::TThreadPool& pool = tPool;
  --pool.Live;
  Push(pool.Free[cls], Block);
  HT_POISON(Block, (cls + 1) * THtPool::kGranule);
}

}  // namespace

void* THtPool::AllocateOutOfLine(size_t Size) { return AllocateSlow(Size); }

void THtPool::FreeOutOfLine(void* Block, size_t Size) noexcept {
  if (!Block) return;
  FreeSlow(Block, Size);
}

int64_t THtPool::LiveBlocks() { return tPool.Live; }

bool THtPool::IsPoisoned(const void* Block) {
#ifdef HT_POOL_ASAN
  return __asan_address_is_poisoned(Block) != 0;
#else
  (void)Block;
  return false;
#endif
}

}  // namespace ht
