// The process-wide registry, the embedded resources and the document unit.
#include "document/htmldraw_global.h"

#include <charconv>

#include "base/htutils_strings.h"
#include "document/htmldraw_document.h"
#include "render/htmldraw_styles.h"
#include "render/htmldraw_wordbreak.h"

namespace ht {

namespace {

// These statics live inside functions so that they are constructed on first use, whatever the
// initialization order of other translation units.
std::mutex& ModuleLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<THtGlobal>& Instance() {
  static std::unique_ptr<THtGlobal> instance;
  return instance;
}

// Kept apart from Instance() so that the constructor also catches a THtGlobal created directly,
// outside GetHtGlobal.
bool& InstanceExists() {
  static bool exists = false;
  return exists;
}

// Resource keys: the lower-cased name, a NUL, then "#" and the number or
// the lower-cased type name.
std::map<std::string, std::string_view, std::less<>>& Resources() {
  static std::map<std::string, std::string_view, std::less<>> resources;
  return resources;
}

// "Logo" with type "2" or "02" gives "logo", NUL, "#2"; with type "PNG" it gives "logo", NUL,
// "png". The NUL keeps name and type from running together.
std::string ResourceKey(std::string_view Name, std::string_view Type) {
  std::string key = AsciiLowerCopy(Name);
  key += '\0';
  int32_t number = 0;
  // The whole type must parse as a 32-bit number. "2x" or a number out of range is treated as a
  // type name.
  const auto [end, ec] = std::from_chars(Type.data(), Type.data() + Type.size(), number);
  if (!Type.empty() && ec == std::errc() && end == Type.data() + Type.size())
    key += "#" + std::to_string(number);
  else
    key += AsciiLowerCopy(Type);
  return key;
}

}  // namespace

void HtRegisterResource(std::string_view Name, int32_t Type, std::string_view Bytes) {
  // The number passes through its decimal text, which ResourceKey parses back, so both overloads
  // reach the same entry.
  HtRegisterResource(Name, std::to_string(Type), Bytes);
}

void HtRegisterResource(std::string_view Name, std::string_view TypeName, std::string_view Bytes) {
  // Only the view is stored, so the bytes must outlive the registry entry. Registering the same
  // key again replaces the earlier bytes.
  Resources()[ResourceKey(Name, TypeName)] = Bytes;
}

bool HtFindResource(std::string_view Name, std::string_view Type, std::string& Bytes) {
  auto it = Resources().find(ResourceKey(Name, Type));
  if (it == Resources().end()) return false;
  // The caller receives its own copy; when nothing is found Bytes is left as it was.
  Bytes.assign(it->second);
  return true;
}

bool THtVirtualImageSource::LoadImage(const std::string&, std::string&, int32_t) {
  HtRaise<EAbstractError>("THtVirtualImageSource.LoadImage is abstract");
}

bool THtVirtualImageRes::LoadImage(const std::string& Name, std::string& Bytes, int32_t) {
  // "logo:PNG" asks for the resource "logo" of type "PNG", split at the first colon. A name
  // without a colon is looked up as a bitmap.
  const size_t colon = Name.find(':');
  if (colon == std::string::npos) return HtFindResource(Name, std::to_string(kResourceBitmap), Bytes);
  return HtFindResource(std::string_view(Name).substr(0, colon), std::string_view(Name).substr(colon + 1), Bytes);
}

// ---- THtGlobal ------------------------------------------------------------------

THtGlobal::THtGlobal() : ScriptAdapterClass(&THtScriptAdapter::Create) {
  // Throwing here leaves the flag set for the instance that exists, since the destructor does not
  // run for a failed construction. Once that instance is destroyed, a new one may be made.
  if (InstanceExists()) HtRaise<EHtException>("Only single instance of THtGlobal is allowed");
  InstanceExists() = true;
}

THtGlobal::~THtGlobal() { InstanceExists() = false; }

TCSSStyleSheet& THtGlobal::GetStyleSheet() {
  if (!GlobalStyleSheet) GlobalStyleSheet = std::make_unique<TCSSStyleSheet>();
  const int32_t last = int32_t(GlobalCSS.size()) - 1;
  if (last > LastCSSLine) {
    std::string text;
    for (int32_t i = LastCSSLine + 1; i <= last; ++i) text += GlobalCSS[size_t(i)];
    GlobalStyleSheet->AddCSS(Utf8ToWide(text), -1);
    // Moved on only after AddCSS returns, so lines whose parsing threw are tried again next time.
    LastCSSLine = last;
  }
  return *GlobalStyleSheet;
}

bool THtGlobal::HasImageSource(std::string_view URL) {
  return ImageSources.count(AsciiLowerCopy(URL.substr(0, URL.find('/')))) != 0;
}

// "_Resource/logo:PNG" selects the source "_resource" and passes it "logo:PNG". Without a slash
// the whole URL is the source name and the rest is empty.
bool THtGlobal::LoadSourceImage(THtDocument* Document, std::string_view URL, std::string& Bytes) {
  const size_t slash = URL.find('/');
  auto it = ImageSources.find(AsciiLowerCopy(URL.substr(0, slash)));
  if (it == ImageSources.end()) return false;
  const std::string rest(slash == std::string_view::npos ? std::string_view() : URL.substr(slash + 1));
  // Without a document the image is requested at 96 DPI.
  return it->second->LoadImage(rest, Bytes, Document ? Document->DPI : 96);
}

void THtGlobal::RegisterImageSource(std::string_view Name, std::unique_ptr<THtVirtualImageSource> Source) {
  // The map owns the source; registering a name again, in any case, destroys the previous one.
  ImageSources[AsciiLowerCopy(Name)] = std::move(Source);
}

IHtGlobal& GetHtGlobal() {
  // The mutex is not recursive, so the THtGlobal constructor must not call GetHtGlobal. The lock
  // guards creation only, not later use of the returned reference, which is valid until
  // StopDocumentUnit.
  std::lock_guard<std::mutex> guard(ModuleLock());
  if (!Instance()) Instance() = std::make_unique<THtGlobal>();
  return *Instance();
}

// ---- Start and stop ---------------------------------------------------------------

namespace {

void StartDocumentUnit(IHtHost&) {
  HtStyleAttrCache();
  HtStyleTextCache();
  ElementClasses();
  // The key must stay lower case in effect, as lookups lower the part before the slash;
  // RegisterImageSource sees to that. This call also creates the global instance if it does not
  // exist yet.
  GetHtGlobal().RegisterImageSource("_resource", std::make_unique<THtVirtualImageRes>());
  HtSetLineBreakFinder(&HtFindLineBreaks);
}

// The animation thread and the image loader are freed before the global instance, which goes last.
void StopDocumentUnit() {
  HtSetLineBreakFinder(nullptr);
  HtFreeAnimationThread();
  HtFreeImageLoader();
  HtSetElementClassRegistry(nullptr);
  HtFreeStyleCaches();
  // Held while the instance is destroyed, so the destructors of its image sources must not call
  // GetHtGlobal. A call after this would create a new instance without the "_resource" source
  // until the unit starts again.
  std::lock_guard<std::mutex> guard(ModuleLock());
  Instance().reset();
}

}  // namespace

const THtUnit& HtDocumentUnit() {
  // Static storage keeps the returned reference valid for the whole run.
  static constexpr THtUnit unit{"document", 5, &StartDocumentUnit, &StopDocumentUnit};
  return unit;
}

}  // namespace ht
