// Enumerators and the list classes scripts create.
#include "script/htscriptparse_enum.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "base/htutils_ascii.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "script/htscriptparse_expr.h"
#include "script/htscriptparse_library.h"
#include "script/htscriptparse_libutil.h"

namespace ht {

namespace {

// Lets scripts loop over lists and nodes and search them, and implements the line storage behind
// the string list classes. RegisterScriptEnumerator ties a collection class to an enumerator class
// and files its factory in this process-wide table, whose Lock guards Factories.
// CreateScriptEnumerator looks both up and makes the enumerator, which is driven by calling
// MoveNext before each GetCurrent. String lists keep indexes of names and lines beside the lines,
// each stamped with the generation it was built for; a lookup that finds another generation
// rebuilds the index it needs. RegisterScriptListClasses gives scripts the list classes.
struct TEnumTable {
  std::mutex Lock;
  std::unordered_map<const THtClassInfo*, TScriptEnumeratorFactory> Factories;
};

// A function-local static is built on the first call, under the language's own guard, so
// registration may start from any thread and before other statics exist.
TEnumTable& EnumTable() {
  static TEnumTable table;
  return table;
}

// The address of the descriptor is the key in Factories, so one name must give the same object on
// each call. A name not tested for, such as "nodelist", gets the last descriptor.
const THtClassInfo& EnumInfo(std::string_view Name) {
  // One descriptor per enumerator class, made on first use.
  static const THtClassInfo strings("TStringListEnumerator", nullptr);
  static const THtClassInfo list("TListEnumerator", nullptr);
  static const THtClassInfo nodes("TNodesEnumerator", nullptr);
  static const THtClassInfo nodeList("TNodeListEnumerator", nullptr);
  if (Name == "strings") return strings;
  if (Name == "list") return list;
  if (Name == "nodes") return nodes;
  return nodeList;
}

class TStringListEnumerator : public THtScriptEnumerator {
 public:
  explicit TStringListEnumerator(TScriptObjectRef C) : THtScriptEnumerator(C) {
    // Checked once here, which is what makes the unchecked cast in List() valid.
    if (!dynamic_cast<THtScriptStringList*>(C.Object)) HtRaise<EHtScriptException>("TStringList expected");
  }
  // The size is read anew on each step, so lines appended by the loop's body are visited too. The
  // cast to a signed type keeps the comparison with FIndex signed.
  bool MoveNext() override { return ++FIndex < int32_t(List().Items.size()); }
  // Uses at(), so an index that no longer exists because lines were deleted since MoveNext raises
  // an exception.
  TScriptValue GetCurrent() override { return TScriptValue::String(List().Items.at(size_t(FIndex))); }

 private:
  THtScriptStringList& List() const { return *static_cast<THtScriptStringList*>(FCollection.Object); }
};

class TListEnumerator : public THtScriptEnumerator {
 public:
  explicit TListEnumerator(TScriptObjectRef C) : THtScriptEnumerator(C) {
    if (!dynamic_cast<THtScriptList*>(C.Object)) HtRaise<EHtScriptException>("TList expected");
  }
  bool MoveNext() override { return ++FIndex < int32_t(List().Items.size()); }
  // Items holds script values, so the stored value is handed out as it is, without wrapping an
  // object again.
  TScriptValue GetCurrent() override { return List().Items.at(size_t(FIndex)); }

 private:
  THtScriptList& List() const { return *static_cast<THtScriptList*>(FCollection.Object); }
};

class TNodesEnumerator : public THtScriptEnumerator {
 public:
  using THtScriptEnumerator::THtScriptEnumerator;
  bool MoveNext() override { return ++FIndex < Node().GetCount(); }
  TScriptValue GetCurrent() override {
    // Walks direct children only. Each is wrapped with its own class, so the script sees the
    // derived type and not plain THtNode.
    THtNode* child = Node().GetChild(FIndex);
    return ObjectToVariant(child, child->ClassType());
  }

