# cmake -DSRC=<src> -P NoRelativeIncludes.cmake: fails naming every `#include "../..."` in the
# sources, since a path relative to the including file reaches folders the target does not link.
file(GLOB_RECURSE files ${SRC}/*.h ${SRC}/*.cpp)
set(found "")
foreach(f IN LISTS files)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\.?/")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel ${SRC} ${f})
    string(APPEND found "  src/${rel}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "relative includes step around the folder layers; include from the folder name:\n${found}")
endif()
