/*
 * Runs shell commands through a pipe, collecting their output and exit code, and uses that to find
 * a Python that can import a given module.
 */
#include "support/Command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace testing_support {

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  // pclose waits for the command to end, so the pipe is read to its end first; a command blocked
  // on a full pipe would never finish.
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

std::string PythonWith(const std::string& module) {
  for (const char* python : {"/usr/bin/python3", "python3"})
    if (RunCommand(std::string(python) + " -c 'import " + module + "'").status == 0) return python;
  return "";
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace testing_support