 private:
  THtNode& Node() const { return *static_cast<THtNode*>(FCollection.Object); }
};

class TNodeListEnumerator : public THtScriptEnumerator {
 public:
  using THtScriptEnumerator::THtScriptEnumerator;
  // The loop's body may free nodes of the list: their entries go first.
  bool MoveNext() override {
    ScriptCheckNodeList(List());
    return ++FIndex < List().Count();
  }
  TScriptValue GetCurrent() override {
    // Checked again because nodes may have been freed since MoveNext. If the list has shrunk to
    // FIndex or below, the script gets nil instead of a read past the end.
    ScriptCheckNodeList(List());
    if (FIndex >= List().Count()) return ObjectToVariant(nullptr, THtNode::ClassInfo());
    auto* node = static_cast<THtNode*>(List().Items(FIndex));
    return ObjectToVariant(node, node->ClassType());
  }

 private:
  THtNodeList& List() const { return *static_cast<THtNodeList*>(FCollection.Object); }
};

// The cast is not checked: it holds only for methods registered on T's class or one derived from
// it. SelfOf for THtScriptStrings therefore also serves a TStringList.
template <class T>
T& SelfOf(TScriptNativeCall& C) {
  if (!C.Self) C.Parser->RuntimeError("Object instance expected");
  return *static_cast<T*>(C.Self.Object);
}

// The range is tested on the 64-bit value, before narrowing; 4294967296 would otherwise turn into
// index 0. With three items 0 to 2 pass, and an empty list refuses every index.
int32_t CheckedIndex(TScriptNativeCall& C, size_t Size) {
  const int64_t i = C.Args[0]->Value.ToInt64();
  if (i < 0 || uint64_t(i) >= Size) C.Parser->RuntimeErrorFmt("List index out of bounds ({})", i);
  return int32_t(i);
}

}  // namespace

const THtClassInfo& THtScriptStrings::ClassInfo() {
  static const THtClassInfo info("TStrings", &HtScriptRootClass());
  return info;
}

// The parent named here puts TStringList under TStrings when RegisterClass links the script
// classes. Add is registered on TStrings below.
const THtClassInfo& THtScriptStringList::ClassInfo() {
  static const THtClassInfo info("TStringList", &THtScriptStrings::ClassInfo());
  return info;
}

int32_t THtScriptStrings::AddObject(std::string S, TScriptValue Obj) {
  // Each line is charged a fixed part plus its length. Delete credits the same sum, so the two
  // formulas must stay alike.
  Charge.Add(CurrentScriptMemory(), kLineBytes + int64_t(S.size()));
  const TScriptStringLines& lines = Items;
  size_t at = lines.size();
  // Finds the place after any equal lines: adding "b" to "a", "b", "b", "c" gives index 3. The
  // order is by bytes, so "B" stands before "a".
  if (Sorted) at = size_t(std::upper_bound(lines.begin(), lines.end(), S) - lines.begin());
  // A line added at the end keeps the index of names current: its name
  // joins it unless an earlier line has it.
  const bool current = NamesCurrent() && at == lines.size();
  // A view into S, so it has to be used before S is moved into Items.
  std::string_view name = S;
  const size_t eq = name.find('=');
  name = name.substr(0, eq);
  if (current && eq != std::string_view::npos && names_.find(name) == names_.end())
    names_.emplace(std::string(name), int32_t(at));
  // So do the index of lines, and the order of a sorted list's lines.
  const bool linesCurrent = linesGeneration_ == Items.TextGeneration() && at == lines.size();
  if (linesCurrent) lines_.try_emplace(S, int32_t(at));
  // Read before the insert, while the old stamp can still be compared. Inserting at the upper
  // bound keeps an ordered list ordered, so the earlier answer may be carried over.
  const bool ordered = Sorted && orderGeneration_ == Items.TextGeneration() && inOrder_;
  Items.insert(lines.begin() + ptrdiff_t(at), std::move(S));
  Objects.insert(Objects.begin() + ptrdiff_t(at), std::move(Obj));
  // The stamps are taken after the insert, so they match the text as it now stands and a run of
  // appends needs no rebuild.
  if (current) namesGeneration_ = Items.Generation();
  if (linesCurrent) linesGeneration_ = Items.TextGeneration();
  if (ordered) orderGeneration_ = Items.TextGeneration();
  return int32_t(at);
}

// Puts the line at Index whatever Sorted says, and updates no index or order stamp. Index must lie
// between 0 and the number of lines.
void THtScriptStrings::InsertObject(int32_t Index, std::string S, TScriptValue Obj) {
  Charge.Add(CurrentScriptMemory(), kLineBytes + int64_t(S.size()));
  Items.insert(Items.begin() + Index, std::move(S));
  Objects.insert(Objects.begin() + Index, std::move(Obj));
}

// Index must be valid: callers pass one from CheckedIndex or IndexOfName. The credit is worked out
// first, as the line's length is gone after the erase.
void THtScriptStrings::Delete(int32_t Index) {
  const TScriptStringLines& lines = Items;
  Charge.Credit(kLineBytes + int64_t(lines[size_t(Index)].size()));
  Items.erase(Items.begin() + Index);
  Objects.erase(Objects.begin() + Index);
}

// Items and Objects are matched by position, so they are emptied together, and the whole charge is
// dropped with them.
void THtScriptStrings::ClearLines() {
  Items.clear();
  Objects.clear();
  Charge.Clear();
}

// Has to fold case just as TNameEqual does; two spellings that compare equal but hash apart would
// be missed. The cast to uint8_t stops bytes above 127 from being sign-extended.
size_t THtScriptStrings::TNameHash::operator()(std::string_view S) const {
  // FNV-1a over the lowered bytes.
  uint64_t h = 1469598103934665603ull;
  for (char c : S) h = (h ^ uint8_t(AsciiLower(c))) * 1099511628211ull;
  return size_t(h);
}

bool THtScriptStrings::TNameEqual::operator()(std::string_view A, std::string_view B) const {
  return AsciiEqualsIgnoreCase<char>(A, B);
}

int32_t THtScriptStrings::IndexOfName(std::string_view Name) const {
  const TScriptStringLines& lines = Items;
  // A name holds no "=": no line has one such.
  if (Name.find('=') != std::string_view::npos) return -1;
  // Short lists are searched: the index would cost more than it saves.
  constexpr size_t kIndexFrom = 16;
  if (lines.size() < kIndexFrom) {
    for (size_t i = 0; i < lines.size(); ++i) {
      ++NameLookupLines;
      const std::string& line = lines[i];
      // The "=" must stand right behind the name: "color" matches "Color=red", but "colors=1" has
      // an "s" there.
      if (line.size() > Name.size() && line[Name.size()] == '=' &&
          AsciiEqualsIgnoreCase<char>(std::string_view(line.data(), Name.size()), Name))
        return int32_t(i);
    }
    return -1;
  }
  // One pass over the lines pays for later lookups, which then cost one step until the lines
  // change. The counter is charged with the whole pass.
  if (!NamesCurrent()) {
    names_.clear();
    names_.reserve(lines.size());
    NameLookupLines += int64_t(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      if (const size_t eq = line.find('='); eq != std::string_view::npos)
        names_.emplace(std::string(line.substr(0, eq)), int32_t(i));  // the first line of a name stays
    }
    namesGeneration_ = lines.Generation();
  }
  ++NameLookupLines;
  const auto found = names_.find(Name);
  return found == names_.end() ? -1 : found->second;
}

namespace {

// Lines [Lo, Hi) of the byte-ordered Lines all begin with the first D bytes
// of K in some ASCII case: the least index among them (and their
// sub-ranges) of a line that is K in some case goes into Best. Lines that
// share a beginning stand together, the one that is that beginning first,
// then the rest by their next byte: each case form of K's next byte is a
// range of its own, found by two binary searches.
void FindCaseForms(const TScriptStringLines& Lines, std::string_view K, size_t D, size_t Lo, size_t Hi, int32_t& Best,
                   int64_t& Work) {
  const auto begin = Lines.begin();
  // Lines in [Lo, Hi) are at least D bytes long, so substr(D) cannot throw. D never passes the end
  // of K, since an empty rest has no letters and ends in the branch below; K[D] further down is
  // therefore always a real byte.
  while (Lo < Hi) {
    // The rest of K has one case form only (no letters): one search for
    // the line that ends with it.
    const std::string_view rest = K.substr(D);
    if (std::none_of(rest.begin(), rest.end(), [](char C) { return AsciiUpper(C) != AsciiLower(C); })) {
      const size_t at = size_t(std::partition_point(begin + ptrdiff_t(Lo), begin + ptrdiff_t(Hi),
                                                    [&](const std::string& L) { return std::string_view(L).substr(D) < rest; }) -
                               begin);
      // Adds one for each halving of the range, so a range of 8 lines counts 4.
      for (size_t n = Hi - Lo; n > 0; n >>= 1) ++Work;
      if (at < Hi && std::string_view(Lines[at]).substr(D) == rest && (Best < 0 || int32_t(at) < Best)) Best = int32_t(at);
      return;
    }
    // A line's byte at D, -1 for the line that ends there.
    const auto byteAt = [D](const std::string& Line) { return Line.size() <= D ? -1 : int(uint8_t(Line[D])); };
    // Sets [A, B) to the lines whose byte at D is C. The value -1 puts a line that ends at D
    // before all others, and the unsigned bytes match the order std::string sorts by.
    const auto range = [&](char C, size_t& A, size_t& B) {
      const int c = int(uint8_t(C));
      A = size_t(std::partition_point(begin + ptrdiff_t(Lo), begin + ptrdiff_t(Hi),
                                      [&](const std::string& L) { return byteAt(L) < c; }) - begin);
      B = size_t(std::partition_point(begin + ptrdiff_t(A), begin + ptrdiff_t(Hi),
                                      [&](const std::string& L) { return byteAt(L) <= c; }) - begin);
      // The steps of the two searches.
      for (size_t n = Hi - Lo; n > 0; n >>= 1) Work += 2;
    };
    const char c = K[D], upper = AsciiUpper(c), lower = AsciiLower(c);
    size_t a, b;
    if (upper != lower) {
      range(upper, a, b);
      FindCaseForms(Lines, K, D + 1, a, b, Best, Work);
      range(lower, a, b);
    } else {
      range(c, a, b);
    }
    Lo = a;
    Hi = b;
    ++D;
  }
}

}  // namespace

// The Sorted flag alone proves nothing about the lines, as InsertObject puts them anywhere. The
// full test runs once per text generation, and its answer is kept until the text changes.
bool THtScriptStrings::InOrder() const {
  if (orderGeneration_ != Items.TextGeneration()) {
    const TScriptStringLines& lines = Items;
    LineLookupLines += int64_t(lines.size());
    inOrder_ = std::is_sorted(lines.begin(), lines.end());
    orderGeneration_ = lines.TextGeneration();
  }
  return inOrder_;
}

// Ignores ASCII case and returns the first match or -1. Up to 15 lines are scanned, an ordered
// sorted list is searched by halving, and other lists go through the hash index; each way has to
// give the least index.
int32_t THtScriptStrings::IndexOf(std::string_view S) const {
  const TScriptStringLines& lines = Items;
  // Short lists are searched: an index would cost more than it saves.
  constexpr size_t kIndexFrom = 16;
  if (lines.size() < kIndexFrom) {
    for (size_t i = 0; i < lines.size(); ++i) {
      ++LineLookupLines;
      if (AsciiEqualsIgnoreCase<char>(lines[i], S)) return int32_t(i);
    }
    return -1;
  }
  // A sorted list needs no hash index, but binary search would miss lines if the order were
  // broken, so such a list falls through to the index.
  if (Sorted && InOrder()) {
    int32_t best = -1;
    FindCaseForms(lines, S, 0, 0, lines.size(), best, LineLookupLines);
    return best;
  }
  if (linesGeneration_ != lines.TextGeneration()) {
    lines_.clear();
    lines_.reserve(lines.size());
    LineLookupLines += int64_t(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) lines_.try_emplace(lines[i], int32_t(i));  // the first of equal lines stays
    linesGeneration_ = lines.TextGeneration();
  }
  ++LineLookupLines;
  const auto found = lines_.find(S);
  return found == lines_.end() ? -1 : found->second;
}

// An empty Value removes the line, and does nothing if the name is missing. A replaced line takes
// the spelling of Name given here: setting "COLOR" to "blue" turns "Color=red" into "COLOR=blue".
void THtScriptStrings::SetValue(const std::string& Name, const std::string& Value) {
  const int32_t i = IndexOfName(Name);
  if (i < 0) {
    if (!Value.empty()) AddObject(Name + "=" + Value);
  } else if (Value.empty()) {
    Delete(i);
  } else {
    std::string line = Name + "=" + Value;
    const TScriptStringLines& lines = Items;
    // Only the difference in length is charged, and it may be negative: going from "a=12" to
    // "a=12345" adds 3.
    Charge.Add(CurrentScriptMemory(), int64_t(line.size()) - int64_t(lines[size_t(i)].size()));
    // The line keeps its position and, apart from case, its name, which is what the index of names
    // depends on.
    Items.ReplaceKeepingName(size_t(i), std::move(line));
  }
}

const THtClassInfo& THtScriptList::ClassInfo() {
  static const THtClassInfo info("TList", &HtScriptRootClass());
  return info;
}

// Registers the collection class without a constructor if the script does not know it yet. A
// second call for the same EnumClass replaces the factory. The table stores the address of
// EnumClass, so the descriptor must stay alive.
void RegisterScriptEnumerator(THtScriptGlobal& Global, const THtClassInfo& CollectionClass,
                              const THtClassInfo& EnumClass, TScriptEnumeratorFactory Factory) {
  TScriptClass* cls = Global.FindClassByType(&CollectionClass);
  if (!cls) cls = Global.RegisterClass({}, {}, CollectionClass);
  cls->EnumeratorClass = &EnumClass;
  TEnumTable& t = EnumTable();
  std::lock_guard<std::mutex> lock(t.Lock);
  t.Factories[&EnumClass] = std::move(Factory);
}

std::unique_ptr<THtScriptEnumerator> CreateScriptEnumerator(THtScriptParser& Script, TScriptObjectRef Obj) {
  const THtClassInfo* e = Script.FindEnumeratorClass(Obj.Class);
  TScriptEnumeratorFactory factory;
  if (e) {
    TEnumTable& t = EnumTable();
    std::lock_guard<std::mutex> lock(t.Lock);
    // The factory is copied under the lock and called after its release, so a constructor that
    // throws or takes long does not hold up other threads.
    if (auto it = t.Factories.find(e); it != t.Factories.end()) factory = it->second;
  }
  if (!factory) Script.RuntimeErrorFmt("No enumerator found for class {}", Obj.Class->ClassName());
  return factory(Obj);
}

bool THtScriptParser::ObjectContains(const TScriptValue& Value, TScriptObjectRef Obj) {
  std::unique_ptr<THtScriptEnumerator> e = CreateScriptEnumerator(*this, Obj);
  const bool isObject = Value.VarType() == varObject;
  while (e->MoveNext()) {
    const TScriptValue item = e->GetCurrent();
    // An object never equals a plain value, so mixed pairs are skipped before comparing. Objects
    // match by their integer value, other values through VarEquals.
    if ((item.VarType() == varObject) != isObject) continue;
    if (isObject ? item.IntValue() == Value.IntValue() : VarEquals(Value, item)) return true;
  }
  return false;
}

void THtScriptGlobal::RegisterClassesUnit() {
  RegisterScriptListClasses(*this);
  RegisterScriptClassesUnit(*this);
}

// The constructors hand each new object to the calling script through AddOwnedObject and return
// only a reference, so native code here must not free it.
void RegisterScriptListClasses(THtScriptGlobal& Global) {
  using SS = THtScriptStrings;
  TScriptClass* strings = Global.RegisterClass("Create()", [](TScriptNativeCall& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<SS>()), SS::ClassInfo());
  }, SS::ClassInfo());
  strings->AddMethod("Add(const s: string): integer", [](TScriptNativeCall& c) {
    // Returns where the line ended up, which in a sorted list need not be the end.
    c.Result = TScriptValue::Integer(SelfOf<SS>(c).AddObject(c.Args[0]->Value.ToString()));
  });
  using SL = THtScriptStringList;
  TScriptClass* sl = Global.RegisterClass("Create()", [](TScriptNativeCall& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<SL>()), SL::ClassInfo());
  }, SL::ClassInfo());
  sl->AddMethod("Delete(Index: integer)", [](TScriptNativeCall& c) {
    auto& l = SelfOf<SL>(c);
    // The index is checked here because THtScriptStrings::Delete does not check it.
    l.Delete(CheckedIndex(c, l.Items.size()));
  });
  sl->AddMethod("Clear()", [](TScriptNativeCall& c) { SelfOf<SL>(c).ClearLines(); });
  sl->AddProperty("Count", "integer", [](TScriptNativeCall& c) {
    c.Result = TScriptValue::Integer(int32_t(SelfOf<SL>(c).Items.size()));
  });
  sl->AddProperty("Strings", "string", [](TScriptNativeCall& c) {
    auto& l = SelfOf<SL>(c);
    c.Result = TScriptValue::String(l.Items[size_t(CheckedIndex(c, l.Items.size()))]);
  }, [](TScriptNativeCall& c) {
    auto& l = SelfOf<SL>(c);
    // For a property write the index is argument 0 and the new value argument 1.
    l.Items[size_t(CheckedIndex(c, l.Items.size()))] = c.Args[1]->Value.ToString();
  }, "integer", true);

  using L = THtScriptList;
  TScriptClass* list = Global.RegisterClass("Create()", [](TScriptNativeCall& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<L>()), L::ClassInfo());
  }, L::ClassInfo());
  list->AddMethod("Add(Item: TObject): integer", [](TScriptNativeCall& c) {
    auto& l = SelfOf<L>(c);
    l.Items.push_back(c.Args[0]->Value);
    c.Result = TScriptValue::Integer(int32_t(l.Items.size()) - 1);
  });
  list->AddMethod("Delete(Index: integer)", [](TScriptNativeCall& c) {
    auto& l = SelfOf<L>(c);
    // Checked first, since erasing at or past the end of the container is undefined.
    l.Items.erase(l.Items.begin() + CheckedIndex(c, l.Items.size()));
  });
  list->AddProperty("Count", "integer", [](TScriptNativeCall& c) {
    c.Result = TScriptValue::Integer(int32_t(SelfOf<L>(c).Items.size()));
  });
  list->AddProperty("Items", "TObject", [](TScriptNativeCall& c) {
    auto& l = SelfOf<L>(c);
    // The empty setter after this getter leaves Items without a write function; the list is
    // changed through Add and Delete.
    c.Result = l.Items[size_t(CheckedIndex(c, l.Items.size()))];
  }, {}, "integer", true);

  RegisterScriptEnumerator(Global, SL::ClassInfo(), EnumInfo("strings"),
                           [](TScriptObjectRef o) { return std::make_unique<TStringListEnumerator>(o); });
  RegisterScriptEnumerator(Global, L::ClassInfo(), EnumInfo("list"),
                           [](TScriptObjectRef o) { return std::make_unique<TListEnumerator>(o); });
  // Registered for the base node class. Its enumerator casts without a check, so it must not be
  // tied to a class that is not a THtNode.
  RegisterScriptEnumerator(Global, THtNode::ClassInfo(), EnumInfo("nodes"),
                           [](TScriptObjectRef o) { return std::make_unique<TNodesEnumerator>(o); });
  RegisterScriptEnumerator(Global, THtNodeList::ClassInfo(), EnumInfo("nodelist"),
                           [](TScriptObjectRef o) { return std::make_unique<TNodeListEnumerator>(o); });
}

}  // namespace ht
