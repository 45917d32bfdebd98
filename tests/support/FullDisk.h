#pragma once
// A full disk as the file system reports it to a writer: while `run` runs, writes that would
// make a file larger than `bytes` fail (with EFBIG; the signal that would end the process is
// ignored). Single-threaded tests only: the limit is the whole process's.

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace testing_support {

template <class Fn>
auto WithFullDisk(size_t bytes, Fn&& run) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
  struct Restore {
    rlimit limit;
    struct sigaction action;
    ~Restore() {
      setrlimit(RLIMIT_FSIZE, &limit);
      sigaction(SIGXFSZ, &action, nullptr);
    }
  } restore{saved, old};
  return run();
}

}  // namespace testing_support
