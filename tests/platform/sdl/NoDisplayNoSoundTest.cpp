// A fresh machine: no display gets one line saying how to play anyway, never a window that
// draws nowhere; no sound card gets the game's own one warning, not the sound library's lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "platform/sdl/SdlWindowBackend.h"
#include "support/EngineFixture.h"

// gcc says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_ASAN 1
#endif
#endif
#if defined(LUMORA_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Sets or clears environment variables for one test and puts them back.
class Env {
 public:
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~Env() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Everything written to the process's stderr (file descriptor 2) while `fn` runs.
template <class Fn>
std::string Stderr(Fn&& fn) {
  testing_support::TempDir dir;
  const std::string file = (dir.path() / "stderr.txt").string();
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* sink = std::fopen(file.c_str(), "w");
  dup2(fileno(sink), 2);
  fn();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(sink);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class NoDisplayNoSound : public testing_support::EngineTest {};

TEST_F(NoDisplayNoSound, WithoutADisplayTheWindowSaysHowToPlayAnyway) {
  Env env;
  env.Set("DISPLAY", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("SDL_VIDEODRIVER", nullptr);
  engine::SdlWindowBackend window;
  std::string error;
  EXPECT_FALSE(window.Open(engine(), {}, &error));
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;
  EXPECT_NE(error.find("xvfb-run scripts/play.sh"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

TEST_F(NoDisplayNoSound, ADisplayThatIsNotThereIsNoDisplayEither) {
  Env env;
  env.Set("DISPLAY", ":197");  // no X server answers there
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("SDL_VIDEODRIVER", nullptr);
  engine::SdlWindowBackend window;
  std::string error;
#if defined(LUMORA_ASAN)
  // The system's display libraries keep what they allocate while probing; not ours to free.
  __lsan::ScopedDisabler systemLibraries;
#endif
  const std::string spoken = Stderr([&] { EXPECT_FALSE(window.Open(engine(), {}, &error)); });
  EXPECT_NE(error.find("xvfb-run scripts/play.sh"), std::string::npos) << error;
  EXPECT_TRUE(spoken.empty()) << spoken;
}

TEST_F(NoDisplayNoSound, WithoutASoundCardOnlyTheGamesWarningIsPrinted) {
  Env env;
  env.Set("SDL_AUDIODRIVER", "alsa");
  env.Set("ALSA_CONFIG_PATH", nullptr);
  engine::SdlAudioDevice device;
  engine::AudioMixer& mixer = engine().Service<engine::AudioMixer>();
  bool opened = false;
  const std::string spoken = Stderr([&] { opened = device.Open(mixer); });
  if (opened) GTEST_SKIP() << "this machine has a sound card";
  EXPECT_EQ(spoken.find("ALSA lib"), std::string::npos) << spoken;
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "[Audio] no audio device"));
}

}  // namespace
