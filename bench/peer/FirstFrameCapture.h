#pragma once
// Takes the frame script of a scene's first frame from the engine itself: the scene is opened
// headless and drawn once, and its draw list becomes surface pixels, picture files and text
// positions (FirstFrameScript.h). Run once by a benchmark before anything is timed, so the
// bare peer draws the same pictures at the same places, sizes and turns as the game does.

#include <filesystem>
#include <string>

#include "FirstFrameScript.h"

namespace peer {

// False with `error` when the scene does not open or the frame draws something a bare program
// could not (a picture made in memory instead of read from a file, a second font).
bool CaptureFirstFrame(const std::filesystem::path& assets, const std::filesystem::path& scene, FrameScript& out,
                       std::string& error);

}  // namespace peer
