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
  // The lines count in the memory account of the script that adds them:
  // a line its text and this many bytes besides.
  static constexpr int64_t kLineBytes = 64;
  TScriptCodeCharge Charge;
  std::vector<std::string> Items;
  // The object of each line (as many as Items).
  std::vector<TScriptValue> Objects;
  bool Sorted = false;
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
