#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/htutils_strings.h"

using namespace ht;

namespace {

std::string Utf8(const TFastString& s) { return WideToUtf8(s.AsText()); }

}  // namespace

// ---------------------------------------------------------------------------
// TFastString
// ---------------------------------------------------------------------------

TEST(FastString, NewBuilderIsEmptyAndAllocatesNothing) {
  TFastString s(1024);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.LastChar(), 0);
  EXPECT_TRUE(s.AsText().empty());
  EXPECT_FALSE(s.EndsWith(u""));
  s.Add(u"").Add("").AddSpaces(0).AddSpaces(-3);
  EXPECT_EQ(s.ChunkCount(), 0);
  EXPECT_EQ(s.GetLength(), 0);
}

TEST(FastString, PiecesAreNeverSplitAcrossChunks) {
  TFastString s(4);
  s.Add(u"abc").Add(u"de");
  EXPECT_EQ(s.ChunkCount(), 2);  // "de" does not fit the one unit left
  EXPECT_EQ(s.AsText(), u"abcde");
  EXPECT_EQ(s.LastChar(), u'e');
  EXPECT_TRUE(s.EndsWith(u"cde"));  // spans both chunks
  EXPECT_TRUE(s.EndsWith(u"abcde"));
  EXPECT_TRUE(s.EndsWith(u""));
  EXPECT_FALSE(s.EndsWith(u"bde"));
  EXPECT_FALSE(s.EndsWith(u"xabcde"));

  s.RemoveLast(3);  // more than the current chunk holds: rebuilt
  EXPECT_EQ(s.AsText(), u"ab");
  EXPECT_EQ(s.ChunkCount(), 1);
  s.RemoveLast(10);
  EXPECT_EQ(s.AsText(), u"");
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.LastChar(), 0);

  // A piece larger than MinChunk gets a chunk of its own size.
  s.Add(u"0123456789").AddChar(u'x');
  EXPECT_EQ(s.ChunkCount(), 2);
  EXPECT_EQ(s.AsText(), u"0123456789x");
}

TEST(FastString, LastCharAndRemoveLastInsideCurrentChunk) {
  TFastString s(4);
  s.Add(u"abc").Add(u"de");
  s.RemoveLast(2);  // current chunk now empty, earlier chunk untouched
  EXPECT_EQ(s.ChunkCount(), 2);
  EXPECT_EQ(s.LastChar(), u'c');
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_TRUE(s.EndsWith(u"bc"));
  s.AddChar(u'z');  // goes on in the current chunk
  EXPECT_EQ(s.AsText(), u"abcz");
  s.RemoveLast(0);
  EXPECT_EQ(s.AsText(), u"abcz");
}

TEST(FastString, ChainedAddsOfEveryKind) {
  TFastString s(8);
  s.Add(u"<p").AddChar(u' ').Add("class").AddCharPair(u'=', u'"').Add(std::string("x y")).AddChar(u'"')
      .AddSpaces(2).AddFloat(2, 1.5).Add(WString(u"\u00e9")).Add("\xE9");
  EXPECT_EQ(s.AsText(), u"<p class=\"x y\"  1.5\u00e9\u00e9");
  // Reading does not change the builder.
  EXPECT_EQ(s.AsText(), s.AsText());
  WString out = u"stale";
  s.GetText(out);
  EXPECT_EQ(out, s.AsText());
}

TEST(FastString, ManyAppendsMatchReference) {
  std::mt19937 rng(7);
  TFastString s(7);
  WString ref;
  for (int i = 0; i < 3000; ++i) {
    switch (rng() % 4) {
      case 0: {
        // Lengths across every copy path; distinct letters show any
        // misplaced unit.
        WString piece;
        for (size_t k = rng() % 26; k > 0; --k) piece += WChar(u'a' + rng() % 26);
        s.Add(piece);
        ref += piece;
        break;
      }
      case 1: s.AddChar(u'c'); ref += u'c'; break;
      case 2: s.AddCharPair(u'<', u'>'); ref += u"<>"; break;
      default: {
        int n = int(rng() % 9);
        s.AddSpaces(n);
        ref.append(size_t(n), u' ');
      }
    }
  }
  EXPECT_EQ(s.GetLength(), int32_t(ref.size()));
  EXPECT_EQ(s.AsText(), ref);
  EXPECT_EQ(s.LastChar(), ref.back());
  EXPECT_TRUE(s.EndsWith(WStringView(ref).substr(ref.size() - 40)));
  s.Clear();
  EXPECT_EQ(s.ChunkCount(), 0);
  EXPECT_EQ(s.MinChunk(), 7);
  s.Add(u"again");
  EXPECT_EQ(s.AsText(), u"again");
}

