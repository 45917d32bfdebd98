# The browser build's settings (emcmake cmake, emscripten 3.1 from Debian; see README "In a
# browser"). The header-only libraries come from the same Debian packages as the desktop's:
# their folders are linked under the build tree (never all of /usr/include, whose C library
# headers are not emscripten's).
set(LUMORA_WEB_HEADERS ${PROJECT_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${LUMORA_WEB_HEADERS})
foreach(dir nlohmann spdlog fmt stb tweeny simdjson.h)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: scripts/deps.sh installs the headers the browser build uses")
  endif()
  if(NOT IS_SYMLINK ${LUMORA_WEB_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${LUMORA_WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${LUMORA_WEB_HEADERS})
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog SYSTEM INTERFACE ${LUMORA_WEB_HEADERS})
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
add_library(Threads::Threads INTERFACE IMPORTED)
# Only `save write` (a desktop tool the page never runs) reads JSON through simdjson; its
# header compiles here, and nothing of it is linked.
add_library(simdjson::simdjson INTERFACE IMPORTED)
target_include_directories(simdjson::simdjson SYSTEM INTERFACE ${LUMORA_WEB_HEADERS})

# Every file: exceptions (the game reports bad content by throwing inside loaders), threads
# (the resource worker, the stand-in SDKs, the event-log writer run as on the desktop, on web
# workers of a cross-origin-isolated page), coroutines that return a handle from
# await_suspend (tail calls).
set(LUMORA_WEB_FLAGS -fexceptions -pthread -mtail-call)
add_compile_options(${LUMORA_WEB_FLAGS})
# Its libc++ has only <experimental/coroutine> (platform/routine/Coroutine.h), which its clang
# calls deprecated at every coroutine: there is nothing else to use.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(${LUMORA_WEB_FLAGS})
