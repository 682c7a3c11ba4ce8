#include "markup/htutils_pool.h"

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
constexpr size_t kChunkSize = 256 * 1024;
#ifdef HT_POOL_ASAN
// A freed block is handed out again only after this many others of its
// class were freed after it.
constexpr size_t kQuarantine = 512;
#endif

struct TFreeBlock {
  TFreeBlock* Next;
};

// The blocks of one size class that are free, oldest first.
struct TFreeList {
  TFreeBlock* Head = nullptr;
  TFreeBlock* Tail = nullptr;
  size_t Count = 0;

  void Push(TFreeBlock* b) {
    // Under the sanitizer the list is a queue (oldest handed out first);
    // otherwise a stack, whose last freed block is still in the cache.
#ifdef HT_POOL_ASAN
    b->Next = nullptr;
    if (Tail) {
      HT_UNPOISON(Tail, sizeof(TFreeBlock));
      Tail->Next = b;
      HT_POISON(Tail, sizeof(TFreeBlock));
    } else {
      Head = b;
    }
    Tail = b;
#else
    b->Next = Head;
    if (!Head) Tail = b;
    Head = b;
#endif
    ++Count;
  }
  TFreeBlock* Pop() {
    TFreeBlock* b = Head;
    Head = b->Next;
    if (!Head) Tail = nullptr;
    --Count;
    return b;
  }
  // Appends every block of Other (which becomes empty).
  void Splice(TFreeList& Other) {
    if (!Other.Head) return;
    if (Tail) {
      HT_UNPOISON(Tail, sizeof(TFreeBlock));
      Tail->Next = Other.Head;
      HT_POISON(Tail, sizeof(TFreeBlock));
    } else {
      Head = Other.Head;
    }
    Tail = Other.Tail;
    Count += Other.Count;
    Other = TFreeList();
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
    if (Free[cls].Head) return nullptr;  // the caller takes it from the list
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

}  // namespace

void* THtPool::Allocate(size_t Size) {
  if (Size > kMaxSize) return ::operator new(Size);
  const size_t cls = ClassOf(Size);
  const size_t size = (cls + 1) * kGranule;
  TThreadPool& pool = tPool;
  ++pool.Live;
  TFreeList& list = pool.Free[cls];
#ifdef HT_POOL_ASAN
  const bool fromList = list.Count > kQuarantine;
#else
  const bool fromList = list.Head != nullptr;
#endif
  if (fromList) {
    HT_UNPOISON(list.Head, size);
    void* b = list.Pop();
#ifndef HT_POOL_ASAN
    // The next block of the class is cold after a tree was freed; fetch it
    // now rather than when the next object is made.
    __builtin_prefetch(list.Head);
#endif
    return b;
  }
  void* b;
  if (size_t(pool.BumpEnd - pool.Bump) >= size) {
    b = pool.Bump;
    pool.Bump += size;
  } else {
    b = pool.Refill(cls);
    if (!b) {
      HT_UNPOISON(list.Head, size);
      return list.Pop();
    }
  }
  HT_UNPOISON(b, size);
  return b;
}

void THtPool::Free(void* Block, size_t Size) noexcept {
  if (!Block) return;
  if (Size > kMaxSize) {
    ::operator delete(Block);
    return;
  }
  const size_t cls = ClassOf(Size);
  TThreadPool& pool = tPool;
  --pool.Live;
  pool.Free[cls].Push(static_cast<TFreeBlock*>(Block));
  HT_POISON(Block, (cls + 1) * kGranule);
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
