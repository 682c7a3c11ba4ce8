// The built-in library, third part: string list members, TIniFile, the
// small classes of the Classes and Contnrs groups, the core conversions.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/htutils_ascii.h"
#include "script/htscriptparse_enum.h"
#include "script/htscriptparse_library.h"
#include "script/htscriptparse_libutil.h"

namespace ht {

namespace fs = std::filesystem;

namespace {

using SL = THtScriptStrings;

SL& List(TScriptNativeCall& C) {
  if (!C.Self) C.Parser->RuntimeError("Object instance expected");
  return *static_cast<SL*>(C.Self.Object);
}

int32_t Index(TScriptNativeCall& C, size_t Arg, size_t Size, bool AllowEnd = false) {
  const int64_t i = C.Args[Arg]->Value.ToInt64();
  if (i < 0 || uint64_t(i) > Size || (!AllowEnd && uint64_t(i) == Size))
    C.Parser->RuntimeErrorFmt("List index out of bounds ({})", i);
  return int32_t(i);
}

std::string JoinText(const SL& L) {
  std::string out;
  for (const std::string& s : L.Items) out += s + "\r\n";
  return out;
}

void SetText(SL& L, const std::string& Text) {
  L.Items.clear();
  L.Objects.clear();
  size_t at = 0;
  while (at < Text.size()) {
    size_t end = Text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = Text.size();
    L.AddObject(Text.substr(at, end - at));
    at = end;
    if (at < Text.size() && Text[at] == '\r') ++at;
    if (at < Text.size() && Text[at] == '\n') ++at;
  }
}

std::string CommaText(const SL& L) {
  std::string out;
  for (size_t i = 0; i < L.Items.size(); ++i) {
    const std::string& s = L.Items[i];
    if (i) out += ',';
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

void SetCommaText(SL& L, const std::string& T) {
  L.Items.clear();
  L.Objects.clear();
  size_t i = 0;
  while (i < T.size()) {
    while (i < T.size() && uint8_t(T[i]) <= ' ') ++i;
    if (i >= T.size()) break;
    std::string item;
    if (T[i] == '"') {
      ++i;
      while (i < T.size()) {
        if (T[i] == '"' && i + 1 < T.size() && T[i + 1] == '"') {
          item += '"';
          i += 2;
        } else if (T[i] == '"') {
          ++i;
          break;
        } else {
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


int32_t IndexOfName(const SL& L, const std::string& Name) {
  const std::string key = AsciiLowerCopy(Name);
  for (size_t i = 0; i < L.Items.size(); ++i) {
    const size_t eq = L.Items[i].find('=');
    if (eq != std::string::npos && AsciiLowerCopy(L.Items[i].substr(0, eq)) == key) return int32_t(i);
  }
  return -1;
}

std::string GetValue(const SL& L, const std::string& Name) {
  const int32_t i = IndexOfName(L, Name);
  return i < 0 ? std::string() : L.Items[size_t(i)].substr(L.Items[size_t(i)].find('=') + 1);
}

void SetValue(SL& L, const std::string& Name, const std::string& Value) {
  const int32_t i = IndexOfName(L, Name);
  if (i < 0) {
    if (!Value.empty()) L.AddObject(Name + "=" + Value);
  } else if (Value.empty()) {
    L.Items.erase(L.Items.begin() + i);
    L.Objects.erase(L.Objects.begin() + i);
  } else {
    L.Items[size_t(i)] = Name + "=" + Value;
  }
}

void SortList(SL& L) {
  std::vector<size_t> order(L.Items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&L](size_t a, size_t b) { return L.Items[a] < L.Items[b]; });
  SL sorted;
  for (size_t i : order) {
    sorted.Items.push_back(L.Items[i]);
    sorted.Objects.push_back(L.Objects[i]);
  }
  L.Items = std::move(sorted.Items);
  L.Objects = std::move(sorted.Objects);
}

std::string ReadFileText(TScriptNativeCall& C, const std::string& Name) {
  std::ifstream in(fs::u8path(Name), std::ios::binary);
  if (!in) HtRaise<EInOutError>("Unable to open file \"{}\"", Name);
  std::stringstream ss;
  ss << in.rdbuf();
  (void)C;
  return ss.str();
}

void WriteFileText(const std::string& Name, const std::string& Text) {
  std::ofstream out(fs::u8path(Name), std::ios::binary | std::ios::trunc);
  if (!out || !out.write(Text.data(), std::streamsize(Text.size()))) HtRaise<EInOutError>("Unable to write file \"{}\"", Name);
}

// ---------------------------------------------------------------------------
// TIniFile: sections of name=value lines, written back on every change.
// ---------------------------------------------------------------------------

class THtScriptIniFile : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TIniFile", &HtScriptRootClass());
    return info;
  }
  explicit THtScriptIniFile(std::string Name) : FileName(std::move(Name)) {
    std::ifstream in(fs::u8path(FileName), std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t a = line.find_first_not_of(" \t");
      if (a == std::string::npos || line[a] == ';') continue;
      if (line[a] == '[') {
        const size_t b = line.find(']', a);
        Sections.push_back({line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1), {}});
      } else if (const size_t eq = line.find('='); eq != std::string::npos && !Sections.empty()) {
        Sections.back().second.emplace_back(Trim(line.substr(0, eq)), line.substr(eq + 1));
      }
    }
  }
  using TSection = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
  static std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  }
  TSection* Find(const std::string& Name) {
    for (TSection& s : Sections)
      if (AsciiLowerCopy(s.first) == AsciiLowerCopy(Name)) return &s;
    return nullptr;
  }
  std::string* FindKey(const std::string& Section, const std::string& Key) {
    TSection* s = Find(Section);
    if (!s) return nullptr;
    for (auto& kv : s->second)
      if (AsciiLowerCopy(kv.first) == AsciiLowerCopy(Key)) return &kv.second;
    return nullptr;
  }
  void Write(const std::string& Section, const std::string& Key, const std::string& Value) {
    if (std::string* v = FindKey(Section, Key)) {
      *v = Value;
    } else {
      TSection* s = Find(Section);
      if (!s) {
        Sections.push_back({Section, {}});
        s = &Sections.back();
      }
      s->second.emplace_back(Key, Value);
    }
    Save();
  }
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
  std::vector<TSection> Sections;
};

THtScriptIniFile& Ini(TScriptNativeCall& C) {
  if (!C.Self) C.Parser->RuntimeError("Object instance expected");
  return *static_cast<THtScriptIniFile*>(C.Self.Object);
}

// Small classes scripts may create and free; they carry no members.
template <int N>
class TPlainScriptObject : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static constexpr std::string_view names[] = {"TBits", "TCollection", "TComponent", "TObjectList", "TObjectStack",
                                                 "TObjectQueue"};
    static const THtClassInfo info(names[N], &HtScriptRootClass());
    return info;
  }
};

template <int N>
void RegisterPlain(THtScriptGlobal& G, std::string_view Ctor) {
  G.RegisterClass(Ctor, [](TScriptNativeCall& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<TPlainScriptObject<N>>()),
                               TPlainScriptObject<N>::ClassInfo());
  }, TPlainScriptObject<N>::ClassInfo());
}

}  // namespace

