#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/htdictionary.h"

using namespace ht;

namespace {

// Object with a carried key that counts its live instances.
struct TItem {
  explicit TItem(WString key, int v = 0) : Key(std::move(key)), V(v) { ++live; }
  TItem(const TItem&) = delete;
  virtual ~TItem() { --live; }
  WString Key;
  int V;
  static inline int live = 0;
};
using TItemKey = HtMemberKey<&TItem::Key>;
using TItemDict = THtObjectDictionary<TItem, TItemKey>;
using TItemRefDict = THtObjectDictionary<TItem, TItemKey, false>;

std::unique_ptr<TItem> Item(const char16_t* key, int v = 0) { return std::make_unique<TItem>(key, v); }

// Test hash: the decimal number before '#' ("6#a" -> 6), to place entries
// on chosen homes (home = hash + 1).
uint32_t NumHash(const WChar* b, size_t n) {
  uint32_t h = 0;
  for (size_t i = 0; i < n && b[i] != u'#'; ++i) h = h * 10 + uint32_t(b[i] - u'0');
  return h;
}

// A weak hash whose homes crowd the end of the table, so runs wrap around.
uint32_t WrapHash(const WChar* b, size_t n) { return uint32_t(0) - RSHash(b, n) % 61; }

class DictTest : public ::testing::Test {
 protected:
  void SetUp() override { TItem::live = 0; }
  void TearDown() override { EXPECT_EQ(TItem::live, 0) << "owned objects leaked or double-freed"; }
};

// Every entry sits in the probe sequence of its home with runs ordered by
// home: right after an empty slot the displacement is 0, and it grows by at
// most 1 from one occupied slot to the next. Also checks Count.
template <class D>
::testing::AssertionResult RunOrderHolds(const D& d) {
  const uint32_t mask = uint32_t(d.Capacity() - 1);
  auto t = d.Table();
  auto empty = [&](uint32_t i) { return t[int32_t(i)].Key == int32_t(i); };
  auto disp = [&](uint32_t i) { return (i - uint32_t(t[int32_t(i)].Key) - 1) & mask; };
  int32_t occupied = 0;
  for (uint32_t i = 0; i <= mask; ++i) {
    if (empty(i)) continue;
    ++occupied;
    const uint32_t prev = (i - 1) & mask;
    const uint32_t limit = empty(prev) ? 0 : disp(prev) + 1;
    if (disp(i) > limit)
      return ::testing::AssertionFailure() << "slot " << i << " displacement " << disp(i) << " > " << limit;
  }
  if (occupied != d.Count()) return ::testing::AssertionFailure() << occupied << " occupied, Count " << d.Count();
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(DictHash, KnownValues) {
  struct Case { const char16_t* s; uint32_t chars, rs; };
  const Case cases[] = {
      {u"", 0, 0},
      {u"A", 0xFF060610, 65},
      {u"amp", 0x1A6A3A8D, 0xE489E1CC},
      {u"nbsp", 0x2DA1BCE9, 0x4452CDA9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HashTextChars(c.s), c.chars) << WideToUtf8(c.s);
    EXPECT_EQ(RSHash(c.s), c.rs) << WideToUtf8(c.s);
  }
}

TEST(DictHash, TextBytesHashesWholeUnits) {
  // Unaligned buffer holding "nbsp" after one byte.
  const WString s = u"nbsp";
  std::vector<unsigned char> buf(1 + s.size() * 2 + 1, 0xAB);
  std::memcpy(buf.data() + 1, s.data(), s.size() * 2);
  const void* p = buf.data() + 1;
  EXPECT_EQ(HashTextBytes(p, 8), HashTextChars(u"nbsp"));
  EXPECT_EQ(HashTextBytes(p, 7), HashTextChars(u"nbs"));  // the odd byte is ignored
  EXPECT_EQ(HashTextBytes(p, 0), 0u);
  EXPECT_EQ(HashTextBytes(p, -5), 0u);
}

TEST(DictCapacity, CapacityFor) {
  struct Case { int32_t requested, count, capacity; };
  const Case cases[] = {
      {0, 0, 4},           {-7, 0, 4},        {2, 0, 4},       {3, 0, 8},   {142, 0, 256},
      {2125, 0, 4096},     {0, 6, 16},        {100001, 0, 262144},
      {0, 100001, 131072},  // 7/8 load once more than 100,000 entries are held
      {HtDictMaxCapacity, 0, HtDictMaxCapacity},
  };
  for (const auto& c : cases) EXPECT_EQ(DictCapacityFor(c.requested, c.count), c.capacity) << c.requested << "/" << c.count;
  EXPECT_THROW(DictCapacityFor(HtDictMaxCapacity + 1, 0), EOutOfMemory);
  EXPECT_THROW(THtIdPointerDictionary<> d(HtDictMaxCapacity + 1), EOutOfMemory);
}

TEST(DictCapacity, LimitsAndGrowth) {
  struct Case { int32_t created, capacity, limit; };
  for (const Case c : {Case{0, 4, 3}, Case{142, 256, 192}, Case{2125, 4096, 3072}}) {
    THtIdPointerDictionary<> d(c.created);
    EXPECT_EQ(d.Capacity(), c.capacity);
    EXPECT_EQ(d.Limit(), c.limit);
  }

  // From capacity 4: doubling at 3/4 load until more than 100,000 entries
  // are held at a resize, then at 7/8 load.
  THtIdPointerDictionary<> d(0);
  int marker = 0;
  struct Step { int32_t count, capacity, limit; };
  const Step steps[] = {{3, 4, 3},
                        {4, 8, 6},
                        {98304, 131072, 98304},
                        {98305, 262144, 196608},
                        {229376, 262144, 196608},
                        {229377, 524288, 458752}};
  int32_t key = 0;
  for (const Step& s : steps) {
    while (d.Count() < s.count) d.SetValue(key++, &marker);
    EXPECT_EQ(d.Capacity(), s.capacity) << s.count;
    EXPECT_EQ(d.Limit(), s.limit) << s.count;
  }
  for (int32_t k = 0; k < key; k += 997) EXPECT_GE(d.FindIndex(k), 0) << k;
  EXPECT_LT(d.FindIndex(key), 0);

  d.SetCapacity(0);  // never shrinks while holding entries
  EXPECT_EQ(d.Capacity(), 524288);
  d.Clear(0);
  EXPECT_EQ(d.Capacity(), 4);
  EXPECT_EQ(d.Limit(), 3);
  d.SetCapacity(150000);  // empty: sized at 3/4 load
  EXPECT_EQ(d.Capacity(), 262144);
  EXPECT_EQ(d.Limit(), 196608);
}

TEST_F(DictTest, IdKeysNearSlotIndexes) {
  // Key k lives first at slot k + 1: the slot numbered like the key never
  // holds it, so keys equal to slot indexes never look empty.
  THtIdObjectDictionary<TItem> d(5);
  ASSERT_EQ(d.Capacity(), 8);
  const int32_t keys[] = {0, 1, 2, 3, 4, -1};
  for (int32_t k : keys) EXPECT_EQ(d.Add(k, Item(u"")), (k + 1) & 7) << k;
  for (int32_t k : keys) EXPECT_EQ(d.FindIndex(k), (k + 1) & 7) << k;
  EXPECT_EQ(d.FindIndex(5), ~6);
  EXPECT_EQ(d.FindIndex(7), ~1);          // home 0 is taken by -1; slot 1's resident is at home
  EXPECT_EQ(d.FindIndex(INT32_MAX), ~1);  // home 0 as well
  EXPECT_EQ(d.FindIndex(INT32_MIN), ~2);  // home 1
  EXPECT_TRUE(RunOrderHolds(d));
  EXPECT_EQ(TItem::live, 6);
}

TEST_F(DictTest, IdAddOfPresentKeyKeepsOldObject) {
  THtIdObjectDictionary<TItem> owning(0);
  const int32_t slot = owning.Add(5, Item(u"old"));
  ASSERT_GE(slot, 0);
  EXPECT_EQ(owning.Add(5, Item(u"new")), ~slot);
  EXPECT_EQ(owning.Table()[slot].Value->Key, u"old");
  EXPECT_EQ(TItem::live, 1);  // the rejected object was not kept
  EXPECT_EQ(owning.Count(), 1);

  TItem mine(u"mine");
  THtIdObjectDictionary<TItem, false> refs(0);
  EXPECT_GE(refs.Add(5, &mine), 0);
  TItem other(u"other");
  EXPECT_LT(refs.Add(5, &other), 0);
  EXPECT_EQ(refs.Table()[refs.FindIndex(5)].Value, &mine);

  THtIdPointerDictionary<TItem> ptrs(0);
  const int32_t ps = ptrs.SetValue(9, &mine);
  EXPECT_EQ(ptrs.SetValue(9, &other), ps);  // pointer dictionaries replace
  EXPECT_EQ(ptrs.Table()[ps].Value, &other);
  EXPECT_EQ(ptrs.Count(), 1);
}

TEST_F(DictTest, StringAddOfPresentKeyReplaces) {
  TItemDict owning(0);
  const int32_t slot = owning.Add(u"k", Item(u"k", 1));
  EXPECT_EQ(owning.Add(u"k", Item(u"k", 2)), slot);
  EXPECT_EQ(TItem::live, 1);  // the replaced object is freed
  EXPECT_EQ(owning.Table()[slot].Value->V, 2);
  TItem* third = owning.AddObject(Item(u"k", 3));
  EXPECT_EQ(owning.Table()[slot].Value, third);
  EXPECT_EQ(TItem::live, 1);
  EXPECT_EQ(owning.Count(), 1);
  EXPECT_EQ(owning.HashFunc(), THtHashFunc(&HashTextChars));  // the default

  TItem a(u"k", 1), b(u"k", 2);
  TItemRefDict refs(0);
  refs.AddObject(&a);
  refs.AddObject(&b);  // replaced, not freed (the stack objects would crash)
  EXPECT_EQ(refs.Table()[refs.FindIndex(refs.Hash(u"k"), u"k")].Value, &b);
  EXPECT_EQ(refs.Remove(u"k"), &b);
  EXPECT_EQ(refs.Remove(u"k"), nullptr);
}

// FindOrAddWithHash looks up and inserts with one probe: a present key
// keeps its object (Make is not called), an absent one is filed where the
// probe stopped, also when the insertion grows the table or shifts a run
// across the end, and keys of one hash and one size that differ in one
// character, or that are a prefix of each other, stay apart.
TEST_F(DictTest, FindOrAddFindsOrFilesWithOneProbe) {
  TItemDict d(5, &NumHash);
  ASSERT_EQ(d.Capacity(), 8);
  int made = 0;
  auto findOrAdd = [&](const char16_t* k, int v) {
    return d.FindOrAddWithHash(d.Hash(k), k, [&] {
      ++made;
      return Item(k, v);
    });
  };
  // Homes 7 (hash 6), 0 and 6: one run from slot 6 across the end, until
  // the seventh key grows the table.
  const std::vector<const char16_t*> keys = {u"6#ab", u"6#ac", u"7#a", u"5#a", u"6#a", u"6#abc", u"7#b"};
  for (size_t i = 0; i < keys.size(); ++i) {
    TItem* item = findOrAdd(keys[i], int(i));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Key, keys[i]);
    EXPECT_EQ(item->V, int(i));
    EXPECT_TRUE(RunOrderHolds(d)) << WideToUtf8(keys[i]);
  }
  EXPECT_EQ(made, int(keys.size()));
  EXPECT_EQ(d.Capacity(), 16);
  for (size_t i = 0; i < keys.size(); ++i) {
    TItem* again = findOrAdd(keys[i], 100);
    EXPECT_EQ(again->V, int(i)) << WideToUtf8(keys[i]);
    const int32_t slot = d.FindIndex(d.Hash(keys[i]), keys[i]);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(d.Table()[slot].Value, again);
  }
  EXPECT_EQ(made, int(keys.size()));
  EXPECT_EQ(d.Count(), int32_t(keys.size()));
  EXPECT_EQ(TItem::live, int(keys.size()));
  EXPECT_FALSE(d.ContainsKey(u"6#ad"));
  EXPECT_FALSE(d.ContainsKey(u"6#"));

  // Beside an ordinary dictionary's adds: the same table and contents.
  TItemDict a(0), b(0);
  for (int i = 0; i < 300; ++i) {
    const WString k = u"key" + Utf8ToWide(std::to_string(i % 170));
    a.FindOrAddWithHash(a.Hash(k), k, [&] { return std::make_unique<TItem>(k, i); });
    if (!b.ContainsKey(k)) b.Add(k, std::make_unique<TItem>(k, i));
  }
  ASSERT_EQ(a.Capacity(), b.Capacity());
  EXPECT_EQ(a.Count(), 170);
  for (int32_t i = 0; i < a.Capacity(); ++i) {
    ASSERT_EQ(a.Table()[i].Key, b.Table()[i].Key);
    if (a.Table()[i].Key != i) {
      EXPECT_EQ(a.Table()[i].Value->Key, b.Table()[i].Value->Key);
      EXPECT_EQ(a.Table()[i].Value->V, b.Table()[i].Value->V);
    }
  }
}

TEST_F(DictTest, InsertAndRemoveShiftAcrossTableEnd) {
  // Capacity 8; hash h has home h + 1. Entries of homes 6, 7 and 0 form one
  // run across the end; the second home-6 entry arrives last and must be
  // shifted in at slot 7, moving the entries of slots 7, 0 and 1 up.
  TItemDict d(5, &NumHash);
  ASSERT_EQ(d.Capacity(), 8);
  for (const char16_t* k : {u"6#a", u"7#a", u"7#b", u"5#a", u"5#b"}) d.AddObject(Item(k));
  auto layout = [&] {
    std::vector<WString> out(8);
    for (int32_t i = 0; i < 8; ++i)
      if (d.Table()[i].Key != i) out[size_t(i)] = d.Table()[i].Value->Key;
    return out;
  };
  EXPECT_EQ(layout(), (std::vector<WString>{u"6#a", u"7#a", u"7#b", u"", u"", u"", u"5#a", u"5#b"}));
  EXPECT_TRUE(RunOrderHolds(d));

  std::unique_ptr<TItem> removed = d.Remove(u"5#a");  // every follower moves back one slot
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->Key, u"5#a");
  EXPECT_EQ(TItem::live, 5);  // handed to the caller, not freed
  EXPECT_EQ(layout(), (std::vector<WString>{u"7#a", u"7#b", u"", u"", u"", u"", u"5#b", u"6#a"}));
  EXPECT_FALSE(d.Remove(u"5#a"));
  EXPECT_FALSE(d.Remove(u"3#a"));
}

