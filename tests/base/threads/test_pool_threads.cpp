// The small-block pool across threads: blocks taken on one thread and given
// back on another while both threads sweep their free lists, and threads
// that end while blocks of their chunks are still in use elsewhere. No block
// is handed out while it is in use (each carries a pattern naming its owner
// that is checked before it is given back), and the chunk headers that the
// sweeps read and write are not raced on. Also built with ThreadSanitizer
// (label "tsan").
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "base/htutils_pool.h"

namespace ht {
namespace {

struct TBlock {
  uint64_t* Words;
  size_t Size;
};

// Sizes of every few classes, so that blocks of many classes share chunks.
constexpr size_t kSizes[] = {16, 24, 48, 64, 96, 160, 256, 512};

TBlock Take(std::mt19937& Random, uint64_t Tag) {
  const size_t size = kSizes[Random() % std::size(kSizes)];
  auto* words = static_cast<uint64_t*>(THtPool::Allocate(size));
  for (size_t i = 0; i < size / 8; ++i) words[i] = Tag + i;
  return {words, size};
}

bool Intact(const TBlock& B, uint64_t Tag) {
  for (size_t i = 0; i < B.Size / 8; ++i)
    if (B.Words[i] != Tag + i) return false;
  return true;
}

// A queue of blocks from one thread to the next.
struct TMailbox {
  std::mutex Lock;
  std::condition_variable Ready;
  std::deque<std::pair<std::vector<TBlock>, uint64_t>> Batches;
  bool Done = false;

