// The built-in library, third part: string list members, TIniFile, the
// small classes of the Classes and Contnrs groups, the core conversions.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "base/htutils_ascii.h"
#include "script/htscriptparse_enum.h"
#include "script/htscriptparse_library.h"
#include "script/htscriptparse_libutil.h"

namespace ht {

namespace fs = std::filesystem;

namespace {

using SL = THtScriptStrings;

// Resolves the script object behind a string list call. The static_cast checks nothing, so this
// may only be used by members registered on TStrings or TStringList, and the code relies on
// RuntimeError not returning when there is no instance.
SL& List(TScriptNativeCall& C) {
  if (!C.Self) C.Parser->RuntimeError("Object instance expected");
  return *static_cast<SL*>(C.Self.Object);
}

// Reads argument Arg as a position in a list of Size items and raises a script error when it is
// outside. With Size 3, the values 0 to 2 pass, and 3 passes only with AllowEnd, which inserting
// needs in order to append. The negative test comes first because the cast to uint64_t would turn
// -1 into a huge number.
int32_t Index(TScriptNativeCall& C, size_t Arg, size_t Size, bool AllowEnd = false) {
  const int64_t i = C.Args[Arg]->Value.ToInt64();
  if (i < 0 || uint64_t(i) > Size || (!AllowEnd && uint64_t(i) == Size))
    C.Parser->RuntimeErrorFmt("List index out of bounds ({})", i);
  return int32_t(i);
}

// The last line gets its line end too, so "a" and "b" give "a\r\nb\r\n" and an empty list gives an
// empty string. SetText adds no extra line for that final line end.
std::string JoinText(const SL& L) {
  std::string out;
  for (const std::string& s : L.Items) out += s + "\r\n";
  return out;
}

// Replaces the lines with those of Text, accepting "\r\n", a lone "\r" or a lone "\n" as a line
// end. "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a" because the loop stops once the
// text is used up.
void SetText(SL& L, const std::string& Text) {
  L.ClearLines();
  size_t at = 0;
  while (at < Text.size()) {
    size_t end = Text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = Text.size();
    L.AddObject(Text.substr(at, end - at));
    at = end;
    // Testing for '\r' and then for '\n' consumes "\r\n" as one line end. For "\n\n" only the
    // first is taken here, so the second still produces an empty line.
    if (at < Text.size() && Text[at] == '\r') ++at;
    if (at < Text.size() && Text[at] == '\n') ++at;
  }
}

// Writes the items separated by commas, quoting where needed and doubling inner quotes. The items
// a, b c, say "x" and an empty one become a,"b c","say ""x""","".
std::string CommaText(const SL& L) {
  std::string out;
  for (size_t i = 0; i < L.Items.size(); ++i) {
    const std::string& s = L.Items[i];
    if (i) out += ',';
    // An empty item is quoted so that it stays visible: a list with one empty item gives two quote
    // characters, while an empty list gives no text at all.
    const bool quote = s.empty() || s.find_first_of(" ,\"\t") != std::string::npos;
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      out += c;
      if (c == '"') out += '"';
    }
    out += '"';
  }
  return out;
}

// Splits T at commas and at blanks outside quotes, where a blank is any byte up to the space
// character. The text a, "b ""c""" d gives the three items a, b "c" and d. Two commas in a row
// give an empty item between them, but a comma at the very end adds none.
void SetCommaText(SL& L, const std::string& T) {
  L.ClearLines();
  size_t i = 0;
  while (i < T.size()) {
    while (i < T.size() && uint8_t(T[i]) <= ' ') ++i;
    // Only blanks were left, so no item is added for them.
    if (i >= T.size()) break;
    std::string item;
    if (T[i] == '"') {
      ++i;
      while (i < T.size()) {
        // A doubled quote inside a quoted item stands for one quote character. This has to be
        // tested before the closing quote, or the item would end at the first of the pair.
        if (T[i] == '"' && i + 1 < T.size() && T[i + 1] == '"') {
          item += '"';
          i += 2;
        } else if (T[i] == '"') {
          ++i;
          break;
        } else {
          // An item whose closing quote is missing runs to the end of the text, blanks and commas
          // included.
          item += T[i++];
        }
      }
    } else {
      while (i < T.size() && T[i] != ',' && uint8_t(T[i]) > ' ') item += T[i++];
    }
    L.AddObject(item);
    while (i < T.size() && uint8_t(T[i]) <= ' ') ++i;
    if (i < T.size() && T[i] == ',') ++i;
  }
}


int32_t IndexOfName(const SL& L, const std::string& Name) { return L.IndexOfName(Name); }

// Gives the part after "Name=", or an empty string when no line has that name. The cut at
// Name.size() + 1 relies on IndexOfName returning a line that starts with a name of that length
// followed by '='.
std::string GetValue(const SL& L, const std::string& Name) {
  const int32_t i = L.IndexOfName(Name);
  return i < 0 ? std::string() : L.Items[size_t(i)].substr(Name.size() + 1);
}

void SetValue(SL& L, const std::string& Name, const std::string& Value) { L.SetValue(Name, Value); }

// Sorts positions instead of the strings, so that each object can follow its string. Strings
// compare byte by byte, which puts "B" before "a", and equal strings keep their order because the
// sort is stable. Items and Objects must have the same length.
void SortList(SL& L) {
  std::vector<size_t> order(L.Items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&L](size_t a, size_t b) { return L.Items[a] < L.Items[b]; });
  SL sorted;
  for (size_t i : order) {
    sorted.Items.push_back(L.Items[i]);
    sorted.Objects.push_back(L.Objects[i]);
  }
  // Only the two vectors are replaced, so the list's other settings, such as Sorted, stay as they
  // were.
  L.Items = std::move(sorted.Items);
  L.Objects = std::move(sorted.Objects);
}

