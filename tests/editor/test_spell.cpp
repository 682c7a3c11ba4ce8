// The Hunspell spell checker over the small dictionaries in
// tests/data/spell (and once over the installed en-US dictionary).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/htutils_base.h"
#include "editor/htspell.h"

namespace ht {
namespace {

std::string SpellData(const char* Name) { return std::string(HT_TEST_DATA_DIR) + "/spell/" + Name; }

THtSpellDictionary TestDictionary() { return {u"en-XT", SpellData("test.aff"), SpellData("test.dic")}; }
THtSpellDictionary Latin1Dictionary() { return {u"fr-XT", SpellData("latin1.aff"), SpellData("latin1.dic")}; }

TEST(HunspellChecker, ChecksWordsAsUnicode) {
  THtHunspellChecker c({TestDictionary()});
  ASSERT_EQ(c.GetLanguageCount(), 1);
  struct {
    const char16_t* Word;
    bool Correct;
  } cases[] = {
      {u"hello", true},     {u"houses", true},     {u"helo", false},    {u"wrold", false},
      {u"na\u00EFve", true}, {u"caf\u00E9", true}, {u"cafe", false},    {u"\u00FCber", true},
      // Rules before the dictionary: empty, capitals only, no letters,
      // inner capitals.
      {u"", true},          {u"NASA", true},       {u"1234", true},     {u"iPhone", true},
      {u"Hello", true},     {u"Helo", false},
  };
  for (const auto& k : cases) EXPECT_EQ(c.CheckWord(k.Word, u""), k.Correct) << WideToUtf8(k.Word);
}

TEST(HunspellChecker, DictionaryInAnotherCharacterSet) {
  // The Latin-1 dictionary gets its words converted both ways.
  THtHunspellChecker c({Latin1Dictionary()});
  ASSERT_EQ(c.GetLanguageCount(), 1);
  EXPECT_TRUE(c.CheckWord(u"gar\u00E7on", u""));
  EXPECT_TRUE(c.CheckWord(u"cr\u00E8me", u""));
  EXPECT_FALSE(c.CheckWord(u"garcon", u""));
  // A word Latin-1 cannot hold is unknown, not an error.
  EXPECT_FALSE(c.CheckWord(u"gar\u0107on", u""));
  std::vector<WString> s;
  c.Suggest(u"garcon", u"", s);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0], u"gar\u00E7on");
}

TEST(HunspellChecker, OneLanguageChecksAWord) {
  THtHunspellChecker c({TestDictionary(), Latin1Dictionary()});
  ASSERT_EQ(c.GetLanguageCount(), 2);
  EXPECT_EQ(c.GetLanguageTag(1), u"fr-XT");
  // The language asked for, else the default one, else the first: a word
  // of another language is wrong, and the suggestions come from that one
  // language.
  struct {
    const char16_t* Default;
    const char16_t* Language;
    int32_t Chosen;
  } choices[] = {
      {u"", u"en-XT", 0},      {u"", u"FR_xt", 1},       // letter case and "_" aside
      {u"", u"fr", 1},         {u"", u"fr-CA", 1},       // another region of the language
      {u"", u"de-DE", 0},      {u"", u"", 0},            // no such language: the first
      {u"fr_XT", u"de-DE", 1}, {u"fr-BE", u"", 1},       // else the default's
      {u"fr-XT", u"en", 0},
  };
  for (const auto& k : choices) {
    c.DefaultLanguage = k.Default;
    EXPECT_EQ(c.ChooseLanguage(k.Language), k.Chosen) << WideToUtf8(k.Default) << " " << WideToUtf8(k.Language);
  }
  c.DefaultLanguage.clear();
  EXPECT_FALSE(c.CheckWord(u"gar\u00E7on", u"en-XT"));
  EXPECT_TRUE(c.CheckWord(u"gar\u00E7on", u"FR_xt"));
  EXPECT_FALSE(c.CheckWord(u"gar\u00E7on", u"de-DE"));
  EXPECT_FALSE(c.CheckWord(u"hello", u"fr"));
  EXPECT_TRUE(c.CheckWord(u"hello", u"de-DE"));
  std::vector<WString> s;
  c.Suggest(u"garcon", u"fr-XT", s);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0], u"gar\u00E7on");
  c.Suggest(u"garcon", u"en-XT", s);
  EXPECT_EQ(std::find(s.begin(), s.end(), u"gar\u00E7on"), s.end());
  WString r;
  EXPECT_TRUE(c.AutoCorrect(u"garcon", r, u"fr-XT"));
  EXPECT_EQ(r, u"gar\u00E7on");
  // Missing files add nothing.
  EXPECT_FALSE(c.AddDictionary({u"xx", SpellData("none.aff"), SpellData("none.dic")}));
  EXPECT_EQ(c.GetLanguageCount(), 2);
}

