#pragma once
// Reads a component's (or a record's) fields from a prefab. A component type hands the
// registry one reader function; the same function checks the file when the prefab loads and
// fills the new component when the prefab is instantiated:
//
//   registry.Register<SoundManager>("SoundManager", [](FieldReader& f, SoundManager& c) {
//     f.Field("soundPath", c.soundPath);        // bool, integers, float, string, enum, Vector2/3,
//     f.Field("soundObjTempList", c.soundObjTempList);  // Color, records, std::vector of any
//     f.Ref("soundToggle", c.soundToggle);      // Ref<GameObject | Transform | SomeComponent>
//     f.Asset("clip", c.clip);                  // std::shared_ptr<SomeAsset> by resource path
//     f.Field("steps", c.steps);                // records: registered with RegisterRecord, or
//     f.Field("zones", c.zones, ReadZone);      // read by an explicit reader(FieldReader&, Zone&)
//   });
//
// A field the prefab does not set keeps the value the component was built with. Every key in
// "fields" must be read by the reader, or the prefab is rejected naming the unknown field.
// Values in the file:
//   bool true/false; integers whole numbers in range; float any number; string text;
//   enum "NAME" (names given to ComponentRegistry::RegisterEnum) or its number;
//   Vector2 [x, y] or {"x":..,"y":..}; Vector3 [x, y], [x, y, z] or {"x","y","z"};
//   Color "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] in 0..1;
//   references "Path/To/Object" or "Path/To/Object#ComponentType" from the prefab's root
//   ("" or "#Type" is the root itself; in a scene file the first name picks the root), null
//   for none; assets a resource path "Sounds/Button", null for none.
// A reference that does not resolve rejects the prefab; a missing asset only warns (the field
// stays empty) so a level still plays without one sound.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Resources.h"

namespace engine {

class Prefab;

namespace detail {
struct ReadContext;
struct ReaderAccess;

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::true_type {
  using Target = U;
};
template <class T>
struct IsAssetPtr : std::false_type {};
template <class U>
struct IsAssetPtr<std::shared_ptr<U>> : std::bool_constant<std::is_base_of_v<Asset, U>> {
  using Target = U;
};
template <class T>
struct ElementOf {
  using type = T;
};
template <class T, class A>
struct ElementOf<std::vector<T, A>> {
  using type = T;
};
template <class>
inline constexpr bool kUnsupported = false;

struct RefQuery {
  enum class Kind { Object, Transform, Component };
  Kind kind = Kind::Object;
  std::type_index type = typeid(void);             // the component type asked for
  bool (*accepts)(const Component*) = nullptr;     // is this component one of those?
};
struct RefTarget {
  GameObject* object = nullptr;
  Component* component = nullptr;
};
}  // namespace detail

class FieldReader {
 public:
  // --- Reading (call these from a reader function) ---
  template <class T>
  void Field(std::string_view name, T& value) {
    if (const nlohmann::json* j = Take(name)) ReadValue(*j, value, PointerTo(name));
  }
  // A record, or a vector of records, read by `reader(FieldReader&, Record&)`.
  template <class T, class Reader>
  void Field(std::string_view name, T& value, Reader&& reader) {
    if (const nlohmann::json* j = Take(name)) ReadWith(*j, value, PointerTo(name), reader);
  }
  // Field, for references only (says so at the call site and in a compile error).
  template <class T>
  void Ref(std::string_view name, T& value) {
    static_assert(detail::IsRef<typename detail::ElementOf<T>::type>::value,
                  "FieldReader::Ref reads Ref<GameObject>, Ref<Transform>, Ref<SomeComponent> or a vector of them");
    Field(name, value);
  }
  // Field, for assets only: std::shared_ptr<SomeAsset> or a vector of them.
  template <class T>
  void Asset(std::string_view name, T& value) {
    static_assert(detail::IsAssetPtr<typename detail::ElementOf<T>::type>::value,
                  "FieldReader::Asset reads std::shared_ptr<T> (T an engine::Asset) or a vector of them");
    Field(name, value);
  }

