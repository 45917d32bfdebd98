// The desktop's transport (libcurl); the browser build's is WebRequestFetch.cpp.
//
// libcurl is opened when the first request starts, not linked: it brings some thirty
// libraries of its own (TLS, Kerberos, LDAP, ...), and loading and binding them at every start
// took longer than the rest of the start up to the first frame. A machine without it gets one
// clear error per request and plays on.
#include "data/WebRequest.h"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>

namespace lumora {

namespace {

CURL* Easy(void* p) { return static_cast<CURL*>(p); }
CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }

// The few entry points the transport uses, from the library opened at first use.
struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*easy_cleanup)(CURL*);
  CURLM* (*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  const char* (*multi_strerror)(CURLMcode);
  CURLMcode (*multi_cleanup)(CURLM*);
  std::string error;  // why the library is not there; empty when it is
};

template <class F>
void Find(void* library, const char* name, F& out, std::string& error) {
  out = reinterpret_cast<F>(dlsym(library, name));
  if (!out && error.empty()) error = std::string("libcurl has no ") + name;
}

const Curl& Library() {
  static const Curl curl = [] {
    Curl c{};
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      c.error = std::string("libcurl cannot be loaded (") + (why ? why : "libcurl.so.4 not found") + ")";
      return c;
    }
    Find(library, "curl_global_init", c.global_init, c.error);
    Find(library, "curl_easy_init", c.easy_init, c.error);
    Find(library, "curl_easy_setopt", c.easy_setopt, c.error);
    Find(library, "curl_easy_getinfo", c.easy_getinfo, c.error);
    Find(library, "curl_easy_strerror", c.easy_strerror, c.error);
    Find(library, "curl_easy_cleanup", c.easy_cleanup, c.error);
    Find(library, "curl_multi_init", c.multi_init, c.error);
    Find(library, "curl_multi_add_handle", c.multi_add_handle, c.error);
    Find(library, "curl_multi_remove_handle", c.multi_remove_handle, c.error);
    Find(library, "curl_multi_perform", c.multi_perform, c.error);
    Find(library, "curl_multi_info_read", c.multi_info_read, c.error);
    Find(library, "curl_multi_strerror", c.multi_strerror, c.error);
    Find(library, "curl_multi_cleanup", c.multi_cleanup, c.error);
    if (c.error.empty()) c.global_init(CURL_GLOBAL_DEFAULT);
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
  easy_ = curl.easy_init();
  multi_ = curl.multi_init();
  if (!easy_ || !multi_) {
    done_ = true;
    error_ = "cannot start an HTTP request";
    Release();
    return;
  }
  CURL* e = Easy(easy_);
  curl.easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
  curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
  curl.easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
  curl.easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl.easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
  if (curl.multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    done_ = true;
    error_ = "cannot start an HTTP request";
    Release();
  }
}

WebRequest::~WebRequest() { Release(); }

void WebRequest::Release() {
  if (!easy_ && !multi_) return;
  const Curl& curl = Library();
  if (multi_ && easy_) curl.multi_remove_handle(Multi(multi_), Easy(easy_));
  if (easy_) curl.easy_cleanup(Easy(easy_));
  if (multi_) curl.multi_cleanup(Multi(multi_));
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
  const CURLMcode rc = curl.multi_perform(Multi(multi_), &running);
  if (rc != CURLM_OK) {
    done_ = true;
    error_ = curl.multi_strerror(rc);
    Release();
    return;
  }
  int left = 0;
  while (CURLMsg* msg = curl.multi_info_read(Multi(multi_), &left)) {
    if (msg->msg == CURLMSG_DONE) {
      Finish(msg->data.result);
      return;
    }
  }
}

void WebRequest::Finish(int code) {
  done_ = true;
  const Curl& curl = Library();
  curl.easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &responseCode_);
  if (code != CURLE_OK) {
    if (tooLarge_) error_ = "the response is larger than " + std::to_string(kMaxBytes >> 20) + " MB";
    else error_ = errorBuffer_[0] ? errorBuffer_ : curl.easy_strerror(static_cast<CURLcode>(code));
  } else if (responseCode_ >= 400) {
    error_ = statusLine_.empty() ? "HTTP error " + std::to_string(responseCode_) : statusLine_;
  }
  Release();
}

float WebRequest::downloadProgress() const {
  if (done_) return 1.0f;
  if (!easy_) return 0.0f;
  curl_off_t total = -1;
  Library().easy_getinfo(Easy(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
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