// A dictionary is read when a word of its language is first checked:
// checking English text reads nothing of the other languages.
TEST(HunspellChecker, DictionariesAreReadWhenFirstNeeded) {
  THtHunspellChecker c({Latin1Dictionary(), TestDictionary()});
  c.DefaultLanguage = u"en-XT";
  EXPECT_FALSE(c.IsLanguageLoaded(0));
  EXPECT_FALSE(c.IsLanguageLoaded(1));
  EXPECT_TRUE(c.CheckWord(u"hello", u""));
  EXPECT_FALSE(c.IsLanguageLoaded(0));
  EXPECT_TRUE(c.IsLanguageLoaded(1));
  EXPECT_FALSE(c.CheckWord(u"gar\u00E7on", u"en"));
  EXPECT_FALSE(c.IsLanguageLoaded(0));
  EXPECT_TRUE(c.CheckWord(u"gar\u00E7on", u"fr-XT"));
  EXPECT_TRUE(c.IsLanguageLoaded(0));
  // A dictionary whose character set is unknown counts as absent: words
  // of its language are checked in the default one.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_spell_unknown_set";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "de_XT.aff") << "SET X-NO-SUCH-SET\n";
  std::ofstream(dir / "de_XT.dic") << "1\nhallo\n";
  THtHunspellChecker d({{u"de-XT", (dir / "de_XT.aff").string(), (dir / "de_XT.dic").string()}, TestDictionary()});
  EXPECT_FALSE(d.CheckWord(u"hallo", u"de-XT"));
  EXPECT_TRUE(d.CheckWord(u"hello", u"de-XT"));
  EXPECT_FALSE(d.IsLanguageLoaded(0));
  std::filesystem::remove_all(dir);
}

