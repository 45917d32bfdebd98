#pragma once
// Runs a shell command for tests of the content generators and the program itself.

#include <string>

namespace testing_support {

struct CommandResult {
  int status = -1;      // exit code; -1 when it did not exit normally
  std::string output;   // stdout and stderr together
};

CommandResult RunCommand(const std::string& command);

// Whether python3 runs on this machine (the tools' tests skip without it).
inline bool HavePython() { return RunCommand("python3 --version").status == 0; }
// The first of Debian's /usr/bin/python3 and the python3 on PATH that can import `module`
// (Debian's python3-* packages live with the system Python; a Python of one's own may lack
// them), or "" when neither can.
std::string PythonWith(const std::string& module);
// Whether python3 and oggenc (vorbis-tools) both run: the sound and music generators need them.
inline bool HaveOggTools() { return HavePython() && RunCommand("oggenc --version").status == 0; }
// The path in single quotes, for a shell command line.
std::string Quoted(const std::string& path);

}  // namespace testing_support
