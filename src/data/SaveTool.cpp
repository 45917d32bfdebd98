/*
 * Turns a save file into JSON text, or JSON text into a save file, from the command line.
 * RunSaveTool picks Dump or Write by word and argument count; both read through ReadInput, convert
 * with GameDataFormat and stop at the first failure with a line on err and status 1. Results go to
 * out only after the work has succeeded.
 */
#include "data/SaveTool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "data/FileExtend.h"
#include "data/GameDataFormat.h"

namespace lumora {

namespace {

constexpr const char* kUsage = "usage: save dump FILE | save write JSON OUT";

// FILE or "-" (standard input), bounded: a save file's header is checked before the rest is read.
bool ReadInput(const std::string& path, bool saveFile, std::string& out, std::string& error) {
  const size_t limit = saveFile ? GameDataFormat::kMaxFileBytes : GameDataFormat::kMaxJsonBytes;
  // JSON text asks for spare room behind it, and Write hands the string's capacity to FromJson; a
  // save file asks for none.
  const size_t slack = saveFile ? 0 : GameDataFormat::kJsonPadding;
  if (path == "-") return FileExtend::ReadBounded(0, "standard input", limit, saveFile, out, &error, slack);
  std::error_code ec;
  // A path that cannot be examined is reported as missing too, because this form of exists returns
  // false on an error.
  if (!std::filesystem::exists(path, ec)) {
    error = path + ": no such file";
    return false;
  }
  if (saveFile) return FileExtend::ReadSaveFile(path, out, &error);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open for reading: " + std::strerror(errno);
    return false;
  }
  const bool ok = FileExtend::ReadBounded(fd, path, limit, false, out, &error, slack);
  ::close(fd);
  return ok;
}

int Dump(const std::string& file, std::ostream& out, std::ostream& err) {
  std::string bytes, error;
  if (!ReadInput(file, true, bytes, error)) {
    err << "save dump: " << error << "\n";
    return 1;
  }
  const auto data = GameDataFormat::Read(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
  if (!data) {
    err << "save dump: " << (file == "-" ? "standard input" : file) << ": " << error << "\n";
    return 1;
  }
  out << GameDataFormat::ToCanonicalJson(*data);
  return 0;
}

int Write(const std::string& jsonFile, const std::string& outFile, std::ostream& out, std::ostream& err) {
  std::string text, error;
  if (!ReadInput(jsonFile, false, text, error)) {
    err << "save write: " << error << "\n";
    return 1;
  }
  const auto data = GameDataFormat::FromJson(text, &error, text.capacity());
  std::string().swap(text);  // the text's memory goes back before the file's is taken
  if (!data) {
    err << "save write: " << (jsonFile == "-" ? "standard input" : jsonFile) << ": " << error << "\n";
    return 1;
  }
  if (!FileExtend::SaveDataTo(outFile, *data, &error)) {
    err << "save write: " << error << "\n";
    return 1;
  }
  out << "wrote " << outFile << " (" << data->stages.size() << " stages)\n";
  return 0;
}

}  // namespace

int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // With "save dump f" at is 1 and two words are left; with "dump f" at is 0 and again two are
  // left.
  size_t at = !args.empty() && args[0] == "save" ? 1 : 0;
  const size_t left = args.size() - at;
  // The count is tested before args[at] is read, so a short list is not indexed past its end. An
  // exception, such as a failed allocation, becomes one line and status 1.
  try {
    if (left == 2 && args[at] == "dump") return Dump(args[at + 1], out, err);
    if (left == 3 && args[at] == "write") return Write(args[at + 1], args[at + 2], out, err);
  } catch (const std::exception& e) {
    err << "save: " << e.what() << "\n";
    return 1;
  }
  err << (left == 0 ? "save: missing command" : "save: unknown command or wrong arguments") << "\n" << kUsage << "\n";
  return 1;
}

}  // namespace lumora
