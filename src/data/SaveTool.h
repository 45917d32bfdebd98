#pragma once
// The `makeover save ...` sub-commands, for people who look into or hand-edit a player's progress:
//
//   save dump FILE        prints the save file's graph as canonical JSON, the same text the
//                         reference BinaryFormatter tool's `read` prints
//   save write JSON OUT   reads that JSON and writes it as
//                         a save file through the game's own safe save (temporary file, fsync,
//                         rename; the previous OUT kept as OUT.bak)
//
// FILE and JSON may be "-" (standard input). Nothing is read past the largest save file (or its
// JSON); a save file's header is checked before the rest is read. OUT must be a regular file or
// nothing: a directory, link or device there is refused, never moved aside.
//
// `args` are the words after the program name; the leading "save" may be left out. Returns the
// exit status: 0, or 1 after one line on `err` naming the file and what is wrong; whenever OUT
// was not written the line says "nothing was saved". Needs no engine.

#include <ostream>
#include <string>
#include <vector>

namespace lumora {

int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumora
