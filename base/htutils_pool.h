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
// Every thread has its own free lists and carves from chunks of its own; a
// block may be freed on another thread than the one that took it (it joins
// that thread's lists, and stays counted as a block of the chunk's owner).
// The free lists and chunks of a thread that ends are handed to the next
// thread that needs a new chunk.
//
// Blocks handed out from the free lists after a large tree went lie where
// that tree's blocks lay, in the order it freed them: a new tree built from
// them is scattered over many lines and pages where one carved in sequence
// is not, and builds markedly slower. So once many blocks have come back,
// the next allocation sweeps the free lists: every chunk of the thread
// whose carved blocks are all free (found by the chunk each block lies in:
// chunks are aligned to their size) leaves the lists, and new blocks are
// carved from such chunks in sequence again, oldest chunk first, before any
// new chunk is taken. When all the thread's blocks are free (the usual case
// once a document went), the counts below say so and the sweep puts the
// chunks back without reading or writing any of them; otherwise it reads
// every entry of the lists.
//
// A whole tree going (THtPoolRelease) would write every block into the
// free lists, lines that have gone cold since the lists were last used,
// only for the next sweep to find all the thread's blocks free and drop
// the lists unread. While a release is under way, blocks of the thread's
// own chunks are instead linked through their own first words (lines the
// destructors have just read) and counted as if listed; when it ends, the
// next allocation sweeps: if every block of the thread is free, the chain
// is dropped with the lists; otherwise its blocks join their lists in the
// order they were freed, as if they had gone there one by one.
//
// Under AddressSanitizer every free block is poisoned, so a read or write
// through a pointer to a freed object is reported, and a freed block waits
// behind many others of its class before it is handed out again, so that a
// pointer still held to it keeps being reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HT_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HT_POOL_ASAN 1
#endif
#endif

namespace ht {

namespace pool_internal {

inline constexpr size_t kGranule = 16;
inline constexpr size_t kMaxSize = 512;
inline constexpr size_t kClasses = kMaxSize / kGranule;
static_assert(kClasses <= 32, "TThreadPool::Listed has a bit per class");
// Blocks are carved from chunks of this size aligned to it, each starting
// with a header whose first word names the thread that carves it.
inline constexpr size_t kChunkSize = 64 * 1024;

// The blocks of one size class that are free, kept in an array rather than
// linked through the blocks themselves: taking one then reads nothing from
// a block that may have gone cold since it was freed. Under the sanitizer
// the list is a queue: Items[Start..Count) are free, oldest first.
// Otherwise a stack, whose last freed block is still warm.
struct TFreeList {
  void** Items = nullptr;
  size_t Count = 0;
  size_t Capacity = 0;
  size_t Start = 0;
};

// A thread's free lists and the chunk it carves new blocks from.
// Trivially destructible and initialized without code, so it stays usable
// while other thread-local and static objects are destroyed (they may
// still free blocks), and is reached directly from every caller.
struct TThreadPool {
  TFreeList Free[kClasses];
  char* Bump = nullptr;
  char* BumpEnd = nullptr;
  int64_t Live = 0;
  // Blocks given back since the free lists were last swept, and how many
  // may come back before the next allocation sweeps them again.
  size_t Freed = 0;
  size_t SweepAfter = 0;
  // The thread's name in its chunks' headers (0 before it has a chunk).
  uint64_t Id = 0;
  // Granules of the blocks on the free lists, and at most how many of them
  // lie in chunks of other threads (counted as they come back; the sweep
  // counts them exactly): while the rest equals what the thread carved,
  // every block of its chunks is free.
  int64_t ListGranules = 0;
  int64_t ForeignGranules = 0;
  // Bit c set: the list of class c may hold blocks (set as blocks join it),
  // so that a sweep that finds every block free empties only those lists
  // rather than reading them all, lines gone cold since.
  uint32_t Listed = 0;
  // While Releasing (nested releases count), blocks of the thread's chunks
  // that come back are linked from Unlisted, newest first: each block's
  // first word points to the next, its second holds its class. They count
  // in Freed and ListGranules as if listed. UnlistedCount counts them.
  // The end of a release sets SweepAfter to 0, so that the next allocation
  // sweeps (ReleaseSweep), and keeps its value in SweepAfterRelease.
  void* Unlisted = nullptr;
  size_t UnlistedCount = 0;
  size_t SweepAfterRelease = 0;
  uint32_t Releasing = 0;
  bool ReleaseSweep = false;
};

extern constinit thread_local TThreadPool tPool;

constexpr size_t ClassOf(size_t Size) { return Size == 0 ? 0 : (Size - 1) / kGranule; }

// The thread named in the header of the chunk a block lies in.
inline uint64_t OwnerOf(const void* Block) {
  return __atomic_load_n(reinterpret_cast<const uint64_t*>(reinterpret_cast<uintptr_t>(Block) & ~uintptr_t(kChunkSize - 1)),
                         __ATOMIC_RELAXED);
}

// Links a block of the thread's chunks, of class Cls, freed during a
// release.
inline void LinkReleased(TThreadPool& Pool, void* Block, size_t Cls) noexcept {
  --Pool.Live;
  ++Pool.Freed;
  Pool.ListGranules += int64_t(Cls + 1);
  void** link = static_cast<void**>(Block);
  link[0] = Pool.Unlisted;
  link[1] = reinterpret_cast<void*>(Cls);
  Pool.Unlisted = Block;
  ++Pool.UnlistedCount;
}

}  // namespace pool_internal

class THtPool {
 public:
  static constexpr size_t kGranule = pool_internal::kGranule;
  static constexpr size_t kMaxSize = pool_internal::kMaxSize;

