#pragma once
#include <cstdint>

namespace lumora {

// Outcome that asynchronous file and resource helpers report with their result (the data
// files, the music loader): a shared word, so it lives at the bottom of the game.
enum class FileStatus : int32_t { Fail = -1, Download = 0, Success = 1, TimeOut = 2, NoInternet = 3, NotFound = 4, Exception = 5 };

}  // namespace lumora
