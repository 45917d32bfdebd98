// Picture downloads over real HTTP, against a tiny server on 127.0.0.1 that the test starts on
// a free port: a picture, a response that stalls half-way, a 404, a body that is no picture,
// a port nobody listens on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/FileExtend.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::LogLevel;

namespace {

// Serves one connection at a time, by path:
//   /face.png   the picture, whole
//   /slow.png   the headers and half the picture, then nothing until the client goes
//   /hello.txt  200 with a text body
//   anything else  404
// Every wait polls with a short timeout and gives up when the server stops, so a test that
// fails never hangs on it.
class TinyHttpServer {
 public:
  // Binds, listens and reads the port back before the thread starts, so a client can connect as
  // soon as the constructor returns. On failure listen_ goes back to -1 and no thread is started,
  // which ok() reports and the destructor copes with.
  explicit TinyHttpServer(std::vector<uint8_t> picture) : picture_(std::move(picture)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;  // a free port
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 4) != 0) {
      ::close(listen_);
      listen_ = -1;
      return;
    }
    // Port 0 only asks for a free port. The number that was picked has to be read back, in network
    // byte order, before Url() can name it.
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TinyHttpServer() {
    // The flag has to be set before the join, because Run() and Serve() leave their loops only
    // when they see it. The listening socket is closed last, once no thread polls it any more.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }

  bool ok() const { return listen_ >= 0; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Integer division, so a picture of 101 bytes stalls after 50. The time-out test works out its
  // expected progress from this same number.
  size_t stalledAfter() const { return picture_.size() / 2; }
  bool stallSent() const { return stallSent_; }
  // Waits at most `seconds` of real time for the client of /slow.png to close its connection.
  bool WaitForClientGone(double seconds) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so a client that left before this call is still
    // noticed although its notification has passed.
    return gone_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return clientGone_; });
  }

 private:
  bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // A time-out and a poll error both give false. A hang-up makes poll report the descriptor too,
    // so the recv that follows gets to see the end of the connection.
    return ::poll(&p, 1, ms) > 0;
  }
  void Send(int fd, const std::string& head, const uint8_t* body, size_t n) {
    std::string all = head;
    all.append(reinterpret_cast<const char*>(body), n);
    // send may take only part of the bytes, so the loop goes on from where it stopped and gives up
    // once the client is gone.
    for (size_t done = 0; done < all.size();) {
      // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
      // and end the whole test process.
      const ssize_t k = ::send(fd, all.data() + done, all.size() - done, MSG_NOSIGNAL);
      if (k <= 0) return;
      done += static_cast<size_t>(k);
    }
  }
  void Run() {
    while (!stop_) {
      if (!Readable(listen_, 20)) continue;
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      Serve(fd);
      ::close(fd);
    }
  }
  void Serve(int fd) {
    std::string request;
    char buf[2048];
    // The request may arrive in pieces, so bytes are gathered until the blank line that ends the
    // headers. A body would not be waited for.
    while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
      if (!Readable(fd, 20)) continue;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    // The path lies between the first two spaces. In "GET /face.png HTTP/1.1" it starts at 4 and
    // the next space is at 13, which leaves 9 characters.
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    const std::string length = "Content-Length: " + std::to_string(picture_.size()) + "\r\n";
    if (path == "/face.png") {
      Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" + length + "Connection: close\r\n\r\n", picture_.data(),
           picture_.size());
    } else if (path == "/slow.png") {
      // The headers promise the whole picture but only half follows, so the client has to go on
      // waiting for the rest.
      Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" + length + "\r\n", picture_.data(), stalledAfter());
      // Set when Send() returns, which does not say how much the client has read. That is why the
      // time-out test also waits for the progress value.
      stallSent_ = true;
      while (!stop_) {
        if (!Readable(fd, 20)) continue;
        if (::recv(fd, buf, sizeof buf, 0) <= 0) break;  // the client hung up
      }
      std::lock_guard lock(mutex_);
      // The loop above also ends when the server stops, and that must not pass for a client
      // hanging up. Written under the mutex, so a waiter cannot check the flag and then miss the
      // notification.
      clientGone_ = !stop_;
      gone_.notify_all();
    } else if (path == "/hello.txt") {
      const std::string body = "hello";
      Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n",
           reinterpret_cast<const uint8_t*>(body.data()), body.size());
    } else {
      // The Content-Length below is a literal that has to match this text: 9 here, and 5 for
      // "hello" above.
      const std::string body = "not found";
      Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n",
           reinterpret_cast<const uint8_t*>(body.data()), body.size());
    }
  }

  std::vector<uint8_t> picture_;
  int listen_ = -1;
  uint16_t port_ = 0;
  // Started in the constructor's body, when the members declared below, which Run() uses, already
  // exist.
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stallSent_{false};
  std::mutex mutex_;
  std::condition_variable gone_;
  // Guarded by mutex_, unlike the two atomics above.
  bool clientGone_ = false;
};

