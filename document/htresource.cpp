// TSysTranslate: the language list and the translation of interface texts.
#include "document/htresource.h"

#include <map>

#include "base/htutils_ascii.h"
#include "base/htutils_codepage.h"
#include "markup/htxml.h"

namespace ht {

namespace {

// Decimal language identifier to its string table; null until a table is
// installed.
using TLanguageList = std::map<std::string, std::unique_ptr<THtXMLNode>>;

// Built on the first call, so it is ready for static initialisers elsewhere; the reference lets
// callers create or drop the list itself.
std::unique_ptr<TLanguageList>& LanguageList() {
  static std::unique_ptr<TLanguageList> list;
  return list;
}

}  // namespace

// The pointer is borrowed: it is valid only until that language's table is replaced or removed, or
// the list is cleared.
THtXMLNode* TSysTranslate::GetLanguageNode(int32_t Language) {
  const auto& list = LanguageList();
  if (!list) return nullptr;
  const auto it = list->find(std::to_string(Language));
  return it == list->end() ? nullptr : it->second.get();
}

// "Cancel" is looked up as "cancel"; letters outside ASCII keep their case and must match the name
// as they stand.
WString TSysTranslate::Translate(const WString& Text) {
  THtXMLNode* table = GetLanguageNode(GetDefaultCodePage());
  if (!table) return Text;
  const THtXMLNode* child = table->ChildByAttribute("name", AsciiLowerCopy(WStringView(Text)));
  if (!child) return Text;
  return child->GetAttribute(u"value").str();
}

WString TSysTranslate::LoadUser32String(int32_t Id) {
  switch (Id) {
    case 800: return Translate(u"OK");
    case 801: return Translate(u"Cancel");
    default: return {};
  }
}

void TSysTranslate::SetLanguageTable(int32_t Language, std::unique_ptr<THtXMLNode> Table) {
  auto& list = LanguageList();
  if (!Table) {
    // Removing from a list not yet created does nothing and creates none.
    if (list) list->erase(std::to_string(Language));
    return;
  }
  if (!list) list = std::make_unique<TLanguageList>();
  (*list)[std::to_string(Language)] = std::move(Table);
}

// The slot is null again, so a later SetLanguageTable starts a new list.
void TSysTranslate::ClearLanguages() { LanguageList().reset(); }

}  // namespace ht
