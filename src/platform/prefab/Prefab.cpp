/*
 * Reads prefab and scene JSON into a tree of nodes, checks it completely, and makes copies of it
 * in the running scene. The loading entry points lead to Build, which parses the tree, looks up
 * each component type, then runs the component readers on scratch components; the first problem
 * gives a null prefab and a reason. Copying walks the same nodes again: it creates the objects and
 * components, fills the fields with the same readers, and finally switches on the roots. A
 * ReadContext carries the first error and the links from nodes to live objects. Both halves need a
 * running engine, because the component registry is one of its services.
 */
#include "platform/prefab/Prefab.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "platform/log/Log.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/FieldReader.h"
#include "platform/prefab/PrefabData.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Files.h"
#include "platform/storage/JsonAsset.h"
#include "platform/storage/JsonReading.h"
#include "platform/storage/Resources.h"

namespace engine {
namespace {

using Json = nlohmann::json;
using detail::JoinPointer;
using detail::PrefabComponent;
using detail::PrefabNode;

// Turns a prefab document into nodes; stops at the first problem.
class TreeParser {
 public:
  // JSON pointer and message of the first failure. Build tests this between roots rather than the
  // result of Node.
  std::optional<std::pair<std::string, std::string>> error;

  // Objects nested deeper than this are refused: building, activating and destroying a copy
  // walk the tree recursively.
  static constexpr int kMaxDepth = 256;

  // Fills `out` from one object and, recursively, its children; a key that is absent leaves the
  // node's default in place. A root has depth 1, so a chain of 256 objects is accepted and the
  // 257th is refused before its own keys are read.
  bool Node(const Json& j, const std::string& ptr, PrefabNode& out, int depth = 1) {
    out.pointer = ptr;
    if (!j.is_object()) return Fail(ptr, "expected an object {...}, found " + Kind(j));
    if (depth > kMaxDepth)
      return Fail(ptr, "objects nested deeper than " + std::to_string(kMaxDepth) + " levels of children");
    for (const auto& [key, value] : j.items()) {
      const std::string at = JoinPointer(ptr, key);
      if (key == "name") {
        if (!Text(value, at, out.name)) return false;
      } else if (key == "active") {
        if (!value.is_boolean()) return Fail(at, "expected true or false, found " + Kind(value));
        out.active = value.get<bool>();
      } else if (key == "tag") {
        if (!Text(value, at, out.tag)) return false;
      } else if (key == "layer") {
        const std::optional<int> layer = JsonToInteger<int>(value);
        if (!layer || *layer < 0 || *layer > 31) return Fail(at, "expected a layer number 0 to 31, found " + Kind(value));
        out.layer = *layer;
      } else if (key == "transform") {
        if (!TransformValues(value, at, out)) return false;
      } else if (key == "components") {
        if (!value.is_array()) return Fail(at, "expected a list of components, found " + Kind(value));
        // Sized once and then parsed in place. Copying uses the addresses of nodes and component
        // entries as map keys, so these vectors must not grow or be reordered while a copy is
        // being made.
        out.components.resize(value.size());
        for (size_t i = 0; i < value.size(); ++i)
          if (!ComponentEntry(value[i], JoinPointer(at, std::to_string(i)), out.components[i])) return false;
      } else if (key == "children") {
        if (!value.is_array()) return Fail(at, "expected a list of objects, found " + Kind(value));
        out.children.resize(value.size());
        for (size_t i = 0; i < value.size(); ++i)
          if (!Node(value[i], JoinPointer(at, std::to_string(i)), out.children[i], depth + 1)) return false;
      } else if (key != "comment") {
        // A "comment" key is accepted with any value and ignored; other unlisted keys are errors,
        // so a misspelt name is reported instead of silently leaving a default.
        return Fail(at, "unknown key '" + key + "' (an object has name, active, tag, layer, transform, components, children)");
      }
    }
    return true;
  }

 private:
  // Keeps only the first error and returns false, so that callers can write `return Fail(...)` and
  // unwind the recursion in one step.
  bool Fail(const std::string& ptr, std::string what) {
    if (!error) error.emplace(ptr, std::move(what));
    return false;
  }