// Reads the whole file in binary mode, so line ends arrive unchanged and SetText can interpret
// them. Name is taken as UTF-8. A file that cannot be opened raises EInOutError, while an empty
// one gives an empty string.
std::string ReadFileText(TScriptNativeCall& C, const std::string& Name) {
  std::ifstream in(fs::u8path(Name), std::ios::binary);
  if (!in) HtRaise<EInOutError>("Unable to open file \"{}\"", Name);
  std::stringstream ss;
  ss << in.rdbuf();
  (void)C;
  return ss.str();
}

// Replaces whatever the file held. Binary mode keeps the line ends exactly as the caller built
// them, "\r\n" from JoinText and "\n" from the ini file's Save.
void WriteFileText(const std::string& Name, const std::string& Text) {
  std::ofstream out(fs::u8path(Name), std::ios::binary | std::ios::trunc);
  if (!out || !out.write(Text.data(), std::streamsize(Text.size()))) HtRaise<EInOutError>("Unable to write file \"{}\"", Name);
}

// ---------------------------------------------------------------------------
// TIniFile: sections of name=value lines, written back on every change.
// ---------------------------------------------------------------------------

class THtScriptIniFile : public THtObject {
 public:
  // The static local is built on the first call and shared afterwards, so every use of the class
  // refers to one and the same description object. The other classes here follow the same pattern.
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TIniFile", &HtScriptRootClass());
    return info;
  }
  // Loads the file into Sections. A file that cannot be opened is no error: the loop is skipped
  // and the object starts empty, and the first Write then creates the file.
  explicit THtScriptIniFile(std::string Name) : FileName(std::move(Name)) {
    std::ifstream in(fs::u8path(FileName), std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
      // The stream is binary, so a "\r\n" line end leaves its '\r' on the line, where it would
      // become part of the value.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t a = line.find_first_not_of(" \t");
      // Blank lines and lines starting with ';' are not stored, so a later Save writes the file
      // without them.
      if (a == std::string::npos || line[a] == ';') continue;
      if (line[a] == '[') {
        // When the closing bracket is missing, the section name is the rest of the line. Text
        // after the bracket is ignored.
        const size_t b = line.find(']', a);
        Sections.push_back({line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1), {}});
      } else if (const size_t eq = line.find('='); eq != std::string::npos && !Sections.empty()) {
        // The split is at the first '=', and only the name is trimmed: "a = b=c" gives the name
        // "a" and the value " b=c". Lines before the first section header have no section to go to
        // and are skipped.
        Sections.back().second.emplace_back(Trim(line.substr(0, eq)), line.substr(eq + 1));
      }
    }
  }
  using TSection = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
  // Strips spaces and tabs at both ends; a string made only of them becomes empty.
  static std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  }
  // Section names match without regard to ASCII case, and the first match wins when a file repeats
  // a section. The pointer goes into Sections, so adding or erasing a section makes it invalid.
  TSection* Find(const std::string& Name) {
    for (TSection& s : Sections)
      if (AsciiEqualsIgnoreCase<char>(s.first, Name)) return &s;
    return nullptr;
  }
  // Gives the stored value, or null when the section or the key is absent, which lets the Read
  // methods tell a missing key from an empty value. Only the first section of that name is
  // searched.
  std::string* FindKey(const std::string& Section, const std::string& Key) {
    TSection* s = Find(Section);
    if (!s) return nullptr;
    for (auto& kv : s->second)
      if (AsciiEqualsIgnoreCase<char>(kv.first, Key)) return &kv.second;
    return nullptr;
  }
  // Changes the value in place when the key exists, keeping its position and the spelling of its
  // name; otherwise appends the key, and the section too if needed. The whole file is rewritten
  // after each call.
  void Write(const std::string& Section, const std::string& Key, const std::string& Value) {
    if (std::string* v = FindKey(Section, Key)) {
      *v = Value;
    } else {
      TSection* s = Find(Section);
      if (!s) {
        Sections.push_back({Section, {}});
        // The pointer is taken after push_back, which may move all sections in memory.
        s = &Sections.back();
      }
      s->second.emplace_back(Key, Value);
    }
    Save();
  }
  // Writes all sections in their stored order with one empty line between them, for example
  // "[A]\nx=1\n\n[B]\ny=2\n".
  void Save() {
    std::string text;
    for (size_t i = 0; i < Sections.size(); ++i) {
      if (i) text += "\n";
      text += "[" + Sections[i].first + "]\n";
      for (const auto& kv : Sections[i].second) text += kv.first + "=" + kv.second + "\n";
    }
    WriteFileText(FileName, text);
  }
  std::string FileName;
  // Kept as an ordered list instead of a map, so sections and keys are saved in the order they
  // were read or added.
  std::vector<TSection> Sections;
};

THtScriptIniFile& Ini(TScriptNativeCall& C) {
  if (!C.Self) C.Parser->RuntimeError("Object instance expected");
  return *static_cast<THtScriptIniFile*>(C.Self.Object);
}

