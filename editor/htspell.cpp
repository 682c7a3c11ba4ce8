// The Hunspell spell checker behind IHtSpellChecker: dictionaries per
// language, words converted to each dictionary's encoding, the user's own
// words, and the choice of an automatic correction by edit distance.
#include "editor/htspell.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <hunspell.hxx>
#include <map>

#include "base/htutils_ascii.h"
#include "base/htutils_case.h"

namespace ht {

namespace {

// Words longer than this are never looked up (no dictionary holds one, and
// the suggestion search grows fast with the length).
constexpr size_t kMaxWordLength = 100;

// Decides whether words can go to a dictionary as they are. Both spellings are matched with ASCII
// letter case ignored, so "UTF-8" and "utf8" need no converter.
bool SpellIsUtf8(std::string_view Name) {
  const std::string n = AsciiLowerCopy(Name);
  return n == "utf-8" || n == "utf8";
}

// The iconv name of a dictionary's SET value.
std::string SpellIconvName(std::string_view Name) {
  // Hunspell files may name a Windows code page as "microsoft-cp1251", which iconv knows as
  // "CP1251". The prefix is 12 characters long, so substr(12) leaves "1251". Other names pass
  // through with their letter case kept.
  std::string n(Name);
  const std::string lower = AsciiLowerCopy(Name);
  if (lower.rfind("microsoft-cp", 0) == 0) n = "CP" + n.substr(12);
  return n;
}

// Converts In through Cd; false when a character cannot be converted.
bool SpellConvert(iconv_t Cd, const std::string& In, std::string& Out) {
  Out.clear();
  // The descriptor is reused for one word after another, so it is put back to its initial state
  // first. Otherwise a conversion that failed half-way could affect the next word.
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(In.data());
  size_t inLeft = In.size();
  char buf[256];
  while (inLeft > 0) {
    char* out = buf;
    size_t outLeft = sizeof buf;
    const size_t r = iconv(Cd, &in, &inLeft, &out, &outLeft);
    Out.append(buf, size_t(out - buf));
    // E2BIG only says that buf is full: the bytes so far are already appended and iconv has
    // advanced in and inLeft, so the loop goes on. Other errors mean a character that is invalid,
    // cut off or absent from the target set, and the whole word is given up.
    if (r == size_t(-1) && errno != E2BIG) return false;
  }
  char* out = buf;
  size_t outLeft = sizeof buf;
  // For an encoding with shift states this writes the closing sequence back to the initial state;
  // for other encodings it adds nothing.
  iconv(Cd, nullptr, nullptr, &out, &outLeft);
  Out.append(buf, size_t(out - buf));
  return true;
}

// The form in which tags are compared: "en_US" and "EN-us" both become "en-us". It serves for
// comparison only; TLanguage keeps the tag as it was given.
WString SpellTagKey(WStringView Tag) {
  WString t = AsciiLowerCopy(Tag);
  std::replace(t.begin(), t.end(), u'_', u'-');
  return t;
}

std::u32string SpellCodePoints(WStringView S) {
  std::u32string r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    char32_t c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D DE00 gives 10000 + (3D << 10) + 200 =
      // 1F600 (hex). A surrogate without its partner fails the test above and is kept as a unit of
      // its own.
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    }
    r.push_back(c);
  }
  return r;
}

}  // namespace

// ---- One language ----------------------------------------------------------------------

struct THtHunspellChecker::TLanguage {
  WString Tag;
  THtSpellDictionary Source;
  // Read on first use; null before, and after a failed read (Tried set).
  std::unique_ptr<Hunspell> Dictionary;
  bool Tried = false;
  // Conversions to and from the dictionary's encoding; (iconv_t)-1 for a
  // UTF-8 dictionary.
  iconv_t ToDict = iconv_t(-1), FromDict = iconv_t(-1);

  // Each descriptor is tested by itself, because a Load that failed may have opened only one of
  // the two.
  ~TLanguage() {
    if (ToDict != iconv_t(-1)) iconv_close(ToDict);
    if (FromDict != iconv_t(-1)) iconv_close(FromDict);
  }

