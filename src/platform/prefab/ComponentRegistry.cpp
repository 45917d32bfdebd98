/*
 * Keeps the lookup tables behind the prefab format: component types by name, enums and records by
 * C++ type. Add is the one place that writes types_, and the Find methods return pointers into the
 * tables, or nullptr for an unknown key. Create makes a new component on each call, while
 * Prototype keeps one per entry.
 */
#include "platform/prefab/ComponentRegistry.h"

#include "platform/log/Log.h"
#include "platform/prefab/Prefab.h"

namespace engine {

ComponentRegistry::ComponentRegistry(Engine& /*engine*/) { Prefab::RegisterLoader(); }

ComponentRegistry& ComponentRegistry::Get() { return Engine::Get().Service<ComponentRegistry>(); }

const Component& ComponentRegistry::ComponentType::Prototype() const {
  if (!prototype) prototype = make();
  return *prototype;
}

void ComponentRegistry::Add(ComponentType type) {
  auto found = types_.find(type.name);
  if (found != types_.end() && found->second.type != type.type)
    Log::Warning("[ComponentRegistry] '" + type.name + "' was registered for another type; the new registration replaces it");
  // The key is a separate copy, because type is moved into the entry together with its own name.
  std::string name = type.name;
  types_.insert_or_assign(std::move(name), std::move(type));
}

std::vector<std::string> ComponentRegistry::TypeNames() const {
  std::vector<std::string> out;
  out.reserve(types_.size());
  for (const auto& [name, type] : types_) out.push_back(name);
  return out;
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view typeName) const {
  const ComponentType* type = Find(typeName);
  return type ? type->make() : nullptr;
}

std::string ComponentRegistry::NameOf(std::type_index type) const {
  // types_ is ordered by name, so a type registered as both "A" and "B" is reported as "A".
  for (const auto& [name, entry] : types_)
    if (entry.type == type) return name;
  return {};
}

const ComponentRegistry::ComponentType* ComponentRegistry::Find(std::string_view typeName) const {
  auto found = types_.find(typeName);
  return found == types_.end() ? nullptr : &found->second;
}

const ComponentRegistry::EnumType* ComponentRegistry::FindEnum(std::type_index type) const {
  auto found = enums_.find(type);
  return found == enums_.end() ? nullptr : &found->second;
}

const ComponentRegistry::RecordType* ComponentRegistry::FindRecord(std::type_index type) const {
  auto found = records_.find(type);
  return found == records_.end() ? nullptr : &found->second;
}

}  // namespace engine
