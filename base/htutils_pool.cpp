#include "base/htutils_pool.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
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

namespace pool_internal {

constinit thread_local TThreadPool tPool;

}  // namespace pool_internal

namespace {

using pool_internal::ClassOf;
using pool_internal::kClasses;
using pool_internal::TFreeList;
using pool_internal::tPool;

using pool_internal::kChunkSize;

// A chunk starts with its header, on a line of its own.
constexpr size_t kHeaderSize = 64;
// The owner of chunks made after their thread handed its chunks over: no
// thread's.
constexpr uint64_t kNoOwner = ~uint64_t(0);
// Blocks given back before the free lists are worth a sweep, at least: a
// sweep that finds blocks of the thread still in use reads every entry of
// the lists (but none of the blocks).
constexpr size_t kSweepFloor = 4096;
#ifdef HT_POOL_ASAN
// A freed block is handed out again only after this many others of its
// class were freed after it.
constexpr size_t kQuarantine = 512;
// A chunk whose blocks all came back is carved again only after this many
// others did, for the same reason.
constexpr size_t kChunkQuarantine = 8;
#endif

struct TChunk {
  // The thread that carves the chunk (pool_internal::OwnerOf reads it):
  // only that thread reads or writes the fields below; other threads read
  // this one, with atomic loads, when blocks of the chunk come back to them.
  uint64_t Owner = kNoOwner;
  // Every chunk of the process.
  TChunk* NextInProcess = nullptr;
  // The chunks of the owning thread, oldest first.
  TChunk* NextOwned = nullptr;
  // The owner's chunks waiting to be carved, in the order they will be;
  // for a chunk taken to be carved, the chunk taken after it (see
  // TThreadChunks::Taken).
  TChunk* NextReserved = nullptr;
  // Bytes carved past the header. Kept up to date when the owner leaves
  // the chunk, and for the chunk being carved at each sweep.
  uint32_t Carved = 0;
  // Bytes of the chunk found on the owner's free lists by a sweep.
  uint32_t FreeBytes = 0;
  // Whether the last sweep found every carved block free.
  bool Empty = false;
  bool Reserved = false;
  // The owner's sweep count when the fields above were last brought up to
  // date (see Fresh): a sweep that finds every block of the thread free
  // puts all its chunks back in the reserve without touching them, by
  // counting one more.
  uint64_t Epoch = 0;
};
static_assert(sizeof(TChunk) <= kHeaderSize);
static_assert(offsetof(TChunk, Owner) == 0);

char* Data(TChunk* C) { return reinterpret_cast<char*>(C) + kHeaderSize; }
char* End(TChunk* C) { return reinterpret_cast<char*>(C) + kChunkSize; }
TChunk* ChunkOf(const void* Block) {
  return reinterpret_cast<TChunk*>(reinterpret_cast<uintptr_t>(Block) & ~uintptr_t(kChunkSize - 1));
}
void SetOwner(TChunk* C, uint64_t Owner) { __atomic_store_n(&C->Owner, Owner, __ATOMIC_RELAXED); }

// The chunks of a thread. Trivially destructible and initialized without
// code, like the free lists.
struct TThreadChunks {
  TChunk* Current = nullptr;  // the chunk Bump lies in
  TChunk* First = nullptr;
  TChunk* Last = nullptr;
  TChunk* Reserved = nullptr;
  TChunk* LastReserved = nullptr;
  size_t ReservedCount = 0;
  // Granules carved from the thread's chunks other than the current one.
  int64_t CarvedGranules = 0;
  // While TakenKnown, every chunk of the thread that is not in the reserve
  // is on this list, in the order they were taken to be carved (linked
  // through NextReserved), and the reserve and then this list hold the
  // chunks in the order the thread took them: when every block is free, a
  // sweep puts the list back in front of the reserve as it is, touching
  // none of its chunks (after a large tree went, their headers have gone
  // cold, each on a page of its own, and a small tree that follows would
  // otherwise wait for dozens of them).
  TChunk* Taken = nullptr;
  TChunk* LastTaken = nullptr;
  size_t TakenCount = 0;
  bool TakenKnown = true;
  // Counts the sweeps that found every block free. A chunk whose Epoch is
  // behind it has been in the reserve since then, empty: Fresh brings its
  // fields up to date before they are read.
  uint64_t Epoch = 1;
  bool Ended = false;  // the chunks went to the process when the thread ended
};
constinit thread_local TThreadChunks tChunks;

size_t ListSize(const TFreeList& L) { return L.Count - L.Start; }

// Brings the fields of a chunk of the thread up to date: one that a sweep
// put back in the reserve without touching it (its Epoch is behind the
// thread's) holds no block and is waiting to be carved.
void Fresh(TThreadChunks& Own, TChunk* C) {
  if (C->Epoch == Own.Epoch) return;
  C->Epoch = Own.Epoch;
  C->Carved = 0;
  C->FreeBytes = 0;
  C->Empty = false;
  C->Reserved = true;
}

bool Grow(TFreeList& L) {
  const size_t capacity = L.Capacity ? 2 * L.Capacity : 256;
  void* items = std::realloc(L.Items, capacity * sizeof(void*));
  if (!items) return false;
  L.Items = static_cast<void**>(items);
  L.Capacity = capacity;
  return true;
}

bool Push(TFreeList& L, void* b) {
  if (L.Count == L.Capacity && !Grow(L)) return false;  // the block stays unused
  L.Items[L.Count++] = b;
  return true;
}

// A list that a sweep emptied but for a few entries gives back most of
// its room: after a large tree went while another lived, the lists held
// every block of the tree for a moment (8 bytes each), room the blocks
// carved from the swept chunks would otherwise keep for good. Lists of a
// few thousand entries keep their room, so a parse after a parse never
// grows them again.
constexpr size_t kKeptEntries = 4096;

void Trim(TFreeList& L) {
  if (L.Capacity <= kKeptEntries || 4 * ListSize(L) >= L.Capacity) return;
  if (L.Start != 0) {
    std::memmove(L.Items, L.Items + L.Start, ListSize(L) * sizeof(void*));
    L.Count -= L.Start;
    L.Start = 0;
  }
  size_t capacity = kKeptEntries;
  while (capacity < 2 * L.Count) capacity *= 2;
  if (void* items = std::realloc(L.Items, capacity * sizeof(void*))) {
    L.Items = static_cast<void**>(items);
    L.Capacity = capacity;
  }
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

// Puts the blocks a release linked (TThreadPool::Unlisted) on their free
// lists, oldest first, as they would have gone there one by one.
[[gnu::cold, gnu::noinline]] void ListUnlisted(pool_internal::TThreadPool& Pool) {
  void* oldest = nullptr;
  for (void* b = Pool.Unlisted; b;) {
    void** link = static_cast<void**>(b);
    void* next = link[0];
    link[0] = oldest;
    oldest = b;
    b = next;
  }
  while (oldest) {
    void** link = static_cast<void**>(oldest);
    void* next = link[0];
    const size_t cls = reinterpret_cast<size_t>(link[1]);
    if (Push(Pool.Free[cls], oldest))
      Pool.Listed |= uint32_t(1) << cls;
    else
      Pool.ListGranules -= int64_t(cls + 1);  // the block stays unused
    oldest = next;
  }
  Pool.Unlisted = nullptr;
  Pool.UnlistedCount = 0;
}

// Appends every block of Other, which becomes empty; returns how many
// granules went over.
int64_t Splice(TFreeList& L, TFreeList& Other, size_t Cls) {
  int64_t granules = 0;
  for (size_t i = Other.Start; i < Other.Count; ++i)
    if (Push(L, Other.Items[i])) granules += int64_t(Cls + 1);
  std::free(Other.Items);
  Other = TFreeList();
  return granules;
}

// Appends C to a list of chunks linked through NextReserved.
void AppendChunk(TChunk*& Head, TChunk*& Last, TChunk* C) {
  C->NextReserved = nullptr;
  if (Last)
    Last->NextReserved = C;
  else
    Head = C;
  Last = C;
}

void Reserve(TThreadChunks& Own, TChunk* C) {
  Fresh(Own, C);
  C->Reserved = true;
  AppendChunk(Own.Reserved, Own.LastReserved, C);
  ++Own.ReservedCount;
}

void AppendTaken(TThreadChunks& Own, TChunk* C) {
  AppendChunk(Own.Taken, Own.LastTaken, C);
  ++Own.TakenCount;
}

// The chunks are no longer all on the reserve or the list of taken ones:
// the next sweep reads every chunk.
void ForgetTaken(TThreadChunks& Own) {
  Own.Taken = Own.LastTaken = nullptr;
  Own.TakenCount = 0;
  Own.TakenKnown = false;
}

TChunk* TakeReserved(TThreadChunks& Own) {
  TChunk* c = Own.Reserved;
  Fresh(Own, c);
  Own.Reserved = c->NextReserved;
  if (!Own.Reserved) Own.LastReserved = nullptr;
  --Own.ReservedCount;
  c->Reserved = false;
  return c;
}

void Own(TThreadChunks& Own, TChunk* C, uint64_t Id) {
  SetOwner(C, Id);
  C->Epoch = Own.Epoch;
  C->NextOwned = nullptr;
  if (Own.Last)
    Own.Last->NextOwned = C;
  else
    Own.First = C;
  Own.Last = C;
}

// Leaves the chunk being carved, recording how much of it was.
void LeaveCurrent(pool_internal::TThreadPool& Pool, TThreadChunks& Own) {
  if (TChunk* c = Own.Current) {
    c->Carved = uint32_t(Pool.Bump - Data(c));
    Own.CarvedGranules += int64_t(c->Carved / THtPool::kGranule);
  }
  Own.Current = nullptr;
  Pool.Bump = Pool.BumpEnd = nullptr;
}

// What the process keeps: every chunk ever taken (so the blocks stay
// reachable for leak checkers), and the free blocks and chunks of threads
// that ended.
struct TShared {
  std::mutex Lock;
  TChunk* Chunks = nullptr;
  // The chunks made so far, and the room of the last slab not yet handed
  // out as chunks (see NewChunk).
  size_t ChunkCount = 0;
  char* SlabNext = nullptr;
  char* SlabEnd = nullptr;
  TFreeList Orphans[kClasses];
  TChunk* OrphanChunks = nullptr;  // linked through NextOwned
  TChunk* LastOrphanChunk = nullptr;
  bool HasOrphans = false;
};

TShared& Shared() {
  static TShared* shared = new TShared;  // never freed: blocks outlive every thread
  return *shared;
}

uint64_t gNextThreadId = 1;  // under the lock

// Hands the free lists and chunks of an ending thread to the process.
struct TThreadExit {
  ~TThreadExit() {
    TShared& s = Shared();
    pool_internal::TThreadPool& pool = tPool;
    TThreadChunks& own = tChunks;
    if (pool.Unlisted) ListUnlisted(pool);
    LeaveCurrent(pool, own);
    // The next owner reads the fields as they stand.
    for (TChunk* c = own.First; c; c = c->NextOwned) Fresh(own, c);
    std::lock_guard<std::mutex> guard(s.Lock);
    for (size_t i = 0; i < kClasses; ++i) Splice(s.Orphans[i], pool.Free[i], i);
    if (own.First) {
      if (s.LastOrphanChunk)
        s.LastOrphanChunk->NextOwned = own.First;
      else
        s.OrphanChunks = own.First;
      s.LastOrphanChunk = own.Last;
    }
    own = TThreadChunks();
    // Objects destroyed after this one may still take and give back blocks:
    // those come from chunks of no thread, which are never swept, and every
    // block given back counts as another thread's.
    own.Ended = true;
    pool.Id = 0;
    pool.ListGranules = pool.ForeignGranules = 0;
    s.HasOrphans = true;
  }
};
thread_local TThreadExit tThreadExit;

// Puts the thread's chunks that are empty (Empty) or were waiting to be
// carved back in the reserve, in the order the thread took them.
void ReserveEmpty(TThreadChunks& Own) {
  Own.Reserved = Own.LastReserved = nullptr;
  Own.ReservedCount = 0;
  for (TChunk* c = Own.First; c; c = c->NextOwned) {
    Fresh(Own, c);
    if (c->Empty) {
      c->Empty = false;
      Own.CarvedGranules -= int64_t(c->Carved / THtPool::kGranule);
      c->Carved = 0;
      Reserve(Own, c);
    } else if (c->Reserved) {
      Reserve(Own, c);
    }
  }
}

// Takes off the free lists the blocks of the thread's chunks (when All) or
// those of its Empty chunks, and counts exactly what stays.
[[gnu::cold, gnu::noinline]] void Filter(pool_internal::TThreadPool& Pool, uint64_t Me, bool All) {
  Pool.ListGranules = Pool.ForeignGranules = 0;
  for (size_t cls = 0; cls < kClasses; ++cls) {
    TFreeList& list = Pool.Free[cls];
    size_t to = list.Start;
    int64_t foreign = 0;
    for (size_t i = list.Start; i < list.Count; ++i) {
      void* b = list.Items[i];
      TChunk* c = ChunkOf(b);
      const bool mine = __atomic_load_n(&c->Owner, __ATOMIC_RELAXED) == Me;
      if (mine && (All || c->Empty)) continue;
      list.Items[to++] = b;
      foreign += mine ? 0 : 1;
    }
    list.Count = to;
    if (list.Start == list.Count) list.Start = list.Count = 0;
    Trim(list);
    Pool.ListGranules += int64_t(ListSize(list) * (cls + 1));
    Pool.ForeignGranules += foreign * int64_t(cls + 1);
  }
}

// Every block of the thread is free, but some chunks may be neither in the
// reserve nor on the list of taken ones: each chunk is looked at.
[[gnu::cold, gnu::noinline]] void ReserveAll(TThreadChunks& own, TChunk* current) {
  for (TChunk* c = own.First; c; c = c->NextOwned) {
    Fresh(own, c);
    c->Empty = c->Carved != 0 || c == current;
  }
  ReserveEmpty(own);
  // Every chunk is in the reserve now, in the order the thread took them.
  own.Taken = own.LastTaken = nullptr;
  own.TakenCount = 0;
  own.TakenKnown = true;
}

void SweepSome(pool_internal::TThreadPool& Pool, TThreadChunks& own, size_t entries);

// Makes every chunk of the thread whose carved blocks are all on its free
// lists carvable again, and takes its blocks off the lists. When every
// block of the thread's chunks is free, as after a tree went and nothing
// else of the thread lives, that takes a few steps whatever the number of
// chunks (when the chunks are all known to be in the reserve or on the
// list of taken ones, else a step per chunk); otherwise a pass over the
// lists, reading the entries and the chunk headers but none of the blocks.
//
// After a release (ReleaseSweep) the blocks it linked are dropped with the
// lists when every block is free; otherwise they join their lists, and the
// sweep goes on only if it was due anyway.
void Sweep(pool_internal::TThreadPool& Pool) {
  TThreadChunks& own = tChunks;
  TChunk* current = own.Current;
  const int64_t carved = own.CarvedGranules + (current ? (Pool.Bump - Data(current)) / int64_t(THtPool::kGranule) : 0);
  // Every entry counts at least one granule in ListGranules: the lists and
  // the chain of a release hold blocks if and only if it is not 0.
  const bool allFree =
      !own.Ended && own.First && Pool.ListGranules != 0 && Pool.ListGranules - Pool.ForeignGranules == carved;
  if (Pool.ReleaseSweep) {
    Pool.ReleaseSweep = false;
    Pool.SweepAfter = Pool.SweepAfterRelease;
    if (!allFree) {
      if (Pool.Unlisted) ListUnlisted(Pool);
      if (Pool.Freed <= Pool.SweepAfter) return;
    }
  }
  if (Pool.Unlisted) {
    if (allFree) {
      Pool.Unlisted = nullptr;
      Pool.UnlistedCount = 0;
    } else {
      ListUnlisted(Pool);
    }
  }
  Pool.Freed = 0;
  const uint64_t me = Pool.Id;
  if (allFree) {
    // The blocks of other threads' chunks are counted as they come back and
    // never counted out: the equality says none of them left the lists, so
    // the rest are exactly all the blocks the thread carved.
    if (Pool.ForeignGranules == 0) {
      for (uint32_t listed = Pool.Listed; listed != 0; listed &= listed - 1) {
        TFreeList& list = Pool.Free[__builtin_ctz(listed)];
        list.Start = list.Count = 0;
        Trim(list);
      }
      Pool.Listed = 0;
      Pool.ListGranules = 0;
    } else {
      Filter(Pool, me, true);
    }
    LeaveCurrent(Pool, own);
    if (own.TakenKnown) {
      // The chunks taken since the last sweep go back to the reserve as
      // they are linked, before those that waited there; one more epoch
      // makes every chunk of the thread empty and reserved when it is next
      // looked at (Fresh), so none of them is touched here.
      if (own.Taken) {
        own.LastTaken->NextReserved = own.Reserved;
        if (!own.Reserved) own.LastReserved = own.LastTaken;
        own.Reserved = own.Taken;
        own.ReservedCount += own.TakenCount;
      }
      own.Taken = own.LastTaken = nullptr;
      own.TakenCount = 0;
      ++own.Epoch;
      own.CarvedGranules = 0;
    } else {
      ReserveAll(own, current);
    }
    Pool.SweepAfter = kSweepFloor;
    return;
  }
  size_t entries = 0;
  for (const TFreeList& list : Pool.Free) entries += ListSize(list);
  Pool.SweepAfter = entries / 2 > kSweepFloor ? entries / 2 : kSweepFloor;
  if (own.Ended || !own.First || entries == 0) return;
  SweepSome(Pool, own, entries);
}

// The sweep when some blocks of the thread are still in use: a pass over
// the lists finds the chunks whose blocks are all free. (Kept apart, with
// the other paths that a parse after a parse does not take, so that the
// path it takes lies on few lines of code.)
[[gnu::cold, gnu::noinline]] void SweepSome(pool_internal::TThreadPool& Pool, TThreadChunks& own, size_t entries) {
  const uint64_t me = Pool.Id;
  TChunk* current = own.Current;
  if (current) current->Carved = uint32_t(Pool.Bump - Data(current));
  for (TChunk* c = own.First; c; c = c->NextOwned) {
    Fresh(own, c);
    c->FreeBytes = 0;
  }
  // Blocks of other threads' chunks (given back here) are left alone: their
  // headers belong to their owners.
  for (size_t cls = 0; cls < kClasses; ++cls) {
    const TFreeList& list = Pool.Free[cls];
    const uint32_t size = uint32_t((cls + 1) * THtPool::kGranule);
    for (size_t i = list.Start; i < list.Count; ++i) {
      TChunk* c = ChunkOf(list.Items[i]);
      if (__atomic_load_n(&c->Owner, __ATOMIC_RELAXED) == me) c->FreeBytes += size;
    }
  }
  bool any = false;
  for (TChunk* c = own.First; c; c = c->NextOwned) {
    c->Empty = c->Carved != 0 && c->FreeBytes == c->Carved;
    any |= c->Empty;
  }
  if (!any) return;
  ForgetTaken(own);
  Filter(Pool, me, false);
  Pool.SweepAfter = Pool.ListGranules > 0 && entries / 4 > kSweepFloor ? entries / 4 : kSweepFloor;
  if (current && current->Empty) LeaveCurrent(Pool, own);
  ReserveEmpty(own);
}

// The most chunks one slab holds (2 MB).
constexpr size_t kMaxSlabChunks = 32;

// A new chunk, under the lock. Chunks are cut from slabs of several, taken
// through the aligned operator new, so that programs counting allocations
// see them. A chunk taken alone costs the C library's heap the room it
// skips to reach the alignment, nearly a chunk's size in front of every
// chunk, in holes that later requests rarely fill (18 MB after a paste of
// 100,000 paragraphs); a slab skips it once. Slabs grow with the chunks
// the process holds, so that a small program takes little it does not
// carve. Under AddressSanitizer every chunk is an allocation of its own.
[[gnu::cold, gnu::noinline]] TChunk* NewChunk(TShared& S) {
#ifndef HT_POOL_ASAN
  if (S.SlabNext == S.SlabEnd) {
    size_t n = S.ChunkCount / 8;
    n = n < 1 ? 1 : n > kMaxSlabChunks ? kMaxSlabChunks : n;
    // A full slab is aligned to its size and asks for a huge page: a large
    // tree (a page of many MB) touches its slabs through one fault and one
    // translation entry each rather than 512 of each.
    const size_t align = n == kMaxSlabChunks ? n * kChunkSize : kChunkSize;
    S.SlabNext = static_cast<char*>(::operator new(n * kChunkSize, std::align_val_t(align)));
    S.SlabEnd = S.SlabNext + n * kChunkSize;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (n == kMaxSlabChunks) madvise(S.SlabNext, n * kChunkSize, MADV_HUGEPAGE);
#endif
  }
  void* room = S.SlabNext;
  S.SlabNext += kChunkSize;
#else
  void* room = ::operator new(kChunkSize, std::align_val_t(kChunkSize));
#endif
  ++S.ChunkCount;
  TChunk* c = new (room) TChunk;
  c->NextInProcess = S.Chunks;
  S.Chunks = c;
  return c;
}

// Takes over, under the lock, the free blocks and chunks that threads
// which ended left behind.
[[gnu::cold, gnu::noinline]] void Adopt(TShared& s, pool_internal::TThreadPool& pool, TThreadChunks& own) {
  for (size_t i = 0; i < kClasses; ++i) {
    // Counted as other threads' until a sweep counts them.
    const int64_t granules = Splice(pool.Free[i], s.Orphans[i], i);
    if (granules != 0) pool.Listed |= uint32_t(1) << i;
    pool.ListGranules += granules;
    pool.ForeignGranules += granules;
  }
  for (TChunk* o = s.OrphanChunks; o;) {
    TChunk* next = o->NextOwned;
    Own(own, o, pool.Id);
    own.CarvedGranules += int64_t(o->Carved / THtPool::kGranule);
    if (o->Carved == 0) Reserve(own, o);
    o = next;
  }
  s.OrphanChunks = s.LastOrphanChunk = nullptr;
  s.HasOrphans = false;
  ForgetTaken(own);
}

// Takes a chunk to carve for class cls (a reserved one, else a new one, or
// first the free blocks and chunks that threads which ended left behind)
// and returns a block carved from it, or null when the orphans filled the
// class's list.
void* Refill(size_t cls) {
  const size_t size = (cls + 1) * THtPool::kGranule;
  pool_internal::TThreadPool& pool = tPool;
  TThreadChunks& own = tChunks;
  LeaveCurrent(pool, own);
  TShared& s = Shared();
  TChunk* c = nullptr;
  {
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!pool.Id && !own.Ended) {
      pool.Id = gNextThreadId++;
      (void)&tThreadExit;  // registers the hand-over at thread exit
    }
    if (s.HasOrphans && !own.Ended) Adopt(s, pool, own);
#ifndef HT_POOL_ASAN
    if (ListSize(pool.Free[cls]) != 0) return nullptr;  // the caller takes it from the list
    if (own.Reserved) c = TakeReserved(own);
#else
    if (own.ReservedCount > kChunkQuarantine) c = TakeReserved(own);
#endif
    if (!c) {
      c = NewChunk(s);
      if (own.Ended)
        SetOwner(c, kNoOwner);
      else
        Own(own, c, pool.Id);
    }
    if (own.TakenKnown && !own.Ended) AppendTaken(own, c);
  }
  HT_POISON(Data(c), kChunkSize - kHeaderSize);
  own.Current = c;
  pool.Bump = Data(c) + size;
  pool.BumpEnd = End(c);
  return Data(c);
}

// The paths that leave the free lists: kept out of line, so that taking
// or giving back a block through its list saves no registers.
[[gnu::noinline]] void* AllocateSlow(size_t Size) {
  if (Size > THtPool::kMaxSize) return ::operator new(Size);
  const size_t cls = ClassOf(Size);
  const size_t size = (cls + 1) * THtPool::kGranule;
  pool_internal::TThreadPool& pool = tPool;
  ++pool.Live;
  if (pool.Freed > pool.SweepAfter) Sweep(pool);
  TFreeList& list = pool.Free[cls];
  void* b;
#ifdef HT_POOL_ASAN
  if (ListSize(list) > kQuarantine) {
    b = Pop(list);
    pool.ListGranules -= int64_t(cls + 1);
    HT_UNPOISON(b, size);
    return b;
  }
#else
  if (list.Count != 0) {
    pool.ListGranules -= int64_t(cls + 1);
    return Pop(list);
  }
#endif
  if (size_t(pool.BumpEnd - pool.Bump) >= size) {
    b = pool.Bump;
    pool.Bump += size;
  } else {
    b = Refill(cls);
    if (!b) {
      b = Pop(list);
      pool.ListGranules -= int64_t(cls + 1);
    }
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
  ++pool.Freed;
  // A thread's first list of a class: it goes to the process when the
  // thread ends, also for a thread that never took a block of its own.
  if (pool.Free[cls].Capacity == 0 && !tChunks.Ended) (void)&tThreadExit;
  if (Push(pool.Free[cls], Block)) {
    pool.Listed |= uint32_t(1) << cls;
    pool.ListGranules += int64_t(cls + 1);
    if (pool_internal::OwnerOf(Block) != pool.Id) pool.ForeignGranules += int64_t(cls + 1);
  }
  HT_POISON(Block, (cls + 1) * THtPool::kGranule);
}

}  // namespace

void* THtPool::AllocateOutOfLine(size_t Size) { return AllocateSlow(Size); }

void THtPool::EndReleaseOutOfLine() noexcept {
  pool_internal::TThreadPool& pool = tPool;
  if (pool.ReleaseSweep) return;
  pool.ReleaseSweep = true;
  pool.SweepAfterRelease = pool.SweepAfter;
  pool.SweepAfter = 0;
}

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