TEST(HunspellChecker, LocaleLanguage) {
  struct {
    const char *All, *Messages, *Lang;
    const char16_t* Language;
  } cases[] = {
      {"", "", "de_DE.UTF-8", u"de-DE"}, {"", "fr_FR@euro", "de_DE.UTF-8", u"fr-FR"},
      {"en_GB.UTF-8", "fr_FR", "de_DE", u"en-GB"}, {"C.UTF-8", "", "de_DE", u"en"},
      {"", "", "POSIX", u"en"}, {"", "", "", u""},
  };
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> kept;
  for (const char* n : names) kept.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
  for (const auto& k : cases) {
    setenv("LC_ALL", k.All, 1);
    setenv("LC_MESSAGES", k.Messages, 1);
    setenv("LANG", k.Lang, 1);
    EXPECT_EQ(HtLocaleLanguage(), k.Language) << k.All << " " << k.Messages << " " << k.Lang;
  }
  for (size_t i = 0; i < 3; ++i) {
    if (kept[i])
      setenv(names[i], kept[i]->c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

TEST(HunspellChecker, SuggestionsAndAutoCorrect) {
  THtHunspellChecker c({TestDictionary()});
  std::vector<WString> s{u"stale"};
  c.Suggest(u"mistaek", u"", s);
  EXPECT_NE(std::find(s.begin(), s.end(), u"mistake"), s.end());
  EXPECT_EQ(std::find(s.begin(), s.end(), u"stale"), s.end());

  WString r = u"unset";
  EXPECT_TRUE(c.AutoCorrect(u"helo", r, u""));
  EXPECT_EQ(r, u"hello");
  // A correct word is left alone and the replacement untouched.
  r = u"unset";
  EXPECT_FALSE(c.AutoCorrect(u"hello", r, u""));
  EXPECT_EQ(r, u"unset");
  // Nothing near: no correction.
  EXPECT_FALSE(c.AutoCorrect(u"xqzvbnmwk", r, u""));
}

TEST(HunspellChecker, CorrectionPrefersTheNearestCandidate) {
  WString r;
  // The first candidate is two edits away, the second one: the second wins.
  EXPECT_TRUE(ChooseCorrection(u"hause", {u"haze", u"house"}, r));
  EXPECT_EQ(r, u"house");
  EXPECT_TRUE(ChooseCorrection(u"abcdef", {u"abxyzf"}, r));  // three edits
  EXPECT_EQ(r, u"abxyzf");
  EXPECT_FALSE(ChooseCorrection(u"abcdef", {u"uvwxyz"}, r));
  EXPECT_FALSE(ChooseCorrection(u"abc", {}, r));

  struct {
    const char16_t *A, *B;
    int32_t D;
  } d[] = {{u"", u"abc", 3}, {u"abc", u"", 3}, {u"kitten", u"sitting", 3}, {u"flaw", u"lawn", 2},
           // A surrogate pair is one character.
           {u"a\U0001F600b", u"ab", 1}, {u"same", u"same", 0}};
  for (const auto& k : d) EXPECT_EQ(LevenshteinDistance(k.A, k.B), k.D) << WideToUtf8(k.A);
}

TEST(HunspellChecker, AddedWordsInAnyCase) {
  THtHunspellChecker c({TestDictionary()});
  EXPECT_FALSE(c.CheckWord(u"quillmark", u""));
  c.AddWord(u"Quillmark");
  EXPECT_TRUE(c.CheckWord(u"quillmark", u""));
  EXPECT_TRUE(c.CheckWord(u"QUILLMARK", u""));
  EXPECT_TRUE(c.CheckWord(u"Quillmark", u"en-XT"));
  WString r;
  EXPECT_FALSE(c.AutoCorrect(u"quillmark", r, u""));
  // Words outside ASCII lower their case too.
  c.AddWord(u"\u00C9t\u00E9");
  EXPECT_TRUE(c.CheckWord(u"\u00E9t\u00E9", u""));
}

TEST(HunspellChecker, FindsDictionariesInFolders) {
  const auto found = FindInstalledDictionaries({SpellData(""), SpellData("missing-folder")});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Tag, u"latin1");
  EXPECT_EQ(found[1].Tag, u"test");
}

TEST(HunspellChecker, InstalledEnglishDictionary) {
  const auto found = FindInstalledDictionaries();
  auto it = std::find_if(found.begin(), found.end(), [](const auto& d) { return d.Tag == u"en-US"; });
  if (it == found.end()) GTEST_SKIP() << "no en-US Hunspell dictionary is installed (package hunspell-en-us)";
  THtHunspellChecker c({*it});
  EXPECT_TRUE(c.CheckWord(u"receive", u"en-US"));
  EXPECT_TRUE(c.CheckWord(u"colors", u"en-US"));
  EXPECT_FALSE(c.CheckWord(u"recieve", u"en-US"));
  std::vector<WString> s;
  c.Suggest(u"recieve", u"en-US", s);
  EXPECT_NE(std::find(s.begin(), s.end(), u"receive"), s.end());
  WString r;
  EXPECT_TRUE(c.AutoCorrect(u"accomodate", r, u"en-US"));
  EXPECT_EQ(r, u"accommodate");
}

TEST(HunspellChecker, UnitFillsTheServiceSlot) {
  HtInitialize(nullptr, {&HtSpellUnit()});
  const bool installed = !FindInstalledDictionaries().empty();
  EXPECT_EQ(HtSpellChecker() != nullptr, installed);
  HtFinalize();
  EXPECT_EQ(HtSpellChecker(), nullptr);
}

}  // namespace
}  // namespace ht
