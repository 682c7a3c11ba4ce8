// Inherited values that styles read once from their parent when they are
// computed (text-align, the inherited keywords) and the painter's memory of
// the text-shadow source: every element's answer must be the one a plain
// walk up the tree gives, after the first styling and after each change of
// the tree or of an ancestor's style.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"
#include "document/htmldraw_global.h"
#include "document_test_util.h"
#include "render/htmldraw_paint_util.h"

namespace ht {
namespace {

using doctest::ById;
using doctest::NewDocument;

using HandedDown = doctest::StyledDocumentTest;

// ---- The plain walks the readers once made ---------------------------------

const TBaseElementStyle* UpOf(const TBaseElementStyle& S) {
  TStyledHTMLNode* parent = S.Element ? S.Element->StyledParent() : nullptr;
  return parent ? parent->Style.get() : nullptr;
}

uint32_t FirstCode(const TCSSValue* Decl) {
  return Decl && !Decl->Tokens.empty() ? Decl->Tokens[0].Code : CSSValueUnknown;
}

bool IsTableNode(const TStyledHTMLNode* Node) {
  return Node && (Node->Tag == u"table" || (Node->Style && Node->Style->Display == TDisplayStyle::dsTable));
}

THAlign WalkedTextAlignment(const TBaseElementStyle& S) {
  const uint32_t count = uint32_t(CSSKeywordType<THAlign>()->ValueNames.size());
  THAlign align = THAlign::thInherit;
  bool found = false, passedTable = false;
  for (const TBaseElementStyle* s = &S; s && !found; s = UpOf(*s)) {
    if (s->Present.test(cssprop::TextAlign)) {
      const uint32_t code = FirstCode(s->FindValue(cssprop::TextAlign));
      if (code < count && code != uint32_t(THAlign::thInherit) &&
          !(code == uint32_t(THAlign::thXCenter) && passedTable)) {
        align = THAlign(code);
        found = true;
      }
    }
    if (IsTableNode(s->Element)) passedTable = true;
  }
  const THAlign fallback = S.Element ? S.Element->GetDefaultTextAlign() : THAlign::thStart;
  if (!found) align = fallback == THAlign::thLeft ? THAlign::thStart : fallback;
  if (S.Direction == TCSSDirection::cdRTL)
    align = align == THAlign::thStart ? THAlign::thRight : align == THAlign::thEnd ? fallback : align;
  else
    align = align == THAlign::thStart ? fallback : align == THAlign::thEnd ? THAlign::thRight : align;
  if (align == THAlign::thStart) return THAlign::thLeft;
  if (align == THAlign::thEnd) return THAlign::thRight;
  return align;
}

template <class E>
uint32_t WalkedKeyword(const TBaseElementStyle& S, uint8_t Id, E Default) {
  const uint32_t count = uint32_t(CSSKeywordType<E>()->ValueNames.size());
  for (const TBaseElementStyle* s = &S; s; s = UpOf(*s)) {
    if (!s->Present.test(Id)) continue;
    const uint32_t code = FirstCode(s->FindValue(Id));
    if (code == CSSValueInherit) continue;
    return code < count ? code : uint32_t(Default);
  }
  return uint32_t(Default);
}

// The styled elements of the document in document order.
std::vector<TElement*> Elements(THtDocument& Doc) {
  std::vector<TElement*> all;
  for (THtNode* n = Doc.GetNextNode(); n; n = n->GetNextNode())
    if (auto* e = TElement::From(n); e && !e->IsTextNode() && e->Style) all.push_back(e);
  return all;
}

// Every element's readers against the walks.
void ExpectAsWalked(THtDocument& Doc, const char* Step) {
  SCOPED_TRACE(Step);
  int checked = 0;
  for (TElement* e : Elements(Doc)) {
    TBaseElementStyle& s = *e->Style;
    SCOPED_TRACE(WideToUtf8(e->Tag) + "#" + WideToUtf8(e->GetId()));
    EXPECT_EQ(s.GetTextAlignment(), WalkedTextAlignment(s));
    EXPECT_EQ(uint32_t(s.GetWritingMode()), WalkedKeyword(s, cssprop::WritingMode, TCSSWritingMode::wmHorizontalTB));
    EXPECT_EQ(uint32_t(s.GetBorderCollapse()), WalkedKeyword(s, cssprop::BorderCollapse, TBorderCollapse::bcSeparate));
    EXPECT_EQ(uint32_t(s.GetDirection()), WalkedKeyword(s, cssprop::Direction, TCSSDirection::cdLTR));
    EXPECT_EQ(uint32_t(s.GetCursor()), WalkedKeyword(s, cssprop::Cursor, TCSSCursor::ecAuto));
    EXPECT_EQ(uint32_t(s.GetTextTransform()), WalkedKeyword(s, cssprop::TextTransform, TCSSTextTransform::cttNone));
    EXPECT_EQ(uint32_t(s.GetPageBreakInside()), WalkedKeyword(s, cssprop::PageBreakInside, TCSSPageBreak::pbAuto));
    EXPECT_EQ(uint32_t(s.GetListStyleType()), WalkedKeyword(s, cssprop::ListStyleType, TListStyleType::lstDisk));
    EXPECT_EQ(uint32_t(s.GetListStylePosition()),
              WalkedKeyword(s, cssprop::ListStylePosition, TCSSListStylePosition::lspOutside));
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

constexpr const char16_t* kSheet =
    u".c{text-align:center} .r{text-align:right;direction:rtl} .e{text-align:end}"
    u" .u{text-transform:uppercase;cursor:pointer;list-style-type:square;writing-mode:vertical-rl}"
    u" .i{text-align:inherit;text-transform:inherit} .x{text-align:x-center}"
    u" .k{border-collapse:collapse;page-break-inside:avoid;list-style-position:inside}"
    u" .bad{text-align:nonsense;cursor:nonsense}";

constexpr const char16_t* kPage =
    u"<html><body>"
    u"<div id=top class=c><div id=mid><p id=deep>a <b id=b>b <i id=i>c</i></b></p>"
    u"<div id=rtl class=r><div id=start style='text-align:start'>d</div><div id=end class=e>e</div></div></div></div>"
    u"<div id=outer class=x><table id=t><tr><td id=cell><span id=inCell>f</span></td></tr></table>"
    u"<div id=plain class=i>g</div></div>"
    u"<ul id=list class=k><li id=item>h<ul><li id=inner class=bad>i</li></ul></li></ul>"
    u"<div id=host><p id=guest class=i>j <em id=em>k</em></p></div>"
    u"</body></html>";

// The first styling, then changes the engine must carry down the subtree:
// classes and inline styles of ancestors, elements moved and inserted.
TEST_F(HandedDown, InheritedKeywordsMatchTheWalkAfterChanges) {
  auto doc = NewDocument();
  doc->AddStyleText(kSheet);
  doc->Parse(kPage);
  ExpectAsWalked(*doc, "parsed");
  ASSERT_EQ(ById(*doc, u"i")->Style->GetTextAlignment(), THAlign::thCenter);
  ASSERT_EQ(ById(*doc, u"start")->Style->GetTextAlignment(), THAlign::thRight);  // start under rtl
  ASSERT_EQ(ById(*doc, u"inCell")->Style->GetTextAlignment(), THAlign::thLeft);  // x-center stops at the table
  ASSERT_EQ(ById(*doc, u"plain")->Style->GetTextAlignment(), THAlign::thXCenter);

  struct Change {
    const char* Name;
    void (*Apply)(THtDocument&);
  } changes[] = {
      {"class of the top ancestor changed",
       [](THtDocument& D) { ById(D, u"top")->SetClassAttr(u"r"); }},
      {"class of a middle ancestor added",
       [](THtDocument& D) { ById(D, u"mid")->AddClass(u"u"); }},
      {"inline style of an ancestor set",
       [](THtDocument& D) { doctest::Find(D, u"body")->SetAttribute(u"style", u"text-align:justify;cursor:move"); }},
      {"alignment of the top ancestor removed",
       [](THtDocument& D) { ById(D, u"top")->SetClassAttr(u""); }},
      {"table made a plain block",
       [](THtDocument& D) { ById(D, u"outer")->SetInnerHTML(u"<div id=t><p id=cell>f</p></div>"); }},
      {"paragraph moved under another aligned parent",
       [](THtDocument& D) { ById(D, u"rtl")->Prepend(ById(D, u"guest")); }},
      {"subtree inserted as HTML",
       [](THtDocument& D) {
         ById(D, u"item")->SetInnerHTML(u"<ol id=ol class=u><li id=new class=i>n <span id=ns>m</span></li></ol>");
       }},
  };
  for (const Change& c : changes) {
    c.Apply(*doc);
    doc->UpdateStyles();
    ExpectAsWalked(*doc, c.Name);
  }
}

// The painter asks for the text-shadow source of each element; within a
// lookup scope the answers are remembered per style, and a scope after a
// style change must not see the answers of the one before.
TEST_F(HandedDown, TextShadowSourceMatchesTheWalk) {
  auto doc = NewDocument();
  doc->AddStyleText(u".s{text-shadow:1px 1px red} .o{opacity:0} .n{text-shadow:none}");
  doc->Parse(
      u"<html><body><div id=a class=s><div id=b class=o><div id=c class=o><p id=d>x <b id=e>y</b></p></div></div>"
      u"<div id=f class=n><span id=g>z</span></div></div><div id=h><i id=k>w</i></div></body></html>");
  const auto walked = [&] {
    std::vector<TBaseElementStyle*> answers;
    for (TElement* e : Elements(*doc)) answers.push_back(paint::TextShadowSource(e));
    return answers;
  };
  const auto remembered = [&](bool Backwards) {
    TStyleLookupScope scope;
    std::vector<TElement*> all = Elements(*doc);
    std::vector<TBaseElementStyle*> answers(all.size());
    // Deepest first and shallowest first fill the memory from either end.
    for (size_t i = 0; i < all.size(); ++i) {
      const size_t at = Backwards ? all.size() - 1 - i : i;
      answers[at] = paint::TextShadowSource(all[at]);
    }
    // Asked again, from the memory.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(paint::TextShadowSource(all[i]), answers[i]);
    return answers;
  };
  auto before = walked();
  EXPECT_EQ(paint::TextShadowSource(ById(*doc, u"e")), ById(*doc, u"e")->Style.get());  // inherited
  EXPECT_EQ(paint::TextShadowSource(ById(*doc, u"c")), ById(*doc, u"a")->Style.get());  // past the transparent
  EXPECT_EQ(paint::TextShadowSource(ById(*doc, u"g")), ById(*doc, u"g")->Style.get());  // "none" is one too
  EXPECT_EQ(paint::TextShadowSource(ById(*doc, u"k")), nullptr);
  EXPECT_EQ(remembered(false), before);
  EXPECT_EQ(remembered(true), before);

  // The paragraph turns transparent too, the shadow moves to the other
  // branch: fresh scopes see the new answers.
  ById(*doc, u"d")->AddClass(u"o");
  ById(*doc, u"a")->SetClassAttr(u"");
  ById(*doc, u"h")->SetClassAttr(u"s");
  doc->UpdateStyles();
  auto after = walked();
  EXPECT_NE(after, before);
  EXPECT_EQ(paint::TextShadowSource(ById(*doc, u"e")), nullptr);
  EXPECT_EQ(paint::TextShadowSource(ById(*doc, u"k")), ById(*doc, u"k")->Style.get());
  EXPECT_EQ(remembered(false), after);
  EXPECT_EQ(remembered(true), after);
}

// ---- What the ancestors declare ---------------------------------------------

// The readers of inherited values stop at a style whose ancestors declare
// none (PresentAbove). Each row reads one value both ways for every element:
// through the reader and by a plain walk up to the first style that
// declares the property.
const TCSSValue* WalkedDeclaration(const TBaseElementStyle& S, uint8_t Id) {
  for (const TBaseElementStyle* s = &S; s; s = UpOf(*s))
    if (s->Present.test(Id)) return s->FindValue(Id);
  return nullptr;
}

// The colour as the reader finds it when no transition runs: the first
// declaration up the tree that is not "inherit", else the default text colour.
uint32_t WalkedColour(const TBaseElementStyle& S) {
  for (const TBaseElementStyle* s = &S; s; s = UpOf(*s)) {
    const TCSSValue* decl = s->Present.test(cssprop::Color) ? s->FindValue(cssprop::Color) : nullptr;
    if (decl && !decl->IsInherit && !decl->Tokens.empty()) return decl->Tokens[0].Code;
  }
  return S.Element ? S.Element->GetDefaultTextColor() : 0xFF000000u;
}

// Sub and super carry through inline ancestors that do not declare their own.
TVAlign WalkedVerticalAlign(TBaseElementStyle& S) {
  if (S.Present.test(cssprop::VerticalAlign)) return S.GetVerticalAlign();  // its own: not a walk
  for (const TBaseElementStyle* s = UpOf(S); s && s->Display == TDisplayStyle::dsInline; s = UpOf(*s))
    if (s->Present.test(cssprop::VerticalAlign)) {
      const uint32_t code = FirstCode(s->FindValue(cssprop::VerticalAlign));
      return code == uint32_t(TVAlign::vaSub) || code == uint32_t(TVAlign::vaSuper) ? TVAlign(code)
                                                                                     : TVAlign::vaBaseLine;
    }
  return TVAlign::vaBaseLine;
}

bool WalkedEditing(const TBaseElementStyle& S) {
  for (const TBaseElementStyle* s = &S; s; s = UpOf(*s))
    if (s->Present.test(cssprop::ContentEditable)) {
      const TCSSValue* decl = s->FindValue(cssprop::ContentEditable);
      return !(decl && !decl->Tokens.empty() && CSSTextIsIgnoreCase(decl->Tokens[0].Text, "false"));
    }
  return true;
}

std::string Described(const TMeasure& M) {
  return std::to_string(M.Value) + " unit " + std::to_string(int(M.Unit)) + " flags " +
         std::to_string(M.Flags.Mask());
}

std::string ReadLineHeight(TBaseElementStyle& S) {
  TMeasure m;
  S.GetLineHeightMeasure(m);
  return Described(m);
}

// The line height reader with nothing known above any style on the way up:
// it walks as far as the first declaration.
std::string WalkedLineHeight(TBaseElementStyle& S) {
  std::vector<std::pair<TBaseElementStyle*, bool>> known;
  for (const TBaseElementStyle* s = &S; s; s = UpOf(*s)) {
    auto* up = const_cast<TBaseElementStyle*>(s);
    known.emplace_back(up, up->AboveKnown);
    up->AboveKnown = false;
  }
  const std::string walked = ReadLineHeight(S);
  for (auto& [style, was] : known) style->AboveKnown = was;
  return walked;
}

struct Row {
  const char* Name;
  std::string (*Read)(TBaseElementStyle&);
  std::string (*Walk)(TBaseElementStyle&);
};

std::string Hex(uint32_t V) { return std::to_string(V); }
std::string Pointer(const void* P) { return std::to_string(reinterpret_cast<uintptr_t>(P)); }

#define HT_DECLARATION_ROW(Id)                                                                  \
  Row{#Id, [](TBaseElementStyle& S) { return Pointer(S.FindValueInherited(cssprop::Id, true)); }, \
      [](TBaseElementStyle& S) { return Pointer(WalkedDeclaration(S, cssprop::Id)); }}

const Row kAboveRows[] = {
    HT_DECLARATION_ROW(FontFamily),
    HT_DECLARATION_ROW(WordSpacing),
    HT_DECLARATION_ROW(LetterSpacing),
    HT_DECLARATION_ROW(TextIndent),
    HT_DECLARATION_ROW(TabStops),
    {"colour", [](TBaseElementStyle& S) { return Hex(S.GetColor()); },
     [](TBaseElementStyle& S) { return Hex(WalkedColour(S)); }},
    {"vertical-align", [](TBaseElementStyle& S) { return Hex(uint32_t(S.GetVerticalAlign())); },
     [](TBaseElementStyle& S) { return Hex(uint32_t(WalkedVerticalAlign(S))); }},
    {"editing", [](TBaseElementStyle& S) { return std::string(S.AllowsEditing() ? "yes" : "no"); },
     [](TBaseElementStyle& S) { return std::string(WalkedEditing(S) ? "yes" : "no"); }},
    {"line height", ReadLineHeight, WalkedLineHeight},
};
#undef HT_DECLARATION_ROW

void ExpectDeclaredAsWalked(THtDocument& Doc, const char* Step) {
  SCOPED_TRACE(Step);
  int checked = 0;
  for (TElement* e : Elements(Doc)) {
    TBaseElementStyle& s = *e->Style;
    SCOPED_TRACE(WideToUtf8(e->Tag) + "#" + WideToUtf8(e->GetId()));
    // The stored set is the union of what the styles above declare.
    if (s.AboveKnown) {
      std::bitset<256> above;
      for (const TBaseElementStyle* u = UpOf(s); u; u = UpOf(*u)) above |= u->Present;
      EXPECT_EQ(s.PresentAbove, above);
    }
    for (const Row& row : kAboveRows) EXPECT_EQ(row.Read(s), row.Walk(s)) << row.Name;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

constexpr const char16_t* kDeclaringSheet =
    u".f{font-family:serif;word-spacing:3px} .l{letter-spacing:2px;text-indent:5px;line-height:20px}"
    u" .t{tab-stops:10px 20px} .c{color:#123456} .s{vertical-align:super} .b{vertical-align:sub}"
    u" .n{contenteditable:false} .h{font:12px/30px serif} .i{color:inherit;line-height:inherit}";

constexpr const char16_t* kDeclaringPage =
    u"<html><body>"
    u"<div id=a><div id=b><p id=p>a <span id=s1>b <span id=s2>c <em id=em>d</em></span></span></p></div></div>"
    u"<div id=c><ul id=list><li id=item>e <b id=bold>f</b></li></ul><p id=q class=i>g <i id=it>h</i></p></div>"
    u"<section id=sec><table id=t><tr><td id=cell><span id=inCell>i</span></td></tr></table></section>"
    u"<div id=d><div id=d2><sup id=sup>j <span id=inSup>k</span></sup></div></div>"
    u"</body></html>";

// The first styling, then declarations appear and go above elements that
// declare nothing themselves, and subtrees move under other ancestors.
TEST_F(HandedDown, InheritedDeclarationsMatchTheWalkAfterChanges) {
  auto doc = NewDocument();
  doc->AddStyleText(kDeclaringSheet);
  doc->Parse(kDeclaringPage);
  ExpectDeclaredAsWalked(*doc, "parsed");
  ASSERT_EQ(ById(*doc, u"inSup")->Style->GetVerticalAlign(), TVAlign::vaSuper);
  ASSERT_EQ(ById(*doc, u"em")->Style->FindValueInherited(cssprop::WordSpacing, true), nullptr);

  struct Change {
    const char* Name;
    void (*Apply)(THtDocument&);
  } changes[] = {
      {"declarations added at the top",
       [](THtDocument& D) { ById(D, u"a")->SetClassAttr(u"f l"); }},
      {"declarations added in the middle",
       [](THtDocument& D) { ById(D, u"s1")->SetClassAttr(u"t c s"); }},
      {"inline style of the body set",
       [](THtDocument& D) { doctest::Find(D, u"body")->SetAttribute(u"style", u"color:red;contenteditable:false"); }},
      {"font shorthand with a line height on a list",
       [](THtDocument& D) { ById(D, u"list")->SetClassAttr(u"h"); }},
      {"declarations removed at the top",
       [](THtDocument& D) { ById(D, u"a")->SetClassAttr(u""); }},
      {"inline style of the body removed",
       [](THtDocument& D) { doctest::Find(D, u"body")->SetAttribute(u"style", u""); }},
      {"paragraph moved under another ancestor",
       [](THtDocument& D) { ById(D, u"c")->Prepend(ById(D, u"p")); }},
      {"subtree inserted as HTML",
       [](THtDocument& D) {
         ById(D, u"d2")->SetInnerHTML(u"<span id=sub class=b>l <span id=inSub class=n>m <em id=deep>n</em></span></span>");
       }},
      {"alignment set on the inline ancestor's block",
       [](THtDocument& D) { ById(D, u"d")->SetClassAttr(u"s l"); }},
  };
  for (const Change& c : changes) {
    c.Apply(*doc);
    doc->UpdateStyles();
    ExpectDeclaredAsWalked(*doc, c.Name);
  }
}

}  // namespace
}  // namespace ht
