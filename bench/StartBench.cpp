// Start to first frame as a process does it: from just before a fresh process of
// `makeover --headless --scene scenes/engine_demo --frames 1` is started until its first frame
// is drawn (the monotonic clock it prints, first_frame_at_ns), against a fresh process of the
// bare SDL peer (bench/peer/bare_sdl_first_frame) drawing the same frame: the same picture
// files decoded and drawn at the same places, sizes and turns, the same texts. The peer's
// frame is taken from the game's own first frame once, before anything is timed.
//
// Each iteration starts the peer and the game one after the other (in turns, which goes
// first), so both see the same machine; the time is the game's, the peer's is the counter
// `peer_ms` and `ratio` is the game's over the peer's in that run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FirstFrameCapture.h"

extern char** environ;

namespace {

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts `argv`, reads what it prints until it ends and returns the nanoseconds from just
// before the start to the first_frame_at_ns it printed; -1 (with `error`) when it failed.
double StartToFirstFrameNs(const std::vector<std::string>& argv, std::string& error) {
  int out[2];
  if (pipe(out) != 0) {
    error = "no pipe";
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const long long start = MonotonicNs();
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = argv[0] + " failed: " + text;
    return -1;
  }
  const size_t at = text.find("first_frame_at_ns=");
  if (at == std::string::npos) {
    error = argv[0] + " printed no first_frame_at_ns: " + text;
    return -1;
  }
  return static_cast<double>(std::atoll(text.c_str() + at + 18) - start);
}

struct Setup {
  std::string script;  // the peer's frame file
  std::string data;    // the game's data folder
  std::string error;
  Setup() {
    const std::filesystem::path assets = std::filesystem::path(LUMORA_SOURCE_DIR) / "assets";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lumora-bench-start-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    script = (dir / "demo-first-frame.txt").string();
    data = (dir / "data").string();
    peer::FrameScript frame;
    if (!peer::CaptureFirstFrame(assets, assets / "scenes/engine_demo.json", frame, error)) return;
    std::ofstream(script) << peer::WriteScript(frame);
  }
};

void BM_StartToFirstFrame(benchmark::State& state) {
  static const Setup setup;
  if (!setup.error.empty()) {
    state.SkipWithError(("no frame for the peer: " + setup.error).c_str());
    return;
  }
  const std::vector<std::string> game{LUMORA_MAKEOVER, "--headless", "--scene", "scenes/engine_demo",
                                      "--frames", "1", "--data-dir", setup.data,
                                      "--assets", std::string(LUMORA_SOURCE_DIR) + "/assets"};
  const std::vector<std::string> bare{LUMORA_BARE_PEER, setup.script};
  std::string error;
  double gameNs = 0, peerNs = 0;
  long turn = 0;
  for (auto _ : state) {
    double ours = 0, theirs = 0;
    if (turn++ % 2 == 0) {
      theirs = StartToFirstFrameNs(bare, error);
      ours = StartToFirstFrameNs(game, error);
    } else {
      ours = StartToFirstFrameNs(game, error);
      theirs = StartToFirstFrameNs(bare, error);
    }
    if (ours < 0 || theirs < 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(ours / 1e9);
    gameNs += ours;
    peerNs += theirs;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["peer_ms"] = peerNs / n / 1e6;
  state.counters["ratio"] = gameNs / peerNs;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