  // Reads the dictionary once; false when it cannot be used.
  bool Load() {
    if (Tried) return Dictionary != nullptr;
    // Set before the work starts, so that a dictionary that fails is not read again for every
    // word; later calls take the answer from Dictionary.
    Tried = true;
    std::error_code ec;
    // AddDictionary made the same test, but the first use may come much later and the files may be
    // gone by then. The Hunspell constructor returns no status that would tell.
    if (!std::filesystem::is_regular_file(Source.AffPath, ec) || !std::filesystem::is_regular_file(Source.DicPath, ec))
      return false;
    auto dictionary = std::make_unique<Hunspell>(Source.AffPath.c_str(), Source.DicPath.c_str());
    const std::string enc = dictionary->get_dict_encoding();
    if (!enc.empty() && !SpellIsUtf8(enc)) {
      const std::string name = SpellIconvName(enc);
      ToDict = iconv_open(name.c_str(), "UTF-8");
      FromDict = iconv_open("UTF-8", name.c_str());
      // Dictionary stays null here, so the language counts as unusable. A descriptor that did open
      // is left to the destructor.
      if (ToDict == iconv_t(-1) || FromDict == iconv_t(-1)) return false;
    }
    Dictionary = std::move(dictionary);
    return true;
  }

  // The word in the dictionary's encoding; false when it cannot be written
  // in it.
  bool Encode(const WString& Word, std::string& Out) const {
    // The converters are opened from and to UTF-8, so both directions pass through it, and a UTF-8
    // dictionary needs no further step.
    const std::string utf8 = WideToUtf8(Word);
    if (ToDict == iconv_t(-1)) {
      Out = utf8;
      return true;
    }
    return SpellConvert(ToDict, utf8, Out);
  }

  bool Decode(const std::string& Text, WString& Out) const {
    if (FromDict == iconv_t(-1)) {
      Out = Utf8ToWide(Text);
      return true;
    }
    std::string utf8;
    if (!SpellConvert(FromDict, Text, utf8)) return false;
    Out = Utf8ToWide(utf8);
    return true;
  }

  // Needs a Load that succeeded, as does Suggest, since Dictionary is used without a test; callers
  // get the language through Loaded, which sees to that. A word that cannot be encoded is reported
  // as misspelled.
  bool Check(const WString& Word) const {
    std::string w;
    return Encode(Word, w) && Dictionary->spell(w);
  }

  void Suggest(const WString& Word, std::vector<WString>& Out) const {
    std::string w;
    if (!Encode(Word, w)) return;
    // Hunspell's order is kept, because ChooseCorrection takes the earlier of two equally near
    // candidates. A suggestion that cannot be decoded or comes out empty is left out.
    for (const std::string& s : Dictionary->suggest(w)) {
      WString d;
      if (Decode(s, d) && !d.empty()) Out.push_back(std::move(d));
    }
  }
};

// ---- Dictionaries on disk ---------------------------------------------------------------

std::vector<THtSpellDictionary> FindInstalledDictionaries(const std::vector<std::string>& Directories) {
  static const std::vector<std::string> kDefault = {"/usr/share/hunspell", "/usr/share/myspell/dicts",
                                                    "/usr/share/myspell"};
  const std::vector<std::string>& dirs = Directories.empty() ? kDefault : Directories;
  std::map<WString, THtSpellDictionary> found;
  namespace fs = std::filesystem;
  for (const std::string& dir : dirs) {
    std::error_code ec;
    // A directory that is absent or unreadable sets ec, which ends the loop for that directory
    // only; the next one starts with a fresh ec.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() != ".aff") continue;
      fs::path dic = p;
      dic.replace_extension(".dic");
      std::error_code e2;
      if (!fs::is_regular_file(p, e2) || !fs::is_regular_file(dic, e2)) continue;
      WString tag = Utf8ToWide(p.stem().string());
      std::replace(tag.begin(), tag.end(), u'_', u'-');
      // Key and tag differ in letter case only: the key finds duplicates and gives the sort order
      // through the map, while the tag keeps the case of the file name.
      const WString key = SpellTagKey(tag);
      if (!found.contains(key)) found[key] = {tag, p.string(), dic.string()};
    }
  }
  std::vector<THtSpellDictionary> r;
  for (auto& [key, d] : found) r.push_back(std::move(d));
  return r;
}

// ---- Words -----------------------------------------------------------------------------

