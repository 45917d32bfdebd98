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

# Unity builds: a test program's files are compiled as one, a library's sixteen at a time (the
# game's 27 libraries still give two cores enough to share, and one compiler stays below
# 0.8 GB), so the headers they share (the engine's, GoogleTest's, nlohmann-json's, the standard
# library's) are read and their inline code generated once per batch rather than once per
# file: about half of the compilers' time (batches of 4 cost 37 % more than of 16, of 8 19 %).
# A name in an anonymous namespace (or a `static` one, an alias, a macro left defined) is then
# shared by the batch: give such helpers names of their file's own (`MusicState()`, not `S()`).
# cmake/unity_names.py checks every target built that way before it compiles and fails, naming
# both files, when two files of the target declare one such name, whatever batches they fall
# in. LUMORA_UNITY=OFF compiles file by file.
option(LUMORA_UNITY "Compile each target's files in batches (unity build)" ON)
set(LUMORA_UNITY_BATCH 16 CACHE STRING "Files per batch of a library's unity build")
# gcc takes the files a unity batch includes for headers, so a test fixture or a coroutine's
# frame that uses a file-local type is "a type with linkage using the anonymous namespace" there:
# dozens of false warnings a batch that would hide the real ones.
if(LUMORA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(lumora_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
find_package(Python3 COMPONENTS Interpreter)
function(lumora_unity_check target)
  if(NOT Python3_Interpreter_FOUND)
    message(FATAL_ERROR "python3 is missing: the unity build checks its targets' file-local names with it (scripts/deps.sh installs it; or -DLUMORA_UNITY=OFF)")
  endif()
  set(script ${PROJECT_SOURCE_DIR}/cmake/unity_names.py)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.unity-names)
  set(srcs "$<FILTER:$<TARGET_PROPERTY:${target},SOURCES>,INCLUDE,\\.cpp$>")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} -S ${script} ${stamp} ${srcs}
    DEPENDS ${script} ${srcs} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMAND_EXPAND_LISTS VERBATIM COMMENT "Checking ${target}'s file-local names for its unity build")
  add_custom_target(${target}_unity_names DEPENDS ${stamp})
  add_dependencies(${target} ${target}_unity_names)
endfunction()
# A library: batches of LUMORA_UNITY_BATCH files.
function(lumora_unity_library target)
  if(LUMORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMORA_UNITY_BATCH})
    lumora_unity_check(${target})
  endif()
endfunction()
# A test program: all its files in one.
function(lumora_unity target)
  if(LUMORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    lumora_unity_check(${target})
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
    lumora_unity_library(${name})
    lumora_include_root(${name} PUBLIC ${M_DIRS})
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE lumora_warnings)
  else()
    add_library(${name} INTERFACE)
    lumora_include_root(${name} INTERFACE ${M_DIRS})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()
