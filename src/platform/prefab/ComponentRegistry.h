#pragma once
// Maps component type names of the prefab format to factories and field readers, and knows
// the enums and records that fields use. One per engine (a subsystem); every component type a
// prefab names registers once, before prefabs are loaded:
//
//   auto& registry = ComponentRegistry::Get();
//   registry.RegisterEnum<MakeupStepType>("MakeupStepType", {{"FACIAL_SHOWER", MakeupStepType::FACIAL_SHOWER}});
//   registry.RegisterRecord<MakeupStepData>("MakeupStepData", [](FieldReader& f, MakeupStepData& d) {
//     f.Field("type", d.type);
//     f.Field("duration", d.duration);
//   });
//   registry.Register<LevelMakeUp>("LevelMakeUp", [](FieldReader& f, LevelMakeUp& c) {
//     f.Field("stepDatas", c.stepDatas);   // std::vector<MakeupStepData>
//   });
//   registry.Register<SelfRecycle>("SelfRecycle");   // no fields
//
// Registering a name again replaces it (a warning when the type differs). Since a fresh engine
// has a fresh registry, a program that registers once for every engine uses
// Engine::AddCreatedHook([](Engine& e) { RegisterMyComponents(e.Service<ComponentRegistry>()); }).
// Creating the registry also lets Resources and Addressables load Prefab from ".json" files.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/prefab/FieldReader.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"

namespace engine {

class ComponentRegistry : public Subsystem {
 public:
  template <class T>
  using Reader = std::function<void(FieldReader&, T&)>;

  explicit ComponentRegistry(Engine& engine);
  // The registry of the running engine.
  static ComponentRegistry& Get();

  // --- Registering ---
  template <class T>
  void Register(std::string typeName, Reader<T> read = {});
  template <class E>
  void RegisterEnum(std::string enumName, std::vector<std::pair<std::string, E>> names);
  template <class R>
  void RegisterRecord(std::string recordName, Reader<R> read);

  // --- Asking ---
  bool Has(std::string_view typeName) const { return Find(typeName) != nullptr; }
  std::vector<std::string> TypeNames() const;  // sorted
  // A new, unattached component of that type; nullptr for an unknown name.
  std::shared_ptr<Component> Create(std::string_view typeName) const;
  // The registered name of a component type; empty when it is not registered.
  std::string NameOf(std::type_index type) const;

  // --- For the prefab reader ---
  struct ComponentType {
    std::string name;
    std::type_index type;
    std::function<std::shared_ptr<Component>()> make;
    std::function<void(FieldReader&, Component&)> read;  // empty: the type has no fields
    // One unattached instance kept to ask what it is (references are checked against it).
    const Component& Prototype() const;
    mutable std::shared_ptr<Component> prototype;
  };
  struct EnumType {
    std::string name;
    std::vector<std::pair<std::string, long long>> values;
  };
  struct RecordType {
    std::string name;
    std::function<void(FieldReader&, void*)> read;
  };
  const ComponentType* Find(std::string_view typeName) const;
  const EnumType* FindEnum(std::type_index type) const;
  const RecordType* FindRecord(std::type_index type) const;

 private:
  void Add(ComponentType type);

  std::map<std::string, ComponentType, std::less<>> types_;
  std::unordered_map<std::type_index, EnumType> enums_;
  std::unordered_map<std::type_index, RecordType> records_;
};

// --- Template definitions ---

template <class T>
void ComponentRegistry::Register(std::string typeName, Reader<T> read) {
  static_assert(std::is_base_of_v<Component, T>, "Register takes component types");
  static_assert(std::is_default_constructible_v<T>, "prefab components are made with T()");
  ComponentType type{std::move(typeName), typeid(T), [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); },
                     {}, nullptr};
  if (read) type.read = [r = std::move(read)](FieldReader& f, Component& c) { r(f, static_cast<T&>(c)); };
  Add(std::move(type));
}

template <class E>
void ComponentRegistry::RegisterEnum(std::string enumName, std::vector<std::pair<std::string, E>> names) {
  static_assert(std::is_enum_v<E>, "RegisterEnum takes enum types");
  EnumType type{std::move(enumName), {}};
  for (auto& [name, value] : names) type.values.emplace_back(std::move(name), static_cast<long long>(value));
  enums_.insert_or_assign(std::type_index(typeid(E)), std::move(type));
}

template <class R>
void ComponentRegistry::RegisterRecord(std::string recordName, Reader<R> read) {
  static_assert(std::is_class_v<R> && std::is_default_constructible_v<R>, "records are default-constructible structs");
  RecordType type{std::move(recordName), [r = std::move(read)](FieldReader& f, void* record) {
                    if (r) r(f, *static_cast<R*>(record));
                  }};
  records_.insert_or_assign(std::type_index(typeid(R)), std::move(type));
}

}  // namespace engine
