#pragma once
// One HTTP GET in flight (libcurl on the desktop, the browser's fetch in the web build), advanced without ever blocking the frame: Poll() does
// what the network allows right now and returns. The download routine polls once a frame.
//
//   WebRequest request(url);
//   while (!request.isDone()) { request.Poll(); ... co_await WaitFrame(); }
//   if (request.succeeded()) Use(request.data()); else Log::Error(request.error());
//
// Redirects are followed. A response above kMaxBytes is cut off as an error. Destroying the
// request (or Abort) closes the connection and releases everything. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

class WebRequest {
 public:
  static constexpr size_t kMaxBytes = 64u << 20;

  explicit WebRequest(std::string url);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Moves the transfer on as far as it can without waiting.
  void Poll();
  bool isDone() const { return done_; }
  // 0..1. With a known length it is the share received; without, it grows with every byte
  // received and reaches 1 only when done, so a flowing download never looks stalled.
  float downloadProgress() const;
  // Stops the transfer; the request is then done with the error "aborted".
  void Abort();

  // --- Once done ---
  // The transfer completed and the server answered below 400.
  bool succeeded() const { return done_ && error_.empty(); }
  // The network error's text, or the server's status line ("HTTP/1.1 404 Not Found").
  const std::string& error() const { return error_; }
  long responseCode() const { return responseCode_; }
  const std::vector<uint8_t>& data() const { return data_; }
  const std::string& url() const { return url_; }

 private:
  friend struct FetchCallbacks;  // the browser transport's callbacks
  static size_t OnBody(char* bytes, size_t size, size_t count, void* self);
  static size_t OnHeader(char* bytes, size_t size, size_t count, void* self);
  void Finish(int code);
  void Release();

  std::string url_;
  void* easy_ = nullptr;   // CURL* (browser: emscripten_fetch_t*)
  void* multi_ = nullptr;  // CURLM*
  bool done_ = false;
  bool tooLarge_ = false;
  long responseCode_ = 0;
  std::string statusLine_;
  std::string error_;
  std::vector<uint8_t> data_;
  char errorBuffer_[256] = {};
};

}  // namespace lumora
