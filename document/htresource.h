// TSysTranslate: user-interface texts through per-language string tables,
// and the captions of OK and Cancel buttons.
//
// A string table is an XML element whose children carry "name" (a text in
// lower case) and "value" (its translation). The language list maps the
// decimal text of a language identifier to its table; nothing fills it on
// its own: a host that wants translations adds its tables with
// SetLanguageTable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/htutils_base.h"

namespace ht {

class THtXMLNode;

class TSysTranslate {
 public:
  // The table of a language; null when none is loaded for it.
  static THtXMLNode* GetLanguageNode(int32_t Language);
  // Text translated for the default language (GetDefaultCodePage): the
  // "value" of the table child whose "name" is Text with its ASCII letters
  // lower-cased (empty when that child has no "value"); Text unchanged
  // without a table or such a child.
  static WString Translate(const WString& Text);
  // The platform's string resource Id: 800 "OK" and 801 "Cancel", translated;
  // empty for any other identifier.
  static WString LoadUser32String(int32_t Id);
  static WString GetOKCaption() { return LoadUser32String(800); }
  static WString GetCancelCaption() { return LoadUser32String(801); }

  // Installs (or, with null, removes) the table of a language; the list
  // owns the tables.
  static void SetLanguageTable(int32_t Language, std::unique_ptr<THtXMLNode> Table);
  // Frees every table and the list.
  static void ClearLanguages();
};

}  // namespace ht
