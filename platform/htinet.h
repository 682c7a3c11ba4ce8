// THtInetClient: fetches the text or the bytes of an http or https URL
// synchronously on the caller's thread, over libcurl. Plain C++ without Qt
// (library ht_inet), so that the script library and the viewer can both use
// it.
//
// Security rules that always hold:
// - certificates are verified (peer and host name), TLS 1.2 at least; a
//   secure channel that cannot be set up is an error, never retried over
//   plain http;
// - redirects are followed only to http and https, never from https to
//   http, at most kMaxRedirects of them; credentials (the Authorization
//   header) go only to the scheme, host and port they were given for;
// - a client certificate is offered only from the file named in
//   ClientCertificateFile (opt-in), never picked automatically;
// - a body larger than MaxBodySize is refused.
//
// All clients of the process share one libcurl share handle (DNS and TLS
// session caches). Each client keeps one easy handle for its lifetime, so its
// connections stay open between requests (keep-alive) and are reused while
// the host, scheme and port stay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

class THtInetClient {
 public:
  static constexpr int kMaxRedirects = 10;
  static constexpr size_t kMaxURLLength = 4096;

  THtInetClient();
  ~THtInetClient();
  THtInetClient(const THtInetClient&) = delete;
  THtInetClient& operator=(const THtInetClient&) = delete;

  // Host and path (with query) of the last request, and its URL as given.
  std::string Host;
  std::string Path;
  std::string LastURL;
  // Send and receive timeout in milliseconds (the connection must make
  // progress within it; connecting takes at most 5 s); 0 keeps the defaults
  // of 60 s to connect and 30 s without progress.
  int32_t Timeout = 0;
  // Basic authentication; sent only when Password is not empty.
  std::string UserName;
  std::string Password;
  std::string Referer;      // "Referer: " when not empty
  std::string ContentType;  // request "Content-Type: " when not empty
  // Opt-in client certificate: a PEM file holding the certificate (and the
  // key, unless ClientKeyFile names another file). Empty: none is offered.
  std::string ClientCertificateFile;
  std::string ClientKeyFile;
  // A PEM bundle of the authorities to trust instead of the system's; empty
  // uses the system's store.
  std::string CACertificateFile;
  // The largest body accepted, in bytes.
  size_t MaxBodySize = size_t(64) << 20;

  // The Content-Type header and the status code of the last response.
  std::string ResponseContentType;
  int32_t StatusCode = 0;
  // The URL the last response came from, after redirects.
  std::string EffectiveURL;
  // Whether the last request went over a connection opened before it.
  bool ReusedConnection = false;

  // Sends Verb (GET, POST, ...) with Body (none when null) to URL, following
  // redirects, and receives the whole response. Raises EHtInetException on
  // any failure of the transfer (the message names the URL).
  void SendRequest(const std::string& URL, std::string_view Verb, const std::string* Body);
  // GET, then the body decoded by its charset; status 401 raises
  // "401: " + the body; other statuses return the body.
  WString GetText(const std::string& URL);
  // GET, then the raw body. Empty without a request for a URL longer than
  // kMaxURLLength. A status other than 2xx raises EHtInetException: an
  // error page is never taken for the bytes asked for.
  std::string GetBytes(const std::string& URL);
  // The body of the last response decoded as text (see GetText).
  WString ReadText();
  // The body of the last response as bytes.
  const std::string& ResponseBody() const { return body_; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  std::string body_;
};

// The charset name of a Content-Type value, lower-cased: empty without
// "charset="; otherwise what follows it up to the first ";", trimmed of
// blanks and control characters (and of quotes around it).
std::string ExtractCharset(std::string_view ContentType);

// Body bytes decoded by charset name: UTF-8 for "utf-8"/"utf8" and for no
// charset; any other name through iconv (an unknown one falls back to
// UTF-8). A UTF-8 or UTF-16 byte-order mark wins over the name.
WString DecodeCharsetBytes(std::string_view Bytes, std::string_view Charset);

}  // namespace ht