TEST_F(DictTest, RemoveAnyMemberOfWrappingRun) {
  // Capacity 16; one run over slots 13..6 across the end, with equal
  // hashes of different keys, and a last entry that sits on its home (the
  // backward shift must stop before it).
  const std::vector<const char16_t*> keys = {u"12#a", u"12#b", u"13#a", u"15#a", u"15#b",
                                             u"15#c", u"0#a",  u"1#a",  u"3#a",  u"5#a"};
  for (const char16_t* victim : keys) {
    TItemDict d(9, &NumHash);
    ASSERT_EQ(d.Capacity(), 16);
    for (const char16_t* k : keys) d.AddObject(Item(k));
    ASSERT_TRUE(RunOrderHolds(d));
    EXPECT_TRUE(d.Remove(victim)) << WideToUtf8(victim);
    EXPECT_FALSE(d.ContainsKey(victim));
    for (const char16_t* k : keys)
      if (k != victim) {
        EXPECT_TRUE(d.ContainsKey(k)) << WideToUtf8(k) << " after removing " << WideToUtf8(victim);
      }
    EXPECT_TRUE(RunOrderHolds(d)) << WideToUtf8(victim);
  }
}

TEST_F(DictTest, ClearKeepsOrResizesAndFreesOwned) {
  TItemDict d(0);
  for (const char16_t* k : {u"a", u"b", u"c"}) d.AddObject(Item(k));
  d.Clear(2);  // same capacity: emptied in place
  EXPECT_EQ(TItem::live, 0);
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.Capacity(), 4);
  EXPECT_FALSE(d.ContainsKey(u"a"));
  for (const char16_t* k : {u"a", u"b", u"c", u"d"}) d.AddObject(Item(k));
  EXPECT_EQ(d.Capacity(), 8);
  d.Clear(100);  // another capacity: a new table
  EXPECT_EQ(TItem::live, 0);
  EXPECT_EQ(d.Capacity(), 256);
  EXPECT_EQ(d.Limit(), 192);
  int32_t pos = 0;
  EXPECT_EQ(d.GetNext(pos), nullptr);
  EXPECT_EQ(pos, 256);
  d.AddObject(Item(u"x"));  // still usable; the destructor frees it
  EXPECT_TRUE(d.ContainsKey(u"x"));

  THtIdPointerDictionary<> p(0);
  p.SetValue(1, nullptr);
  p.Clear(0);
  EXPECT_EQ(p.Count(), 0);
  EXPECT_LT(p.FindIndex(1), 0);
}