  // Whether the prefab sets this field (does not count as reading it).
  bool Has(std::string_view name) const;
  // Rejects the prefab with `message` at this field (for checks a reader makes itself).
  void Fail(std::string_view name, std::string_view message);
  // True while the prefab is being checked on load (the component is a scratch copy that is
  // thrown away); false while a real instance is filled.
  bool validating() const;
  // JSON pointer of the fields being read ("/children/0/components/1/fields").
  const std::string& pointer() const { return pointer_; }

  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

 private:
  friend struct detail::ReaderAccess;
  FieldReader(detail::ReadContext& context, const nlohmann::json& fields, std::string pointer, std::string owner);

  // The value of `name` (marking it read); nullptr when absent or after an error.
  const nlohmann::json* Take(std::string_view name);
  std::string PointerTo(std::string_view name) const;
  bool failed() const;
  void Error(const std::string& pointer, std::string message);
  // After the reader ran: every key must have been read (checked while validating).
  void RejectUnreadKeys();

  bool ReadBool(const nlohmann::json& j, bool& out, const std::string& ptr);
  bool ReadInteger(const nlohmann::json& j, long long& out, long long min, long long max, const std::string& ptr);
  // A number no larger in size than `largest` (the field type's own limit).
  bool ReadNumber(const nlohmann::json& j, double& out, double largest, const std::string& ptr);
  bool ReadString(const nlohmann::json& j, std::string& out, const std::string& ptr);
  bool ReadEnum(const nlohmann::json& j, std::type_index type, long long min, long long max, long long& out,
                const std::string& ptr);
  bool ReadVector2(const nlohmann::json& j, Vector2& out, const std::string& ptr);
  bool ReadVector3(const nlohmann::json& j, Vector3& out, const std::string& ptr);
  bool ReadColor(const nlohmann::json& j, Color& out, const std::string& ptr);
  bool ExpectArray(const nlohmann::json& j, const std::string& ptr);
  bool ExpectObject(const nlohmann::json& j, const std::string& ptr);
  bool ReadAssetPath(const nlohmann::json& j, std::string& out, const std::string& ptr);
  void MissingAsset(const std::string& ptr, const std::string& path, const std::string& error);
  detail::RefTarget ResolveRef(const nlohmann::json& j, const std::string& ptr, const detail::RefQuery& query);
  void ReadRecord(const nlohmann::json& j, const std::string& ptr, std::type_index type, void* record);
  FieldReader Nested(const nlohmann::json& fields, const std::string& ptr, std::string owner);
  // What the templates below ask of a value, out of line so that this header needs only the
  // JSON library's forward declarations.
  static size_t SizeOf(const nlohmann::json& j);
  static const nlohmann::json& ElementAt(const nlohmann::json& j, size_t i);
  static bool IsNull(const nlohmann::json& j);

