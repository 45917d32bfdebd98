#pragma once
// A loaded, checked template of objects: a level, a popup, a whole scene. Every Instantiate
// builds a new, independent copy.
//
//   auto level = Prefab::Load("levels/Level_1");         // Resources; nullptr when absent/malformed
//   GameObject* copy = level->Instantiate(&levelRoot->transform());
//
// Instantiation order (as the engine the game was designed for does it): every object and
// component of the copy is made, and every field and reference set, under an inactive root;
// only then is the root activated as the file says, so each Awake and OnEnable already sees
// its fields and references, whatever object they point at.
//
// File format (see README.md for a full example):
//   {"name": "Level_1", "active": true, "tag": "Untagged", "layer": 0,
//    "transform": {"position": [0, 1], "rotation": 90, "scale": 1.5},
//    "components": [{"type": "LevelMakeUp", "enabled": true, "fields": {...}}],
//    "children": [ ...objects... ]}
// or, for a scene with several root objects: {"objects": [ ...objects... ]}.
// Every key is optional except a component's "type"; "comment" is allowed anywhere an object
// or component is. rotation is degrees about z, or [x, y, z] Euler degrees; scale a number or
// [x, y] / [x, y, z]; position [x, y] or [x, y, z].
//
// A malformed prefab gets ONE error naming the file, the place as a JSON pointer
// ("/children/2/components/0/fields/distance") and what is wrong, and loading gives nullptr.
// Component constructors run while a prefab is checked (on scratch copies outside the scene):
// keep them free of scene work; that belongs in Awake.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/GameObject.h"
#include "platform/storage/Asset.h"

namespace engine {

namespace detail {
struct PrefabNode;
}

class Prefab : public Asset {
 public:
  Prefab();
  ~Prefab() override;

  // --- Loading (each checks the whole prefab against the engine's ComponentRegistry) ---
  // From the resource folders ("levels/Level_1"), cached by Resources. Absent: nullptr, silent.
  static std::shared_ptr<Prefab> Load(std::string_view resourcePath);
  // From any file.
  static std::shared_ptr<Prefab> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);
  // From text; `source` names it in messages. With `error` the message goes there, unlogged.
  static std::shared_ptr<Prefab> Parse(std::string_view text, std::string source, std::string* error = nullptr);
  static std::shared_ptr<Prefab> FromJson(const nlohmann::json& doc, std::string source, std::string* error = nullptr);
  // Lets Resources (and so Addressables) load Prefab from ".json" files. The ComponentRegistry
  // does this when it is made; calling it again does nothing.
  static void RegisterLoader();

  // --- Copies ---
  // A new copy under `parent` (a scene root for nullptr), activated as the file says. nullptr
  // (logged) for a scene file with several roots, or when no engine runs.
  GameObject* Instantiate(Transform* parent = nullptr) const;
  // Every root object of the file, in file order.
  std::vector<GameObject*> InstantiateAll(Transform* parent = nullptr) const;

  // --- About it ---
  const std::string& source() const { return source_; }  // the file (or text label) it came from
  size_t rootCount() const;
  const std::string& rootName() const;
  bool isScene() const { return scene_; }
  // The object-pool key of its copies: the resource path, else the source.
  const std::string& key() const { return path.empty() ? source_ : path; }

 private:
  static std::shared_ptr<Prefab> Build(const nlohmann::json& doc, std::string source, std::string& reason);
  // Build, with any exception of the JSON library turned into `reason`.
  static std::shared_ptr<Prefab> BuildGuarded(const nlohmann::json& doc, std::string source, std::string& reason);
  static std::shared_ptr<Prefab> ParseText(std::string_view text, std::string source, std::string& reason);

  std::string source_;
  std::vector<detail::PrefabNode> roots_;
  bool scene_ = false;
};

}  // namespace engine
