// Enumerators: what a for-in loop steps through when it walks an object.
// An enumerator class is attached to a script class at registration and
// found for an object's class or its nearest registered ancestor. Four
// exist: over string lists, lists of objects, the children of a node and
// node lists. Also the two list classes scripts create ("TStringList",
// "TList").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/htscriptparse.h"

namespace ht {

class THtScriptEnumerator {
 public:
  explicit THtScriptEnumerator(TScriptObjectRef Collection) : FCollection(Collection) {}
  virtual ~THtScriptEnumerator() = default;
  THtScriptEnumerator(const THtScriptEnumerator&) = delete;
  THtScriptEnumerator& operator=(const THtScriptEnumerator&) = delete;

  // Steps to the next item; false past the end. The count is read at every
  // step, so items appended during the loop are reached.
  virtual bool MoveNext() = 0;
  virtual TScriptValue GetCurrent() = 0;

 protected:
  TScriptObjectRef FCollection;
  int32_t FIndex = -1;
};

using TScriptEnumeratorFactory = std::function<std::unique_ptr<THtScriptEnumerator>(TScriptObjectRef)>;

// Attaches the enumerator class EnumClass (made by Factory) to the script
// class of CollectionClass in Global (registered when missing).
void RegisterScriptEnumerator(THtScriptGlobal& Global, const THtClassInfo& CollectionClass,
                              const THtClassInfo& EnumClass, TScriptEnumeratorFactory Factory);
// An enumerator over Obj: "No enumerator found for class %s" when neither
// its class nor an ancestor has one.
std::unique_ptr<THtScriptEnumerator> CreateScriptEnumerator(THtScriptParser& Script, TScriptObjectRef Obj);

// The lines of a string list: a vector of strings whose every change (any
// use of a member that may change a line) moves Generation on, so that
// what was worked out from the lines is known to be out of date.
class TScriptStringLines {
 public:
  using iterator = std::vector<std::string>::iterator;
  using const_iterator = std::vector<std::string>::const_iterator;

  TScriptStringLines() = default;
  TScriptStringLines(const TScriptStringLines&) = default;
  TScriptStringLines(TScriptStringLines&&) = default;
  // Other lines replace these: a change like any other.
  TScriptStringLines& operator=(TScriptStringLines Other) {
    Changed() = std::move(Other.Lines);
    return *this;
  }

  size_t size() const { return Lines.size(); }
  bool empty() const { return Lines.empty(); }
  const std::string& operator[](size_t I) const { return Lines[I]; }
  std::string& operator[](size_t I) { return Changed()[I]; }
  const std::string& at(size_t I) const { return Lines.at(I); }
  std::string& at(size_t I) { return Changed().at(I); }
  const_iterator begin() const { return Lines.begin(); }
  const_iterator end() const { return Lines.end(); }
  iterator begin() { return Changed().begin(); }
  iterator end() { return Changed().end(); }
  void clear() { Changed().clear(); }
  iterator erase(const_iterator At) { return Changed().erase(At); }
  iterator insert(const_iterator At, std::string S) { return Changed().insert(At, std::move(S)); }
  void push_back(std::string S) { Changed().push_back(std::move(S)); }
  // Line I becomes S, whose name (before its first "=") is that of the
  // line it replaces in any ASCII case: what depends on the names alone
  // stays current.
  void ReplaceKeepingName(size_t I, std::string S) {
    ++textGeneration_;
    Lines[I] = std::move(S);
  }
  uint64_t Generation() const { return generation_; }
  // Moves on with every change of any line's text, those that keep its
  // name too: what depends on whole lines follows this one.
  uint64_t TextGeneration() const { return textGeneration_; }

 private:
  std::vector<std::string>& Changed() {
    ++generation_;
    ++textGeneration_;
    return Lines;
  }
  std::vector<std::string> Lines;
  uint64_t generation_ = 0;
  uint64_t textGeneration_ = 0;
};

// A list of strings with an object per line: what TStrings.Create makes;
// the members of TStrings work on it.
class THtScriptStrings : public THtObject {
 public:
  static const THtClassInfo& ClassInfo();
  // Adds S (in order when Sorted) with Obj; returns its index.
  int32_t AddObject(std::string S, TScriptValue Obj = {});
  // Inserts S with Obj before Index (0..Count).
  void InsertObject(int32_t Index, std::string S, TScriptValue Obj = {});
  void Delete(int32_t Index);
  void ClearLines();
  // The index of the first line whose name (what comes before its first
  // "=") is Name in any ASCII case; -1 when none is. A long list looks the
  // name up in an index of its names, built when the lines changed since
  // and kept up by the changes of values (SetValue); no look-up makes a
  // string.
  int32_t IndexOfName(std::string_view Name) const;
  // The index of the first line that is S in any ASCII case; -1 when none
  // is. A sorted list whose lines are in order (as its own adds keep them)
  // finds it by binary searches, one for each case form of S's letters
  // that some line has; another long list looks it up in an index of its
  // lines, built when the lines changed since and kept up by lines added
  // at the end. No look-up makes a string.
  int32_t IndexOf(std::string_view S) const;
  // Values[Name] := Value: the line of Name takes the value (goes for an
  // empty one), or a line "Name=Value" is added.
  void SetValue(const std::string& Name, const std::string& Value);
  // The lines count in the memory account of the script that adds them:
  // a line its text and this many bytes besides.
  static constexpr int64_t kLineBytes = 64;
  TScriptCodeCharge Charge;
  TScriptStringLines Items;
  // The object of each line (as many as Items).
  std::vector<TScriptValue> Objects;
  bool Sorted = false;
  // Lines read by name look-ups so far (compared, or taken into the index
  // of names): the work they cost.
  mutable int64_t NameLookupLines = 0;
  // The same for IndexOf: lines compared, taken into the index of lines, or
  // looked at by a binary search's step.
  mutable int64_t LineLookupLines = 0;

 private:
  // ASCII case does not count in the index of names.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view S) const;
  };
  struct TNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const;
  };
  // Each name's first line, while NamesGeneration is the lines' generation.
  mutable std::unordered_map<std::string, int32_t, TNameHash, TNameEqual> names_;
  mutable uint64_t namesGeneration_ = ~uint64_t(0);
  // The index is current for the lines as they are.
  bool NamesCurrent() const { return namesGeneration_ == Items.Generation(); }
  // Each line's first index (ASCII case folded), while linesGeneration_ is
  // the lines' text generation.
  mutable std::unordered_map<std::string, int32_t, TNameHash, TNameEqual> lines_;
  mutable uint64_t linesGeneration_ = ~uint64_t(0);
  // Whether the lines are in byte order, found out (or kept by the adds of
  // a sorted list) at the text generation orderGeneration_.
  mutable uint64_t orderGeneration_ = ~uint64_t(0);
  mutable bool inOrder_ = false;
  bool InOrder() const;
};

// A list of strings scripts create with TStringList.Create: a TStrings with
// the members of TStringList besides.
class THtScriptStringList : public THtScriptStrings {
 public:
  static const THtClassInfo& ClassInfo();
};

// A list of object references scripts create with TList.Create.
class THtScriptList : public THtObject {
 public:
  static const THtClassInfo& ClassInfo();
  std::vector<TScriptValue> Items;
};

// Registers the list classes and the four enumerators in the global script.
void RegisterScriptListClasses(THtScriptGlobal& Global);

}  // namespace ht