  void Send(std::vector<TBlock> Blocks, uint64_t Tag) {
    std::lock_guard<std::mutex> guard(Lock);
    Batches.emplace_back(std::move(Blocks), Tag);
    Ready.notify_one();
  }
  bool Receive(std::vector<TBlock>& Blocks, uint64_t& Tag) {
    std::unique_lock<std::mutex> guard(Lock);
    Ready.wait(guard, [&] { return Done || !Batches.empty(); });
    if (Batches.empty()) return false;
    Blocks = std::move(Batches.front().first);
    Tag = Batches.front().second;
    Batches.pop_front();
    return true;
  }
  void Close() {
    std::lock_guard<std::mutex> guard(Lock);
    Done = true;
    Ready.notify_one();
  }
};

TEST(PoolThreads, BlocksOfAFreedTreeAreCarvedInSequenceAgain) {
#ifdef HT_POOL_ASAN
  GTEST_SKIP() << "freed blocks wait in quarantine under AddressSanitizer";
#else
  // On a thread of its own, so that no other test's blocks share its
  // chunks: a tree's worth of blocks of mixed sizes, given back in an order
  // unrelated to the one they were taken in (as a tree is freed), and then
  // the same sizes again: they are carved one after another, as on a fresh
  // heap, rather than handed out in the order the first ones came back.
  std::thread([] {
    std::mt19937 random(3);
    std::vector<TBlock> blocks;
    for (int i = 0; i < 20000; ++i) blocks.push_back(Take(random, uint64_t(i) << 16));
    std::vector<size_t> sizes;
    for (const TBlock& b : blocks) sizes.push_back(b.Size);
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (const TBlock& b : blocks) THtPool::Free(b.Words, b.Size);
    std::vector<char*> again;
    for (size_t size : sizes) {
      again.push_back(static_cast<char*>(THtPool::Allocate(size)));
      std::memset(again.back(), 0x5A, size);
    }
    size_t adjacent = 0;
    for (size_t i = 1; i < again.size(); ++i) adjacent += again[i] == again[i - 1] + (sizes[i - 1] + 15) / 16 * 16 ? 1 : 0;
    // All but the steps from one chunk to the next.
    EXPECT_GT(adjacent, again.size() * 95 / 100);
    for (size_t i = 0; i < again.size(); ++i) THtPool::Free(again[i], sizes[i]);
  }).join();
#endif
}

TEST(PoolThreads, ChunksPutBackWholeServeLaterTreesAndPartialSweeps) {
  // A large tree goes: its chunks go back to the reserve without being
  // looked at. A small tree then takes a few of them back, keeps some blocks
  // while the rest go (a sweep that reads every chunk, most of them still
  // waiting untouched), and takes more; then everything goes and a large
  // tree comes again, twice. No block in use is handed out, and once all
  // are free again the blocks are carved in sequence as before.
  std::thread([] {
    std::mt19937 random(5);
    auto bigTree = [&](uint64_t tag, std::vector<size_t>* sizesOut) {
      std::vector<TBlock> blocks;
      for (int i = 0; i < 20000; ++i) blocks.push_back(Take(random, tag | uint64_t(i) << 16));
      if (sizesOut)
        for (const TBlock& b : blocks) sizesOut->push_back(b.Size);
      return blocks;
    };
    auto freeAll = [&](std::vector<TBlock>& blocks) {
      std::shuffle(blocks.begin(), blocks.end(), random);
      for (const TBlock& b : blocks) THtPool::Free(b.Words, b.Size);
      blocks.clear();
    };
    std::vector<TBlock> big = bigTree(uint64_t(1) << 48, nullptr);
    // The 64 KB chunks the large tree took: the later ones need no others.
    auto chunkOf = [](const TBlock& b) { return reinterpret_cast<uintptr_t>(b.Words) >> 16; };
    std::vector<uintptr_t> chunks;
    for (const TBlock& b : big) chunks.push_back(chunkOf(b));
    std::sort(chunks.begin(), chunks.end());
    freeAll(big);
    // The small tree, with every seventh block of its first half kept past
    // the sweep: the chunks of its second half are free again.
    std::vector<std::pair<TBlock, uint64_t>> kept;
    std::vector<TBlock> gone;
    for (int i = 0; i < 8000; ++i) {
      const uint64_t tag = uint64_t(2) << 48 | uint64_t(i) << 16;
      TBlock b = Take(random, tag);
      if (i < 4000 && i % 7 == 0)
        kept.push_back({b, tag});
      else
        gone.push_back(b);
    }
    freeAll(gone);
    std::vector<TBlock> more;
    for (int i = 0; i < 8000; ++i) more.push_back(Take(random, uint64_t(3) << 48 | uint64_t(i) << 16));
    int damaged = 0;
    for (const auto& [b, tag] : kept) {
      damaged += Intact(b, tag) ? 0 : 1;
      THtPool::Free(b.Words, b.Size);
    }
    for (size_t i = 0; i < more.size(); ++i) damaged += Intact(more[i], uint64_t(3) << 48 | uint64_t(i) << 16) ? 0 : 1;
    freeAll(more);
    EXPECT_EQ(damaged, 0);
    for (int round = 0; round < 2; ++round) {
      std::vector<size_t> sizes;
      std::vector<TBlock> again = bigTree(uint64_t(4 + round) << 48, &sizes);
      size_t adjacent = 0, outside = 0;
      for (const TBlock& b : again) outside += std::binary_search(chunks.begin(), chunks.end(), chunkOf(b)) ? 0 : 1;
      for (size_t i = 1; i < again.size(); ++i)
        adjacent += reinterpret_cast<char*>(again[i].Words) ==
                            reinterpret_cast<char*>(again[i - 1].Words) + (sizes[i - 1] + 15) / 16 * 16
                        ? 1
                        : 0;
#ifndef HT_POOL_ASAN
      // All but the steps from one chunk to the next (under the sanitizer
      // freed blocks and chunks wait before they are handed out again).
      EXPECT_GT(adjacent, again.size() * 95 / 100) << round;
      EXPECT_EQ(outside, 0u) << round;
#else
      (void)adjacent;
      (void)outside;
#endif
      for (size_t i = 0; i < again.size(); ++i) damaged += Intact(again[i], uint64_t(4 + round) << 48 | uint64_t(i) << 16) ? 0 : 1;
      freeAll(again);
    }
    EXPECT_EQ(damaged, 0);
  }).join();
}

TEST(PoolThreads, BlocksInUseOnAnotherThreadKeepTheirChunks) {
  // A thread carves blocks, hands half of them over (still in use) and gives
  // the other half back, together with as many blocks of the same sizes
  // that another thread carved: its free lists then hold exactly as much as
  // it carved, yet its chunks are not free. Carving anew must not reach the
  // blocks handed over.
  constexpr int kCount = 10000;
  std::vector<size_t> sizes;
  std::mt19937 random(11);
  for (int i = 0; i < kCount; ++i) sizes.push_back(kSizes[random() % std::size(kSizes)]);
  std::vector<TBlock> other(kCount / 2);
  std::mutex lock;
  std::condition_variable changed;
  int stage = 0;  // 1: the other thread's blocks are ready; 2: they went back
  std::thread carver([&] {
    for (int i = 0; i < kCount / 2; ++i)
      other[i] = {static_cast<uint64_t*>(THtPool::Allocate(sizes[i])), sizes[i]};
    std::unique_lock<std::mutex> guard(lock);
    stage = 1;
    changed.notify_all();
    changed.wait(guard, [&] { return stage == 2; });
  });
  std::vector<TBlock> handed;
  std::thread([&] {
    {
      std::unique_lock<std::mutex> guard(lock);
      changed.wait(guard, [&] { return stage == 1; });
    }
    std::vector<TBlock> mine;
    for (int i = 0; i < kCount; ++i) {
      auto* words = static_cast<uint64_t*>(THtPool::Allocate(sizes[i]));
      for (size_t w = 0; w < sizes[i] / 8; ++w) words[w] = uint64_t(i) << 16 | w;
      mine.push_back({words, sizes[i]});
    }
    handed.assign(mine.begin(), mine.begin() + kCount / 2);
    for (int i = kCount / 2; i < kCount; ++i) THtPool::Free(mine[i].Words, mine[i].Size);
    for (const TBlock& b : other) THtPool::Free(b.Words, b.Size);
    std::vector<TBlock> again;
    for (int i = 0; i < kCount; ++i) again.push_back(Take(random, ~uint64_t(0) << 40));
    for (const TBlock& b : again) THtPool::Free(b.Words, b.Size);
  }).join();
  {
    std::lock_guard<std::mutex> guard(lock);
    stage = 2;
    changed.notify_all();
  }
  carver.join();
  int damaged = 0;
  for (int i = 0; i < kCount / 2; ++i) {
    damaged += Intact(handed[i], uint64_t(i) << 16) ? 0 : 1;
    THtPool::Free(handed[i].Words, handed[i].Size);
  }
  EXPECT_EQ(damaged, 0);
}

TEST(PoolThreads, BlocksGivenBackOnAnotherThreadWhileBothSweep) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  constexpr int kBatch = 3000;  // enough blocks given back for sweeps each round
  std::vector<TMailbox> boxes(kThreads);
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t + 1);
      const uint64_t base = uint64_t(t + 1) << 48;
      // Blocks kept over all rounds, between which the others come and go.
      std::vector<TBlock> kept;
      for (int i = 0; i < 200; ++i) kept.push_back(Take(random, base | 0xFFFF00000000ull | uint64_t(i) << 16));
      for (int round = 0; round < kRounds; ++round) {
        const uint64_t tag = base | uint64_t(round) << 32;
        std::vector<TBlock> mine, theirs;
        for (int i = 0; i < kBatch; ++i) (i % 3 == 0 ? theirs : mine).push_back(Take(random, tag | uint64_t(i) << 16));
        boxes[(t + 1) % kThreads].Send(std::move(theirs), tag);
        // Blocks of the previous thread, given back here.
        if (round > 0) {
          std::vector<TBlock> received;
          uint64_t from = 0;
          if (boxes[t].Receive(received, from)) {
            int i = 0;
            for (const TBlock& b : received) {
              // Their index among the sender's batch: every third one.
              faults[t] += Intact(b, from | uint64_t(3 * i++) << 16) ? 0 : 1;
              THtPool::Free(b.Words, b.Size);
            }
          }
        }
        std::shuffle(mine.begin(), mine.end(), random);
        for (const TBlock& b : mine) THtPool::Free(b.Words, b.Size);
      }
      for (size_t i = 0; i < kept.size(); ++i) {
        faults[t] += Intact(kept[i], base | 0xFFFF00000000ull | uint64_t(i) << 16) ? 0 : 1;
        THtPool::Free(kept[i].Words, kept[i].Size);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // What is left in the mailboxes: the last round of each thread.
  for (TMailbox& box : boxes) {
    box.Close();
    std::vector<TBlock> received;
    uint64_t from = 0;
    while (box.Receive(received, from)) {
      int i = 0;
      for (const TBlock& b : received) {
        EXPECT_TRUE(Intact(b, from | uint64_t(3 * i++) << 16));
        THtPool::Free(b.Words, b.Size);
      }
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

TEST(PoolThreads, ThreadsEndWhileBlocksOfTheirChunksLive) {
  // Each generation of threads takes blocks, gives most back (so that its
  // lists are swept), hands the rest to this thread and ends; the next
  // generation takes over the chunks and free lists of those that ended,
  // while this thread checks and gives back the blocks handed to it.
  std::mt19937 random(7);
  std::vector<std::pair<TBlock, uint64_t>> handed;
  std::mutex lock;
  for (int generation = 0; generation < 6; ++generation) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&, generation, t] {
        std::mt19937 r(generation * 10 + t);
        const uint64_t base = uint64_t(generation * 10 + t + 1) << 48;
        std::vector<TBlock> blocks;
        for (int i = 0; i < 6000; ++i) blocks.push_back(Take(r, base | uint64_t(i) << 16));
        std::vector<std::pair<TBlock, uint64_t>> keep;
        for (size_t i = 0; i < blocks.size(); ++i) {
          if (i % 50 == 0)
            keep.push_back({blocks[i], base | uint64_t(i) << 16});
          else
            THtPool::Free(blocks[i].Words, blocks[i].Size);
        }
        // More blocks after the sweep, some in the chunks it freed.
        for (int i = 0; i < 2000; ++i) {
          TBlock b = Take(r, base | uint64_t(100000 + i) << 16);
          if (i % 10 == 0)
            keep.push_back({b, base | uint64_t(100000 + i) << 16});
          else
            THtPool::Free(b.Words, b.Size);
        }
        std::lock_guard<std::mutex> guard(lock);
        handed.insert(handed.end(), keep.begin(), keep.end());
      });
    }
    for (std::thread& t : threads) t.join();
    // Half of what was handed over goes back here, the rest later.
    std::shuffle(handed.begin(), handed.end(), random);
    const size_t half = handed.size() / 2;
    for (size_t i = half; i < handed.size(); ++i) {
      EXPECT_TRUE(Intact(handed[i].first, handed[i].second));
      THtPool::Free(handed[i].first.Words, handed[i].first.Size);
    }
    handed.resize(half);
  }
  for (const auto& [b, tag] : handed) {
    EXPECT_TRUE(Intact(b, tag));
    THtPool::Free(b.Words, b.Size);
  }
}

