// The pooled string behind node texts and attribute values, and the shared
// tag and attribute names: they must read and change exactly like the
// WString they stand for, and give back every block they took.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "base/htutils_pool.h"
#include "base/htutils_pooledstring.h"
#include "markup/htmlpars_attrname.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_tagname.h"

namespace ht {
namespace {

// Applies the same edit to a WString and a pooled string and compares them,
// across the pool's classes and beyond its largest one.
TEST(PooledString, EditsMatchWString) {
  const int64_t live = THtPool::LiveBlocks();
  {
    WString ref;
    THtPooledString s;
    auto check = [&](const char* what) {
      ASSERT_EQ(WStringView(s), WStringView(ref)) << what;
      ASSERT_EQ(s.c_str()[s.size()], u'\0') << what;
    };
    check("empty");
    for (int round = 0; round < 40; ++round) {
      const WString piece(size_t(round * 7 % 23 + 1), WChar(u'a' + round % 26));
      ref += piece;
      s += piece;
      check("append");
      ref.insert(ref.size() / 2, u"<>");
      s.insert(s.size() / 2, u"<>");
      check("insert");
      ref.erase(1, 3);
      s.erase(1, 3);
      check("erase");
      ref.replace(0, 2, u"xyz");
      s.replace(0, 2, u"xyz");
      check("replace");
      ref.push_back(u'!');
      s.push_back(u'!');
      check("push_back");
    }
    EXPECT_GT(s.size(), THtPool::kMaxSize);  // went past the pool's largest class
    ref.resize(5);
    s.resize(5);
    check("shrink");
    ref.resize(9, u'.');
    s.resize(9, u'.');
    check("grow");
    ref.assign(3, u'q');
    s.assign(3, u'q');
    check("assign n");
    s.clear();
    ref.clear();
    check("clear");
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// The first text given to an empty string, the way a parse fills nodes: in
// the string, in a pool block, or beyond the pool, and again after a clear.
TEST(PooledString, AssignToEmpty) {
  const int64_t live = THtPool::LiveBlocks();
  for (size_t n : {size_t(0), size_t(1), size_t(5), size_t(6), size_t(40), THtPool::kMaxSize / 2 - 1,
                   THtPool::kMaxSize}) {
    const WString text(n, u'k');
    THtPooledString s;
    for (int again = 0; again < 2; ++again) {
      s = WStringView(text);
      ASSERT_EQ(WStringView(s), WStringView(text)) << n;
      ASSERT_EQ(s.c_str()[n], u'\0') << n;
      ASSERT_GE(s.capacity(), n) << n;
      s.clear();
    }
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// Text taken from the string itself, as a view into its own buffer.
TEST(PooledString, SelfAliasingEdits) {
  THtPooledString s(WStringView(u"hello world"));
  s.append(WStringView(s).substr(0, 5));
  EXPECT_EQ(s, u"hello worldhello");
  s.insert(0, WStringView(s).substr(6, 5));
  EXPECT_EQ(s, u"worldhello worldhello");
  s = WStringView(s).substr(5, 5);
  EXPECT_EQ(s, u"hello");
  s.replace(1, 3, WStringView(s));
  EXPECT_EQ(s, u"hhelloo");
  const WString big(400, u'z');
  s = big;
  s = WStringView(s).substr(390);
  EXPECT_EQ(s, WString(10, u'z'));
}

// A one-character text lives in the string itself: it takes no block, and
// moving, swapping, copying, growing it out and shrinking it back must keep
// it whole and terminated.
TEST(PooledString, OneCharacterInline) {
  const int64_t live = THtPool::LiveBlocks();
  {
    THtPooledString a(WStringView(u"\n"));
    EXPECT_EQ(THtPool::LiveBlocks(), live);
    EXPECT_EQ(a, u"\n");
    EXPECT_EQ(a.c_str()[1], u'\0');
    THtPooledString b(std::move(a));
    EXPECT_EQ(b, u"\n");
    EXPECT_TRUE(a.empty());
    THtPooledString c(WStringView(u"long enough for a block"));
    c.swap(b);
    EXPECT_EQ(c, u"\n");
    EXPECT_EQ(b, u"long enough for a block");
    b = c;  // a copy: both keep their own character
    b[0] = u'x';
    EXPECT_EQ(c, u"\n");
    EXPECT_EQ(b, u"x");
    b += u"yz";  // grows out into a block
    EXPECT_EQ(b, u"xyz");
    b = WStringView(b).substr(2);  // from itself
    EXPECT_EQ(b, u"z");
    b.erase(0, 1);
    b.shrink_to_fit();
    EXPECT_TRUE(b.empty());
    b.push_back(u'q');
    b.insert(0, WStringView(b));
    EXPECT_EQ(b, u"qq");
    c = std::move(b);
    EXPECT_EQ(c, u"qq");
    THtPooledString d;
    d.reserve(1);
    d.append(1, u'r');
    EXPECT_EQ(d, u"r");
    EXPECT_GE(d.capacity(), d.size());
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// Texts of up to five characters take no block; a text that grows past
// that moves into one and back out when it shrinks again, keeping its
// characters and its NUL either way.
TEST(PooledString, ShortTextsInline) {
  const int64_t live = THtPool::LiveBlocks();
  {
    const WString sample = u"abcdefgh";
    for (size_t n = 0; n <= sample.size(); ++n) {
      THtPooledString s(WStringView(sample).substr(0, n));
      EXPECT_EQ(THtPool::LiveBlocks() - live, n <= 5 ? 0 : 1) << n;
      EXPECT_EQ(s, WStringView(sample).substr(0, n));
      EXPECT_EQ(s.c_str()[n], u'\0');
      THtPooledString copy(s);
      THtPooledString moved(std::move(copy));
      EXPECT_EQ(moved, s);
      EXPECT_TRUE(copy.empty());
    }
    EXPECT_EQ(THtPool::LiveBlocks(), live);
    WString ref = u"ab";
    THtPooledString s(WStringView(u"ab"));
    auto check = [&](const char* what) {
      ASSERT_EQ(WStringView(s), WStringView(ref)) << what;
      ASSERT_EQ(s.c_str()[s.size()], u'\0') << what;
      ASSERT_EQ(THtPool::LiveBlocks() - live, s.size() <= 5 ? 0 : 1) << what;
    };
    s.append(u"cdef");  // 6: out into a block
    ref.append(u"cdef");
    check("grown");
    s.pop_back();  // 5: back in the string
    ref.pop_back();
    check("pop_back");
    s.insert(2, WStringView(s).substr(0, 3));  // from itself, out again
    ref.insert(2, WString(ref.substr(0, 3)));
    check("insert from itself");
    s.replace(1, 6, WStringView(s).substr(5, 2));  // from itself, back in
    ref.replace(1, 6, WString(ref.substr(5, 2)));
    check("replace from itself");
    s.resize(9, u'-');
    ref.resize(9, u'-');
    check("resize up");
    s.reserve(200);
    check("reserve");
    s.erase(3);
    ref.erase(3);
    check("erase");
    s.reserve(50);  // stays in the string
    check("reserve short");
    s.assign(7, u'x');
    ref.assign(7, u'x');
    check("assign");
    s.clear();
    ref.clear();
    check("clear");
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// Lists move their entries by copying bytes: a string moved that way,
// inline or in a block, must read and free as the original would.
TEST(PooledString, MovedByCopyingItsBytes) {
  const int64_t live = THtPool::LiveBlocks();
  for (WStringView text : {WStringView(u"\n"), WStringView(u"\n    "), WStringView(u"in a block of its own")}) {
    alignas(THtPooledString) unsigned char from[sizeof(THtPooledString)];
    alignas(THtPooledString) unsigned char to[sizeof(THtPooledString)];
    auto* original = new (from) THtPooledString(text);
    std::memcpy(to, from, sizeof to);
    std::memset(from, 0xA5, sizeof from);  // the old place is gone
    (void)original;
    auto* moved = std::launder(reinterpret_cast<THtPooledString*>(to));
    EXPECT_EQ(*moved, text);
    EXPECT_EQ(moved->c_str()[text.size()], u'\0');
    moved->push_back(u'!');
    EXPECT_EQ(moved->view().substr(0, text.size()), text);
    moved->~THtPooledString();
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// A lent text is read where it lies: reads never copy it, every change
// (and every access that could change it) gives the string a block of its
// own and leaves the lender's characters as they were, and nothing is
// given back for it. Each case starts from a fresh lent string.
TEST(PooledString, LentTextIsCopiedOnFirstChange) {
  static const WChar kLender[] = u"\n\t\t\t\t\t\tlent text";
  const WStringView lent(kLender, std::size(kLender) - 1);
  const int64_t live = THtPool::LiveBlocks();
  struct TCase {
    const char* what;
    void (*change)(THtPooledString& s);
    WStringView expect;  // empty: the lent text itself
  };
  const TCase cases[] = {
      {"append", [](THtPooledString& s) { s += u"!"; }, u"\n\t\t\t\t\t\tlent text!"},
      {"insert", [](THtPooledString& s) { s.insert(0, u"<"); }, u"<\n\t\t\t\t\t\tlent text"},
      {"erase", [](THtPooledString& s) { s.erase(1, 6); }, u"\nlent text"},
      {"pop_back", [](THtPooledString& s) { s.pop_back(); }, u"\n\t\t\t\t\t\tlent tex"},
      {"resize down", [](THtPooledString& s) { s.resize(9); }, u"\n\t\t\t\t\t\tle"},
      {"resize inline", [](THtPooledString& s) { s.resize(2); }, u"\n\t"},
      {"clear", [](THtPooledString& s) { s.clear(); }, u""},
      {"reserve", [](THtPooledString& s) { s.reserve(3); }, WStringView()},
      {"reserve more", [](THtPooledString& s) { s.reserve(200); }, WStringView()},
      {"assign", [](THtPooledString& s) { s = WStringView(u"another text"); }, u"another text"},
      {"assign itself", [](THtPooledString& s) { s = WStringView(s).substr(7); }, u"lent text"},
      {"write by index", [](THtPooledString& s) { s[0] = u' '; }, u" \t\t\t\t\t\tlent text"},
      {"write by data", [](THtPooledString& s) { s.data()[1] = u'x'; }, u"\nx\t\t\t\t\tlent text"},
      {"write by iterator", [](THtPooledString& s) { *(s.end() - 1) = u'X'; }, u"\n\t\t\t\t\t\tlent texX"},
      {"write by back", [](THtPooledString& s) { s.back() = u'Y'; }, u"\n\t\t\t\t\t\tlent texY"},
  };
  for (const TCase& c : cases) {
    THtPooledString s;
    s.AssignBorrowed(kLender, lent.size());
    ASSERT_TRUE(s.IsBorrowed()) << c.what;
    const THtPooledString& reader = s;
    EXPECT_EQ(reader.data(), kLender) << c.what;
    EXPECT_EQ(reader.view(), lent) << c.what;
    EXPECT_EQ(reader.c_str()[reader.size()], u'\0') << c.what;
    EXPECT_TRUE(s.IsBorrowed()) << c.what << ": reading kept it lent";
    c.change(s);
    EXPECT_FALSE(s.IsBorrowed()) << c.what;
    EXPECT_EQ(s.view(), c.expect.data() ? c.expect : lent) << c.what;
    EXPECT_EQ(s.c_str()[s.size()], u'\0') << c.what;
    EXPECT_EQ(WStringView(kLender, lent.size()), lent) << c.what << ": the lender changed";
  }
  {
    // Moved, the string reads the lender still; copied, the copy owns.
    THtPooledString s;
    s.AssignBorrowed(kLender, lent.size());
    THtPooledString moved(std::move(s));
    EXPECT_TRUE(moved.IsBorrowed());
    EXPECT_EQ(std::as_const(moved).data(), kLender);
    THtPooledString copy(moved);
    EXPECT_FALSE(copy.IsBorrowed());
    EXPECT_EQ(copy, lent);
    // A text short enough for the string is copied into it.
    THtPooledString shortText;
    shortText.AssignBorrowed(kLender, 3);
    EXPECT_FALSE(shortText.IsBorrowed());
    EXPECT_EQ(shortText, WStringView(u"\n\t\t"));
    // Lent over a text of its own, the string gives its block back.
    THtPooledString owned(WStringView(u"a text in a block"));
    owned.AssignBorrowed(kLender, lent.size());
    EXPECT_EQ(owned, lent);
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

TEST(PooledString, ReadsLikeWString) {
  THtPooledString s(WStringView(u"one two one"));
  const WString copy = s;  // by a copy
  EXPECT_EQ(copy, u"one two one");
  EXPECT_EQ(s.find(u"one", 1), 8u);
  EXPECT_EQ(s.rfind(u'o'), 8u);
  EXPECT_EQ(s.substr(4, 3), u"two");
  EXPECT_TRUE(s.starts_with(u"one") && s.ends_with(u'e'));
  EXPECT_TRUE(s < WStringView(u"two") && s > WString(u"on"));
  EXPECT_EQ(s + u"!", u"one two one!");
  THtPooledString moved(std::move(s));
  EXPECT_TRUE(s.empty());
  EXPECT_STREQ(reinterpret_cast<const char*>(s.c_str()), "");
  EXPECT_EQ(moved, copy);
  EXPECT_THROW(moved.at(11), std::out_of_range);
  EXPECT_THROW(moved.erase(12), std::out_of_range);
}

// Shared names and names of the node's own read the same; a node tagged
// with its own name, or retagged, keeps a right name and frees what it had.
TEST(TagName, SharedAndOwnNames) {
  const int64_t live = THtPool::LiveBlocks();
  {
    auto a = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"div");
    auto b = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"my-element-with-a-long-name");
    auto c = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"DIV");
    EXPECT_EQ(&a->Tag.str(), &THtNode::CreateTag(&THtmlNode::ClassInfo(), u"div")->Tag.str());
    EXPECT_EQ(b->Tag, u"my-element-with-a-long-name");
    EXPECT_EQ(c->Tag, u"DIV");  // case is kept
    EXPECT_EQ(c->TagHash, a->TagHash);
    EXPECT_FALSE(a->Tag == c->Tag);
    const WString& asString = b->Tag;
    EXPECT_EQ(asString.size(), 27u);
    b->SetTag(b->Tag);  // its own name
    EXPECT_EQ(b->Tag, u"my-element-with-a-long-name");
    b->SetTag(WStringView(b->Tag).substr(3, 7));
    EXPECT_EQ(b->Tag, u"element");
    b->SetTag(u"");
    EXPECT_TRUE(b->Tag.empty());
    EXPECT_EQ(b->TagHash, 0u);
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// Common names point at one block for the whole process, whatever case the
// parser met them in; other names get a block of their own, which copies
// share (also on other threads) until the last of them goes, and a name
// re-assigned from its own characters stays right.
TEST(AttrName, SharedAndOwnNames) {
  const int64_t live = THtPool::LiveBlocks();
  {
    const THtAttrName href(u"href"), upper(u"HREF", true);
    EXPECT_TRUE(href.IsShared());
    EXPECT_EQ(href.data(), upper.data());
    EXPECT_EQ(upper, u"href");
    const THtAttrName kept(u"HREF");  // case kept: not a shared name
    EXPECT_FALSE(kept.IsShared());
    EXPECT_EQ(kept, u"HREF");
    EXPECT_EQ(THtAttrName(u"viewBox").data(), THtAttrName(u"viewBox").data());  // as XML keeps it

    THtAttrName own(u"Data-Some-Long-Name", true);
    EXPECT_FALSE(own.IsShared());
    EXPECT_EQ(own, u"data-some-long-name");
    EXPECT_EQ(own.c_str()[own.size()], u'\0');
    THtAttrName copy(own);
    EXPECT_EQ(copy.data(), own.data());
    std::thread other([name = THtAttrName(copy)] {
      THtAttrName again(name);
      EXPECT_EQ(again, u"data-some-long-name");
    });
    other.join();
    copy.Assign(copy.view().substr(5, 4));  // from its own characters
    EXPECT_EQ(copy, u"some");
    copy = href;
    EXPECT_TRUE(copy.IsShared());
    THtAttrName moved(std::move(own));
    EXPECT_TRUE(own.empty());
    EXPECT_EQ(moved.str(), u"data-some-long-name");
    moved.Assign(u"");
    EXPECT_TRUE(moved.empty() && moved.IsShared());
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// Attributes of a node through renaming, removal, copying and a move to
// another tree: values stay right and every block comes back.
TEST(AttrName, NodeAttributesThroughEdits) {
  const int64_t live = THtPool::LiveBlocks();
  {
    auto tree = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
    auto other = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
    THtNode* a = tree->AddChild(&THtmlNode::ClassInfo());
    a->SetTag(u"a");
    const WString longValue(100, u'v');
    a->SetAttribute(u"HREF", u"x");
    a->SetAttribute(u"data-custom-name", longValue);
    a->SetAttribute(u"Title", u"t");
    a->SetAttribute(u"href", u"y");  // the same name in another case
    EXPECT_EQ(a->Attributes->Count(), 3);
    EXPECT_EQ(a->GetAttribute(u"Href"), u"y");
    EXPECT_EQ(a->GetAttribute(u"DATA-CUSTOM-NAME"), longValue);
    a->Attributes->Remove(u"title");
    EXPECT_FALSE(a->HasAttribute(u"title"));
    a->SetAttribute(u"title", u"again");
    EXPECT_EQ(a->GetAttribute(u"title"), u"again");

    THtNode* b = other->AddChild(&THtmlNode::ClassInfo());
    b->SetTag(u"b");
    b->CopyAttributes(a);
    a->SetAttribute(u"data-custom-name", u"changed");
    EXPECT_EQ(b->GetAttribute(u"data-custom-name"), longValue);
    EXPECT_EQ(b->GetAttribute(u"href"), u"y");

    other->AppendChild(a);  // taken out of its tree
    tree.reset();
    EXPECT_EQ(a->GetAttribute(u"data-custom-name"), u"changed");
    EXPECT_EQ(a->Parent, other.get());
    EXPECT_EQ(other->GetCount(), 2);
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

}  // namespace
}  // namespace ht
