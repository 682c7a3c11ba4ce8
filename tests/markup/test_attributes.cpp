#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/htutils_pool.h"
#include "base/htutils_strings.h"
#include "markup/htmlpars_attributes.h"

using namespace ht;

namespace {

std::string Names(const THtAttributes& a) {
  std::string s;
  for (int i = 0; i < a.Count(); ++i) s += (i ? " " : "") + WideToUtf8(a.GetName(i));
  return s;
}

}  // namespace

TEST(Attributes, HtmlListIgnoresCase) {
  THtAttributes a;
  a.Add(u"HREF", u"x");
  EXPECT_EQ(a.GetName(0), u"href");
  EXPECT_EQ(a.GetValue(u"Href"), u"x");
  EXPECT_EQ(a.IndexOf(u"hReF"), 0);
  EXPECT_EQ(a.IndexOf(u"src"), -1);
  EXPECT_EQ(a.GetValue(u""), u"");
  int index = -1;
  EXPECT_FALSE(a.Find(u"", index));
  EXPECT_EQ(index, 0);
  THtAttributes empty;
  EXPECT_EQ(empty.GetValue(u"x"), u"");
  EXPECT_FALSE(empty.Find(u"x", index));
  EXPECT_EQ(index, 0);
}

TEST(Attributes, SortOrderIsTheSameForAddAndFind) {
  // The first character decides (folded to lower case); equal first
  // characters compare whole names with a-z folded to upper case, which puts
  // "_" (between "Z" and "a") after the letters.
  THtAttributes html;
  const char16_t* names[] = {u"title", u"class", u"id", u"a_b", u"aB", u"Ab", u"a", u"[x", u"Z", u"data-x", u"d"};
  for (const char16_t* n : names) html.Add(n, n);
  EXPECT_EQ(Names(html), "[x a ab ab a_b class d data-x id title z");
  for (const char16_t* n : names) EXPECT_GE(html.IndexOf(n), 0) << WideToUtf8(n);

  THtAttributes xml(true);
  for (const char16_t* n : names) xml.Add(n, n);
  EXPECT_EQ(Names(xml), "Ab Z [x a aB a_b class d data-x id title");
  for (const char16_t* n : names) EXPECT_EQ(xml.GetValue(n), n);
  EXPECT_EQ(xml.IndexOf(u"ab"), -1);
}

TEST(Attributes, SetChangeRemove) {
  THtAttributes a;
  EXPECT_TRUE(a.ChangeValue(u"x", u"1"));
  EXPECT_FALSE(a.ChangeValue(u"X", u"1"));  // same value: unchanged
  EXPECT_TRUE(a.ChangeValue(u"x", u"2"));
  a.SetValue(u"y", u"3");
  a.SetValue(u"Y", u"4");
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetValue(u"y"), u"4");
  a.Add(u"x", u"dup");  // Add does not check
  EXPECT_EQ(a.Count(), 3);
  a.Remove(u"nothing");
  EXPECT_EQ(a.Count(), 3);
  a.Remove(u"x");
  a.Remove(u"x");
  EXPECT_EQ(Names(a), "y");
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  a.Add(u"b", u"1");
  a.Add(u"a", u"2");
  EXPECT_EQ(Names(a), "a b");
  EXPECT_EQ(a.GetValue(u"b"), u"1");
}

TEST(Attributes, GetHTML) {
  THtAttributes a;
  EXPECT_EQ(a.GetHTML(), u"");
  a.Add(u"title", u"say \"hi\"\u00A0&");
  a.Add(u"class", u"c");
  a.Add(u"id", u"id");
  EXPECT_EQ(a.GetHTML(), u"class=\"c\" id=\"id\" title=\"say &quot;hi&quot;&nbsp;&amp;\"");
}

TEST(Attributes, WriteHTML) {
  // The bare form is HTML only; XML escapes U+00A0 numerically.
  for (bool xml : {false, true}) {
    THtAttributes a(xml);
    a.Add(u"checked", u"checked");
    a.Add(u"title", u"a\u00A0\"b\"");
    a.Add(u"id", u"x");
    TFastString out;
    a.WriteHTML(out);
    EXPECT_EQ(out.AsText(), xml ? u" checked=\"checked\" id=\"x\" title=\"a&#160;&quot;b&quot;\""
                                : u" checked id=\"x\" title=\"a&nbsp;&quot;b&quot;\"");
  }
}

// A list made with room for a few entries keeps them in its own block and
// moves them out when it outgrows it; copies and clones are independent.
TEST(Attributes, ListsOutgrowTheirOwnBlock) {
  const int64_t live = THtPool::LiveBlocks();
  {
    std::unique_ptr<THtAttributes> a = THtAttributes::Create(false, 2);
    const WString longValue(600, u'x');  // beyond the pool's largest block
    a->Add(u"id", u"1");
    a->Add(u"Class", longValue);
    // One-character values are kept inside their entry: every value must
    // survive the entries moving to make gaps, to grow and to close gaps.
    auto name = [](int i) { return u"data-n" + Utf8ToWide(std::to_string(i)); };
    auto value = [](int i) { return WString(1, WChar(u'a' + i)); };
    for (int i = 0; i < 20; ++i) a->SetValue(name(i), value(i));
    EXPECT_EQ(a->Count(), 22);
    EXPECT_EQ(a->GetValue(u"class"), longValue);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a->GetValue(name(i)), value(i)) << i;
    for (int i = 0; i < 20; i += 2) a->Remove(name(i));
    EXPECT_EQ(a->Count(), 12);
    EXPECT_EQ(a->GetValue(u"data-n8"), u"");
    for (int i = 1; i < 20; i += 2) EXPECT_EQ(a->GetValue(name(i)), value(i)) << i;
    EXPECT_EQ(a->GetValue(u"id"), u"1");

    std::unique_ptr<THtAttributes> clone = a->Clone();
    THtAttributes copy(*a);
    a->SetValue(u"id", u"2");
    a->Clear();
    EXPECT_EQ(clone->Count(), 12);
    EXPECT_EQ(clone->GetValue(u"id"), u"1");
    EXPECT_EQ(copy.GetValue(u"class"), longValue);
    EXPECT_EQ(Names(copy), Names(*clone));
    copy = THtAttributes(true);
    EXPECT_TRUE(copy.IsCaseSensitive());
    EXPECT_EQ(copy.Count(), 0);
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}
