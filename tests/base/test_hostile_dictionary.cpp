// String dictionaries fed keys chosen to collide: probes stay short.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/htdictionary.h"

using namespace ht;

namespace {

// Keys of 11 two-unit blocks, each block one of two whose contributions to
// HashTextChars are equal: 2^11 different keys with one hash.
std::vector<WString> CollidingKeys() {
  // k * 0x3E0F83E1 = 1 (mod 2^32) for k = 33: (c1, c2) and (c1 - 33, c2 + 1)
  // contribute alike.
  std::vector<WString> keys;
  for (int i = 0; i < 1 << 11; ++i) {
    WString key;
    for (int b = 0; b < 11; ++b) {
      const bool alt = (i >> b) & 1;
      key += WChar(alt ? 0x6000 - 33 : 0x6000);
      key += WChar(alt ? 0x6001 : 0x6000);
    }
    keys.push_back(key);
  }
  return keys;
}

struct TRec {
  WString Name;
};
using TRecDict = THtObjectDictionary<TRec, HtMemberKey<&TRec::Name>>;

// Every entry's distance from its home slot.
template <class Dict>
uint32_t MaxDisplacement(const Dict& d) {
  uint32_t worst = 0;
  for (int32_t i = 0; i < d.Capacity(); ++i) {
    const uint32_t key = uint32_t(d.Table()[i].Key);
    if (key == uint32_t(i)) continue;
    worst = std::max(worst, (uint32_t(i) - key - 1) & uint32_t(d.Mask()));
  }
  return worst;
}

TEST(DictionaryFlood, CollidingKeysKeepProbesShort) {
  const std::vector<WString> keys = CollidingKeys();
  const uint32_t hash = HashTextChars(keys[0]);
  for (const WString& k : keys) ASSERT_EQ(HashTextChars(k), hash);  // the hash itself is unchanged

  TRecDict d(0);
  for (const WString& k : keys) d.AddObject(std::make_unique<TRec>(TRec{k}));
  EXPECT_EQ(d.Count(), int32_t(keys.size()));
  EXPECT_LT(MaxDisplacement(d), 64u);  // all in one run of 2,048 before
  for (const WString& k : keys) EXPECT_TRUE(d.ContainsKey(k));
  EXPECT_FALSE(d.ContainsKey(u"absent"));
  // Replacing, removing and adding again go by the same keyed hash.
  d.Add(keys[5], std::make_unique<TRec>(TRec{keys[5]}));
  EXPECT_EQ(d.Count(), int32_t(keys.size()));
  EXPECT_NE(d.Remove(keys[7]), nullptr);
  EXPECT_FALSE(d.ContainsKey(keys[7]));
  EXPECT_EQ(d.Remove(keys[7]), nullptr);
  d.AddObject(std::make_unique<TRec>(TRec{keys[7]}));
  EXPECT_TRUE(d.ContainsKey(keys[7]));
  // Cleared, the table takes the callers' hash again.
  d.Clear(0);
  const int32_t slot = d.Add(u"x", std::make_unique<TRec>(TRec{u"x"}));
  EXPECT_EQ(uint32_t(d.Table()[slot].Key), HashTextChars(WStringView(u"x")));
}

TEST(DictionaryFlood, PointerTablesAndStringLists) {
  const std::vector<WString> keys = CollidingKeys();
  std::vector<TRec> recs;
  for (const WString& k : keys) recs.push_back(TRec{k});
  THtPointerDictionary<TRec, HtMemberKey<&TRec::Name>> p(0, &HashTextChars);
  for (TRec& r : recs) p.Add(r.Name, &r);
  EXPECT_LT(MaxDisplacement(p), 64u);
  for (const TRec& r : recs) {
    TRec* found = nullptr;
    ASSERT_TRUE(p.TryGetValue(r.Name, found));
    EXPECT_EQ(found, &r);
  }

  THtStringList<> list(0);
  for (const WString& k : keys) list.AddObject(k, nullptr);
  EXPECT_EQ(list.Count(), int32_t(keys.size()));
  EXPECT_LT(MaxDisplacement(list), 64u);
  int32_t pos = 0, seen = 0;
  while (list.GetNext(pos)) ++seen;
  EXPECT_EQ(seen, int32_t(keys.size()));
}

// Ordinary keys keep the caller's hash in their slots, and with it the slot
// order that iteration follows.
// The single-probe find-or-add switches to the keyed hash as adding does,
// and finds every key afterwards.
TEST(DictionaryFlood, FindOrAddOfCollidingKeys) {
  const std::vector<WString> keys = CollidingKeys();
  TRecDict d(0);
  int made = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (const WString& k : keys) {
      TRec* rec = d.FindOrAddWithHash(d.Hash(k), k, [&] {
        ++made;
        return std::make_unique<TRec>(TRec{k});
      });
      ASSERT_EQ(rec->Name, k);
    }
  EXPECT_EQ(made, int(keys.size()));
  EXPECT_EQ(d.Count(), int32_t(keys.size()));
  EXPECT_LT(MaxDisplacement(d), 64u);
  for (const WString& k : keys) EXPECT_TRUE(d.ContainsKey(k));
}

TEST(DictionaryFlood, OrdinaryKeysKeepTheirHash) {
  TRecDict d(0);
  for (int i = 0; i < 50000; ++i) {
    const WString name = u"item" + Utf8ToWide(std::to_string(i));
    const int32_t slot = d.Add(name, std::make_unique<TRec>(TRec{name}));
    ASSERT_EQ(uint32_t(d.Table()[slot].Key), HashTextChars(name));
  }
  for (int32_t i = 0; i < d.Capacity(); ++i) {
    if (d.Table()[i].Key == i) continue;
    ASSERT_EQ(uint32_t(d.Table()[i].Key), HashTextChars(d.Table()[i].Value->Name));
  }
}

}  // namespace
