// The browser build's transport: emscripten_fetch into memory. The browser follows redirects
// itself; its callbacks run on the main thread between frames, so Poll has nothing to do.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "data/WebRequest.h"

namespace lumora {

namespace {
emscripten_fetch_t* Fetch(void* p) { return static_cast<emscripten_fetch_t*>(p); }
}  // namespace

// Both onsuccess and onerror lead to Done, and Progress calls it early, so every outcome the
// browser reports ends in one place.
struct FetchCallbacks {
  static void Progress(emscripten_fetch_t* fetch) {
    auto* r = static_cast<WebRequest*>(fetch->userData);
    // An announced size over the limit ends the request before the body has arrived; tooLarge_
    // makes Done report the size although numBytes may still be small.
    if (r && fetch->totalBytes > WebRequest::kMaxBytes) {
      r->tooLarge_ = true;
      Done(fetch);
    }
  }
  static void Done(emscripten_fetch_t* fetch) {
    auto* r = static_cast<WebRequest*>(fetch->userData);
    // The first outcome stands: closing an unfinished fetch can call back again, and by then
    // userData is null.
    if (!r || r->done_) return;
    r->responseCode_ = fetch->status;
    // numBytes is tested as well because a response may come without an announced total.
    if (r->tooLarge_ || fetch->numBytes > WebRequest::kMaxBytes) {
      r->tooLarge_ = true;
      r->error_ = "the response is larger than " + std::to_string(WebRequest::kMaxBytes >> 20) + " MB";
    } else if (fetch->status == 0) {
      r->error_ = "no answer (the network failed, or the browser's rules for the page refused the request)";
    } else if (fetch->status >= 400) {
      r->error_ = "HTTP error " + std::to_string(fetch->status) +
                  (fetch->statusText[0] ? std::string(" ") + fetch->statusText : std::string());
    } else {
      // The bytes are copied because Release closes the fetch, which frees its buffer; nothing may
      // read the fetch after that.
      const auto* bytes = reinterpret_cast<const uint8_t*>(fetch->data);
      r->data_.assign(bytes, bytes + fetch->numBytes);
    }
    r->done_ = true;
    r->Release();
  }
};

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // The fetch keeps this address, so the request must stay where it is until Release clears
  // userData.
  attr.userData = this;
  attr.onsuccess = &FetchCallbacks::Done;
  attr.onerror = &FetchCallbacks::Done;
  attr.onprogress = &FetchCallbacks::Progress;
  easy_ = emscripten_fetch(&attr, url_.c_str());
  if (!easy_) {
    done_ = true;
    error_ = "cannot start an HTTP request";
  }
}

WebRequest::~WebRequest() { Release(); }

void WebRequest::Release() {
  if (easy_) {
    Fetch(easy_)->userData = nullptr;  // a late callback finds no request
    emscripten_fetch_close(Fetch(easy_));
  }
  easy_ = nullptr;
}

void WebRequest::Poll() {}

float WebRequest::downloadProgress() const {
  if (done_) return 1.0f;
  if (!easy_) return 0.0f;
  const auto* f = Fetch(easy_);
  const auto received = static_cast<double>(f->dataOffset + f->numBytes);
  if (f->totalBytes > 0) return static_cast<float>(std::min(1.0, received / static_cast<double>(f->totalBytes)));
  // Without a known total the value only approaches 1: 16384 bytes give 0.5 and 49152 give 0.75.
  return static_cast<float>(received / (received + 16384.0));
}

void WebRequest::Abort() {
  // A finished request keeps its result, and a second Abort changes nothing.
  if (done_) return;
  done_ = true;
  error_ = "aborted";
  Release();
}

}  // namespace lumora
#endif  // __EMSCRIPTEN__