// ---------------------------------------------------------------------------
// TBits, TCollection, TComponent and the object lists. Objects they hold
// are references (handles), so an object freed elsewhere is simply no
// longer valid; the objects they create belong to the script, and what they
// free ("owns" semantics) is freed only when the calling script owns it.
// ---------------------------------------------------------------------------

template <class T>
T& ObjAs(TScriptNativeCall& C) {
  // The cast below is unchecked, so T must be the class the calling member was registered on, or a
  // base of it.
  if (!C.Self) C.Parser->RuntimeError("Object instance expected");
  return *static_cast<T*>(C.Self.Object);
}

// Frees Obj when the calling script owns it; otherwise lets it go.
void FreeIfOwned(TScriptNativeCall& C, const TScriptValue& Obj) {
  // Leaves early for nil and for a handle whose object is already gone, so an object that appears
  // twice in a list is not freed a second time.
  if (!IsAssignedObject(Obj)) return;
  const TScriptObjectRef ref = VariantToObject(Obj);
  // An empty pointer means the script does not own the object, and then nothing is freed.
  // Otherwise Release runs while the object still exists, and the unique_ptr deletes it at the end
  // of the statement.
  if (std::unique_ptr<THtObject> owned = C.Parser->ExtractOwnedObject(ref.Object))
    THtScriptObjects::Release(owned.get());
}

// A set of bits; it grows when a bit past its end is set, up to
// kMaxScriptBits bits.
constexpr int64_t kMaxScriptBits = int64_t(1) << 24;

class THtScriptBits : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TBits", &HtScriptRootClass());
    return info;
  }
  std::vector<bool> Bits;
};

// Accepts 0 to kMaxScriptBits - 1, that is up to 16777215. Checking this before any resize keeps a
// script from asking for an arbitrarily large vector.
int64_t BitIndex(TScriptNativeCall& C, const TScriptValue& V) {
  const int64_t i = V.ToInt64();
  if (i < 0 || i >= kMaxScriptBits) C.Parser->RuntimeError("Bits index out of range");
  return i;
}

class THtScriptCollection : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TCollection", &HtScriptRootClass());
    return info;
  }
  std::vector<TScriptValue> Items;
  // The ID for the next item. It only counts up, so deleting an item does not make its ID
  // available again: after adding 0, 1, 2 and deleting 2, the next item gets 3.
  int32_t NextID = 0;
};

class THtScriptCollectionItem : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TCollectionItem", &HtScriptRootClass());
    return info;
  }
  // A handle to the collection, which may be freed before the item. Go through LiveCollection
  // before using it.
  TScriptValue Collection;
  int32_t ID = 0;
  std::string DisplayName;
};

// Null for nil and for a collection that has been freed, so callers need a single test for both.
THtScriptCollection* LiveCollection(const TScriptValue& V) {
  return IsAssignedObject(V) ? VariantToObjectAs<THtScriptCollection>(V, THtScriptCollection::ClassInfo()) : nullptr;
}

// A new item of Coll at Index, owned by the script.
TScriptValue NewCollectionItem(TScriptNativeCall& C, THtScriptCollection& Coll, const TScriptValue& CollValue,
                               size_t Index) {
  auto item = std::make_unique<THtScriptCollectionItem>();
  // The item and the collection refer to each other by handle only. The parser owns the item,
  // which is why Delete and Clear have to ask it to free one.
  item->Collection = CollValue;
  item->ID = Coll.NextID++;
  TScriptValue v =
      ObjectToVariant(C.Parser->AddOwnedObject(std::move(item)), THtScriptCollectionItem::ClassInfo());
  Coll.Items.insert(Coll.Items.begin() + ptrdiff_t(std::min(Index, Coll.Items.size())), v);
  return v;
}

class THtScriptComponent : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TComponent", &HtScriptRootClass());
    return info;
  }
  std::string Name;
  int32_t Tag = 0;
  // A handle set once, at creation, and resolved through LiveComponent because the owner may be
  // freed first.
  TScriptValue Owner;
  std::vector<TScriptValue> Components;
};

// The counterpart of LiveCollection for components: null when V is nil or its object is gone.
THtScriptComponent* LiveComponent(const TScriptValue& V) {
  return IsAssignedObject(V) ? VariantToObjectAs<THtScriptComponent>(V, THtScriptComponent::ClassInfo()) : nullptr;
}

// TObjectList is a TList whose Delete, Remove and Clear free the objects
// when OwnsObjects is on.
class THtScriptObjectList : public THtScriptList {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TObjectList", &THtScriptList::ClassInfo());
    return info;
  }
  // On by default, so a script that only wants to refer to objects has to switch it off before
  // deleting, replacing or clearing items.
  bool OwnsObjects = true;
};

// TObjectStack (last in, first out) and TObjectQueue (first in, first out).
template <bool Queue>
class THtScriptOrderedList : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info(Queue ? "TObjectQueue" : "TObjectStack", &HtScriptRootClass());
    return info;
  }
  std::vector<TScriptValue> Items;
};

// Applies the same limits as Index to the lists of objects. Insert passes AllowEnd so that an
// index equal to the count appends.
int32_t ItemIndex(TScriptNativeCall& C, size_t Arg, size_t Size, bool AllowEnd = false) {
  const int64_t i = C.Args[Arg]->Value.ToInt64();
  if (i < 0 || uint64_t(i) > Size || (!AllowEnd && uint64_t(i) == Size))
    C.Parser->RuntimeErrorFmt("List index out of bounds ({})", i);
  return int32_t(i);
}

