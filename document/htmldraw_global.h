// The process-wide registry every document consults (THtGlobal behind
// IHtGlobal): the global CSS, the URL hook, and the named image sources
// ("source/name" URLs). Also the document library's start-up unit and the
// embedded resources that the "_resource" source serves.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/htinit.h"
#include "base/htutils_base.h"
#include "css/htmlcss_sheet.h"

namespace ht {

class THtDocument;
class THtScriptAdapter;
class TElement;

// How documents make their script adapter: the process-wide adapter class,
// a virtual constructor given the document the adapter serves.
using THtScriptAdapterClass = std::unique_ptr<THtScriptAdapter> (*)(THtDocument* Document);

// Serves the images of one named source.
class THtVirtualImageSource {
 public:
  virtual ~THtVirtualImageSource() = default;
  // True when it delivered the bytes of the image Name for a target of DPI
  // pixels per inch.
  virtual bool LoadImage(const std::string& Name, std::string& Bytes, int32_t DPI);
};

// The program's own resources: NAME (a bitmap) or NAME:TYPE, TYPE a number
// or a type name.
class THtVirtualImageRes : public THtVirtualImageSource {
 public:
  bool LoadImage(const std::string& Name, std::string& Bytes, int32_t DPI) override;
};

// Resource types of the program's resources that have numbers.
constexpr int32_t kResourceBitmap = 2;
constexpr int32_t kResourceData = 10;
constexpr int32_t kResourceHtml = 23;

// Resources compiled into the program, by name (ASCII case ignored) and
// type: a number, or a type name (ASCII case ignored). Bytes must outlive
// the process's use of them (static data).
void HtRegisterResource(std::string_view Name, int32_t Type, std::string_view Bytes);
void HtRegisterResource(std::string_view Name, std::string_view TypeName, std::string_view Bytes);
// The bytes of a resource; false when there is none.
bool HtFindResource(std::string_view Name, std::string_view Type, std::string& Bytes);

using TGetUrlEvent = std::function<bool(THtDocument* Document, const std::string& URL, WString& Text,
                                        TElement* Element)>;

class IHtGlobal {
 public:
  virtual ~IHtGlobal() = default;
  // The class of the adapter every document makes for its scripts;
  // THtScriptAdapter::Create (scripts do not run) until a script engine
  // installs its own. Null: documents make no adapter.
  virtual THtScriptAdapterClass GetScriptAdapterClass() = 0;
  virtual void SetScriptAdapterClass(THtScriptAdapterClass Value) = 0;
  virtual TGetUrlEvent GetOnGetURL() = 0;
  virtual void SetOnGetURL(TGetUrlEvent Value) = 0;
  virtual const std::vector<std::string>& GetGlobalCSS() = 0;
  virtual void AddGlobalCSS(std::string_view Text) = 0;
  // The global sheet, with every line added so far.
  virtual TCSSStyleSheet& GetStyleSheet() = 0;
  // The text of URL for Document (which may be null): OnGetURL when set,
  // else a local file, for a document read from the local file system (or
  // for no document) only: a name without ":" that starts neither with
  // "/" nor with "\\" is taken relative to the document's BasePath (the
  // current folder without one); a name starting with "//" is no file. Anything
  // else gives empty text.
  virtual WString GetURLContent(THtDocument* Document, const std::string& URL, TElement* Element) = 0;
  virtual bool HasImageSource(std::string_view URL) = 0;
  virtual bool LoadSourceImage(THtDocument* Document, std::string_view URL, std::string& Bytes) = 0;
  virtual void RegisterImageSource(std::string_view Name, std::unique_ptr<THtVirtualImageSource> Source) = 0;
};

class THtGlobal : public IHtGlobal {
 public:
  // A second instance raises "Only single instance of THtGlobal is allowed".
  THtGlobal();
  ~THtGlobal() override;
  THtGlobal(const THtGlobal&) = delete;
  THtGlobal& operator=(const THtGlobal&) = delete;

  THtScriptAdapterClass GetScriptAdapterClass() override { return ScriptAdapterClass; }
  void SetScriptAdapterClass(THtScriptAdapterClass Value) override { ScriptAdapterClass = Value; }
  TGetUrlEvent GetOnGetURL() override { return OnGetURL; }
  void SetOnGetURL(TGetUrlEvent Value) override { OnGetURL = std::move(Value); }
  const std::vector<std::string>& GetGlobalCSS() override { return GlobalCSS; }
  void AddGlobalCSS(std::string_view Text) override { GlobalCSS.emplace_back(Text); }
  TCSSStyleSheet& GetStyleSheet() override;
  WString GetURLContent(THtDocument* Document, const std::string& URL, TElement* Element) override;
  bool HasImageSource(std::string_view URL) override;
  bool LoadSourceImage(THtDocument* Document, std::string_view URL, std::string& Bytes) override;
  void RegisterImageSource(std::string_view Name, std::unique_ptr<THtVirtualImageSource> Source) override;

 private:
  std::vector<std::string> GlobalCSS;
  std::map<std::string, std::unique_ptr<THtVirtualImageSource>, std::less<>> ImageSources;
  std::unique_ptr<TCSSStyleSheet> GlobalStyleSheet;
  TGetUrlEvent OnGetURL;
  THtScriptAdapterClass ScriptAdapterClass;
  int32_t LastCSSLine = -1;
};

// The process-wide instance, created on first call (also outside start-up).
IHtGlobal& GetHtGlobal();

// The document unit for HtInitialize. Start: the two style-text caches, the
// element-class registry, then "_resource" registered with the global
// registry, and ICU's line breaks installed as the run scanner's line
// break finder. Stop: the finder, the registry, the caches and the global
// instance are freed.
const THtUnit& HtDocumentUnit();

}  // namespace ht