void RegisterScriptClassesUnit(THtScriptGlobal& G) {
  RegisterPlain<0>(G, "Create()");
  RegisterPlain<1>(G, "Create(ItemClass: TObject)");
  // TStrings holds what every string list does; TStringList adds indexed
  // items and objects, sorting, inserting and deleting.
  TScriptClass* sl = G.FindClassByName("TStringList");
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
    if (l.Sorted) SortList(l);
  });
  sl->AddProperty("Objects", "TObject", [](C& c) {
    SL& l = List(c);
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
    const int32_t i = Index(c, 0, l.Items.size(), true);
    l.Items.insert(l.Items.begin() + i, c.Args[1]->Value.ToString());
    l.Objects.insert(l.Objects.begin() + i, TScriptValue());
  });
  strs->AddMethod("InsertObject(Index: Integer; const s: string; Instance: TObject)", [](C& c) {
    SL& l = List(c);
    const int32_t i = Index(c, 0, l.Items.size(), true);
    l.Items.insert(l.Items.begin() + i, c.Args[1]->Value.ToString());
    l.Objects.insert(l.Objects.begin() + i, c.Args[2]->Value);
  });
  strs->AddMethod("Exchange(Index1, Index2: integer)", [](C& c) {
    SL& l = List(c);
    const int32_t a = Index(c, 0, l.Items.size()), b = Index(c, 1, l.Items.size());
    std::swap(l.Items[size_t(a)], l.Items[size_t(b)]);
    std::swap(l.Objects[size_t(a)], l.Objects[size_t(b)]);
  });
  strs->AddMethod("IndexOf(const s: string): integer", [](C& c) {
    SL& l = List(c);
    const std::string key = AsciiLowerCopy(c.Args[0]->Value.ToString());
    int32_t found = -1;
    for (size_t i = 0; i < l.Items.size() && found < 0; ++i)
      if (AsciiLowerCopy(l.Items[i]) == key) found = int32_t(i);
    c.Result = TScriptValue::Integer(found);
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
      c.Result = TScriptValue::String(v ? *v : c.Args[2]->Value.ToString());
    });
    ini->AddMethod("WriteString(const Section, Ident, Value: string)", [](C& c) {
      Ini(c).Write(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString(), c.Args[2]->Value.ToString());
    });
    ini->AddMethod("ReadInteger(const Section, Ident: string; Default: integer): integer", [](C& c) {
      const std::string* v = Ini(c).FindKey(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString());
      char* end = nullptr;
      const long n = v ? std::strtol(v->c_str(), &end, 10) : 0;
      c.Result = TScriptValue::Integer(v && !v->empty() && *end == 0 ? int32_t(n) : c.Args[2]->Value.ToInteger());
    });
    ini->AddMethod("WriteInteger(const Section, Ident: string; Value: integer)", [](C& c) {
      Ini(c).Write(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString(), std::to_string(c.Args[2]->Value.ToInteger()));
    });
    ini->AddMethod("ReadBool(const Section, Ident: string; Default: boolean): boolean", [](C& c) {
      const std::string* v = Ini(c).FindKey(c.Args[0]->Value.ToString(), c.Args[1]->Value.ToString());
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
      std::erase_if(f.Sections, [&key](const auto& s) { return AsciiLowerCopy(s.first) == key; });
      f.Save();
    });
    G.RegisterProfiles = saved;
  }
  RegisterPlain<2>(G, "Create(AOwner: TObject)");
  static constexpr std::string_view shifts[] = {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight",
                                                "ssMiddle", "ssDouble", "ssTouch", "ssPen", "ssCommand"};
  for (int32_t i = 0; i < 10; ++i) G.RegisterConst(shifts[i], TScriptValue::Integer(i));
}

void THtScriptGlobal::RegisterContnrsUnit() {
  RegisterPlain<3>(*this, "Create()");
  RegisterPlain<4>(*this, "Create()");
  RegisterPlain<5>(*this, "Create()");
}

}  // namespace ht