// The first position whose value SameAs accepts, or -1. Callers test for -1 before using the
// result as an index.
int32_t IndexOfObject(const std::vector<TScriptValue>& Items, const TScriptValue& V) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].SameAs(V)) return int32_t(i);
  return -1;
}

// Registers TBits, TCollection and TCollectionItem. The accessors follow one convention: a plain
// property's setter finds the new value in Args[0], while an indexed property has the index in
// Args[0] and the new value in Args[1].
void RegisterBitsAndCollections(THtScriptGlobal& G) {
  using C = TScriptNativeCall;
  using B = THtScriptBits;
  TScriptClass* bits = G.RegisterClass("Create()", [](C& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<B>()), B::ClassInfo());
  }, B::ClassInfo());
  bits->AddProperty("Size", "integer", [](C& c) { c.Result = TScriptValue::Integer(int32_t(ObjAs<B>(c).Bits.size())); },
                    [](C& c) {
                      const int64_t n = c.Args[0]->Value.ToInt64();
                      // Here the limit itself is allowed, because a size of kMaxScriptBits has
                      // kMaxScriptBits - 1 as its last index.
                      if (n < 0 || n > kMaxScriptBits) c.Parser->RuntimeError("Bits index out of range");
                      ObjAs<B>(c).Bits.resize(size_t(n));
                    });
  bits->AddProperty("Bits", "boolean", [](C& c) {
    B& b = ObjAs<B>(c);
    const int64_t i = BitIndex(c, c.Args[0]->Value);
    // Reading past the end is an error, whereas the setter below grows the set. The bits added in
    // between start as false.
    if (uint64_t(i) >= b.Bits.size()) c.Parser->RuntimeError("Bits index out of range");
    c.Result = TScriptValue::Boolean(b.Bits[size_t(i)]);
  }, [](C& c) {
    B& b = ObjAs<B>(c);
    const int64_t i = BitIndex(c, c.Args[0]->Value);
    if (uint64_t(i) >= b.Bits.size()) b.Bits.resize(size_t(i) + 1);
    b.Bits[size_t(i)] = c.Args[1]->Value.ToBoolean();
  }, "integer", true);
  // Finds the first bit that is off. When all are on, or there are none, it gives the size: bits
  // 1, 0, 1 give 1, and bits 1, 1 give 2, the index at which setting a bit would grow the set.
  bits->AddMethod("OpenBit(): integer", [](C& c) {
    const B& b = ObjAs<B>(c);
    size_t i = 0;
    while (i < b.Bits.size() && b.Bits[i]) ++i;
    c.Result = TScriptValue::Integer(int32_t(i));
  });

  using L = THtScriptCollection;
  using I = THtScriptCollectionItem;
  TScriptClass* coll = G.RegisterClass("Create(ItemClass: TObject)", [](C& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<L>()), L::ClassInfo());
  }, L::ClassInfo());
  // Rebuilds a script value for the object being called, so that it can be stored as an item's
  // Collection or compared with the entries of Items.
  const auto self = [](C& c) { return ObjectToVariant(c.Self.Object, *c.Self.Class); };
  coll->AddMethod("Add(): TCollectionItem", [self](C& c) {
    L& l = ObjAs<L>(c);
    c.Result = NewCollectionItem(c, l, self(c), l.Items.size());
  });
  coll->AddMethod("Insert(Index: integer): TCollectionItem", [self](C& c) {
    L& l = ObjAs<L>(c);
    c.Result = NewCollectionItem(c, l, self(c), size_t(ItemIndex(c, 0, l.Items.size(), true)));
  });
  coll->AddMethod("Delete(Index: integer)", [](C& c) {
    L& l = ObjAs<L>(c);
    const int32_t i = ItemIndex(c, 0, l.Items.size());
    // Copied before the erase, since the list's own entry is gone by the time the object is freed.
    const TScriptValue item = l.Items[size_t(i)];
    l.Items.erase(l.Items.begin() + i);
    FreeIfOwned(c, item);
  });
  coll->AddMethod("Clear()", [](C& c) {
    L& l = ObjAs<L>(c);
    // The entries move to a local vector first, so the collection is already empty while its items
    // are being freed.
    std::vector<TScriptValue> items = std::move(l.Items);
    l.Items.clear();
    for (const TScriptValue& item : items) FreeIfOwned(c, item);
  });
  coll->AddMethod("FindItemID(ID: integer): TCollectionItem", [](C& c) {
    const int32_t id = c.Args[0]->Value.ToInteger();
    c.Result = ObjectToVariant(nullptr, I::ClassInfo());
    // Items that were freed elsewhere are skipped. The result stays nil when no live item has the
    // ID.
    for (const TScriptValue& v : ObjAs<L>(c).Items)
      if (IsAssignedObject(v) && VariantToObjectAs<I>(v, I::ClassInfo())->ID == id) c.Result = v;
  });
  coll->AddMethod("BeginUpdate()", [](C&) {});
  coll->AddMethod("EndUpdate()", [](C&) {});
  coll->AddProperty("Count", "integer", [](C& c) { c.Result = TScriptValue::Integer(int32_t(ObjAs<L>(c).Items.size())); });
  coll->AddProperty("Items", "TCollectionItem", [](C& c) {
    L& l = ObjAs<L>(c);
    c.Result = l.Items[size_t(ItemIndex(c, 0, l.Items.size()))];
  }, {}, "integer", true);

  TScriptClass* item = G.RegisterClass("Create(Collection: TObject)", [](C& c) {
    const TScriptValue owner = c.Args[0]->Value;
    // Given a live collection, creating an item also appends it there, just as Add does. Otherwise
    // the item stands alone with ID 0 and reports an Index of -1.
    if (L* l = LiveCollection(owner)) {
      c.Result = NewCollectionItem(c, *l, owner, l->Items.size());
      return;
    }
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<I>()), I::ClassInfo());
  }, I::ClassInfo());
  item->AddProperty("Collection", "TCollection", [](C& c) {
    const TScriptValue& v = ObjAs<I>(c).Collection;
    // Once the collection has been freed, the script sees nil instead of a stale handle.
    c.Result = LiveCollection(v) ? v : ObjectToVariant(nullptr, L::ClassInfo());
  });
  item->AddProperty("ID", "integer", [](C& c) { c.Result = TScriptValue::Integer(ObjAs<I>(c).ID); });
  item->AddProperty("DisplayName", "string", [](C& c) { c.Result = TScriptValue::String(ObjAs<I>(c).DisplayName); },
                    [](C& c) { ObjAs<I>(c).DisplayName = c.Args[0]->Value.ToString(); });
  // The index is not stored but searched for on each read, so it stays right after inserts,
  // deletes and moves.
  item->AddProperty("Index", "integer", [self](C& c) {
    L* l = LiveCollection(ObjAs<I>(c).Collection);
    c.Result = TScriptValue::Integer(l ? IndexOfObject(l->Items, self(c)) : -1);
  }, [self](C& c) {
    L* l = LiveCollection(ObjAs<I>(c).Collection);
    if (!l) return;
    const int32_t from = IndexOfObject(l->Items, self(c));
    if (from < 0) return;
    // The target is checked against the count before the removal, and it is the item's final
    // position. Moving A in A, B, C to 2 first leaves B, C and then inserts at 2, giving B, C, A.
    const int32_t to = ItemIndex(c, 0, l->Items.size());
    TScriptValue v = l->Items[size_t(from)];
    l->Items.erase(l->Items.begin() + from);
    l->Items.insert(l->Items.begin() + to, std::move(v));
  });
}

void RegisterComponent(THtScriptGlobal& G) {
  using C = TScriptNativeCall;
  using K = THtScriptComponent;
  TScriptClass* comp = G.RegisterClass("Create(AOwner: TObject)", [](C& c) {
    auto k = std::make_unique<K>();
    const TScriptValue owner = c.Args[0]->Value;
    K* o = LiveComponent(owner);
    // An argument that is not a live component leaves Owner nil, and the component then belongs to
    // no owner's list.
    if (o) k->Owner = owner;
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::move(k)), K::ClassInfo());
    // The owner records the handle only after the parser has taken the component, because the
    // handle does not exist before that.
    if (o) o->Components.push_back(c.Result);
  }, K::ClassInfo());
  comp->AddProperty("Name", "string", [](C& c) { c.Result = TScriptValue::String(ObjAs<K>(c).Name); }, [](C& c) {
    K& k = ObjAs<K>(c);
    const std::string name = c.Args[0]->Value.ToString();
    // A name must be unique among the owner's live components, ignoring ASCII case. Empty names
    // may repeat, and the component itself is left out so that it can be given its own name again.
    // The check comes before the assignment, so a refused name changes nothing.
    if (K* o = LiveComponent(k.Owner); o && !name.empty())
      for (const TScriptValue& v : o->Components)
        if (K* other = LiveComponent(v); other && other != &k && AsciiLowerCopy(other->Name) == AsciiLowerCopy(name))
          c.Parser->RuntimeErrorFmt("A component named {} already exists", name);
    k.Name = name;
  });
  comp->AddProperty("Tag", "integer", [](C& c) { c.Result = TScriptValue::Integer(ObjAs<K>(c).Tag); },
                    [](C& c) { ObjAs<K>(c).Tag = c.Args[0]->Value.ToInteger(); });
  comp->AddProperty("Owner", "TComponent", [](C& c) {
    const TScriptValue& v = ObjAs<K>(c).Owner;
    c.Result = LiveComponent(v) ? v : ObjectToVariant(nullptr, K::ClassInfo());
  });
  comp->AddProperty("ComponentCount", "integer",
                    [](C& c) { c.Result = TScriptValue::Integer(int32_t(ObjAs<K>(c).Components.size())); });
  comp->AddProperty("Components", "TComponent", [](C& c) {
    K& k = ObjAs<K>(c);
    c.Result = k.Components[size_t(ItemIndex(c, 0, k.Components.size()))];
  }, {}, "integer");
  comp->AddMethod("FindComponent(const AName: string): TComponent", [](C& c) {
    const std::string key = AsciiLowerCopy(c.Args[0]->Value.ToString());
    c.Result = ObjectToVariant(nullptr, K::ClassInfo());
    // Gives the first live component with that name. An empty search name finds nothing, although
    // unnamed components may be present.
    for (const TScriptValue& v : ObjAs<K>(c).Components)
      if (K* k = LiveComponent(v); k && !key.empty() && AsciiLowerCopy(k->Name) == key) {
        c.Result = v;
        break;
      }
  });
}

template <bool Queue>
void RegisterOrderedList(THtScriptGlobal& G) {
  using C = TScriptNativeCall;
  using O = THtScriptOrderedList<Queue>;
  TScriptClass* cls = G.RegisterClass("Create()", [](C& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<O>()), O::ClassInfo());
  }, O::ClassInfo());
  cls->AddMethod("Push(AObject: TObject): TObject", [](C& c) {
    ObjAs<O>(c).Items.push_back(c.Args[0]->Value);
    c.Result = c.Args[0]->Value;
  });
  // Pop and Peek give nil on an empty list.
  const auto take = [](C& c, bool Remove) {
    O& o = ObjAs<O>(c);
    if (o.Items.empty()) {
      c.Result = ObjectToVariant(nullptr, HtScriptRootClass());
      return;
    }
    // New items go to the back, so a queue takes from the front and a stack from the back. After
    // pushing A and then B, Pop gives A from a queue and B from a stack.
    const auto at = Queue ? o.Items.begin() : o.Items.end() - 1;
    // Read before the erase, which makes the iterator invalid.
    c.Result = *at;
    if (Remove) o.Items.erase(at);
  };
  cls->AddMethod("Pop(): TObject", [take](C& c) { take(c, true); });
  cls->AddMethod("Peek(): TObject", [take](C& c) { take(c, false); });
  cls->AddMethod("AtLeast(ACount: integer): boolean", [](C& c) {
    c.Result = TScriptValue::Boolean(int64_t(ObjAs<O>(c).Items.size()) >= c.Args[0]->Value.ToInt64());
  });
  cls->AddProperty("Count", "integer", [](C& c) { c.Result = TScriptValue::Integer(int32_t(ObjAs<O>(c).Items.size())); });
}

// Registers TObjectList with its own versions of the members that drop an entry, since these have
// to look at OwnsObjects. In each of them the entry leaves the list before its object is freed.
void RegisterObjectList(THtScriptGlobal& G) {
  using C = TScriptNativeCall;
  using O = THtScriptObjectList;
  TScriptClass* cls = G.RegisterClass("Create()", [](C& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<O>()), O::ClassInfo());
  }, O::ClassInfo());
  cls->AddProperty("OwnsObjects", "boolean", [](C& c) { c.Result = TScriptValue::Boolean(ObjAs<O>(c).OwnsObjects); },
                   [](C& c) { ObjAs<O>(c).OwnsObjects = c.Args[0]->Value.ToBoolean(); });
  cls->AddProperty("Items", "TObject", [](C& c) {
    O& o = ObjAs<O>(c);
    c.Result = o.Items[size_t(ItemIndex(c, 0, o.Items.size()))];
  }, [](C& c) {
    O& o = ObjAs<O>(c);
    const int32_t i = ItemIndex(c, 0, o.Items.size());
    TScriptValue old = std::exchange(o.Items[size_t(i)], c.Args[1]->Value);
    // The old object is freed only if a different one took its place. Without this test, assigning
    // an entry to itself would free the object the list still holds.
    if (o.OwnsObjects && !old.SameAs(o.Items[size_t(i)])) FreeIfOwned(c, old);
  }, "integer", true);
  cls->AddMethod("Insert(Index: integer; AObject: TObject)", [](C& c) {
    O& o = ObjAs<O>(c);
    const int32_t i = ItemIndex(c, 0, o.Items.size(), true);
    o.Items.insert(o.Items.begin() + i, c.Args[1]->Value);
  });
  cls->AddMethod("Delete(Index: integer)", [](C& c) {
    O& o = ObjAs<O>(c);
    const int32_t i = ItemIndex(c, 0, o.Items.size());
    const TScriptValue item = o.Items[size_t(i)];
    o.Items.erase(o.Items.begin() + i);
    if (o.OwnsObjects) FreeIfOwned(c, item);
  });
  cls->AddMethod("Remove(AObject: TObject): integer", [](C& c) {
    O& o = ObjAs<O>(c);
    const int32_t i = IndexOfObject(o.Items, c.Args[0]->Value);
    if (i >= 0) {
      const TScriptValue item = o.Items[size_t(i)];
      o.Items.erase(o.Items.begin() + i);
      if (o.OwnsObjects) FreeIfOwned(c, item);
    }
    // The position the object had, or -1 when it was not in the list, in which case nothing is
    // freed either.
    c.Result = TScriptValue::Integer(i);
  });
  // Takes the object out without freeing it, whatever OwnsObjects says, and gives nil when it is
  // not in the list.
  cls->AddMethod("Extract(Item: TObject): TObject", [](C& c) {
    O& o = ObjAs<O>(c);
    const int32_t i = IndexOfObject(o.Items, c.Args[0]->Value);
    c.Result = ObjectToVariant(nullptr, HtScriptRootClass());
    if (i >= 0) {
      c.Result = o.Items[size_t(i)];
      o.Items.erase(o.Items.begin() + i);
    }
  });
  cls->AddMethod("IndexOf(AObject: TObject): integer",
                 [](C& c) { c.Result = TScriptValue::Integer(IndexOfObject(ObjAs<O>(c).Items, c.Args[0]->Value)); });
  cls->AddMethod("Clear()", [](C& c) {
    O& o = ObjAs<O>(c);
    // As in the collection's Clear, the list is emptied before the first object is freed. With
    // OwnsObjects off, the handles are simply dropped.
    std::vector<TScriptValue> items = std::move(o.Items);
    o.Items.clear();
    if (o.OwnsObjects)
      for (const TScriptValue& item : items) FreeIfOwned(c, item);
  });
  cls->AddMethod("First(): TObject", [](C& c) {
    O& o = ObjAs<O>(c);
    if (o.Items.empty()) c.Parser->RuntimeError("List index out of bounds (0)");
    c.Result = o.Items.front();
  });
  cls->AddMethod("Last(): TObject", [](C& c) {
    O& o = ObjAs<O>(c);
    if (o.Items.empty()) c.Parser->RuntimeError("List index out of bounds (-1)");
    c.Result = o.Items.back();
  });
}

}  // namespace

