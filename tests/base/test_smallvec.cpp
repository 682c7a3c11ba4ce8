// The vector with inline elements: the same results as std::vector for the
// same operations, across the move from inline elements to a pooled block,
// with every element built once and destroyed once (the strings are long
// enough to live on the heap, so a lost or doubled one is reported by the
// sanitizers), and with arguments that are the list's own elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/htutils_pool.h"
#include "base/htutils_smallvec.h"

namespace ht {
namespace {

using TList = THtSmallVector<std::string, 2>;

std::string Long(int I) { return "a string too long for the small-string buffer #" + std::to_string(I); }

TList Make(int N) {
  TList l;
  for (int i = 0; i < N; ++i) l.push_back(Long(i));
  return l;
}

std::vector<std::string> AsStd(const TList& L) { return std::vector<std::string>(L.begin(), L.end()); }

std::vector<std::string> MakeStd(int N) {
  std::vector<std::string> v;
  for (int i = 0; i < N; ++i) v.push_back(Long(i));
  return v;
}

TEST(SmallVector, CopiesAndMovesInlineAndPooledLists) {
  const int64_t blocks = THtPool::LiveBlocks();
  for (int n : {0, 1, 2, 3, 9}) {
    SCOPED_TRACE(n);
    TList a = Make(n);
    EXPECT_EQ(AsStd(a), MakeStd(n));
    EXPECT_EQ(a.capacity() > 2, n > 2);
    TList copied(a);
    EXPECT_EQ(AsStd(copied), MakeStd(n));
    TList moved(std::move(a));
    EXPECT_EQ(AsStd(moved), MakeStd(n));
    EXPECT_TRUE(a.empty());  // NOLINT: moved-from lists are empty
    a.push_back(Long(7));    // and usable
    TList assigned = Make(5);
    assigned = moved;
    EXPECT_EQ(AsStd(assigned), MakeStd(n));
    assigned = std::move(copied);
    EXPECT_EQ(AsStd(assigned), MakeStd(n));
  }
  EXPECT_EQ(THtPool::LiveBlocks(), blocks);
}

TEST(SmallVector, EditsMatchStdVector) {
  TList l = Make(3);
  std::vector<std::string> v = MakeStd(3);
  l.insert(l.begin() + 1, l.begin(), l.end());  // its own elements
  const std::vector<std::string> inserted = MakeStd(3);
  v.insert(v.begin() + 1, inserted.begin(), inserted.end());
  EXPECT_EQ(AsStd(l), v);
  l.erase(l.begin(), l.begin() + 2);
  v.erase(v.begin(), v.begin() + 2);
  EXPECT_EQ(AsStd(l), v);
  l.erase(l.end() - 1);
  v.erase(v.end() - 1);
  EXPECT_EQ(AsStd(l), v);
  l.resize(8, l[0]);  // grows past its block, filled from its own element
  v.resize(8, v[0]);
  EXPECT_EQ(AsStd(l), v);
  l.resize(1);
  v.resize(1);
  EXPECT_EQ(AsStd(l), v);
  l.emplace_back(l[0]);  // grows from inline with its own element
  l.emplace_back(l[0]);
  v.push_back(v[0]);
  v.push_back(v[0]);
  EXPECT_EQ(AsStd(l), v);
  l.assign(l.begin() + 1, l.end());
  EXPECT_EQ(AsStd(l), std::vector<std::string>(v.begin() + 1, v.end()));
  l.pop_back();
  EXPECT_EQ(l.size(), 1u);
  EXPECT_THROW(l.at(1), std::out_of_range);
  TList counted(3);
  EXPECT_EQ(AsStd(counted), std::vector<std::string>(3));
  TList filled(3, Long(1));
  EXPECT_EQ(AsStd(filled), std::vector<std::string>(3, Long(1)));
}

// Room made for a known count, from inline elements, from a block too
// small and from one large enough: the elements stay as they were, each
// moved once, with no block lost.
TEST(SmallVector, ReservesAFixedCount) {
  const int64_t blocks = THtPool::LiveBlocks();
  for (const int held : {0, 1, 2, 3, 5, 9}) {
    SCOPED_TRACE(held);
    TList l = Make(held);
    l.ReserveFixed<5>();
    EXPECT_GE(l.capacity(), 5u);
    EXPECT_EQ(AsStd(l), MakeStd(held));
    const std::string* kept = l.data();
    l.push_back(Long(held));
    if (held < 5) {
      EXPECT_EQ(l.data(), kept);  // the room was there
    }
    EXPECT_EQ(AsStd(l), MakeStd(held + 1));
  }
  EXPECT_EQ(THtPool::LiveBlocks(), blocks);
}

// The byte copies, for elements that own nothing: appended to a list of
// any kind, or assigned to a fresh one (exactly as many as given, in a block
// of their own past the inline room), or to a list that holds elements or
// a block already (the general way), with no block lost.
TEST(SmallVector, CopiesBytewise) {
  using TInts = THtSmallVector<int64_t, 2>;
  const int64_t blocks = THtPool::LiveBlocks();
  const std::vector<int64_t> source = {1, 2, 3, 4, 5, 6, 7};
  for (size_t count = 0; count <= source.size(); ++count) {
    SCOPED_TRACE(count);
    const std::vector<int64_t> expected(source.begin(), source.begin() + ptrdiff_t(count));
    TInts fresh;
    fresh.AssignBytewiseToEmpty(source.data(), count);
    EXPECT_EQ(std::vector<int64_t>(fresh.begin(), fresh.end()), expected);
    EXPECT_EQ(fresh.capacity(), std::max<size_t>(count, 2));
    for (const size_t held : {size_t(1), size_t(5)}) {
      TInts used(held, 9);
      used.AssignBytewiseToEmpty(source.data(), count);
      EXPECT_EQ(std::vector<int64_t>(used.begin(), used.end()), expected);
      TInts emptied(held, 9);
      emptied.clear();  // empty, its block kept when it has one
      emptied.AssignBytewiseToEmpty(source.data(), count);
      EXPECT_EQ(std::vector<int64_t>(emptied.begin(), emptied.end()), expected);
      TInts appended(held, 9);
      appended.AppendBytewise(source.data(), count);
      std::vector<int64_t> both(held, 9);
      both.insert(both.end(), expected.begin(), expected.end());
      EXPECT_EQ(std::vector<int64_t>(appended.begin(), appended.end()), both);
    }
  }
  EXPECT_EQ(THtPool::LiveBlocks(), blocks);
}

// A list on a block it was given (as a sheet gives its declarations room in
// its arena) keeps its elements there through moves and edits within the
// room, moves to a pooled block when it grows past it, and never gives the
// block to the pool: the pool's count of live blocks comes back even.
TEST(SmallVector, KeepsElementsOnAGivenBlockWithoutFreeingIt) {
  const int64_t blocks = THtPool::LiveBlocks();
  for (int n : {0, 1, 3}) {  // from inline and from a pooled block
    SCOPED_TRACE(n);
    alignas(std::string) unsigned char room[5 * sizeof(std::string)];
    std::string* given = reinterpret_cast<std::string*>(room);
    {
      TList l = Make(n);
      l.UseBlock(given, 5);
      EXPECT_TRUE(l.OnForeignBlock());
      EXPECT_EQ(l.data(), given);
      EXPECT_EQ(l.capacity(), 5u);
      EXPECT_EQ(AsStd(l), MakeStd(n));
      while (l.size() < 5) l.push_back(Long(int(l.size())));
      EXPECT_EQ(l.data(), given);
      TList moved(std::move(l));  // takes the block, still not its own
      EXPECT_TRUE(moved.OnForeignBlock());
      EXPECT_EQ(moved.data(), given);
      TList assigned = Make(4);
      assigned = std::move(moved);
      EXPECT_EQ(assigned.data(), given);
      EXPECT_EQ(AsStd(assigned), MakeStd(5));
      assigned.clear();
      assigned.push_back(Long(9));
      EXPECT_EQ(assigned.data(), given);
    }
    {
      TList l = Make(n);
      l.UseBlock(given, 5);
      while (l.size() < 6) l.push_back(Long(int(l.size())));  // past the room
      EXPECT_FALSE(l.OnForeignBlock());
      EXPECT_NE(l.data(), given);
      EXPECT_EQ(AsStd(l), MakeStd(6));
      TList copied(l);
      EXPECT_FALSE(copied.OnForeignBlock());
    }
    {
      TList l = Make(1);
      l.UseBlock(given, 5);
      l.reserve(8);
      EXPECT_FALSE(l.OnForeignBlock());
      TList again = Make(2);
      again.UseBlock(given, 5);  // a given block for another
      again = TList(Make(3));
      EXPECT_FALSE(again.OnForeignBlock());
      EXPECT_EQ(AsStd(again), MakeStd(3));
    }
  }
  EXPECT_EQ(THtPool::LiveBlocks(), blocks);
}

// A block taken straight from inline room (ReserveFixed, a byte copy into
// an empty list) is the list's own, whatever bytes its inline elements
// left where the list notes the kind of its block: it goes back to the
// pool, and nothing is lost.
TEST(SmallVector, ABlockTakenFromInlineRoomIsItsOwn) {
  using TInts = THtSmallVector<int64_t, 2>;
  const int64_t blocks = THtPool::LiveBlocks();
  const std::vector<int64_t> source = {1, 2, 3, 4, 5};
  for (const int64_t first : {int64_t(0), int64_t(1), int64_t(255)}) {
    SCOPED_TRACE(first);
    {
      TInts l(1, first);
      l.ReserveFixed<4>();
      EXPECT_FALSE(l.OnForeignBlock());
    }
    {
      TInts l(1, first);
      l.clear();  // the inline bytes stay
      l.AssignBytewiseToEmpty(source.data(), source.size());
      EXPECT_FALSE(l.OnForeignBlock());
      EXPECT_EQ(std::vector<int64_t>(l.begin(), l.end()), source);
    }
  }
  EXPECT_EQ(THtPool::LiveBlocks(), blocks);
}

}  // namespace
}  // namespace ht