// Encodes a 24x16 gradient, so that a pixel tells its own position. The largest values, 23 * 10 =
// 230 and 15 * 15 = 225, still fit a byte. One test calls this again just for the size, so the
// encoded length must not vary between calls.
std::vector<uint8_t> Picture() {
  engine::Image image(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      uint8_t* p = image.PixelAt(x, y);
      p[0] = static_cast<uint8_t>(x * 10);
      p[1] = static_cast<uint8_t>(y * 15);
      p[2] = 99;
      p[3] = 255;
    }
  return image.EncodePng();
}

// Has nothing of its own: it gives the download routines an owner, which a test can destroy while
// one is running.
class DownloadHost : public engine::Component {};

class FileExtendDownload : public testing_support::EngineTest {
 protected:
  FileExtendDownload() : server_(Picture()) {
    host_ = engine::GameObject::Create("Host")->AddComponent<DownloadHost>();
    // Game time stands still while the network answers: the stall clock only runs where a test
    // says so, however slowly the machine serves the bytes.
    clock().SetTimeScale(0);
  }

  // Steps frames until `done` or a generous real-time bound; the server answers in between.
  template <class Pred>
  bool FramesUntil(Pred&& done) {
    // Measured in real time, because game time is stopped and could never reach a limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frames(1);
      std::this_thread::yield();
    }
    return true;
  }

  // Starts with a status that no test here expects, so a callback that never ran cannot pass for a
  // result.
  struct Outcome {
    int calls = 0;
    std::shared_ptr<engine::Image> texture;
    FileStatus status = FileStatus::Download;
  };
  // The callback holds a reference to `out`, so `out` has to live until the routine has ended or
  // been stopped.
  engine::RoutineHandle Download(const std::string& url, Outcome& out) {
    return host_->StartRoutine(FileExtend::DOLoadTexture(
        [&out](std::shared_ptr<engine::Image> t, FileStatus s) {
          ++out.calls;
          out.texture = std::move(t);
          out.status = s;
        },
        url));
  }

  TinyHttpServer server_;
  DownloadHost* host_ = nullptr;
};

}  // namespace

TEST_F(FileExtendDownload, APictureArrivesAsATextureAndAsASprite) {
  ASSERT_TRUE(server_.ok());
  std::vector<float> progress;
  FileExtend::OnProcessChanged.Add([&](float p) { progress.push_back(p); });
  Outcome out;
  Download(server_.Url("/face.png"), out);
  ASSERT_TRUE(FramesUntil([&] { return out.calls > 0; }));
  // Two more frames give a wrongly repeated callback the chance to show up in the count.
  Frames(2);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.status, FileStatus::Success);
  ASSERT_TRUE(out.texture);
  EXPECT_EQ(out.texture->width(), 24);
  EXPECT_EQ(out.texture->height(), 16);
  // Column 3 was painted with 3 * 10 = 30 in its first channel, so the pixels were really decoded.
  EXPECT_EQ(out.texture->PixelAt(3, 2)[0], 30);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[FileHelper] DOLoadTexture:  " + server_.Url("/face.png")));
  EXPECT_FALSE(progress.empty()) << "progress is announced while the request runs";

  std::shared_ptr<engine::Sprite> sprite;
  int calls = 0;
  host_->StartRoutine(FileExtend::DOLoadSprite(server_.Url("/face.png"), [&](std::shared_ptr<engine::Sprite> s) {
    ++calls;
    sprite = std::move(s);
  }));
  ASSERT_TRUE(FramesUntil([&] { return calls > 0; }));
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->width(), 24);
  EXPECT_EQ(sprite->height(), 16);
  EXPECT_EQ(sprite->pivot.x, 0.0f);
  EXPECT_EQ(sprite->pivot.y, 0.0f);
  // The last piece of the address without its extension.
  EXPECT_EQ(sprite->name, "face");
}

