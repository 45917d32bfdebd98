#pragma once
// The `makeover save ...` sub-commands, for people who look into or hand-edit a player's progress:
//
//   save dump FILE        prints the save file's graph as canonical JSON, the same text the
//                         reference BinaryFormatter tool's `read` prints
//   save write JSON OUT   reads that JSON (a file, or "-" for standard input) and writes it as
//                         a save file through the game's own safe save (temporary file, fsync,
//                         rename; the previous OUT kept as OUT.bak)
//
// `args` are the words after the program name; the leading "save" may be left out. Returns the
// exit status: 0, or 1 after one line on `err` naming the file and what is wrong. Needs no engine.

#include <ostream>
#include <string>
#include <vector>

namespace lumora {

int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumora
