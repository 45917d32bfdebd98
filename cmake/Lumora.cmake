# Shared build settings for every target of the project.
add_library(lumora_warnings INTERFACE)
# (C++ only: the one C file, a third-party decoder, keeps its own habits.)
target_compile_options(lumora_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough>)

if(LUMORA_SANITIZE OR LUMORA_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14's function sanitizer trips over calls through std::function on type names it
    # cannot match across libraries; the rest of UBSan stays on.
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
# LUMORA_FUZZ: the game's libraries carry libFuzzer's coverage (src/CMakeLists.txt adds it
# there, not to the test programs, which no fuzzer drives), and fuzz/ builds the fuzz_
# programs beside the tests, from the same objects.
if(LUMORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Unity builds: the files of a target are compiled eight at a time as one, so the headers they
# share (the engine's, GoogleTest's, the standard library's) are read and their inline code
# generated once per batch rather than once per file: about a third of the compilers' time.
# A name in an anonymous namespace is then shared by the batch: give such helpers names of
# their file's own. LUMORA_UNITY=OFF compiles file by file.
option(LUMORA_UNITY "Compile each target's files in batches (unity build)" ON)
function(lumora_unity target)
  if(LUMORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
endfunction()

# Each target sees only its own folders and those of the targets it links. The include path
# is never the whole src/: a target publishes an include root of its own under the build
# tree, holding one link per folder it owns (build/include/lumora_play/play -> src/play), and
# linking a target brings its root along. So `#include "makeup/LevelMakeUp.h"` in a file of
# play finds nothing unless play declares makeup as a dependency, and the build fails there.
# tests/layers proves it for the rules that matter.
function(lumora_include_root name scope)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  foreach(dir IN LISTS ARGN)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${dir})
    if(rel MATCHES "^\\.\\.")
      message(FATAL_ERROR "${name}: ${dir} is not a folder of src/")
    endif()
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${rel})
      file(CREATE_LINK ${dir} ${root}/${rel} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${name} ${scope} ${root})
endfunction()

# lumora_module(NAME DIRS dir... [DEPS target...]): a static library from every .cpp below
# the folders. Folders are globbed so that a new file in a facility needs no edit here. DEPS
# are the targets whose headers this one includes (they are PUBLIC: a header of ours may
# include theirs), and nothing else is reachable.
function(lumora_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    lumora_include_root(${name} PUBLIC ${M_DIRS})
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE lumora_warnings)
  else()
    add_library(${name} INTERFACE)
    lumora_include_root(${name} INTERFACE ${M_DIRS})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()