  static std::string Kind(const Json& j) { return JsonKind(j); }

  bool Text(const Json& j, const std::string& ptr, std::string& out) {
    if (!j.is_string()) return Fail(ptr, "expected a text, found " + Kind(j));
    out = j.get<std::string>();
    return true;
  }

  // A number that fits a float (a prefab of 1e300 is refused rather than read as infinity).
  static bool Float(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    // Written as a negated `<=` so that NaN, which compares false with everything, is refused
    // along with values beyond the float range.
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
  }

  // Reads minCount to maxCount numbers into `out`. Elements the list does not give keep what the
  // caller put there, which is how a missing z gets its default. It records no error, leaving the
  // wording to the caller, and may have written some elements before returning false, so callers
  // pass a local array.
  bool Numbers(const Json& j, size_t minCount, size_t maxCount, float* out) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
    for (size_t i = 0; i < j.size(); ++i)
      if (!Float(j[i], out[i])) return false;
    return true;
  }

  bool TransformValues(const Json& j, const std::string& ptr, PrefabNode& out) {
    if (!j.is_object()) return Fail(ptr, "expected an object {position, rotation, scale}, found " + Kind(j));
    for (const auto& [key, value] : j.items()) {
      const std::string at = JoinPointer(ptr, key);
      if (key == "position") {
        float v[3] = {0, 0, 0};
        if (!Numbers(value, 2, 3, v)) return Fail(at, "expected [x, y] or [x, y, z], found " + Kind(value));
        out.position = {v[0], v[1], v[2]};
      } else if (key == "rotation") {
        // A single number turns about z: 90 becomes {0, 0, 90}. Float fails without recording an
        // error, so the list form can still be tried; a number too large for a float ends up in
        // that branch too and is reported there.
        if (float z = 0; Float(value, z)) {
          out.euler = {0, 0, z};
        } else {
          float v[3] = {0, 0, 0};
          if (!Numbers(value, 3, 3, v))
            return Fail(at, "expected degrees about z, or [x, y, z] Euler degrees, found " + Kind(value));
          out.euler = {v[0], v[1], v[2]};
        }
      } else if (key == "scale") {
        // A single number scales all three axes, whereas a pair leaves z at 1: 2 gives {2, 2, 2},
        // but [2, 2] gives {2, 2, 1}.
        if (float s = 0; Float(value, s)) {
          out.scale = {s, s, s};
        } else {
          float v[3] = {1, 1, 1};
          if (!Numbers(value, 2, 3, v)) return Fail(at, "expected a number, [x, y] or [x, y, z], found " + Kind(value));
          out.scale = {v[0], v[1], v[2]};
        }
      } else {
        // Unlike objects and components, a transform does not accept a "comment" key.
        return Fail(at, "unknown key '" + key + "' (a transform has position, rotation, scale)");
      }
    }
    return true;
  }

  bool ComponentEntry(const Json& j, const std::string& ptr, PrefabComponent& out) {
    out.pointer = ptr;
    if (!j.is_object()) return Fail(ptr, "expected a component {\"type\": ...}, found " + Kind(j));
    // Checked before the loop, which sees only the keys that are present and so could not notice a
    // missing one.
    if (!j.contains("type")) return Fail(ptr, "a component needs a \"type\"");
    for (const auto& [key, value] : j.items()) {
      const std::string at = JoinPointer(ptr, key);
      if (key == "type") {
        if (!value.is_string() || value.get<std::string>().empty())
          return Fail(at, "expected a component type name, found " + Kind(value));
        out.type = value.get<std::string>();
      } else if (key == "enabled") {
        if (!value.is_boolean()) return Fail(at, "expected true or false, found " + Kind(value));
        out.enabled = value.get<bool>();
      } else if (key == "fields") {
        if (!value.is_object()) return Fail(at, "expected an object of fields, found " + Kind(value));
        // Copied, not interpreted: the readers use it during the check in Build and again for each
        // copy, by which time the parsed document may be gone.
        out.fields = value;
      } else if (key != "comment") {
        return Fail(at, "unknown key '" + key + "' (a component has type, enabled, fields)");
      }
    }
    return true;
  }
};

// Visits a node before its children, depth first. The callback has no way to stop the walk, so
// callers that want only the first problem test for an earlier one themselves.
template <class Fn>
void ForEachNode(const std::vector<PrefabNode>& nodes, Fn&& fn) {
  for (const PrefabNode& n : nodes) {
    fn(n);
    ForEachNode(n.children, fn);
  }
}

// Runs one component's reader; a throwing reader becomes the context's error.
void RunReader(const ComponentRegistry::ComponentType& type, detail::ReadContext& ctx, const PrefabComponent& entry,
               Component& target, FieldReader& reader) {
  // A type without a reader consumes no keys, so during the check in Build the Finish call that
  // follows finds any key in its fields unread.
  if (!type.read) return;
  try {
    type.read(reader, target);
  } catch (const std::exception& e) {
    // An error recorded before the throw is kept. The pointer is that of the whole component,
    // since the exception does not tell which field was being read.
    if (!ctx.error) ctx.error.emplace(entry.pointer, "reading " + type.name + " failed: " + e.what());
  }
}

}  // namespace