TEST(FastString, TrimTrailing) {
  struct Case {
    int32_t minChunk;
    std::vector<WString> pieces;
    bool spacesOnly;
    WString expected;
  };
  const Case cases[] = {
      {64, {u"a \t\r\n"}, false, u"a"},
      {64, {u"a\t  "}, true, u"a\t"},
      {64, {u"a\t  "}, false, u"a"},
      // The last chunk is nothing but spaces: the whole text loses all of its
      // trailing blanks, not only the spaces.
      {4, {u"a\t ", u"  "}, true, u"a"},
      {4, {u"ab ", u"\n\n"}, false, u"ab"},
      {4, {u" \t ", u"  "}, true, u""},
      {64, {u"   "}, false, u""},
      {64, {}, false, u""},
      {64, {u"x\u00a0"}, false, u"x\u00a0"},  // only characters <= U+0020 are blanks
  };
  for (const Case& c : cases) {
    TFastString s(c.minChunk);
    for (const WString& p : c.pieces) s.Add(p);
    if (c.spacesOnly)
      s.TrimTrailingSpaces();
    else
      s.TrimTrailingBlanks();
    EXPECT_EQ(s.AsText(), c.expected) << WideToUtf8(c.pieces.empty() ? u"" : c.pieces.back());
  }
}

TEST(FastString, AddFloat) {
  struct Case {
    int32_t decimals;
    double value;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {2, 0.5, ".5"},
      {2, 0.05, ".05"},
      {3, 0.05, ".05"},
      {2, -3.14159, "-3.14"},
      {2, 2.996, "3"},
      {2, 2.994, "2.99"},
      {1, 1.25, "1.2"},  // ties to even at the scale
      {2, 0.125, ".12"},
      {4, 10, "10"},
      {0, 7.5, "8"},
      {0, 6.5, "6"},
      {0, -2.5, "-2"},
      {2, 0.005, "0"},
      {2, -0.0, "0"},
      {3, -0.0004, "0"},
      {2, -0.005, "0"},  // rounds to zero: no sign
      {3, -0.004, "-.004"},
      {2, -0.5, "-.5"},
      {0, 0, "0"},
      {8, 1.000000016, "1.00000002"},
      {8, 0.00000001, ".00000001"},
      {2, 100.10, "100.1"},
      {2, 99.995, "100"},
      // Whole numbers beyond 32 bits.
      {0, 3e9, "3000000000"},
      {0, -1e15, "-1000000000000000"},
      {2, 1234567890123.0, "1234567890123"},
      // The scaled value would leave 64 bits.
      {8, 1e12 + 0.5, "1000000000000.5"},
      {8, -123456789012.25, "-123456789012.25"},
      // Beyond 64 bits: the double's exact digits.
      {0, 1e20, "100000000000000000000"},
      {2, -1e19, "-10000000000000000000"},
      // Counts outside 0..8 are clamped.
      {12, 0.123456789, ".12345679"},
      {-3, 2.5, "2"},
      // No text form: written as zero.
      {2, nan, "0"},
      {2, inf, "0"},
      {2, -inf, "0"},
  };
  for (const Case& c : cases) {
    TFastString s(16);
    s.AddFloat(c.decimals, c.value);
    EXPECT_EQ(Utf8(s), c.text) << c.decimals << " " << c.value;
  }
}

TEST(FastString, AddFloatKeepsTheNumberInOneChunk) {
  TFastString s(4);
  s.Add(u"abc").AddFloat(2, -3.14159);
  EXPECT_EQ(s.ChunkCount(), 2);
  EXPECT_EQ(s.AsText(), u"abc-3.14");
}

TEST(HString, WideStrToBytesKeepsLowBytes) {
  EXPECT_EQ(THString::WideStrToBytes(WString(u"A\u01ff\uffff\u0000", 4)), (std::vector<uint8_t>{0x41, 0xFF, 0xFF, 0x00}));
  EXPECT_TRUE(THString::WideStrToBytes(u"").empty());
}

// ---------------------------------------------------------------------------
// TFastStringList
// ---------------------------------------------------------------------------

namespace {

// Counts destructions so that ownership faults show as wrong counts (and
// leaks or double frees under the sanitizers).
struct TCounted : THtObject {
  explicit TCounted(int* freed) : freed_(freed) {}
  ~TCounted() override { ++*freed_; }
  int* freed_;
};

std::vector<std::string> Strings(const TFastStringList& l) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < l.Count(); ++i) out.push_back(l.Strings(i));
  return out;
}

}  // namespace

TEST(FastStringList, FindIsALeftmostBinarySearch) {
  TFastStringList l;
  for (const char* s : {"a", "B", "b", "c"}) l.Add(s);  // unsorted; Find does not care
  struct Case {
    const char* s;
    bool found;
    int32_t index;
  };
  const Case cases[] = {{"b", true, 1}, {"B", true, 1}, {"A", true, 0}, {"C", true, 3},
                        {"bb", false, 3}, {"", false, 0}, {"d", false, 4}};
  for (const Case& c : cases) {
    int32_t index = -7;
    EXPECT_EQ(l.Find(c.s, index), c.found) << c.s;
    EXPECT_EQ(index, c.index) << c.s;
  }
  for (int i = 0; i < 9; ++i) l.Insert(2, "b");
  int32_t first = -1;
  EXPECT_TRUE(l.Find("b", first));
  EXPECT_EQ(first, 1);  // the first of many equal items

  TFastStringList empty;
  int32_t index = -7;
  EXPECT_FALSE(empty.Find("x", index));
  EXPECT_EQ(index, 0);
}

