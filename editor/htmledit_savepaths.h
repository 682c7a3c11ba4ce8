// The addresses of a document's local pictures when it is saved into a
// folder: a picture in that folder (or below it) is named relative to it,
// so that the document and its pictures can move together; any other local
// picture keeps an absolute file address.
#pragma once

#include <string>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

class THtNode;
class TElement;
class THtDocument;

class THtPicturePaths {
 public:
  // The address a document saved into NewFolder gives the picture Source,
  // which was written for a document in OldFolder (empty: a document
  // without a folder); Source itself when it names no local file or its
  // address stays as written.
  static std::string Rebased(const std::string& Source, const std::string& OldFolder, const std::string& NewFolder);

  // The CSS text Css with the address of each url() rebased as Rebased
  // does; Css itself when none changes.
  static WString RebasedCss(const WString& Css, const std::string& OldFolder, const std::string& NewFolder);

  // Rewrites, for a document saved into NewFolder, every local address of
  // Document: the "src" of every picture, every "background" attribute,
  // and the url() of style attributes and style elements. The document's
  // BasePath (a local folder, or empty) is the old folder. Restore undoes
  // it (a save that failed).
  void Rebase(THtDocument& Document, const std::string& NewFolder);
  void Restore();
  // The attributes and style texts Rebase changed.
  size_t Count() const { return Changed.size(); }

 private:
  // An attribute of Element (Name not empty), or the text of a style
  // element's text node Element.
  struct TChange {
    THtNode* Element;
    WString Name, Old;
  };
  std::vector<TChange> Changed;
};

}  // namespace ht
