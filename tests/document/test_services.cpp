// Service slots and the translation of interface texts.
#include <gtest/gtest.h>

#include "document/htresource.h"
#include "document/htservices.h"
#include "markup/htxml.h"

namespace ht {
namespace {

// A spell checker with one fixed rule: "teh" is wrong and becomes "the", and every other word
// passes. Its destructor reports through a flag, so a test can see the moment the last reference
// goes.
class FakeSpeller : public IHtSpellChecker {
 public:
  explicit FakeSpeller(bool* Freed) : freed_(Freed) {}
  ~FakeSpeller() override { *freed_ = true; }
  bool CheckWord(const WString& Word, const WString&) override { return Word != u"teh"; }
  void Suggest(const WString&, const WString&, std::vector<WString>& Suggestions) override {
    Suggestions = {u"the"};
  }
  bool AutoCorrect(const WString& Word, WString& Replacement, const WString&) override {
    if (Word != u"teh") return false;
    Replacement = u"the";
    return true;
  }
  void AddWord(const WString&) override {}

 private:
  // Owned by the test and written by the destructor, so it must outlive the last reference to the
  // speller.
  bool* freed_;
};

TEST(ServiceSlots, EmptyUntilFilledAndReleased) {
  EXPECT_FALSE(HtSpellChecker());
  EXPECT_FALSE(HtWordCompletion());
  EXPECT_FALSE(HtPrintPreview());
  bool freed = false;
  HtSpellChecker() = std::make_shared<FakeSpeller>(&freed);
  WString replacement;
  EXPECT_FALSE(HtSpellChecker()->CheckWord(u"teh", u""));
  EXPECT_TRUE(HtSpellChecker()->AutoCorrect(u"teh", replacement, u""));
  EXPECT_EQ(replacement, u"the");
  // A user holding its own reference keeps the service alive.
  std::shared_ptr<IHtSpellChecker> held = HtSpellChecker();
  // Empties the slot, which drops only the slot's own reference; held still counts as one, so the
  // destructor has not run yet.
  HtReleaseServices();
  EXPECT_FALSE(HtSpellChecker());
  EXPECT_FALSE(freed);
  held.reset();
  EXPECT_TRUE(freed);
}

TEST(Translation, StringTables) {
  // The tables are static and outlast a test, so start from none; with no table a text translates
  // to itself.
  TSysTranslate::ClearLanguages();
  EXPECT_EQ(TSysTranslate::GetLanguageNode(0), nullptr);
  EXPECT_EQ(TSysTranslate::Translate(u"Insert Table"), u"Insert Table");
  EXPECT_EQ(TSysTranslate::GetOKCaption(), u"OK");
  EXPECT_EQ(TSysTranslate::GetCancelCaption(), u"Cancel");
  EXPECT_EQ(TSysTranslate::LoadUser32String(5), u"");

  // Names are stored in lower case here, and the cases below find them whatever the case of the
  // text asked for.
  TSysTranslate::SetLanguageTable(
      0, THtXMLNode::CreateXML(u"<strings><s name=\"insert table\" value=\"Tabelle einf\u00fcgen\"/>"
                               u"<s name=\"ok\" value=\"Gut\"/><s name=\"cancel\"/></strings>"));
  ASSERT_NE(TSysTranslate::GetLanguageNode(0), nullptr);
  // A table set for language 0 does not answer for another language number.
  EXPECT_EQ(TSysTranslate::GetLanguageNode(1031), nullptr);
  struct {
    const char16_t* text;
    const char16_t* translated;
  } cases[] = {
      {u"Insert Table", u"Tabelle einf\u00fcgen"},
      {u"INSERT TABLE", u"Tabelle einf\u00fcgen"},
      {u"Insert Table ", u"Insert Table "},  // a trailing blank finds nothing
      {u"Delete", u"Delete"},
      {u"Cancel", u""},  // a child without "value"
  };
  // An unlisted text comes back unchanged, but a listed name lacking a value yields an empty text,
  // not the original.
  for (const auto& c : cases) EXPECT_EQ(TSysTranslate::Translate(c.text), c.translated);
  EXPECT_EQ(TSysTranslate::GetOKCaption(), u"Gut");
  // Clearing brings the untranslated texts back and leaves no table behind for later tests.
  TSysTranslate::ClearLanguages();
  EXPECT_EQ(TSysTranslate::Translate(u"Insert Table"), u"Insert Table");
}

}  // namespace
}  // namespace ht
