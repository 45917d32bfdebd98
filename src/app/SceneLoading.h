#pragma once
// How `makeover` opens a scene file: every component type the program knows is registered
// with the running engine's prefab registry, then the file is loaded and all of its root
// objects are made.

#include <filesystem>
#include <string>

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace lumora {

// Every component type a level template may name: the engine's, the makeover level's and the
// play objects'. Safe to call more than once.
void RegisterLevelComponents(engine::ComponentRegistry& registry);
// Registers every component type of the game, the demo and the sandbox with the running engine.
void RegisterAppComponents();
// Loads the scene file and makes its objects. False, with the loader's message in `error`,
// when the file is missing or malformed.
bool LoadSceneFile(const std::filesystem::path& file, std::string* error);

}  // namespace lumora