  template <class T>
  static constexpr long long MaxOf() {
    if constexpr (std::numeric_limits<T>::max() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return std::numeric_limits<long long>::max();
    else
      return static_cast<long long>(std::numeric_limits<T>::max());
  }

  template <class T>
  void ReadValue(const nlohmann::json& j, T& out, const std::string& ptr) {
    if (failed()) return;
    if constexpr (std::is_same_v<T, bool>) {
      ReadBool(j, out, ptr);
    } else if constexpr (std::is_enum_v<T>) {
      using U = std::underlying_type_t<T>;
      long long v = 0;
      if (ReadEnum(j, typeid(T), static_cast<long long>(std::numeric_limits<U>::min()), MaxOf<U>(), v, ptr))
        out = static_cast<T>(v);
    } else if constexpr (std::is_integral_v<T>) {
      long long v = 0;
      if (ReadInteger(j, v, static_cast<long long>(std::numeric_limits<T>::min()), MaxOf<T>(), ptr))
        out = static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
      double v = 0;
      if (ReadNumber(j, v, static_cast<double>(std::numeric_limits<T>::max()), ptr)) out = static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      ReadString(j, out, ptr);
    } else if constexpr (std::is_same_v<T, Vector2>) {
      ReadVector2(j, out, ptr);
    } else if constexpr (std::is_same_v<T, Vector3>) {
      ReadVector3(j, out, ptr);
    } else if constexpr (std::is_same_v<T, Color>) {
      ReadColor(j, out, ptr);
    } else if constexpr (detail::IsVector<T>::value) {
      if (!ExpectArray(j, ptr)) return;
      T result(SizeOf(j));
      for (size_t i = 0; i < SizeOf(j) && !failed(); ++i) {
        if constexpr (std::is_same_v<T, std::vector<bool>>) {
          bool b = false;
          ReadValue(ElementAt(j, i), b, ptr + "/" + std::to_string(i));
          result[i] = b;
        } else {
          ReadValue(ElementAt(j, i), result[i], ptr + "/" + std::to_string(i));
        }
      }
      if (!failed()) out = std::move(result);
    } else if constexpr (detail::IsRef<T>::value) {
      ReadRef(j, out, ptr);
    } else if constexpr (detail::IsAssetPtr<T>::value) {
      if (IsNull(j)) {
        out = nullptr;
        return;
      }
      std::string path;
      if (!ReadAssetPath(j, path, ptr)) return;
      std::string error;
      out = Resources::Load<std::remove_const_t<typename detail::IsAssetPtr<T>::Target>>(path, &error);
      if (!out) MissingAsset(ptr, path, error);
    } else if constexpr (std::is_class_v<T>) {
      ReadRecord(j, ptr, typeid(T), &out);
    } else {
      static_assert(detail::kUnsupported<T>, "FieldReader cannot read this field type");
    }
  }

  template <class U>
  void ReadRef(const nlohmann::json& j, ::engine::Ref<U>& out, const std::string& ptr) {
    detail::RefQuery query;
    if constexpr (std::is_same_v<U, GameObject>) {
      query.kind = detail::RefQuery::Kind::Object;
    } else if constexpr (std::is_same_v<U, Transform>) {
      query.kind = detail::RefQuery::Kind::Transform;
    } else {
      static_assert(std::is_base_of_v<Component, U>, "references point at GameObject, Transform or a Component");
      query.kind = detail::RefQuery::Kind::Component;
      query.type = typeid(U);
      query.accepts = [](const Component* c) { return dynamic_cast<const U*>(c) != nullptr; };
    }
    const detail::RefTarget target = ResolveRef(j, ptr, query);
    if (failed()) return;
    if constexpr (std::is_same_v<U, GameObject>) {
      out = target.object;
    } else if constexpr (std::is_same_v<U, Transform>) {
      out = target.object ? &target.object->transform() : nullptr;
    } else {
      out = target.component ? dynamic_cast<U*>(target.component) : nullptr;
    }
  }

  template <class T, class Reader>
  void ReadWith(const nlohmann::json& j, T& out, const std::string& ptr, Reader& reader) {
    if (failed()) return;
    if constexpr (detail::IsVector<T>::value) {
      if (!ExpectArray(j, ptr)) return;
      T result(SizeOf(j));
      for (size_t i = 0; i < SizeOf(j) && !failed(); ++i) ReadWith(ElementAt(j, i), result[i], ptr + "/" + std::to_string(i), reader);
      if (!failed()) out = std::move(result);
    } else {
      if (!ExpectObject(j, ptr)) return;
      FieldReader nested = Nested(j, ptr, "the record");
      reader(nested, out);
      nested.RejectUnreadKeys();
    }
  }

  detail::ReadContext& ctx_;
  const nlohmann::json& fields_;
  std::string pointer_;
  std::string owner_;  // "SoundManager", a record's name: who has no such field
  std::vector<std::string> read_;
};

namespace detail {
// How the prefab code makes and finishes readers.
struct ReaderAccess {
  static FieldReader Make(ReadContext& context, const nlohmann::json& fields, std::string pointer, std::string owner) {
    return FieldReader(context, fields, std::move(pointer), std::move(owner));
  }
  static void Finish(FieldReader& reader) { reader.RejectUnreadKeys(); }
};
}  // namespace detail

}  // namespace engine
