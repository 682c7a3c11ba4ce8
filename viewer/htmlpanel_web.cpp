// THtPanel and the web: pages, URL contents and images over the HTTP client.
#include "viewer/htmlpanel_web.h"

#include "base/htinit.h"
#include "base/htutils_url.h"
#include "platform/htinet.h"
#include "viewer/htmlpanel.h"

namespace ht {

// Works out absolute web addresses and downloads pages, text and image bytes from them. Pages go
// through the panel's shared client, while image bytes get a client for each call. LoadFromWeb
// raises on failure; the two fetch functions turn an EHtException into false and a debug line.
bool IsWebAddress(std::string_view URL) { return URL.starts_with("http:") || URL.starts_with("https:"); }

std::string WebAddressOf(std::string_view Base, std::string_view URL) {
  if (IsWebAddress(URL)) return std::string(URL);
  // A colon marks another scheme, so "mailto:x" gives an empty address.
  if (!IsWebAddress(Base) || URL.empty() || URL.find(':') != std::string_view::npos) return {};
  return CombineURL(Base, URL);
}

THtInetClient& THtPanel::WebClient() {
  if (!InetClient) InetClient = std::make_unique<THtInetClient>();
  return *InetClient;
}

void LoadFromWeb(THtPanel& Panel, const std::string& URL) {
  if (!Panel.WebLoading) HtRaise<EHtInetException>("Loading from the web is switched off: {}", URL);
  THtInetClient& client = Panel.WebClient();
  // Read first: a page that cannot be fetched leaves the document as it was.
  WString text = client.GetText(URL);
  if (client.StatusCode < 200 || client.StatusCode > 299)
    HtRaise<EHtInetException>("HTTP status {}: {}", client.StatusCode, URL);
  // Set before SetHTML, because DoGetURL falls back on CurrentFile when the document has no base
  // path.
  Panel.CurrentFile = client.EffectiveURL.empty() ? URL : client.EffectiveURL;
  Panel.SetHTML(text);
}

bool FetchWebText(THtInetClient& Client, const std::string& Address, WString& Text) {
  // WebAddressOf gives an empty address for names that are not on the web; these end here without
  // a debug line.
  if (Address.empty()) return false;
  try {
    WString text = Client.GetText(Address);
    if (Client.StatusCode < 200 || Client.StatusCode > 299) return false;
    // Text is replaced only after the status check, so a failed fetch leaves the caller's value
    // alone.
    Text = std::move(text);
    return true;
  } catch (const EHtException& e) {
    HtHost().DebugOutput(e.what());
    return false;
  }
}

bool FetchWebBytes(const std::string& Address, std::string& Bytes) {
  if (Address.empty()) return false;
  try {
    THtInetClient client;
    Bytes = client.GetBytes(Address);
    return !Bytes.empty();
  } catch (const EHtException& e) {
    HtHost().DebugOutput(e.what());
    return false;
  }
}

}  // namespace ht
