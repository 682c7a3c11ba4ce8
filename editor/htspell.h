// The spell checker the editor uses: IHtSpellChecker over Hunspell
// dictionaries, one per language. Words travel as UTF-16 and reach a
// dictionary in its own encoding (UTF-8 for most; a dictionary declaring
// another character set gets its words converted, and a word that set
// cannot hold is simply unknown to it). Words added by the user are kept
// for the process only.
//
// A word is checked in one language: the one its element names, else the
// person's, else the first installed. A language's dictionary is read when
// it first checks a word.
//
// HtSpellUnit() starts the service: it finds the dictionaries installed on
// the system and fills the HtSpellChecker() slot, which stays empty when
// none is installed (the editor then checks nothing).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/htinit.h"
#include "base/htutils_base.h"
#include "document/htservices.h"

namespace ht {

// One dictionary: its language tag ("en-US") and its two files.
struct THtSpellDictionary {
  WString Tag;
  std::string AffPath, DicPath;
};

// The dictionaries found in Directories (default: the system's hunspell
// and myspell folders): every NAME.aff with a NAME.dic beside it, tagged
// NAME with "_" written as "-". Sorted by tag; a tag found twice is kept
// from the first directory.
std::vector<THtSpellDictionary> FindInstalledDictionaries(const std::vector<std::string>& Directories = {});

// Single-character insertions, deletions and substitutions (each costing
// 1) that turn A into B, counted in code points.
int32_t LevenshteinDistance(WStringView A, WStringView B);

// The automatic correction among Candidates (in their order): the first
// at most one edit from Word, else two, else three; false when none is.
bool ChooseCorrection(WStringView Word, const std::vector<WString>& Candidates, WString& Replacement);

// A word has a capital after its first character ("iPhone", "McDonald").
bool HasInnerCapitals(WStringView Word);

// The language the person's locale names ("en_US.UTF-8" gives "en-US"),
// from LC_ALL, else LC_MESSAGES, else LANG; the C and POSIX locales, whose
// texts are English, give "en"; empty when none is set.
WString HtLocaleLanguage();

class THtHunspellChecker : public IHtSpellChecker {
 public:
  THtHunspellChecker();
  explicit THtHunspellChecker(const std::vector<THtSpellDictionary>& Dictionaries);
  ~THtHunspellChecker() override;
  THtHunspellChecker(const THtHunspellChecker&) = delete;
  THtHunspellChecker& operator=(const THtHunspellChecker&) = delete;

  // Adds a dictionary as the last language; false (nothing added) when a
  // file is missing. Its words are read when text in its language is
  // first checked; a dictionary whose character set is unknown then
  // counts as absent.
  bool AddDictionary(const THtSpellDictionary& Dictionary);
  int32_t GetLanguageCount() const { return int32_t(Languages.size()); }
  WString GetLanguageTag(int32_t Index) const;
  // Whether the language's words have been read.
  bool IsLanguageLoaded(int32_t Index) const;
  // The language of words whose element names none (normally the
  // person's locale, HtLocaleLanguage); empty: the first language.
  WString DefaultLanguage;

  // True for an empty word, a word added with AddWord (any letter case),
  // a word in capitals only (or without letters), a word with an inner
  // capital, and a word that the language Language chooses accepts.
  bool CheckWord(const WString& Word, const WString& Language) override;
  // The suggestions of the language Language chooses.
  void Suggest(const WString& Word, const WString& Language, std::vector<WString>& Suggestions) override;
  // For a word that language does not accept: the first suggestion at
  // most one edit away, else two, else three.
  bool AutoCorrect(const WString& Word, WString& Replacement, const WString& Language) override;
  void AddWord(const WString& Word) override;
  // The index of the language that checks words of Language: the one of
  // that tag (letter case and "_" aside), else one of its primary language
  // ("en" or "en-GB" finds "en-US"; the default language's region first);
  // failing that, the default language found the same way, else the first
  // language. Languages whose dictionary cannot be read are passed over;
  // -1 when none is left.
  int32_t ChooseLanguage(const WString& Language);

 private:
  struct TLanguage;
  TLanguage* Loaded(int32_t Index);
  int32_t FindLanguage(const WString& Language);
  std::vector<std::unique_ptr<TLanguage>> Languages;
  std::set<WString> CustomWords;  // lower-cased
  // The last choice of ChooseLanguage and what it was made for.
  struct {
    bool Valid = false;
    WString Language, Default;
    int32_t Count = 0;
    int32_t Index = -1;
  } Chosen;
};

// The spell-checking unit for HtInitialize (after the document's unit).
const THtUnit& HtSpellUnit();

}  // namespace ht