// --- Loading ---

std::shared_ptr<Prefab> Prefab::Build(const Json& doc, std::string source, std::string& reason) {
  auto prefab = std::make_shared<Prefab>();
  prefab->source_ = source;
  TreeParser parser;
  // The "objects" key alone decides the form: with it the document is a scene file, even if the
  // list holds one object; without it the whole document is the single root. A document that is
  // not an object also takes the second path, where Node reports it.
  if (doc.is_object() && doc.contains("objects")) {
    prefab->scene_ = true;
    for (const auto& [key, value] : doc.items())
      if (key != "objects" && key != "comment") {
        reason = JoinPointer("", key) + ": unknown key '" + key + "' (a scene file has objects)";
        return nullptr;
      }
    const Json& objects = doc["objects"];
    if (!objects.is_array() || objects.empty()) {
      reason = "/objects: expected a list of at least one object";
      return nullptr;
    }
    prefab->roots_.resize(objects.size());
    for (size_t i = 0; i < objects.size() && !parser.error; ++i)
      parser.Node(objects[i], "/objects/" + std::to_string(i), prefab->roots_[i]);
  } else {
    prefab->roots_.resize(1);
    parser.Node(doc, "", prefab->roots_[0]);
  }
  if (parser.error) {
    reason = detail::ShowPointer(parser.error->first) + ": " + parser.error->second;
    return nullptr;
  }

  // Every type first, so references are checked against a complete picture.
  Engine* engine = Engine::TryGet();
  if (!engine) {
    reason = "no running engine, so no component registry to check the prefab against";
    return nullptr;
  }
  const ComponentRegistry& registry = engine->Service<ComponentRegistry>();
  // Holds the first unknown type found; while it is empty the search is still on.
  std::string unknown;
  ForEachNode(prefab->roots_, [&](const PrefabNode& n) {
    for (const PrefabComponent& c : n.components)
      if (unknown.empty() && !registry.Find(c.type))
        unknown = JoinPointer(c.pointer, "type") + ": unknown component type '" + c.type + "'";
  });
  if (!unknown.empty()) {
    reason = unknown;
    return nullptr;
  }

  // Then every field, read into scratch components.
  detail::ReadContext ctx{registry, prefab->roots_, prefab->scene_, true, source, {}, {}, std::nullopt};
  ForEachNode(prefab->roots_, [&](const PrefabNode& n) {
    for (const PrefabComponent& c : n.components) {
      // Leaves only this node's callback; the walk goes on, and later nodes stop here at their
      // first component.
      if (ctx.error) return;
      // Find can be dereferenced without a test because the pass above has already refused unknown
      // types.
      const ComponentRegistry::ComponentType& type = *registry.Find(c.type);
      std::shared_ptr<Component> scratch = type.make();
      FieldReader reader = detail::ReaderAccess::Make(ctx, c.fields, JoinPointer(c.pointer, "fields"), type.name);
      RunReader(type, ctx, c, *scratch, reader);
      // Unread keys are looked for only here. Fill does not repeat this, as a prefab with such
      // keys never gets as far as being copied.
      detail::ReaderAccess::Finish(reader);
    }
  });
  if (ctx.error) {
    reason = detail::ShowPointer(ctx.error->first) + ": " + ctx.error->second;
    return nullptr;
  }
  return prefab;
}

