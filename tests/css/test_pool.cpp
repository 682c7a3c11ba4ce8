// The record store: blocks of every size class are distinct, aligned and
// reused; blocks freed on another thread, or left by a thread that ended,
// serve later allocations. Sanitizer builds poison free blocks, so a
// block handed out twice or written after its free is reported here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "css/htmlcss_pool.h"

namespace ht {
namespace {

struct TBlock {
  void* Ptr;
  size_t Size;
};

std::vector<TBlock> AllocateMany(size_t Size, size_t Count) {
  std::vector<TBlock> blocks;
  for (size_t i = 0; i < Count; ++i) {
    void* p = CSSRecordAllocate(Size);
    std::memset(p, int(i & 0xFF), Size);
    blocks.push_back({p, Size});
  }
  return blocks;
}

void FreeAll(const std::vector<TBlock>& Blocks) {
  for (const TBlock& b : Blocks) CSSRecordFree(b.Ptr, b.Size);
}

TEST(CSSRecordStore, BlocksAreDistinctAlignedAndKeepTheirContents) {
  std::vector<TBlock> all;
  // Several slabs' worth of the sizes records have, the edges of the size
  // classes and a size for the general heap.
  for (size_t size : {1u, 16u, 17u, 216u, 248u, 512u, 513u, 4000u}) {
    auto blocks = AllocateMany(size, 700);
    all.insert(all.end(), blocks.begin(), blocks.end());
  }
  std::set<uintptr_t> starts;
  for (const TBlock& b : all) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Ptr) % 16, 0u);
    starts.insert(reinterpret_cast<uintptr_t>(b.Ptr));
  }
  EXPECT_EQ(starts.size(), all.size());
  // Each block kept its own fill: no two overlap.
  for (size_t i = 0; i < all.size(); ++i) {
    const auto* bytes = static_cast<const unsigned char*>(all[i].Ptr);
    const unsigned char fill = static_cast<unsigned char>((i % 700) & 0xFF);
    EXPECT_EQ(bytes[0], fill);
    EXPECT_EQ(bytes[all[i].Size - 1], fill);
  }
  FreeAll(all);
}

TEST(CSSRecordStore, FreedBlocksAreReused) {
  auto first = AllocateMany(216, 50);
  std::set<void*> freed;
  for (const TBlock& b : first) freed.insert(b.Ptr);
  FreeAll(first);
  auto second = AllocateMany(216, 50);
  for (const TBlock& b : second) EXPECT_TRUE(freed.count(b.Ptr)) << "a new block instead of a freed one";
  FreeAll(second);
}

TEST(CSSRecordStore, BlocksCrossThreads) {
  // Made on one thread, freed on another.
  std::vector<TBlock> made;
  std::thread maker([&] { made = AllocateMany(248, 3000); });
  maker.join();
  FreeAll(made);
  // A thread that frees blocks and ends leaves them to the next thread that
  // needs blocks of that size.
  std::set<void*> left;
  std::thread leaver([&] {
    auto blocks = AllocateMany(480, 100);
    for (const TBlock& b : blocks) left.insert(b.Ptr);
    FreeAll(blocks);
  });
  leaver.join();
  std::vector<TBlock> reused;
  std::thread taker([&] { reused = AllocateMany(480, 100); });
  taker.join();
  // Without the hand-over the taker would cut a slab of its own.
  size_t found = 0;
  for (const TBlock& b : reused) found += left.count(b.Ptr);
  EXPECT_GT(found, 0u);
  FreeAll(reused);
}

}  // namespace
}  // namespace ht
