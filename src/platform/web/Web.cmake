# The browser backend (included by src/CMakeLists.txt in the browser build, in place of the SDL
# window and the headless runner): the page, the rasteriser's canvas, OpenAL, IDBFS.
lumora_module(lumora_platform_backend DIRS ${P}/web DEPS lumora_platform)
# The backends' shared interface (PlatformBackend.h) lives beside the window's code.
target_sources(lumora_platform_backend PRIVATE ${P}/sdl/PlatformBackend.cpp)
lumora_include_root(lumora_platform_backend PUBLIC ${P}/sdl)
target_link_options(lumora_platform_backend INTERFACE -lopenal -lidbfs.js -sFETCH=1)

# EM_ASM's $0, $1 are the page script's arguments, not identifiers of ours.
set_source_files_properties(${P}/web/WebBackend.cpp PROPERTIES COMPILE_OPTIONS -Wno-dollar-in-identifier-extension)

add_subdirectory(app)