TEST_F(DictTest, GetNextGoesInSlotOrder) {
  THtIdObjectDictionary<TItem> d(5);
  ASSERT_EQ(d.Capacity(), 8);
  d.Add(4, Item(u"four"));  // slot 5
  d.Add(1, Item(u"one"));   // slot 2
  int32_t pos = 0;
  TItem* first = d.GetNext(pos);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Key, u"one");
  EXPECT_EQ(pos, 3);
  TItem* second = d.GetNext(pos);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Key, u"four");
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(d.GetNext(pos), nullptr);
  EXPECT_EQ(pos, d.Capacity());
}

TEST(DictPointer, LookupsByStringAndBuffer) {
  struct TRec {
    const char16_t* Name;
    int Code;
  };
  struct TRecKey {
    WStringView operator()(const TRec& r) const { return r.Name; }
  };
  static const TRec recs[] = {{u"nbsp", 160}, {u"amp", 38}, {u"lt", 60}, {u"nbs", 1}};
  THtPointerDictionary<const TRec, TRecKey> d(4);
  EXPECT_EQ(d.HashFunc(), THtHashFunc(&RSHash));  // the default
  for (const TRec& r : recs) EXPECT_GE(d.Add(r.Name, &r), 0);

  const TRec* p = nullptr;
  EXPECT_TRUE(d.TryGetValue(u"amp", p));
  EXPECT_EQ(p->Code, 38);
  EXPECT_FALSE(d.TryGetValue(u"AMP", p));
  EXPECT_EQ(p, nullptr);
  const WString buf = u"nbspx";  // keys in a buffer: the length decides
  EXPECT_TRUE(d.TryGetValueBuf(buf.data(), 4, p));
  EXPECT_EQ(p->Code, 160);
  EXPECT_TRUE(d.TryGetValueBuf(buf.data(), 3, p));
  EXPECT_EQ(p->Code, 1);
  EXPECT_FALSE(d.TryGetValueBuf(buf.data(), 5, p));
  EXPECT_EQ(d.FindIndexBuf(RSHash(buf.data(), 2), buf.data(), 2) < 0, true);

  static const TRec amp2{u"amp", 99};
  const int32_t slot = d.FindIndex(RSHash(u"amp"), u"amp");
  EXPECT_EQ(d.AddWithHash(RSHash(u"amp"), u"amp", &amp2), slot);  // replaces
  EXPECT_EQ(d.Table()[slot].Value, &amp2);
  EXPECT_EQ(d.Count(), 4);
}