TEST(PoolThreads, AThreadThatOnlyGivesBackHandsItsListsOnWhenItEnds) {
  // A thread that takes no block of its own still keeps free lists of the
  // blocks it gives back; when it ends they go to the next thread that needs
  // blocks, instead of being lost with the thread.
  constexpr size_t kSize = 208;  // a class no other test here uses
  std::vector<void*> given(3000);
  for (void*& b : given) b = THtPool::Allocate(kSize);
  std::thread([&] {
    for (void* b : given) THtPool::Free(b, kSize);
  }).join();
  std::sort(given.begin(), given.end());
  size_t again = 0;
  std::thread([&] {
    std::vector<void*> taken(2 * given.size());
    for (void*& b : taken) {
      b = THtPool::Allocate(kSize);
      again += std::binary_search(given.begin(), given.end(), b) ? 1 : 0;
    }
    for (void* b : taken) THtPool::Free(b, kSize);
  }).join();
  EXPECT_GT(again, given.size() / 2);
}

TEST(PoolThreads, BlocksFreedDuringAReleaseComeBackAsIfFreedOneByOne) {
#ifdef HT_POOL_ASAN
  GTEST_SKIP() << "a release changes nothing under AddressSanitizer";
#else
  // A tree's worth of blocks of mixed sizes (fewer than a sweep waits
  // for), given back in shuffled order inside a release, possibly nested
  // in another, and then asked for again in the same sizes. When nothing
  // else of the thread lives, they are carved in sequence again; when a
  // block taken before them still lives, each request gets the block of
  // its class that was freed last and not yet handed out again, as
  // without the release. Nothing freed during a release is handed out
  // before the outermost release ends.
  struct TCase {
    const char* Name;
    bool KeepOne;  // a block taken first stays in use throughout
    bool Nested;   // the frees happen in a release inside another
  };
  const TCase cases[] = {
      {"all free", false, false},
      {"all free, nested", false, true},
      {"one kept", true, false},
      {"one kept, nested", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::thread([&c] {
      // A first sweep, so that the next one waits for many blocks.
      THtPool::Free(THtPool::Allocate(16), 16);
      THtPool::Free(THtPool::Allocate(16), 16);
      std::mt19937 random(11);
      void* kept = c.KeepOne ? THtPool::Allocate(32) : nullptr;
      std::vector<TBlock> blocks;
      for (int i = 0; i < 2000; ++i) blocks.push_back(Take(random, uint64_t(i) << 16));
      std::vector<size_t> sizes;
      for (const TBlock& b : blocks) sizes.push_back(b.Size);
      std::shuffle(blocks.begin(), blocks.end(), random);
      // Per class, the blocks freed, last freed at the back.
      std::vector<std::vector<char*>> freed(THtPool::kMaxSize / THtPool::kGranule);
      auto cls = [](size_t size) { return (size - 1) / THtPool::kGranule; };
      {
        std::optional<THtPoolRelease> outer, inner;
        if (c.Nested) outer.emplace();
        inner.emplace();
        for (const TBlock& b : blocks) {
          THtPool::Free(b.Words, b.Size);
          freed[cls(b.Size)].push_back(reinterpret_cast<char*>(b.Words));
        }
        inner.reset();
        if (c.Nested) {
          // Only the inner release has ended: what it freed stays out of
          // reach.
          void* during = THtPool::Allocate(sizes[0]);
          const std::vector<char*>& same = freed[cls(sizes[0])];
          EXPECT_EQ(std::find(same.begin(), same.end(), during), same.end());
          THtPool::Free(during, sizes[0]);
          freed[cls(sizes[0])].push_back(static_cast<char*>(during));
          outer.reset();
        }
      }
      std::vector<char*> again;
      size_t lastFreed = 0;
      for (size_t size : sizes) {
        again.push_back(static_cast<char*>(THtPool::Allocate(size)));
        std::vector<char*>& same = freed[cls(size)];
        if (!same.empty()) {
          lastFreed += again.back() == same.back() ? 1 : 0;
          same.pop_back();
        }
        std::memset(again.back(), 0x5A, size);
      }
      if (c.KeepOne) {
        EXPECT_EQ(lastFreed, again.size());
      } else {
        // From the chunks the freed blocks lay in, in sequence.
        std::vector<uintptr_t> chunks;
        for (const TBlock& b : blocks) chunks.push_back(reinterpret_cast<uintptr_t>(b.Words) >> 16);
        std::sort(chunks.begin(), chunks.end());
        size_t inThem = 0;
        for (char* b : again) inThem += std::binary_search(chunks.begin(), chunks.end(), reinterpret_cast<uintptr_t>(b) >> 16) ? 1 : 0;
        EXPECT_EQ(inThem, again.size());
        size_t adjacent = 0;
        for (size_t i = 1; i < again.size(); ++i)
          adjacent += again[i] == again[i - 1] + (sizes[i - 1] + 15) / 16 * 16 ? 1 : 0;
        EXPECT_GT(adjacent, again.size() * 95 / 100);
      }
      for (size_t i = 0; i < again.size(); ++i) THtPool::Free(again[i], sizes[i]);
      THtPool::Free(kept, 32);
      EXPECT_EQ(THtPool::LiveBlocks(), 0);
    }).join();
  }
#endif
}

}  // namespace
}  // namespace ht
