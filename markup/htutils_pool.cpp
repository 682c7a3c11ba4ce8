#include "markup/htutils_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define HT_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HT_POOL_ASAN 1
#endif
#endif

#ifdef HT_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define HT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HT_POISON(p, n) ((void)(p), (void)(n))
#define HT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ht {

namespace {

constexpr size_t kClasses = THtPool::kMaxSize / THtPool::kGranule;
constexpr size_t kChunkSize = 64 * 1024;
#ifdef HT_POOL_ASAN
// A freed block is handed out again only after this many others of its
// class were freed after it.
constexpr size_t kQuarantine = 512;
#endif

// The blocks of one size class that are free, kept in an array rather than
// linked through the blocks themselves: taking one then reads nothing from
// a block that may have gone cold since it was freed.
struct TFreeList {
  void** Items = nullptr;
  size_t Count = 0;
  size_t Capacity = 0;
  // Under the sanitizer the list is a queue: Items[Start..Count) are free,
  // oldest first. Otherwise a stack, whose last freed block is still warm.
  size_t Start = 0;

  size_t Size() const { return Count - Start; }
  void Push(void* b) {
    if (Count == Capacity && !Grow()) return;  // the block stays unused
    Items[Count++] = b;
  }
  void* Pop() {
#ifdef HT_POOL_ASAN
    void* b = Items[Start++];
    if (Start == Count) {
      Start = Count = 0;
    } else if (Start >= 4096 && 2 * Start >= Count) {
      std::memmove(Items, Items + Start, (Count - Start) * sizeof(void*));
      Count -= Start;
      Start = 0;
    }
    return b;
#else
    return Items[--Count];
#endif
  }
  // Appends every block of Other, which becomes empty.
  void Splice(TFreeList& Other) {
    for (size_t i = Other.Start; i < Other.Count; ++i) Push(Other.Items[i]);
    std::free(Other.Items);
    Other = TFreeList();
  }
  bool Grow() {
    const size_t capacity = Capacity ? 2 * Capacity : 256;
    void* items = std::realloc(Items, capacity * sizeof(void*));
    if (!items) return false;
    Items = static_cast<void**>(items);
    Capacity = capacity;
    return true;
  }
};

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

struct TThreadPool {
  TFreeList Free[kClasses];
  char* Bump = nullptr;
  char* BumpEnd = nullptr;
  int64_t Live = 0;

  void* Refill(size_t cls);
};

// Trivially destructible, so it stays usable while other thread-local and
// static objects are destroyed (they may still free blocks).
thread_local TThreadPool tPool;

// Hands the free lists of an ending thread to the process.
struct TThreadExit {
  ~TThreadExit() {
    TShared& s = Shared();
    std::lock_guard<std::mutex> guard(s.Lock);
    for (size_t i = 0; i < kClasses; ++i) s.Orphans[i].Splice(tPool.Free[i]);
    s.HasOrphans = true;
  }
};
thread_local TThreadExit tThreadExit;

void* TThreadPool::Refill(size_t cls) {
  const size_t size = (cls + 1) * THtPool::kGranule;
  TShared& s = Shared();
  {
    std::lock_guard<std::mutex> guard(s.Lock);
    if (s.HasOrphans) {
      for (size_t i = 0; i < kClasses; ++i) Free[i].Splice(s.Orphans[i]);
      s.HasOrphans = false;
    }
#ifndef HT_POOL_ASAN
    if (Free[cls].Size() != 0) return nullptr;  // the caller takes it from the list
#endif
    (void)&tThreadExit;  // registers the hand-over at thread exit
    // The chunk's first granule links it into the process's chunk list.
    char* chunk = static_cast<char*>(::operator new(kChunkSize));
    *reinterpret_cast<void**>(chunk) = s.Chunks;
    s.Chunks = chunk;
    Bump = chunk + THtPool::kGranule;
    BumpEnd = chunk + kChunkSize;
    HT_POISON(Bump, size_t(BumpEnd - Bump));
  }
  char* b = Bump;
  Bump += size;
  return b;
}

inline size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / THtPool::kGranule; }

// The paths that leave the free lists: kept out of line, so that taking
// or giving back a block through its list saves no registers.
[[gnu::noinline]] void* AllocateSlow(size_t Size) {
  if (Size > THtPool::kMaxSize) return ::operator new(Size);
  const size_t cls = ClassOf(Size);
  const size_t size = (cls + 1) * THtPool::kGranule;
  TThreadPool& pool = tPool;
  ++pool.Live;
  TFreeList& list = pool.Free[cls];
  void* b;
#ifdef HT_POOL_ASAN
  if (list.Size() > kQuarantine) {
    b = list.Pop();
    HT_UNPOISON(b, size);
    return b;
  }
#endif
  if (size_t(pool.BumpEnd - pool.Bump) >= size) {
    b = pool.Bump;
    pool.Bump += size;
  } else {
    b = pool.Refill(cls);
    if (!b) b = list.Pop();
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
  TThreadPool& pool = tPool;
  --pool.Live;
  pool.Free[cls].Push(Block);
  HT_POISON(Block, (cls + 1) * THtPool::kGranule);
}

}  // namespace

void* THtPool::Allocate(size_t Size) {
#ifndef HT_POOL_ASAN
  if (Size <= kMaxSize) {
    TThreadPool& pool = tPool;
    TFreeList& list = pool.Free[ClassOf(Size)];
    if (list.Count != 0) {
      ++pool.Live;
      void* b = list.Items[--list.Count];
      // The stack of free blocks is read downwards, one line per eight
      // blocks: the line that comes next is asked for ahead, so that
      // taking a block does not wait for it.
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(list.Items + list.Count) - 128));
      return b;
    }
  }
#endif
  return AllocateSlow(Size);
}

void THtPool::Free(void* Block, size_t Size) noexcept {
  if (!Block) return;
#ifndef HT_POOL_ASAN
  if (Size <= kMaxSize) {
    TThreadPool& pool = tPool;
    TFreeList& list = pool.Free[ClassOf(Size)];
    if (list.Count != list.Capacity) {
      --pool.Live;
      list.Items[list.Count++] = Block;
      return;
    }
  }
#endif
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