TEST(DictStringList, AddObjectReplacesPairByExactName) {
  int x = 1, y = 2;
  THtStringList<int> list(31);
  EXPECT_EQ(list.HashFunc(), THtHashFunc(&HashTextChars));
  list.AddObject(u"Arial", &x);
  list.AddObject(u"Arial", &y);  // the first pair is freed (ASan would report a leak)
  list.AddObject(u"arial", nullptr);
  EXPECT_EQ(list.Count(), 2);
  const int32_t slot = list.FindIndex(list.Hash(u"Arial"), u"Arial");
  ASSERT_GE(slot, 0);
  EXPECT_EQ(list.Table()[slot].Value->Obj, &y);
  EXPECT_TRUE(list.ContainsKey(u"arial"));
  EXPECT_FALSE(list.ContainsKey(u"ARIAL"));
}

// Interleaved adds, replacements and removals against std::unordered_map,
// with a strong hash and with a weak one whose runs wrap across the end.
TEST_F(DictTest, RandomisedAgainstUnorderedMap) {
  for (THtHashFunc hash : {THtHashFunc(&RSHash), THtHashFunc(&WrapHash)}) {
    std::mt19937 rng(12345);
    std::vector<WString> universe;
    for (int i = 0; i < 1500; ++i) {
      WString s;
      const int len = 1 + int(rng() % 8);
      for (int j = 0; j < len; ++j) s.push_back(WChar(u'a' + rng() % 26));
      universe.push_back(s);
    }
    TItemDict d(0, hash);
    std::unordered_map<WString, int> model;
    for (int op = 0; op < 12000; ++op) {
      const WString& k = universe[rng() % universe.size()];
      if (rng() % 3 != 0) {
        d.Add(k, std::make_unique<TItem>(k, op));
        model[k] = op;
      } else {
        std::unique_ptr<TItem> got = d.Remove(k);
        EXPECT_EQ(bool(got), model.erase(k) == 1) << WideToUtf8(k);
      }
      if (op % 400 == 0 || op == 11999) {
        ASSERT_EQ(d.Count(), int32_t(model.size()));
        ASSERT_TRUE(RunOrderHolds(d)) << "op " << op;
        for (const WString& u : universe) {
          const int32_t slot = d.FindIndex(d.Hash(u), u);
          auto it = model.find(u);
          ASSERT_EQ(slot >= 0, it != model.end()) << WideToUtf8(u) << " op " << op;
          if (slot >= 0) {
            ASSERT_EQ(d.Table()[slot].Value->V, it->second);
          }
        }
      }
    }
    std::set<WString> seen;
    int32_t pos = 0;
    while (TItem* item = d.GetNext(pos)) seen.insert(item->Key);
    EXPECT_EQ(seen.size(), model.size());
    EXPECT_EQ(TItem::live, int(model.size()));
  }
}

TEST(DictIdPointer, RandomisedGrowthKeepsEveryKey) {
  std::mt19937 rng(7);
  THtIdPointerDictionary<> d(0);
  std::unordered_map<int32_t, void*> model;
  static char marks[64];
  for (int i = 0; i < 20000; ++i) {
    // Small keys collide with slot indexes; a few extreme ones wrap.
    const int32_t key = i % 5 == 0 ? int32_t(rng()) : int32_t(rng() % 30000) - 100;
    void* v = &marks[rng() % 64];
    d.SetValue(key, v);
    model[key] = v;
    if (i % 2500 == 0) {
      ASSERT_TRUE(RunOrderHolds(d));
    }
  }
  ASSERT_EQ(d.Count(), int32_t(model.size()));
  ASSERT_TRUE(RunOrderHolds(d));
  for (const auto& [k, v] : model) {
    const int32_t slot = d.FindIndex(k);
    ASSERT_GE(slot, 0) << k;
    ASSERT_EQ(d.Table()[slot].Value, v);
  }
}
