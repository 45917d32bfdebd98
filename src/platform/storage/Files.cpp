/*
 * Reads whole files into memory and replaces files through a flushed temporary and a rename.
 * Failures come back as false with a message that starts with the path concerned. Completed
 * replacements are counted for the whole process, so other code can notice that the disk changed.
 */
#include "platform/storage/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {
namespace {

std::string Reason(int err) { return std::strerror(err); }

// Writes everything, riding over short writes and signals.
bool WriteAll(int fd, std::string_view content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // A signal arrived before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves on by what was taken: 10 bytes with 4 written leaves 6 for the next
    // round.
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadFileBytes(const std::filesystem::path& file, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  std::error_code ec;
  // Checked first because opening a folder for reading can succeed on Linux and only fail later
  // with a less helpful reason.
  if (std::filesystem::is_directory(file, ec)) {
    error = file.string() + ": is a folder, not a file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot open (" + Reason(errno) + ")";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0) {
    error = file.string() + ": cannot read";
    return false;
  }
  out.resize(static_cast<size_t>(size));
  // An empty file is a success with no bytes, so the read is skipped.
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
    error = file.string() + ": read failed";
    out.clear();
    return false;
  }
  return true;
}

bool ReadFileText(const std::filesystem::path& file, std::string& out, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(file, bytes, error)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

namespace {
// Process-wide, not the engine's: writer threads count here while engines come and go.
std::atomic<std::uint64_t>& AtomicWrites() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}
}  // namespace

// Acquire pairs with the release below: a thread that sees the new count also sees what the writer
// did before counting.
std::uint64_t AtomicWritesCompleted() { return AtomicWrites().load(std::memory_order_acquire); }
void NoteAtomicWriteCompleted() { AtomicWrites().fetch_add(1, std::memory_order_release); }

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, std::string& error) {
  // A bare file name has an empty parent, which could be neither created nor opened, so "." stands
  // in.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = dir.string() + ": cannot create the folder (" + ec.message() + ")";
    return false;
  }
  std::filesystem::path temp = file;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = temp.string() + ": cannot create (" + Reason(errno) + ")";
    return false;
  }
  // The data must be on disk before the rename, or a crash could leave the new name on incomplete
  // content.
  const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
  // Saved now because close() may overwrite errno before the message is built.
  const int writeErr = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    error = temp.string() + ": cannot write (" + Reason(written ? errno : writeErr) + ")";
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    error = file.string() + ": cannot replace (" + Reason(errno) + ")";
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself must reach the disk too, or a crash may bring the old name back.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Flushing the folder is best effort: the new file is already in place, so a failure here is not
  // reported.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  NoteAtomicWriteCompleted();
  return true;
}

}  // namespace engine