TEST(FastStringList, ComparisonAndSorting) {
  TFastStringList l;
  EXPECT_LT(l.CompareStrings("ab", "abc"), 0);
  EXPECT_EQ(l.CompareStrings("aBc", "AbC"), 0);
  EXPECT_GT(l.CompareStrings("_", "a"), 0);  // letters fold to upper case
  EXPECT_GT(l.CompareStrings("\xC3\xA9", "z"), 0);  // bytes above 0x7F as they are
  EXPECT_LT(l.CompareStrings("\xC3\x89", "\xC3\xA9"), 0);  // no folding outside a..z

  for (const char* s : {"b", "_", "B", "a"}) l.Add(s);
  l.SetSorted(true);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"a", "b", "B", "_"}));  // stable among equals
  l.SetCaseSensitive(true);  // sorted again, byte-wise
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"B", "_", "a", "b"}));
  EXPECT_EQ(l.Add("C"), 1);
  EXPECT_EQ(l.IndexOf("b"), 4);
  EXPECT_EQ(l.IndexOf("A"), -1);
}

TEST(FastStringList, DuplicatesOnSortedList) {
  for (TDuplicates policy : {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
    TFastStringList l;
    l.SetSorted(true);
    l.SetDuplicates(policy);
    int one = 0, two = 0;
    TCounted first(&one), second(&two);
    l.AddObject("k", &first);
    l.Add("a");
    l.Add("z");
    switch (policy) {
      case TDuplicates::dupIgnore:
        EXPECT_EQ(l.AddObject("K", &second), 1);
        EXPECT_EQ(l.Count(), 3);
        EXPECT_EQ(l.Objects(1), &first);
        break;
      case TDuplicates::dupAccept:
        EXPECT_EQ(l.AddObject("K", &second), 1);  // before the equal one
        EXPECT_EQ(l.Count(), 4);
        EXPECT_EQ(l.Objects(1), &second);
        EXPECT_EQ(l.Objects(2), &first);
        break;
      case TDuplicates::dupError:
        EXPECT_THROW(l.AddObject("K", &second), EStringListError);
        EXPECT_EQ(l.Count(), 3);
        break;
    }
  }
}

TEST(FastStringList, RefusedOperations) {
  TFastStringList l;
  l.Add("b");
  l.Add("a");
  l.Insert(2, "c");
  l.Put(0, "x");
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"x", "a", "c"}));
  EXPECT_EQ(l.IndexOf("A"), 1);  // linear search while unsorted
  EXPECT_THROW(l.Insert(4, "d"), EStringListError);
  EXPECT_THROW(l.Strings(3), EStringListError);
  EXPECT_THROW(l.Objects(-1), EStringListError);
  EXPECT_THROW(l.Delete(3), EStringListError);
  l.SetSorted(true);
  EXPECT_THROW(l.Insert(0, "d"), EStringListError);
  EXPECT_THROW(l.Put(0, "d"), EStringListError);
  try {
    l.Strings(5);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"a", "c", "x"}));
}

TEST(FastStringList, OwnedObjectsAreFreed) {
  int freed = 0;
  {
    TFastStringList l(true);
    l.SetSorted(true);
    l.AddObject("a", std::make_unique<TCounted>(&freed));
    l.AddObject("b", std::make_unique<TCounted>(&freed));
    l.AddObject("c", std::make_unique<TCounted>(&freed));
    l.AddObject("d", std::make_unique<TCounted>(&freed));
    EXPECT_EQ(l.AddObject("A", std::make_unique<TCounted>(&freed)), 0);  // ignored: freed at once
    EXPECT_EQ(freed, 1);
    l.Delete(0);
    EXPECT_EQ(freed, 2);
    l.PutObject(0, std::make_unique<TCounted>(&freed).release());  // replaces (and frees) b's object
    EXPECT_EQ(freed, 3);
    l.PutObject(0, l.Objects(0));  // the same object: kept
    EXPECT_EQ(freed, 3);
    l.Clear();  // the replacement, c and d
    EXPECT_EQ(freed, 6);
    l.AddObject("e", std::make_unique<TCounted>(&freed));
  }
  EXPECT_EQ(freed, 7);  // the destructor frees the rest

  freed = 0;
  TCounted kept(&freed);
  {
    TFastStringList l(false);
    l.AddObject("a", &kept);
    l.Delete(0);
    l.AddObject("a", &kept);
    l.Clear();
    l.AddObject("a", &kept);
    EXPECT_THROW(l.AddObject("b", std::make_unique<TCounted>(&freed)), EStringListError);
    EXPECT_EQ(freed, 1);  // the refused object, not the listed one
  }
  EXPECT_EQ(freed, 1);

  TFastStringList l(false);
  l.AddObject("x", std::make_unique<TCounted>(&freed).release());
  l.AddObject("y", nullptr);
  l.FreeObjectsAndClear();
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(l.Count(), 0);
}
