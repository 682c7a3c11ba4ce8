// Template storage (dotted names over the variable tree) and the text the
// editor's template fields show in each template mode.
#include <gtest/gtest.h>

#include "editor/htmledit_template.h"
#include "editor_test_util.h"

namespace ht::edittest {
namespace {

constexpr const char16_t* kVariables =
    u"<varibles>"
    u"<client caption=\"Client\" sample=\"ACME\"><name caption=\"Name\" sample=\"Ann\"/>"
    u"<City caption=\"Town\" sample=\"Oslo\"/></client>"
    u"<client><name sample=\"second\"/><zip sample=\"z\"/></client>"
    u"<total caption=\"Sum\" sample=\"12\"/>"
    u"</varibles>";

TEST(TemplateStorage, FindsDottedNames) {
  THtTemplateStorage s;
  EXPECT_EQ(WideToUtf8(WString(s.GetVariables().Tag)), "varibles");
  // An empty tree finds nothing.
  EXPECT_EQ(s.FindVariable(WStringView(u"client")), nullptr);
  s.LoadVariables(kVariables);
  auto sample = [&](const char* Name) {
    THtNode* n = s.FindVariable(std::string_view(Name));
    return n ? WideToUtf8(WString(n->GetAttribute(u"sample"))) : std::string("-");
  };
  struct {
    const char* Name;
    const char* Sample;
  } cases[] = {
      {"total", "12"},
      {"client.name", "Ann"},          // the first match in document order
      {"client.zip", "z"},             // found under the second client
      {"client.name(1, 'x')", "Ann"},  // arguments are no part of the path
      {"client.city", "-"},            // names are case-sensitive
      {"client.City", "Oslo"},
      {"name", "-"},                   // only direct children of the root
      {"client..name", "-"},
      {"", "-"},
      // Query syntax is no name.
      {"client/name", "-"},
      {"*", "-"},
      {"client[1]", "-"},
      {"//name", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(sample(c.Name), c.Sample) << c.Name;
}

class TemplateFieldTest : public EditorTest {
 protected:
  std::string Field() {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (e->IsTextNode() && e->GetParentElement() && e->GetParentElement()->Tag == u"xtemplate")
        return WideToUtf8(WString(e->Content));
    return "none";
  }
};

TEST_F(TemplateFieldTest, ShowsFieldsByTemplateMode) {
  Editor.Templates.LoadVariables(kVariables);
  Load("<p>To: <xtemplate>{{client.name}}</xtemplate>.</p>");
  Editor.SetTemplateMode(THtTemplateMode::htmName);
  EXPECT_EQ(Field(), "client.name");
  Editor.SetTemplateMode(THtTemplateMode::htmCaption);
  EXPECT_EQ(Field(), "Client.Name");
  Editor.SetTemplateMode(THtTemplateMode::htmValue);
  EXPECT_EQ(Field(), "Ann");
  // The document keeps the field's source.
  EXPECT_EQ(WideToUtf8(Doc->Body->GetInnerHTML()), "<p>To: <xtemplate>{{client.name}}</xtemplate>.</p>");
}

TEST_F(TemplateFieldTest, SectionsUnknownFieldsAndTheHostFirst) {
  Editor.Templates.LoadVariables(kVariables);
  Editor.IsTemplateFunction = [](const WString& Name) { return Name == u"sum" || Name == u"fmt"; };
  struct {
    const char16_t* Param;
    const char* Shown;
  } cases[] = {
      {u"{{#sum}}{{total}}", "sum(total)"},
      {u"{{#fmt}}{{#sum}}{{client.name}}", "fmt(sum(client.name))"},
      {u"{{#each}}{{total}}", "total"},  // not a function: no call
      {u"{{missing}}", "{{missing}}"},   // nothing found: the source
      {u"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToUtf8(Editor.TemplateFieldText(c.Param)), c.Shown);

  // The host's answer comes first; an empty answer leaves it to the editor.
  Load("<p><xtemplate>{{total}}</xtemplate></p>");
  Editor.CreateDocument(nullptr);
  Doc->OnGetParam = [](TElement*, const std::string& P) { return P == "{{total}}" ? WString(u"host") : WString(); };
  Editor.CreateDocument(Doc.get());
  Editor.RelayoutDocument();
  EXPECT_EQ(Field(), "host");
  // Detaching gives the document its own callback back.
  Editor.CreateDocument(nullptr);
  EXPECT_EQ(Doc->OnGetParam(nullptr, "{{total}}"), u"host");
  EXPECT_EQ(Doc->OnSpellCheck, nullptr);
}

TEST_F(TemplateFieldTest, FieldsTakeNoTyping) {
  Editor.Templates.LoadVariables(kVariables);
  Load("<p>a<xtemplate>{{total}}</xtemplate>b</p>");
  Editor.RelayoutDocument();
  TElement* field = nullptr;
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (e->IsTextNode() && e->GetParentElement()->Tag == u"xtemplate") field = e;
  ASSERT_NE(field, nullptr);
  // Inside the field nothing is typed; at its edges typing goes next to it.
  Editor.SetCaret(field, 2, true, false);
  Editor.CharKey(u'x', 0, false);
  EXPECT_EQ(WideToUtf8(Doc->Body->GetInnerHTML()), "<p>a<xtemplate>{{total}}</xtemplate>b</p>");
  Editor.SetCaret(field, 1, true, false);
  Editor.CharKey(u'x', 0, false);
  Editor.SetCaret(field, int32_t(field->Content.size()) + 1, true, false);
  Editor.CharKey(u'y', 0, false);
  EXPECT_EQ(WideToUtf8(Doc->Body->GetInnerHTML()), "<p>ax<xtemplate>{{total}}</xtemplate>yb</p>");
  // A field alone in its block gets new texts around it.
  Load("<p><xtemplate>{{total}}</xtemplate></p><p>z</p>");
  Editor.GetUndoStack().Clear();
  Editor.RelayoutDocument();
  field = nullptr;
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (e->IsTextNode() && e->GetParentElement()->Tag == u"xtemplate") field = e;
  ASSERT_NE(field, nullptr);
  Editor.SetCaret(field, 1, true, false);
  Editor.CharKey(u'x', 0, false);
  Editor.SetCaret(field, int32_t(field->Content.size()) + 1, true, false);
  Editor.CharKey(u'y', 0, false);
  EXPECT_EQ(WideToUtf8(Doc->Body->GetInnerHTML()), "<p>x<xtemplate>{{total}}</xtemplate>y</p><p>z</p>");
  while (Editor.CanUndo()) Editor.Undo();
  EXPECT_EQ(WideToUtf8(Doc->Body->GetInnerHTML()), "<p><xtemplate>{{total}}</xtemplate></p><p>z</p>");
}

}  // namespace
}  // namespace ht::edittest