std::shared_ptr<Prefab> Prefab::BuildGuarded(const Json& doc, std::string source, std::string& reason) {
  std::shared_ptr<Prefab> prefab;
  // Failure comes in two forms, a guard that returns false and a Build that returns null with its
  // reason set; callers see a null prefab for both.
  if (!GuardJsonRead(reason, [&] { prefab = Build(doc, std::move(source), reason); })) return nullptr;
  return prefab;
}

// Hands failures back through `reason` and logs nothing itself, which lets both Parse and the
// resource loader report them in their own way.
std::shared_ptr<Prefab> Prefab::ParseText(std::string_view text, std::string source, std::string& reason) {
  std::optional<Json> doc = ParseJson(text, reason);
  if (!doc) return nullptr;
  return BuildGuarded(*doc, std::move(source), reason);
}

// Turns a result into the public contract: a caller that passes `error` gets the message there, or
// an emptied string on success, and nothing is logged; without it the failure goes to the log.
static std::shared_ptr<Prefab> Report(std::shared_ptr<Prefab> prefab, const std::string& source,
                                      const std::string& reason, std::string* error) {
  if (prefab) {
    if (error) error->clear();
    return prefab;
  }
  const std::string message = source + ": " + reason;
  if (error) *error = message;
  else Log::Error("[Prefab] " + message);
  return nullptr;
}

std::shared_ptr<Prefab> Prefab::Parse(std::string_view text, std::string source, std::string* error) {
  std::string reason;
  // `source` is copied, not moved, because Report still needs it for the message.
  auto prefab = ParseText(text, source, reason);
  return Report(std::move(prefab), source, reason, error);
}

std::shared_ptr<Prefab> Prefab::FromJson(const nlohmann::json& doc, std::string source, std::string* error) {
  std::string reason;
  auto prefab = BuildGuarded(doc, source, reason);
  return Report(std::move(prefab), source, reason, error);
}

std::shared_ptr<Prefab> Prefab::LoadFile(const std::filesystem::path& file, std::string* error) {
  std::string text;
  std::string reason;
  if (!ReadFileText(file, text, reason)) {
    if (error) *error = reason;
    else Log::Error("[Prefab] " + reason);
    return nullptr;
  }
  auto prefab = Parse(text, file.string(), error);
  // Only this path names the prefab after its file, so "Door.json" gives "Door". It must follow
  // the null check, as Parse may have failed.
  if (prefab) prefab->name = file.stem().string();
  return prefab;
}

std::shared_ptr<Prefab> Prefab::Load(std::string_view resourcePath) {
  ComponentRegistry::Get();  // makes sure the loader is registered
  return Resources::Load<Prefab>(resourcePath);
}

void Prefab::RegisterLoader() {
  static std::once_flag once;
  // Repeated or concurrent calls register the loader once. It uses ParseText rather than Parse so
  // that the reason goes to the resource system through `error`.
  std::call_once(once, [] {
    Resources::RegisterLoader<Prefab>({".json"}, [](const AssetFile& file, std::string& error) {
      return ParseText(file.text(), file.file.string(), error);
    });
  });
}

Prefab::Prefab() = default;
Prefab::~Prefab() = default;

size_t Prefab::rootCount() const { return roots_.size(); }
// For a scene file this is the name of the first root. front() needs a non-empty list, which Build
// ensures by refusing an empty "objects" and otherwise creating exactly one root.
const std::string& Prefab::rootName() const { return roots_.front().name; }

// --- Copies ---

namespace {

// Makes one copy in two passes that share `ctx`: Make records which live object and component
// belong to each node and entry, and Fill looks the components up again. It holds only references,
// so it must not outlive the InstantiateAll call that creates it.
struct Builder {
  Scene& scene;
  const ComponentRegistry& registry;
  detail::ReadContext& ctx;
  const std::string& source;

