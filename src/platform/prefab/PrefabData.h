#pragma once
// Internal to the prefab facility: a parsed prefab tree and the state of one read over it.
// Callers use Prefab and FieldReader instead.

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math/Math.h"

namespace engine {

class Component;
class ComponentRegistry;
class GameObject;

namespace detail {

struct PrefabComponent {
  std::string type;
  bool enabled = true;
  nlohmann::json fields = nlohmann::json::object();
  std::string pointer;  // of the component entry: "/children/0/components/1"
};

struct PrefabNode {
  std::string name = "GameObject";
  bool active = true;
  std::string tag = "Untagged";
  int layer = 0;
  Vector3 position{};
  Vector3 euler{};  // degrees
  Vector3 scale{1, 1, 1};
  std::vector<PrefabComponent> components;
  std::vector<PrefabNode> children;
  std::string pointer;  // of the object: "" for a prefab's root, "/objects/2", ".../children/0"
};

// One pass of reader functions over a prefab: checking it on load, or filling an instance.
struct ReadContext {
  const ComponentRegistry& registry;
  const std::vector<PrefabNode>& roots;
  bool scene = false;       // several roots: reference paths start with a root's name
  bool validating = true;
  std::string source;       // the file, for warnings
  // While instantiating: the live object of each node and component of each entry.
  std::unordered_map<const PrefabNode*, GameObject*> objects;
  std::unordered_map<const PrefabComponent*, Component*> components;
  std::optional<std::pair<std::string, std::string>> error;  // first (pointer, what)
};

// "/a/b" from "/a" and "b", escaping "~" and "/" as JSON pointers do.
std::string JoinPointer(const std::string& base, std::string_view key);
// The pointer as shown in messages ("/" for the whole document).
std::string ShowPointer(const std::string& pointer);

}  // namespace detail
}  // namespace engine
