#pragma once
// How `makeover` opens a scene file: every component type the program knows is registered
// with the running engine's prefab registry, then the file is loaded and all of its root
// objects are made.

#include <filesystem>
#include <string>

namespace lumora {

// Registers the engine's, the demo's and the sandbox's component types with the running engine.
void RegisterAppComponents();
// Loads the scene file and makes its objects. False, with the loader's message in `error`,
// when the file is missing or malformed.
bool LoadSceneFile(const std::filesystem::path& file, std::string* error);

}  // namespace lumora
