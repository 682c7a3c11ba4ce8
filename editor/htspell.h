// The spell checker the editor uses: IHtSpellChecker over Hunspell
// dictionaries, one per language. Words travel as UTF-16 and reach a
// dictionary in its own encoding (UTF-8 for most; a dictionary declaring
// another character set gets its words converted, and a word that set
// cannot hold is simply unknown to it). Words added by the user are kept
// for the process only.
//
// HtSpellUnit() starts the service: it loads the dictionaries installed on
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

class THtHunspellChecker : public IHtSpellChecker {
 public:
  THtHunspellChecker();
  explicit THtHunspellChecker(const std::vector<THtSpellDictionary>& Dictionaries);
  ~THtHunspellChecker() override;
  THtHunspellChecker(const THtHunspellChecker&) = delete;
  THtHunspellChecker& operator=(const THtHunspellChecker&) = delete;

  // Loads a dictionary as the last language; false (nothing added) when a
  // file is missing or the dictionary's character set is unknown.
  bool AddDictionary(const THtSpellDictionary& Dictionary);
  int32_t GetLanguageCount() const { return int32_t(Languages.size()); }
  WString GetLanguageTag(int32_t Index) const;

  // True for an empty word, a word added with AddWord (any letter case),
  // a word in capitals only (or without letters), a word with an inner
  // capital, and a word that the named language accepts, or any language
  // when Language is empty or names none.
  bool CheckWord(const WString& Word, const WString& Language) override;
  // The named language's suggestions, or those of the first language that
  // has any when Language is empty or names none.
  void Suggest(const WString& Word, const WString& Language, std::vector<WString>& Suggestions) override;
  // For a word no language accepts: the first suggestion at most one edit
  // away, else two, else three.
  bool AutoCorrect(const WString& Word, WString& Replacement, const WString& Language) override;
  void AddWord(const WString& Word) override;

 private:
  struct TLanguage;
  TLanguage* FindLanguage(const WString& Language);
  std::vector<std::unique_ptr<TLanguage>> Languages;
  std::set<WString> CustomWords;  // lower-cased
};

// The spell-checking unit for HtInitialize (after the document's unit).
const THtUnit& HtSpellUnit();

}  // namespace ht
