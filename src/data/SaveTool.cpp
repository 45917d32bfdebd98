#include "data/SaveTool.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "data/FileExtend.h"
#include "data/GameDataFormat.h"

namespace lumora {

namespace {

constexpr const char* kUsage = "usage: save dump FILE | save write JSON OUT";
constexpr uintmax_t kMaxFile = 512ull << 20;  // as the game's own loading

bool ReadAll(const std::string& path, std::string& out, std::string& error) {
  if (path == "-") {
    out.assign(std::istreambuf_iterator<char>(std::cin), {});
    return true;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = path + ": no such file";
    return false;
  }
  if (std::filesystem::file_size(path, ec) > kMaxFile) {
    error = path + ": file too large";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open for reading";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  out = std::move(text).str();
  return true;
}

int Dump(const std::string& file, std::ostream& out, std::ostream& err) {
  std::string bytes, error;
  if (!ReadAll(file, bytes, error)) {
    err << "save dump: " << error << "\n";
    return 1;
  }
  const auto data = GameDataFormat::Read(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
  if (!data) {
    err << "save dump: " << file << ": " << error << "\n";
    return 1;
  }
  out << GameDataFormat::ToCanonicalJson(*data);
  return 0;
}

int Write(const std::string& jsonFile, const std::string& outFile, std::ostream& out, std::ostream& err) {
  std::string text, error;
  if (!ReadAll(jsonFile, text, error)) {
    err << "save write: " << error << "\n";
    return 1;
  }
  const auto data = GameDataFormat::FromJson(text, &error);
  if (!data) {
    err << "save write: " << jsonFile << ": " << error << "\n";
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
  size_t at = !args.empty() && args[0] == "save" ? 1 : 0;
  const size_t left = args.size() - at;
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
