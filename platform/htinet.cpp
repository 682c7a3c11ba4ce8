// THtInetClient over libcurl: the shared session, the request loop with its
// redirect and credential rules, and the reading of the response.
#include "platform/htinet.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <array>
#include <mutex>

#include "base/htutils_ascii.h"
#include "base/htutils_base64.h"
#include "base/htutils_codepage.h"

namespace ht {

namespace {

// The process-wide session: libcurl's global state and one share handle for
// the DNS and TLS-session caches of every client, with a lock per kind of
// shared data (clients may run on different threads).
struct TInetSession {
  // Stays null when curl_share_init fails; clients then run without shared caches, since a null
  // CURLOPT_SHARE attaches nothing.
  CURLSH* Share = nullptr;
  // Indexed by curl_lock_data. The mutexes are destroyed only after the destructor body, so they
  // still exist while curl_share_cleanup may lock them.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> Locks;

  // Global initialisation has to precede every other libcurl call, and the lock callbacks are in
  // place before any kind of data is shared.
  TInetSession() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Share = curl_share_init();
    if (!Share) return;
    curl_share_setopt(Share, CURLSHOPT_LOCKFUNC, &TInetSession::Lock);
    curl_share_setopt(Share, CURLSHOPT_UNLOCKFUNC, &TInetSession::Unlock);
    curl_share_setopt(Share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(Share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(Share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~TInetSession() {
    if (Share) curl_share_cleanup(Share);
    curl_global_cleanup();
  }
  // The share handle holds this object's address as its user data, so the object must not be
  // copied or moved.
  TInetSession(const TInetSession&) = delete;
  TInetSession& operator=(const TInetSession&) = delete;

  // The access kind is ignored: readers take the mutex exclusively too.
  static void Lock(CURL*, curl_lock_data Data, curl_lock_access, void* User) {
    static_cast<TInetSession*>(User)->Locks[size_t(Data) % CURL_LOCK_DATA_LAST].lock();
  }
  static void Unlock(CURL*, curl_lock_data Data, void* User) {
    static_cast<TInetSession*>(User)->Locks[size_t(Data) % CURL_LOCK_DATA_LAST].unlock();
  }
};

// Built on the first call, once even when threads race for it. The client constructor calls this
// before curl_easy_init so that libcurl is initialised by then.
TInetSession& InetSession() {
  static TInetSession session;
  return session;
}

// The components of a URL that decide where a request goes.
struct TUrlComponents {
  std::string Scheme;  // lower case
  std::string Host;
  std::string Port;    // always set (the scheme's default when absent)
  std::string Path;    // path and query
  bool Valid = false;
  // Because Port is filled in, an https URL without a port and the same one with an explicit 443
  // give equal strings.
  std::string Origin() const { return Scheme + "://" + Host + ":" + Port; }
};

// Valid turns true only when scheme, host and port could all be read; on failure some parts may
// still be filled, so callers test Valid first.
TUrlComponents SplitUrl(const std::string& URL) {
  TUrlComponents url;
  CURLU* u = curl_url();
  if (!u) return url;
  // Copies the part and frees libcurl's string; Out keeps its value when the part is absent.
  auto get = [u](CURLUPart What, unsigned Flags, std::string& Out) {
    char* value = nullptr;
    if (curl_url_get(u, What, &value, Flags) != CURLUE_OK) return false;
    Out = value;
    curl_free(value);
    return true;
  };
  if (curl_url_set(u, CURLUPART_URL, URL.c_str(), 0) == CURLUE_OK && get(CURLUPART_SCHEME, 0, url.Scheme) &&
      get(CURLUPART_HOST, 0, url.Host) && get(CURLUPART_PORT, CURLU_DEFAULT_PORT, url.Port)) {
    get(CURLUPART_PATH, 0, url.Path);
    std::string query;
    // A path "/a" with query "x=1" becomes "/a?x=1"; without a query the path stays as it is.
    if (get(CURLUPART_QUERY, 0, query)) url.Path += "?" + query;
    url.Scheme = AsciiLowerCopy(url.Scheme);
    url.Valid = true;
  }
  curl_url_cleanup(u);
  return url;
}

bool IsWebScheme(const std::string& Scheme) { return Scheme == "http" || Scheme == "https"; }

// Handed to WriteBody by address, so it must outlive the transfer. Overflow lets SendRequest tell
// our own abort from other write errors.
struct TWriteTarget {
  std::string* Body;
  size_t Limit;
  bool Overflow = false;
};

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
  auto* target = static_cast<TWriteTarget*>(User);
  const size_t n = Size * Count;
  // Compares with the room left instead of adding sizes, so nothing can wrap. With Limit 100 and
  // 90 bytes stored, a chunk of 10 fits and one of 11 is refused.
  if (n > target->Limit - std::min(target->Limit, target->Body->size())) {
    target->Overflow = true;
    return 0;  // aborts the transfer
  }
  target->Body->append(Data, n);
  return n;
}

// Set around a transfer: raised when the server asks for a client
// certificate and none was configured (the handshake then goes on without
// one, and the server decides).
thread_local bool* tClientCertificateAsked = nullptr;

// OpenSSL passes no user pointer here, hence the thread-local flag; curl_easy_perform runs the
// handshake on the calling thread, which sees its own flag.
int OfferNoClientCertificate(SSL*, X509**, EVP_PKEY**) {
  if (tClientCertificateAsked) *tClientCertificateAsked = true;
  return 0;
}

CURLcode PrepareTlsContext(CURL*, void* Context, void*) {
  SSL_CTX_set_client_cert_cb(static_cast<SSL_CTX*>(Context), &OfferNoClientCertificate);
  return CURLE_OK;
}

struct TSlist {
  curl_slist* List = nullptr;
  ~TSlist() { curl_slist_free_all(List); }
  void Add(const std::string& Line) {
    // curl_slist_append copies the line and returns null on failure, leaving the old list intact;
    // the old head is kept so it can still be freed.
    if (curl_slist* next = curl_slist_append(List, Line.c_str())) List = next;
  }
};

}  // namespace

struct THtInetClient::TImpl {
  CURL* Easy = nullptr;
  // libcurl writes here during a transfer; living in the heap-held TImpl, the buffer keeps its
  // address as long as the handle.
  std::array<char, CURL_ERROR_SIZE> Error{};
};

THtInetClient::THtInetClient() : impl_(std::make_unique<TImpl>()) {
  InetSession();
  impl_->Easy = curl_easy_init();
  if (!impl_->Easy) HtRaise<EHtInetException>("Cannot open an HTTP session");
}

THtInetClient::~THtInetClient() {
  if (impl_->Easy) curl_easy_cleanup(impl_->Easy);
}

// Each pass of the loop sets up the handle, performs one request and then either leaves with the
// response or moves on to the redirect target. An HTTP error status is no failure here; GetBytes
// and ReadText judge it. Body is not copied and must stay alive until the return.
void THtInetClient::SendRequest(const std::string& URL, std::string_view Verb, const std::string* Body) {
  const TUrlComponents first = SplitUrl(URL);
  // Refused before any field changes, so Host, Path and LastURL still describe the previous
  // request.
  if (!first.Valid || !IsWebScheme(first.Scheme)) HtRaise<EHtInetException>("Not an http or https URL: {}", URL);
  Host = first.Host;
  Path = first.Path;
  LastURL = URL;
  EffectiveURL.clear();
  ResponseContentType.clear();
  StatusCode = 0;
  body_.clear();
  // Credentials belong to the place they were given for.
  const std::string credentialOrigin = first.Origin();

  CURL* h = impl_->Easy;
  std::string current = URL;
  TUrlComponents where = first;
  std::string verb(Verb);
  const std::string* body = Body;
  for (int redirects = 0;; ++redirects) {
    // Resetting keeps the handle's open connections and caches.
    curl_easy_reset(h);
    // Blanked so that a failure without a message of its own falls back to curl_easy_strerror
    // below.
    impl_->Error[0] = 0;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, impl_->Error.data());
    curl_easy_setopt(h, CURLOPT_URL, current.c_str());
    curl_easy_setopt(h, CURLOPT_SHARE, InetSession().Share);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // followed below, under our rules
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!CACertificateFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, CACertificateFile.c_str());
    if (!ClientCertificateFile.empty()) {
      curl_easy_setopt(h, CURLOPT_SSLCERT, ClientCertificateFile.c_str());
      curl_easy_setopt(h, CURLOPT_SSLKEY, (ClientKeyFile.empty() ? ClientCertificateFile : ClientKeyFile).c_str());
    } else {
      // Never picks a certificate on its own; only notes that one was asked for.
      curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &PrepareTlsContext);
    }
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (Timeout > 0) {
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
      // Milliseconds are rounded up to whole seconds: 1500 gives 2 and 1 gives 1. Rounding down
      // could give 0, which switches the check off.
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long((Timeout + 999) / 1000));
    } else {
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 60000L);
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    }
    // Stops a response whose announced length is too large; WriteBody counts the bytes that really
    // arrive, after decompression.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxBodySize));
    TWriteTarget target{&body_, MaxBodySize};
    // Drops the body of a redirect response, so each hop starts with the full limit.
    body_.clear();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &target);

    // libcurl keeps only the pointer to the list, which therefore has to live until the transfer
    // of this pass is over.
    TSlist headers;
    // Compared with the first URL's origin, not the previous hop's: a redirect elsewhere loses the
    // header, and one that leads back gets it again.
    if (!Password.empty() && where.Origin() == credentialOrigin)
      headers.Add("Authorization: Basic " + Base64EncodeString(UserName + ":" + Password));
    if (!Referer.empty()) headers.Add("Referer: " + Referer);
    if (!ContentType.empty()) headers.Add("Content-Type: " + ContentType);
    headers.Add("User-Agent: Mozilla/5.0");
    headers.Add("Connection: keep-alive");
    // An empty value removes libcurl's own Expect header, which could make a larger POST wait for
    // the server's go-ahead.
    headers.Add("Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.List);

    if (verb == "GET" && !body) {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (verb == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      // The explicit size lets a body with zero bytes go out whole instead of being measured as a
      // C string.
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? body->size() : 0));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body ? body->data() : "");
      // Replaces only the verb on the request line; the body is still sent the way a POST sends
      // it.
      if (verb != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }

    bool certificateAsked = false;
    tClientCertificateAsked = &certificateAsked;
    const CURLcode rc = curl_easy_perform(h);
    tClientCertificateAsked = nullptr;
    if (rc != CURLE_OK) {
      body_.clear();
      const std::string detail = impl_->Error[0] ? std::string(impl_->Error.data()) : curl_easy_strerror(rc);
      // Tested first, because our own abort reaches this point as a plain write error.
      if (target.Overflow || rc == CURLE_FILESIZE_EXCEEDED)
        HtRaise<EHtInetException>("Response larger than {} bytes: {}", MaxBodySize, current);
      if (certificateAsked)
        HtRaise<EHtInetException>("No SSL certificates found");
      HtRaise<EHtInetException>("{}: {}", detail, current);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    StatusCode = int32_t(status);
    const char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) ResponseContentType = type;
    else ResponseContentType.clear();
    long connects = 0;
    curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects);
    // No new connection was opened for this transfer; after redirects the value describes the last
    // hop.
    ReusedConnection = connects == 0;

    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const char* location = nullptr;
    // libcurl gives the target as an absolute URL. A redirect status without a Location ends the
    // loop and counts as the final response.
    if (!redirect || curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) break;
    // Copied because the string belongs to the handle, which the next pass resets.
    const std::string next = location;
    // With a limit of 10, the tenth redirect is followed (9 + 1) and the eleventh raises (10 + 1).
    if (redirects + 1 > kMaxRedirects) {
      body_.clear();
      HtRaise<EHtInetException>("Too many redirects: {}", URL);
    }
    const TUrlComponents nextParts = SplitUrl(next);
    if (!nextParts.Valid || !IsWebScheme(nextParts.Scheme)) {
      body_.clear();
      HtRaise<EHtInetException>("Redirect to a scheme other than http or https refused: {}", next);
    }
    // Checked hop by hop: http to https is allowed, but a later step back to http is refused.
    if (where.Scheme == "https" && nextParts.Scheme != "https") {
      body_.clear();
      HtRaise<EHtInetException>("Redirect from https to http refused: {}", next);
    }
    // 303, and 301/302 after a POST, continue as GET without the body.
    if (status == 303 || ((status == 301 || status == 302) && verb == "POST")) {
      // Other redirects, such as 307 and 308, repeat the same verb and body. The body must go as
      // well, or the next pass would not take the plain GET branch.
      verb = "GET";
      body = nullptr;
    }
    current = next;
    where = nextParts;
  }
  EffectiveURL = current;
}

WString THtInetClient::GetText(const std::string& URL) {
  // SendRequest leaves this field alone when it refuses the URL, so it is cleared here first.
  ResponseContentType.clear();
  SendRequest(URL, "GET", nullptr);
  return ReadText();
}

WString THtInetClient::ReadText() {
  // Decoded before the status check because the 401 message carries the text.
  WString text = DecodeCharsetBytes(body_, ExtractCharset(ResponseContentType));
  if (StatusCode == 401) HtRaise<EHtInetException>("401: {}", WideToUtf8(text));
  return text;
}

std::string THtInetClient::GetBytes(const std::string& URL) {
  // A URL of exactly 4096 bytes is still fetched; for a longer one the fields of the previous
  // response stay untouched.
  if (URL.size() > kMaxURLLength) return {};
  SendRequest(URL, "GET", nullptr);
  if (StatusCode < 200 || StatusCode > 299) HtRaise<EHtInetException>("HTTP status {}: {}", StatusCode, URL);
  return body_;
}

}  // namespace ht
