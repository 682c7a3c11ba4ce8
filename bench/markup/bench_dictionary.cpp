// Lookups in the hash dictionaries against std::unordered_map over the same
// keys: ~2,000 short entity-like names (hits and misses) and ~2,000 code
// point keys. Each iteration looks up every query once, in shuffled order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/htdictionary.h"

using namespace ht;

namespace {

// The dictionaries store pointers to these records and read the key through the Name member, so a
// record must stay in place and keep its name while a dictionary refers to it.
struct TRec {
  WString Name;
  int32_t Code;
};
using TRecKey = HtMemberKey<&TRec::Name>;

constexpr int kKeys = 2125;

WString RandomName(std::mt19937& rng) {
  static constexpr char16_t kChars[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  WString s;
  const int len = 2 + int(rng() % 7);  // 2..8 characters, like entity and tag names
  // The first character comes from the 26 lower-case letters, the others from all 62 characters.
  // Indexing by % 62 also keeps the literal's closing zero out of the names.
  s.push_back(kChars[rng() % 26]);
  for (int i = 1; i < len; ++i) s.push_back(kChars[rng() % 62]);
  return s;
}

// The keys and queries shared by all benchmarks here. The seed is fixed, so the random draws
// repeat from run to run and the containers are compared on equal data.
struct TCorpus {
  std::vector<TRec> recs;
  std::vector<WString> hits, misses;
  std::vector<int32_t> idHits, idMisses;

  TCorpus() {
    std::mt19937 rng(2125);
    // The sets drop repeated draws, so the loops run until there are exactly kKeys distinct names
    // and as many distinct codes.
    std::unordered_set<WString> names;
    while (names.size() < size_t(kKeys)) names.insert(RandomName(rng));
    std::unordered_set<int32_t> codes;
    while (codes.size() < size_t(kKeys)) codes.insert(int32_t(rng() % 0x20000));
    // Both sets hold kKeys entries, so stepping through the codes alongside the names cannot run
    // past the end.
    auto code = codes.begin();
    for (const WString& n : names) recs.push_back({n, *code++});
    for (const TRec& r : recs) {
      hits.push_back(r.Name);
      idHits.push_back(r.Code);
    }
    // Half near misses (a name with its last character changed), half
    // unrelated names.
    for (size_t i = 0; misses.size() < size_t(kKeys); ++i) {
      // Even i takes a real name, odd i a fresh random one. hits is still in record order here, as
      // the shuffle comes last.
      WString m = i % 2 ? RandomName(rng) : hits[i % hits.size()];
      // The new last character lies between '!' (33) and 'z' (33 + 89 = 122), so it can turn out
      // to be the old one or give another real name. The check below drops such results, and the
      // loop runs on until enough misses are found.
      if (i % 2 == 0) m.back() = WChar(u'!' + rng() % 90);
      if (!names.count(m)) misses.push_back(m);
    }
    while (idMisses.size() < size_t(kKeys)) {
      const int32_t k = int32_t(rng() % 0x20000);
      if (!codes.count(k)) idMisses.push_back(k);
    }
    // Without the shuffle the hits would be asked for in the order the records were inserted,
    // which could favour a container through its memory layout.
    std::shuffle(hits.begin(), hits.end(), rng);
    std::shuffle(idHits.begin(), idHits.end(), rng);
  }
};

// Built on first use. The benchmarks first call this while filling their container, ahead of the
// timed loop, so the cost of building the corpus is not measured.
const TCorpus& Corpus() {
  static const TCorpus corpus;
  return corpus;
}

const std::vector<WString>& StringQueries(bool hit) { return hit ? Corpus().hits : Corpus().misses; }
const std::vector<int32_t>& IdQueries(bool hit) { return hit ? Corpus().idHits : Corpus().idMisses; }

// String keys: pointer dictionary with RSHash (as the entity table).
void BM_StringPointerDict(benchmark::State& state) {
  THtPointerDictionary<const TRec, TRecKey> dict(kKeys, &RSHash);
  // Filling happens before the timed loop, so only lookups count. The dictionary gets the address
  // of a record inside the static corpus, which outlives it.
  for (const TRec& r : Corpus().recs) dict.Add(r.Name, &r);
  const auto& queries = StringQueries(state.range(0) != 0);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const WString& q : queries) {
      // p is set by the lookup and read only when that returns true. Adding up Code makes each hit
      // touch its record, as a real caller would.
      const TRec* p;
      if (dict.TryGetValue(q, p)) sum += p->Code;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
}

// String keys: non-owning object dictionary with the default HashTextChars,
// the caller hashing once and probing with FindIndex.
void BM_StringObjectDict(benchmark::State& state) {
  // With false as the last argument the dictionary does not own its objects; the records belong to
  // the corpus vector and must not be deleted through it.
  THtObjectDictionary<const TRec, TRecKey, false> dict(kKeys);
  for (const TRec& r : Corpus().recs) dict.AddObject(&r);
  const auto& queries = StringQueries(state.range(0) != 0);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const WString& q : queries) {
      // The result is a slot in Table(), or negative when the key is absent, so it has to be
      // tested before it is used as an index.
      const int32_t slot = dict.FindIndex(HashTextChars(q), q);
      if (slot >= 0) sum += dict.Table()[slot].Value->Code;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
}

// The baseline for both string dictionaries: same records, same queries and the same sum, with the
// standard library's default hash for the string type.
void BM_StringUnorderedMap(benchmark::State& state) {
  std::unordered_map<WString, const TRec*> map;
  for (const TRec& r : Corpus().recs) map.emplace(r.Name, &r);
  const auto& queries = StringQueries(state.range(0) != 0);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const WString& q : queries) {
      auto it = map.find(q);
      if (it != map.end()) sum += it->second->Code;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
}

// Integer keys: code point -> record (as the reverse entity table).
void BM_IdPointerDict(benchmark::State& state) {
  THtIdPointerDictionary<const TRec> dict(kKeys);
  // Codes are distinct, so no record replaces another and each code in idHits has its own entry.
  for (const TRec& r : Corpus().recs) dict.SetValue(r.Code, &r);
  const auto& queries = IdQueries(state.range(0) != 0);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t q : queries) {
      const int32_t slot = dict.FindIndex(q);
      if (slot >= 0) sum += dict.Table()[slot].Value->Code;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
}

// The baseline for integer keys, doing the same work per query as BM_IdPointerDict.
void BM_IdUnorderedMap(benchmark::State& state) {
  std::unordered_map<int32_t, const TRec*> map;
  for (const TRec& r : Corpus().recs) map.emplace(r.Code, &r);
  const auto& queries = IdQueries(state.range(0) != 0);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t q : queries) {
      auto it = map.find(q);
      if (it != map.end()) sum += it->second->Code;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
}

}  // namespace

// Argument: 1 = hits, 0 = misses.
BENCHMARK(BM_StringPointerDict)->Arg(1)->Arg(0);
BENCHMARK(BM_StringObjectDict)->Arg(1)->Arg(0);
BENCHMARK(BM_StringUnorderedMap)->Arg(1)->Arg(0);
BENCHMARK(BM_IdPointerDict)->Arg(1)->Arg(0);
BENCHMARK(BM_IdUnorderedMap)->Arg(1)->Arg(0);
