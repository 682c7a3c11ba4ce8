// The values of the template variables an edited document shows in its
// "{{name}}" fields: an XML tree under the root element "varibles" that
// hosts fill, one level of nesting per dot of a dotted name ("a.b" is the
// element b inside the element a under the root).
#pragma once

#include <memory>
#include <string_view>

#include "base/htutils_base.h"
#include "markup/htxml.h"

namespace ht {

// How an editor shows a template field: the variable's dotted name, its
// dotted captions, or the variable's sample value.
#define HT_TEMPLATE_MODE(X) X(htmName) X(htmCaption) X(htmValue)
HT_DEFINE_ENUM(THtTemplateMode, uint8_t, HT_TEMPLATE_MODE)

class THtTemplateStorage {
 public:
  THtTemplateStorage();
  ~THtTemplateStorage();
  THtTemplateStorage(const THtTemplateStorage&) = delete;
  THtTemplateStorage& operator=(const THtTemplateStorage&) = delete;

  // The root element "<varibles/>" (case-sensitive names); owned.
  THtXMLNode& GetVariables() { return *Variables; }
  // Replaces the tree by XML text whose root is the variables' root; raises
  // the XML parser's errors (the tree is then empty).
  void LoadVariables(const WString& XML);

  // The first element, in document order, on the path of Name's dotted
  // words below the root; everything from a "(" on is ignored (call
  // arguments). Null when none matches or a word is not a plain element
  // name (names are matched as names, never run as queries).
  THtNode* FindVariable(WStringView Name) const;
  THtNode* FindVariable(std::string_view Name) const { return FindVariable(WStringView(Utf8ToWide(Name))); }

 private:
  std::unique_ptr<THtXMLNode> Variables;
};

}  // namespace ht