int32_t LevenshteinDistance(WStringView A, WStringView B) {
  // Works on code points, so that replacing a character outside the 16-bit range costs one edit
  // and not two. Swapped neighbours do cost two: "teh" to "the" is two substitutions.
  const std::u32string a = SpellCodePoints(A), b = SpellCodePoints(B);
  if (a.empty()) return int32_t(b.size());
  if (b.empty()) return int32_t(a.size());
  // Two rows of the (|a| + 1) x (|b| + 1) table.
  std::vector<int32_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = int32_t(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = int32_t(i);
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    // The finished row becomes prev for the next round, and the old one is overwritten cell by
    // cell. After the last swap the result therefore stands in prev, not in cur.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

bool ChooseCorrection(WStringView Word, const std::vector<WString>& Candidates, WString& Replacement) {
  std::vector<int32_t> distance;
  distance.reserve(Candidates.size());
  for (const WString& c : Candidates) distance.push_back(LevenshteinDistance(c, Word));
  // Widens the limit step by step, so a nearer candidate wins over an earlier one: distances 2, 1,
  // 1 choose the second candidate. Beyond three edits nothing is replaced and Replacement is left
  // untouched.
  for (int32_t limit = 1; limit <= 3; ++limit)
    for (size_t i = 0; i < Candidates.size(); ++i)
      if (distance[i] <= limit) {
        Replacement = Candidates[i];
        return true;
      }
  return false;
}

bool HasInnerCapitals(WStringView Word) {
  if (Word.size() < 2) return false;
  // The first character is left out, so an ordinary capital at the start of a sentence does not
  // count. Lower-casing changes the rest exactly when it holds a capital.
  const WStringView rest = Word.substr(1);
  return HtWideLower(rest) != rest;
}

WString HtLocaleLanguage() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(variable); v && *v) {
      name = v;
      break;
    }
  // "de_DE.UTF-8@euro": the part before the character set and modifier.
  name = name.substr(0, std::min(name.find('.'), name.find('@')));
  // Tested after the cut above, so "C.UTF-8" also arrives here as "C". With no variable set the
  // name is empty and an empty tag is returned.
  if (name == "C" || name == "POSIX") return u"en";
  std::replace(name.begin(), name.end(), '_', '-');
  return Utf8ToWide(name);
}

// ---- The checker -----------------------------------------------------------------------

THtHunspellChecker::THtHunspellChecker() = default;

THtHunspellChecker::THtHunspellChecker(const std::vector<THtSpellDictionary>& Dictionaries) {
  for (const THtSpellDictionary& d : Dictionaries) AddDictionary(d);
}

THtHunspellChecker::~THtHunspellChecker() = default;

bool THtHunspellChecker::AddDictionary(const THtSpellDictionary& D) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(D.AffPath, ec) || !std::filesystem::is_regular_file(D.DicPath, ec))
    return false;
  auto lang = std::make_unique<TLanguage>();
  lang->Tag = D.Tag;
  lang->Source = D;
  // The new count also makes the choice kept by ChooseLanguage invalid, so the added language is
  // considered at the next word.
  Languages.push_back(std::move(lang));
  return true;
}

WString THtHunspellChecker::GetLanguageTag(int32_t Index) const {
  if (Index < 0 || Index >= GetLanguageCount()) return {};
  return Languages[size_t(Index)]->Tag;
}

bool THtHunspellChecker::IsLanguageLoaded(int32_t Index) const {
  return Index >= 0 && Index < GetLanguageCount() && Languages[size_t(Index)]->Dictionary != nullptr;
}

// The way to a usable language: it reads the dictionary on first use and gives null for a bad
// index. The -1 of ChooseLanguage can thus be passed straight in. The checker keeps ownership of
// the result.
THtHunspellChecker::TLanguage* THtHunspellChecker::Loaded(int32_t Index) {
  if (Index < 0 || Index >= GetLanguageCount()) return nullptr;
  TLanguage* l = Languages[size_t(Index)].get();
  return l->Load() ? l : nullptr;
}

namespace {

// "en" of "en-US".
WString PrimaryLanguage(const WString& Key) { return Key.substr(0, Key.find(u'-')); }

}  // namespace