void RegisterScriptClassesUnit(THtScriptGlobal& G) {
  RegisterBitsAndCollections(G);
  // TStrings holds what every string list does; TStringList adds indexed
  // items and objects, sorting, inserting and deleting.
  TScriptClass* sl = G.FindClassByName("TStringList");
  // Both string list classes must already be registered in G, because the members below are added
  // to them directly.
  TScriptClass* strs = G.FindClassByName("TStrings");
  using C = TScriptNativeCall;
  const auto str = [](C& c, std::string s) { c.Result = TScriptValue::String(std::move(s)); };
  sl->AddProperty("Items", "string", [str](C& c) {
    SL& l = List(c);
    str(c, l.Items[size_t(Index(c, 0, l.Items.size()))]);
  }, [](C& c) {
    SL& l = List(c);
    l.Items[size_t(Index(c, 0, l.Items.size()))] = c.Args[1]->Value.ToString();
  }, "integer");
  strs->AddProperty("Text", "string", [str](C& c) { str(c, JoinText(List(c))); },
                  [](C& c) { SetText(List(c), c.Args[0]->Value.ToString()); });
  strs->AddProperty("Commatext", "string", [str](C& c) { str(c, CommaText(List(c))); },
                  [](C& c) { SetCommaText(List(c), c.Args[0]->Value.ToString()); });
  strs->AddProperty("Names", "string", [str](C& c) {
    SL& l = List(c);
    const std::string& s = l.Items[size_t(Index(c, 0, l.Items.size()))];
    // The name is the text before the first '=', so "a=1" gives "a". A line without '=' gives an
    // empty string, not the whole line.
    const size_t eq = s.find('=');
    str(c, eq == std::string::npos ? std::string() : s.substr(0, eq));
  }, {}, "integer");
  strs->AddProperty("Values", "string", [str](C& c) { str(c, GetValue(List(c), c.Args[0]->Value.ToString())); },
                  [](C& c) { SetValue(List(c), c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString()); }, "string");
  strs->AddMethod("GetValue(const Key: string): string", [str](C& c) { str(c, GetValue(List(c), c.Args[0]->Value.ToString())); });
  strs->AddMethod("SetValue(const Key, Value: string)",
                [](C& c) { SetValue(List(c), c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString()); });
  sl->AddProperty("Sorted", "boolean", [](C& c) { c.Result = TScriptValue::Boolean(List(c).Sorted); }, [](C& c) {
    SL& l = List(c);
    l.Sorted = c.Args[0]->Value.ToBoolean();
    // Switching Sorted on orders the existing lines at once; switching it off leaves them as they
    // are.
    if (l.Sorted) SortList(l);
  });
  sl->AddProperty("Objects", "TObject", [](C& c) {
    SL& l = List(c);
    // The index is checked against Items, which is enough only as long as Objects has the same
    // length. Code that changes one vector has to change the other.
    c.Result = l.Objects[size_t(Index(c, 0, l.Items.size()))];
  }, [](C& c) {
    SL& l = List(c);
    l.Objects[size_t(Index(c, 0, l.Items.size()))] = c.Args[1]->Value;
  }, "integer");
  strs->AddMethod("AddObject(const s: string; O: TObject): integer", [](C& c) {
    c.Result = TScriptValue::Integer(List(c).AddObject(c.Args[0]->Value.ToString(), c.Args[1]->Value));
  });
  sl->AddMethod("Insert(Index: Integer; const s: string)", [](C& c) {
    SL& l = List(c);
    l.InsertObject(Index(c, 0, l.Items.size(), true), c.Args[1]->Value.ToString());
  });
  strs->AddMethod("InsertObject(Index: Integer; const s: string; Instance: TObject)", [](C& c) {
    SL& l = List(c);
    l.InsertObject(Index(c, 0, l.Items.size(), true), c.Args[1]->Value.ToString(), c.Args[2]->Value);
  });
  strs->AddMethod("Exchange(Index1, Index2: integer)", [](C& c) {
    SL& l = List(c);
    // Both indexes are checked before the first swap, so a bad second index leaves the list
    // unchanged.
    const int32_t a = Index(c, 0, l.Items.size()), b = Index(c, 1, l.Items.size());
    std::swap(l.Items[size_t(a)], l.Items[size_t(b)]);
    std::swap(l.Objects[size_t(a)], l.Objects[size_t(b)]);
  });
  strs->AddMethod("IndexOf(const s: string): integer", [](C& c) {
    const TScriptValue& v = c.Args[0]->Value;
    // A value that is already a string is searched for directly; any other kind is first converted
    // to its text.
    c.Result = TScriptValue::Integer(v.VarType() == varString ? List(c).IndexOf(v.StringValue())
                                                              : List(c).IndexOf(v.ToString()));
  });
  strs->AddMethod("IndexOfName(const Name: string): Integer",
                [](C& c) { c.Result = TScriptValue::Integer(IndexOfName(List(c), c.Args[0]->Value.ToString())); });
  strs->AddMethod("IndexOfObject(AObject: TObject): Integer", [](C& c) {
    SL& l = List(c);
    int32_t found = -1;
    for (size_t i = 0; i < l.Objects.size() && found < 0; ++i)
      if (l.Objects[i].SameAs(c.Args[0]->Value)) found = int32_t(i);
    c.Result = TScriptValue::Integer(found);
  });
  sl->AddMethod("Sort()", [](C& c) { SortList(List(c)); });
  {
    // The members that read or write files are registered under HtProfileFull alone. The previous
    // setting is saved because it must apply again to the registrations after this block.
    const uint8_t saved = G.RegisterProfiles;
    G.RegisterProfiles = HtProfileFull;
    strs->AddMethod("SavetoFile(const FileName: string)",
                  [](C& c) { WriteFileText(c.Args[0]->Value.ToString(), JoinText(List(c))); });
    strs->AddMethod("LoadfromFile(const FileName: string)",
                  [](C& c) { SetText(List(c), ReadFileText(c, c.Args[0]->Value.ToString())); });
    TScriptClass* ini = G.RegisterClass("Create(const FileName: string)", [](C& c) {
      c.Result = ObjectToVariant(
          c.Parser->AddOwnedObject(std::make_unique<THtScriptIniFile>(c.Args[0]->Value.ToString())),
          THtScriptIniFile::ClassInfo());
    }, THtScriptIniFile::ClassInfo());
    ini->AddMethod("ReadString(const Section, Ident, Default: string): string", [](C& c) {
      const std::string* v = Ini(c).FindKey(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString());
      // The default applies only when the key is missing. A key stored with an empty value gives
      // an empty string.
      c.Result = TScriptValue::String(v ? *v : c.Args[2]->Value.ToString());
    });
    ini->AddMethod("WriteString(const Section, Ident, Value: string)", [](C& c) {
      Ini(c).Write(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString(), c.Args[2]->Value.ToString());
    });
    ini->AddMethod("ReadInteger(const Section, Ident: string; Default: integer): integer", [](C& c) {
      const std::string* v = Ini(c).FindKey(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString());
      char* end = nullptr;
      const long n = v ? std::strtol(v->c_str(), &end, 10) : 0;
      // The whole text must be a number for it to count: "12" gives 12, while "12x" and an empty
      // value give the default. The test of v comes first because end is still null when the key
      // is missing.
      c.Result = TScriptValue::Integer(v && !v->empty() && *end == 0 ? int32_t(n) : c.Args[2]->Value.ToInteger());
    });
    ini->AddMethod("WriteInteger(const Section, Ident: string; Value: integer)", [](C& c) {
      Ini(c).Write(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString(), std::to_string(c.Args[2]->Value.ToInteger()));
    });
    ini->AddMethod("ReadBool(const Section, Ident: string; Default: boolean): boolean", [](C& c) {
      const std::string* v = Ini(c).FindKey(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString());
      // Any stored value other than exactly "0" reads as true, and the default is used only when
      // the key is missing. WriteBool stores "1" or "0" to match.
      c.Result = TScriptValue::Boolean(v ? *v != "0" : c.Args[2]->Value.ToBoolean());
    });
    ini->AddMethod("WriteBool(const Section, Ident: string; Value: boolean)", [](C& c) {
      Ini(c).Write(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString(), c.Args[2]->Value.ToBoolean() ? "1" : "0");
    });
    ini->AddMethod("SectionExists(const Section: string): boolean",
                   [](C& c) { c.Result = TScriptValue::Boolean(Ini(c).Find(c.Args[0]->Value.ToString()) != nullptr); });
    ini->AddMethod("ValueExists(const Section, Ident: string): boolean", [](C& c) {
      c.Result = TScriptValue::Boolean(Ini(c).FindKey(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString()) != nullptr);
    });
    ini->AddMethod("EraseSection(const Section: string)", [](C& c) {
      THtScriptIniFile& f = Ini(c);
      const std::string key = AsciiLowerCopy(c.Args[0]->Value.ToString());
      // Removes every section with this name, where Find would reach only the first, and compares
      // without regard to ASCII case. The file is rewritten even when no section matched.
      std::erase_if(f.Sections, [&key](const auto& s) { return AsciiLowerCopy(s.first) == key; });
      f.Save();
    });
    // Must come before RegisterComponent and the constants below, or they too would be limited to
    // the full profile.
    G.RegisterProfiles = saved;
  }
  RegisterComponent(G);
  static constexpr std::string_view shifts[] = {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight",
                                                "ssMiddle", "ssDouble", "ssTouch", "ssPen", "ssCommand"};
  // Each constant's value is its position in the array, from ssShift = 0 to ssCommand = 9, so
  // reordering the names changes what scripts see. The loop bound must match the array's length.
  for (int32_t i = 0; i < 10; ++i) G.RegisterConst(shifts[i], TScriptValue::Integer(i));
}

// The template argument picks the class: false registers TObjectStack and true registers
// TObjectQueue.
void THtScriptGlobal::RegisterContnrsUnit() {
  RegisterObjectList(*this);
  RegisterOrderedList<false>(*this);
  RegisterOrderedList<true>(*this);
}

}  // namespace ht
