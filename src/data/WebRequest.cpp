// The desktop's transport (libcurl); the browser build's is WebRequestFetch.cpp.
//
// libcurl is opened when the first request starts, not linked: it brings some thirty
// libraries of its own (TLS, Kerberos, LDAP, ...), and loading and binding them at every start
// took longer than the rest of the start up to the first frame. A machine without it gets one
// clear error per request and plays on.
#include "data/WebRequest.h"

#ifndef __EMSCRIPTEN__
// The library is called through pointers (below), not through the checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>

namespace lumora {

namespace {

CURL* Easy(void* p) { return static_cast<CURL*>(p); }
CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }

// The few entry points the transport uses, from the library opened at first use.
#define LUMORA_CURL_ENTRIES(X)                                                                  \
  X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_getinfo) X(curl_easy_strerror) \
  X(curl_easy_cleanup) X(curl_multi_init) X(curl_multi_add_handle) X(curl_multi_remove_handle)        \
  X(curl_multi_perform) X(curl_multi_info_read) X(curl_multi_strerror) X(curl_multi_cleanup)

struct Curl {
#define LUMORA_CURL_DECLARE(name) decltype(&::name) name = nullptr;
  LUMORA_CURL_ENTRIES(LUMORA_CURL_DECLARE)
#undef LUMORA_CURL_DECLARE
  std::string error;  // why the library is not there; empty when it is
};

const Curl& Library() {
  static const Curl curl = [] {
    Curl c;
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      c.error = std::string("libcurl cannot be loaded (") + (why ? why : "libcurl.so.4 not found") + ")";
      return c;
    }
#define LUMORA_CURL_FIND(name)                                                \
  c.name = reinterpret_cast<decltype(c.name)>(dlsym(library, #name));        \
  if (!c.name && c.error.empty()) c.error = "libcurl has no " #name;
    LUMORA_CURL_ENTRIES(LUMORA_CURL_FIND)
#undef LUMORA_CURL_FIND
    if (c.error.empty()) c.curl_global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return curl;
}

}  // namespace

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {
  const Curl& curl = Library();
  if (!curl.error.empty()) {
    done_ = true;
    error_ = "cannot start an HTTP request: " + curl.error;
    return;
  }
  easy_ = curl.curl_easy_init();
  multi_ = curl.curl_multi_init();
  if (!easy_ || !multi_) {
    done_ = true;
    error_ = "cannot start an HTTP request";
    Release();
    return;
  }
  CURL* e = Easy(easy_);
  curl.curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl.curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl.curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl.curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
  curl.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
  curl.curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl.curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
  curl.curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
  if (curl.curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    done_ = true;
    error_ = "cannot start an HTTP request";
    Release();
  }
}

WebRequest::~WebRequest() { Release(); }

void WebRequest::Release() {
  if (!easy_ && !multi_) return;
  const Curl& curl = Library();
  if (multi_ && easy_) curl.curl_multi_remove_handle(Multi(multi_), Easy(easy_));
  if (easy_) curl.curl_easy_cleanup(Easy(easy_));
  if (multi_) curl.curl_multi_cleanup(Multi(multi_));
  easy_ = nullptr;
  multi_ = nullptr;
}

size_t WebRequest::OnBody(char* bytes, size_t size, size_t count, void* self) {
  auto* r = static_cast<WebRequest*>(self);
  const size_t n = size * count;
  if (r->data_.size() + n > kMaxBytes) {
    r->tooLarge_ = true;
    return 0;  // makes the transfer fail
  }
  r->data_.insert(r->data_.end(), bytes, bytes + n);
  return n;
}

size_t WebRequest::OnHeader(char* bytes, size_t size, size_t count, void* self) {
  auto* r = static_cast<WebRequest*>(self);
  const size_t n = size * count;
  std::string line(bytes, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // Each response (a redirect's too) starts with its status line; keep the last one.
  if (line.rfind("HTTP/", 0) == 0) r->statusLine_ = line;
  return n;
}

void WebRequest::Poll() {
  if (done_ || !multi_) return;
  const Curl& curl = Library();
  int running = 0;
  const CURLMcode rc = curl.curl_multi_perform(Multi(multi_), &running);
  if (rc != CURLM_OK) {
    done_ = true;
    error_ = curl.curl_multi_strerror(rc);
    Release();
    return;
  }
  int left = 0;
  while (CURLMsg* msg = curl.curl_multi_info_read(Multi(multi_), &left)) {
    if (msg->msg == CURLMSG_DONE) {
      Finish(msg->data.result);
      return;
    }
  }
}

void WebRequest::Finish(int code) {
  done_ = true;
  const Curl& curl = Library();
  curl.curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &responseCode_);
  if (code != CURLE_OK) {
    if (tooLarge_) error_ = "the response is larger than " + std::to_string(kMaxBytes >> 20) + " MB";
    else error_ = errorBuffer_[0] ? errorBuffer_ : curl.curl_easy_strerror(static_cast<CURLcode>(code));
  } else if (responseCode_ >= 400) {
    error_ = statusLine_.empty() ? "HTTP error " + std::to_string(responseCode_) : statusLine_;
  }
  Release();
}

float WebRequest::downloadProgress() const {
  if (done_) return 1.0f;
  if (!easy_) return 0.0f;
  curl_off_t total = -1;
  Library().curl_easy_getinfo(Easy(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  const auto received = static_cast<double>(data_.size());
  if (total > 0) return static_cast<float>(std::min(1.0, received / static_cast<double>(total)));
  return static_cast<float>(received / (received + 16384.0));
}

void WebRequest::Abort() {
  if (done_) return;
  done_ = true;
  error_ = "aborted";
  Release();
}

}  // namespace lumora
#endif  // __EMSCRIPTEN__