int32_t THtHunspellChecker::FindLanguage(const WString& Language) {
  if (Language.empty()) return -1;
  const WString want = SpellTagKey(Language);
  const int32_t n = GetLanguageCount();
  for (int32_t i = 0; i < n; ++i)
    if (SpellTagKey(Languages[size_t(i)]->Tag) == want && Loaded(i)) return i;
  // Another region of the language: the default language's first, else
  // the first in tag order.
  const WString primary = PrimaryLanguage(want);
  // With en-AU, en-CA and en-US installed and en-US as the default, a request for "en-GB" gets
  // en-US here; the loop below would have taken en-AU.
  const WString preferred = SpellTagKey(DefaultLanguage);
  if (PrimaryLanguage(preferred) == primary)
    for (int32_t i = 0; i < n; ++i)
      if (SpellTagKey(Languages[size_t(i)]->Tag) == preferred && Loaded(i)) return i;
  for (int32_t i = 0; i < n; ++i)
    if (PrimaryLanguage(SpellTagKey(Languages[size_t(i)]->Tag)) == primary && Loaded(i)) return i;
  return -1;
}

int32_t THtHunspellChecker::ChooseLanguage(const WString& Language) {
  // Words come in runs of one language: the last choice is kept.
  if (Chosen.Valid && Chosen.Language == Language && Chosen.Default == DefaultLanguage &&
      Chosen.Count == GetLanguageCount())
    return Chosen.Index;
  int32_t i = FindLanguage(Language);
  if (i < 0) i = FindLanguage(DefaultLanguage);
  // Last resort: the first language that can be read. The loop stops as soon as i is set, so no
  // further dictionaries are loaded.
  for (int32_t k = 0; i < 0 && k < GetLanguageCount(); ++k)
    if (Loaded(k)) i = k;
  // A result of -1 is kept as well, so without a usable dictionary the search is not repeated for
  // each word. Language, default and count are stored because a change in one of them can change
  // the answer.
  Chosen = {true, Language, DefaultLanguage, GetLanguageCount(), i};
  return i;
}

bool THtHunspellChecker::CheckWord(const WString& Word, const WString& Language) {
  if (Word.empty()) return true;
  // The tests that need no dictionary come first, so that such words do not cause one to be read.
  if (CustomWords.contains(HtWideLower(Word))) return true;
  if (HtWideUpper(Word) == Word) return true;
  if (HasInnerCapitals(Word)) return true;
  // Stands after the capitals tests, so an overlong word in capitals is still accepted. Other
  // overlong words are reported as wrong, and since Suggest gives nothing for them, AutoCorrect
  // leaves them alone.
  if (Word.size() > kMaxWordLength) return false;
  // Without a usable dictionary nothing is known to be wrong.
  TLanguage* l = Loaded(ChooseLanguage(Language));
  return !l || l->Check(Word);
}

void THtHunspellChecker::Suggest(const WString& Word, const WString& Language, std::vector<WString>& Suggestions) {
  Suggestions.clear();
  if (Word.empty() || Word.size() > kMaxWordLength) return;
  if (TLanguage* l = Loaded(ChooseLanguage(Language))) l->Suggest(Word, Suggestions);
}

bool THtHunspellChecker::AutoCorrect(const WString& Word, WString& Replacement, const WString& Language) {
  if (CheckWord(Word, Language)) return false;
  std::vector<WString> candidates;
  Suggest(Word, Language, candidates);
  return ChooseCorrection(Word, candidates, Replacement);
}

void THtHunspellChecker::AddWord(const WString& Word) {
  // Stored in lower case, the form CheckWord looks up, so one entry covers each way of writing the
  // word.
  if (!Word.empty()) CustomWords.insert(HtWideLower(Word));
}

// ---- The unit --------------------------------------------------------------------------

namespace {

void StartSpellUnit(IHtHost&) {
  auto checker = std::make_shared<THtHunspellChecker>(FindInstalledDictionaries());
  // Must be set before the ChooseLanguage call below, which with an empty language goes by this
  // default.
  checker->DefaultLanguage = HtLocaleLanguage();
  // The person's own language is read now, before the first window shows;
  // the others when text in them is first checked.
  checker->ChooseLanguage(WString());
  if (checker->GetLanguageCount() > 0) HtSpellChecker() = std::move(checker);
}

// Drops the slot's reference; the checker and its dictionaries go away once no other shared
// pointer holds them.
void StopSpellUnit() { HtSpellChecker().reset(); }

}  // namespace

const THtUnit& HtSpellUnit() {
  static constexpr THtUnit unit{"spelling", 7, &StartSpellUnit, &StopSpellUnit};
  return unit;
}

}  // namespace ht