TEST_F(FileExtendDownload, FailuresReportFailAndLogWhy) {
  ASSERT_TRUE(server_.ok());
  // A port that was free a moment ago and has nobody listening.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The probe is bound only to learn a port number and never listens. Once it is closed,
  // connecting to that port should be refused.
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/face.png";
  ::close(probe);
  struct Case {
    std::string url;
    const char* logged;  // in the one error line
  };
  const Case cases[] = {
      {server_.Url("/gone.png"), "HTTP/1.1 404 Not Found"},
      {server_.Url("/hello.txt"), "is not a picture"},
      {refused, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The counts below are for this address alone.
    log_.Clear();
    Outcome out;
    Download(c.url, out);
    ASSERT_TRUE(FramesUntil([&] { return out.calls > 0; }));
    EXPECT_EQ(out.status, FileStatus::Fail);
    EXPECT_FALSE(out.texture);
    EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, c.logged), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, "[FileHelper] DOLoadTexture: " + c.url), 1u) << "the line names the address";
  }
  // Starts out non-null, so the check at the end proves that the failed load handed over a null
  // sprite.
  std::shared_ptr<engine::Sprite> sprite = std::make_shared<engine::Sprite>();
  int calls = 0;
  host_->StartRoutine(FileExtend::DOLoadSprite(server_.Url("/gone.png"), [&](std::shared_ptr<engine::Sprite> s) {
    ++calls;
    sprite = std::move(s);
  }));
  ASSERT_TRUE(FramesUntil([&] { return calls > 0; }));
  EXPECT_FALSE(sprite);
}

TEST_F(FileExtendDownload, AStalledDownloadTimesOutAfterFiveSecondsOfGameTime) {
  ASSERT_TRUE(server_.ok());
  // Compared for exact equality below, so it has to be the very float the download announces once
  // half the bytes are in.
  const float half = static_cast<float>(static_cast<double>(server_.stalledAfter()) / static_cast<double>(Picture().size()));
  float last = -1;
  FileExtend::OnProcessChanged.Add([&](float p) { last = p; });
  Outcome out;
  const std::string url = server_.Url("/slow.png");
  Download(url, out);
  // Both conditions are needed: the server has sent its half and the client has reported receiving
  // it. From then on no further progress can restart the stall clock.
  ASSERT_TRUE(FramesUntil([&] { return server_.stallSent() && last == half; })) << "last progress " << last;

  clock().SetTimeScale(1);  // from here the stall clock runs, 1/60 s a frame
  Seconds(4.9);
  EXPECT_EQ(out.calls, 0) << "4.9 s without progress is not yet a time-out";
  EXPECT_EQ(last, half);
  // 4.9 + 0.2 = 5.1 s, so the two checks stand 0.1 s on either side of the five-second limit.
  Seconds(0.2);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.status, FileStatus::TimeOut);
  EXPECT_FALSE(out.texture);
  EXPECT_EQ(log_.Count(LogLevel::Error, "[FileHelper] DOLoadTexture: " + url + " TimeOut"), 1u);
  EXPECT_TRUE(server_.WaitForClientGone(10)) << "the request is aborted, its connection closed";
}

TEST_F(FileExtendDownload, ARoutineStoppedMidwayReleasesItsRequest) {
  ASSERT_TRUE(server_.ok());
  Outcome out;
  Download(server_.Url("/slow.png"), out);
  ASSERT_TRUE(FramesUntil([&] { return server_.stallSent(); }));
  // The time scale is still 0, so the stall clock cannot end this request. If the server sees the
  // connection close, it is because the host was destroyed.
  engine::GameObject::Destroy(host_->gameObject());
  Frames(1);
  EXPECT_TRUE(server_.WaitForClientGone(10));
  EXPECT_EQ(out.calls, 0) << "a stopped routine never calls back";
}