  // A block of at least Size bytes, aligned to 16 bytes. Raises
  // std::bad_alloc when memory runs out.
  //
  // Taking a block from its free list, and giving one back, is a handful
  // of instructions: inline, so that a caller with a constant size (every
  // pooled class) pays no call and no size-class computation.
  static void* Allocate(size_t Size) {
#ifndef HT_POOL_ASAN
    if (Size <= kMaxSize) {
      pool_internal::TThreadPool& pool = pool_internal::tPool;
      pool_internal::TFreeList& list = pool.Free[pool_internal::ClassOf(Size)];
      if (list.Count != 0 && pool.Freed <= pool.SweepAfter) {
        ++pool.Live;
        pool.ListGranules -= int64_t(pool_internal::ClassOf(Size) + 1);
        void* b = list.Items[--list.Count];
        // The stack of free blocks is read downwards, one line per eight
        // blocks: the line that comes next is asked for ahead, so that
        // taking a block does not wait for it.
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(list.Items + list.Count) - 128));
        return b;
      }
      // No free block of the class: carve the next one from the current
      // chunk. After a tree went and the lists were swept, every block of
      // the next parse comes this way.
      const size_t size = (pool_internal::ClassOf(Size) + 1) * kGranule;
      if (list.Count == 0 && pool.Freed <= pool.SweepAfter && size_t(pool.BumpEnd - pool.Bump) >= size) {
        ++pool.Live;
        void* b = pool.Bump;
        pool.Bump += size;
        return b;
      }
    }
#endif
    return AllocateOutOfLine(Size);
  }
  // Gives back a block that Allocate returned for the same Size. Null does
  // nothing.
  static void Free(void* Block, size_t Size) noexcept {
#ifndef HT_POOL_ASAN
    if (Size <= kMaxSize) {
      pool_internal::TThreadPool& pool = pool_internal::tPool;
      pool_internal::TFreeList& list = pool.Free[pool_internal::ClassOf(Size)];
      if (pool.Releasing != 0) {
        if (Block && pool_internal::OwnerOf(Block) == pool.Id) {
          pool_internal::LinkReleased(pool, Block, pool_internal::ClassOf(Size));
          return;
        }
      } else if (Block && list.Count != list.Capacity && pool_internal::OwnerOf(Block) == pool.Id) {
        --pool.Live;
        ++pool.Freed;
        pool.ListGranules += int64_t(pool_internal::ClassOf(Size) + 1);
        list.Items[list.Count++] = Block;
        pool.Listed |= uint32_t(1) << pool_internal::ClassOf(Size);
        return;
      }
    }
#endif
    FreeOutOfLine(Block, Size);
  }

  // Starts and ends a release on the calling thread (see THtPoolRelease).
  static void BeginRelease() noexcept {
#ifndef HT_POOL_ASAN
    ++pool_internal::tPool.Releasing;
#endif
  }
  static void EndRelease() noexcept {
#ifndef HT_POOL_ASAN
    pool_internal::TThreadPool& pool = pool_internal::tPool;
    if (--pool.Releasing == 0 && pool.Unlisted) EndReleaseOutOfLine();
#endif
  }

  // Blocks of the pool (Size up to kMaxSize) taken minus blocks given back
  // by the calling thread.
  static int64_t LiveBlocks();
  // Whether a block of the pool is poisoned (free) for AddressSanitizer;
  // false in a build without it.
  static bool IsPoisoned(const void* Block);

 private:
  // Everything but taking from and giving back to a free list: new chunks,
  // growing a list, sweeping the lists, blocks of other threads' chunks,
  // sizes over kMaxSize, null, and the sanitizer's quarantine.
  static void* AllocateOutOfLine(size_t Size);
  static void FreeOutOfLine(void* Block, size_t Size) noexcept;
  static void EndReleaseOutOfLine() noexcept;
};

// While an object of this class lives, the calling thread is freeing a
// whole tree of pooled objects (a node and everything under it): see
// above. Blocks freed meanwhile are not handed out again before the
// outermost release ends. Without effect under AddressSanitizer, whose
// free blocks wait in a queue.
class THtPoolRelease {
 public:
  THtPoolRelease() noexcept { THtPool::BeginRelease(); }
  ~THtPoolRelease() { THtPool::EndRelease(); }
  THtPoolRelease(const THtPoolRelease&) = delete;
  THtPoolRelease& operator=(const THtPoolRelease&) = delete;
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