  GameObject* Make(const PrefabNode& node, Transform* parent, bool root) {
    GameObject* object = scene.CreateObject(node.name, parent);
    // The root stays inactive until everything below it is ready; inner objects take their
    // own flag now, which wakes nothing while the root is off.
    object->SetActive(root ? false : node.active);
    object->SetTag(node.tag);
    object->SetLayer(node.layer);
    Transform& t = object->transform();
    t.SetLocalPosition(node.position);
    t.SetLocalEulerAngles(node.euler);
    t.SetLocalScale(node.scale);
    // Has to come after the three setters, so that the initial placement does not count as a
    // change.
    t.hasChanged = false;
    ctx.objects[&node] = object;
    for (const PrefabComponent& entry : node.components) {
      const ComponentRegistry::ComponentType* type = registry.Find(entry.type);
      std::shared_ptr<Component> component = type ? type->make() : nullptr;
      if (!component) {
        Log::Error("[Prefab] " + source + ": " + JoinPointer(entry.pointer, "type") + ": component type '" + entry.type +
                   "' is no longer registered; left out");
        // The rest of the copy is still made. No entry goes into ctx.components, and that is how
        // Fill knows to skip this one.
        continue;
      }
      // Set before the component is attached, so it joins the object already in its final state.
      component->SetEnabled(entry.enabled);
      ctx.components[&entry] = object->AddComponent(std::move(component));
    }
    for (const PrefabNode& child : node.children) Make(child, &t, false);
    return object;
  }

  void Fill(const PrefabNode& node) {
    for (const PrefabComponent& entry : node.components) {
      const ComponentRegistry::ComponentType* type = registry.Find(entry.type);
      auto live = ctx.components.find(&entry);
      if (!type || live == ctx.components.end()) continue;
      FieldReader reader = detail::ReaderAccess::Make(ctx, entry.fields, JoinPointer(entry.pointer, "fields"), type->name);
      RunReader(*type, ctx, entry, *live->second, reader);
      if (ctx.error) {
        Log::Error("[Prefab] " + source + ": " + detail::ShowPointer(ctx.error->first) + ": " + ctx.error->second);
        // Readers stop reading once an error is set, so it is cleared here to let the remaining
        // components be filled. The failed component stays in the copy with whatever was read
        // before the error.
        ctx.error.reset();
      }
    }
    for (const PrefabNode& child : node.children) Fill(child);
  }
};

}  // namespace

GameObject* Prefab::Instantiate(Transform* parent) const {
  // Refused by form, not by count: a scene file with a single object also gets null here.
  if (scene_) {
    Log::Error("[Prefab] " + source_ + ": a scene file with " + std::to_string(roots_.size()) +
               " root objects; use InstantiateAll");
    return nullptr;
  }
  std::vector<GameObject*> made = InstantiateAll(parent);
  return made.empty() ? nullptr : made.front();
}

std::vector<GameObject*> Prefab::InstantiateAll(Transform* parent) const {
  Engine* engine = Engine::TryGet();
  if (!engine || engine->shuttingDown()) {
    Log::Error("[Prefab] " + source_ + ": no running engine to make a copy in");
    return {};
  }
  const ComponentRegistry& registry = engine->Service<ComponentRegistry>();
  // Fresh for each call, so the node links describe this copy alone and two copies of one prefab
  // do not mix.
  detail::ReadContext ctx{registry, roots_, scene_, false, source_, {}, {}, std::nullopt};
  Builder builder{engine->scene(), registry, ctx, source_};
  std::vector<GameObject*> made;
  made.reserve(roots_.size());
  // The order of the three loops matters. All roots are made before any is filled, because a field
  // under the first root may refer to an object under the second, and roots are switched on only
  // once all fields are in place.
  for (const PrefabNode& root : roots_) made.push_back(builder.Make(root, parent, true));
  for (const PrefabNode& root : roots_) builder.Fill(root);
  // made[i] belongs to roots_[i] because the first loop adds one object per root in order. A root
  // marked inactive in the file is simply left off.
  for (size_t i = 0; i < roots_.size(); ++i)
    if (roots_[i].active) made[i]->SetActive(true);
  return made;
}

}  // namespace engine
