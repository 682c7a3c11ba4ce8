// The viewer's use of the HTTP client: pages, URL contents and image bytes
// from http and https addresses.
#pragma once

#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

class THtInetClient;
class THtPanel;

// True for an http: or https: address.
bool IsWebAddress(std::string_view URL);
// The absolute web address of URL in a document based at Base (a web
// address itself, or the folder of a file); empty when URL is neither a web
// address nor relative to one.
std::string WebAddressOf(std::string_view Base, std::string_view URL);
// Downloads URL into Panel (its client, then SetHTML). The document's base
// becomes the address the page came from after redirects.
void LoadFromWeb(THtPanel& Panel, const std::string& URL);
// The text of a web address through Client; false (and nothing) on failure
// or for an error status.
bool FetchWebText(THtInetClient& Client, const std::string& Address, WString& Text);
// The bytes of a web address with a client of its own, so any thread may
// call it; false on failure or for an error status.
bool FetchWebBytes(const std::string& Address, std::string& Bytes);

}  // namespace ht
