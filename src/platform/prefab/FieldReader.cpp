/*
 * Turns the JSON fields of a prefab into C++ values and ties each mistake to the JSON pointer
 * where it was found. A reader and its nested readers share one ReadContext, whose first error
 * stops further fields from being taken. The value readers change their output only on success, so
 * a refused value leaves the old one in place. The same code serves two modes: while validating,
 * references are checked against prototypes and unknown keys are refused; otherwise references
 * resolve to live objects and components.
 */
#include "platform/prefab/FieldReader.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/log/Log.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/PrefabData.h"
#include "platform/storage/JsonReading.h"

namespace engine {
namespace detail {

std::string JoinPointer(const std::string& base, std::string_view key) { return JsonPointerJoin(base, key); }

// An empty pointer means the whole document and would be invisible in a message, so it is shown as
// "/".
std::string ShowPointer(const std::string& pointer) { return pointer.empty() ? "/" : pointer; }

}  // namespace detail

namespace {

using Json = nlohmann::json;

// A short picture of a value for messages: "\"far\"", "12", "a list", "an object".
std::string Show(const Json& j) { return JsonKind(j); }

// Gives a short type name for messages by keeping what follows the last "::", so engine::Color
// becomes Color. If demangling fails, the raw name is used.
std::string Demangled(std::type_index type) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, so the owner has to release it with std::free.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string text = status == 0 && name ? name.get() : type.name();
  if (const size_t colon = text.rfind("::"); colon != std::string::npos) text = text.substr(colon + 2);
  return text;
}

// A number that fits a float: 1e300 is refused, not read as infinity.
bool ReadFloat(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  // The negated form also refuses NaN, for which the comparison is false.
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(v);
  return true;
}

}  // namespace

FieldReader::FieldReader(detail::ReadContext& context, const nlohmann::json& fields, std::string pointer,
                         std::string owner)
    : ctx_(context), fields_(fields), pointer_(std::move(pointer)), owner_(std::move(owner)) {}

bool FieldReader::validating() const { return ctx_.validating; }
bool FieldReader::failed() const { return ctx_.error.has_value(); }

// Keeps the first error and drops later ones, so the report names the mistake that was met first.
void FieldReader::Error(const std::string& pointer, std::string message) {
  if (!ctx_.error) ctx_.error.emplace(pointer, std::move(message));
}

std::string FieldReader::PointerTo(std::string_view name) const { return detail::JoinPointer(pointer_, name); }

const nlohmann::json* FieldReader::Take(std::string_view name) {
  if (failed()) return nullptr;
  // Noted before the lookup, so a field counts as known even when the file leaves it out;
  // RejectUnreadKeys compares against this list.
  read_.emplace_back(name);
  if (!fields_.is_object()) return nullptr;
  auto found = fields_.find(name);
  return found == fields_.end() ? nullptr : &*found;
}

// Does not note the name as read: a key that is asked for only here and never taken is still
// refused by RejectUnreadKeys.
bool FieldReader::Has(std::string_view name) const { return fields_.is_object() && fields_.contains(name); }

void FieldReader::Fail(std::string_view name, std::string_view message) { Error(PointerTo(name), std::string(message)); }

// Reports the first key that the reader never took: if only "radius" was taken, a key "raduis" is
// an error instead of being ignored. Call it after the last field has been read, or keys still to
// come would be refused.
void FieldReader::RejectUnreadKeys() {
  if (!ctx_.validating || failed() || !fields_.is_object()) return;
  for (const auto& [key, value] : fields_.items()) {
    if (std::find(read_.begin(), read_.end(), key) != read_.end()) continue;
    Error(PointerTo(key), owner_ + " has no field '" + key + "'");
    return;
  }
}

size_t FieldReader::SizeOf(const nlohmann::json& j) { return j.size(); }
const nlohmann::json& FieldReader::ElementAt(const nlohmann::json& j, size_t i) { return j.at(i); }
bool FieldReader::IsNull(const nlohmann::json& j) { return j.is_null(); }

FieldReader FieldReader::Nested(const nlohmann::json& fields, const std::string& ptr, std::string owner) {
  return FieldReader(ctx_, fields, ptr, std::move(owner));
}

// --- Values ---

bool FieldReader::ReadBool(const nlohmann::json& j, bool& out, const std::string& ptr) {
  if (!j.is_boolean()) {
    Error(ptr, "expected true or false, found " + Show(j));
    return false;
  }
  out = j.get<bool>();
  return true;
}

bool FieldReader::ReadInteger(const nlohmann::json& j, long long& out, long long min, long long max,
                              const std::string& ptr) {
  // Both integers and floats with a whole value are accepted: 3.0 reads as 3, while 3.5 is
  // refused. The range of the field is checked afterwards, on the long long.
  long long v = 0;
  if (j.is_number_integer()) {
    const std::optional<long long> whole = JsonToInteger<long long>(j);
    if (!whole) {
      Error(ptr, Show(j) + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
      return false;
    }
    v = *whole;
  } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() &&
             std::fabs(j.get<double>()) < 9.0e18) {
    // The limit of 9.0e18 is tested before this cast, because converting a double outside the
    // range of long long (about 9.22e18) is undefined.
    v = static_cast<long long>(j.get<double>());
  } else {
    Error(ptr, "expected a whole number, found " + Show(j));
    return false;
  }
  if (v < min || v > max) {
    Error(ptr, Show(j) + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    return false;
  }
  out = v;
  return true;
}

bool FieldReader::ReadNumber(const nlohmann::json& j, double& out, double largest, const std::string& ptr) {
  if (!j.is_number()) {
    Error(ptr, "expected a number, found " + Show(j));
    return false;
  }
  const double v = j.get<double>();
  if (!(std::fabs(v) <= largest)) {
    Error(ptr, Show(j) + " is out of range for this field (at most " + detail::DescribeJsonNumber(largest) + ")");
    return false;
  }
  out = v;
  return true;
}

bool FieldReader::ReadString(const nlohmann::json& j, std::string& out, const std::string& ptr) {
  if (!j.is_string()) {
    Error(ptr, "expected a text, found " + Show(j));
    return false;
  }
  out = j.get<std::string>();
  return true;
}

bool FieldReader::ReadEnum(const nlohmann::json& j, std::type_index type, long long min, long long max,
                           long long& out, const std::string& ptr) {
  // May be null, since an enum need not be registered; its values can then be given only as
  // numbers.
  const ComponentRegistry::EnumType* names = ctx_.registry.FindEnum(type);
  if (j.is_string()) {
    const std::string text = j.get<std::string>();
    if (!names) {
      Error(ptr, "'" + text + "': no names are registered for the enum " + Demangled(type) + "; use its number");
      return false;
    }
    for (const auto& [name, value] : names->values)
      if (name == text) {
        // A registered name gives its value directly, without the check against min and max that a
        // number gets.
        out = value;
        return true;
      }
    std::string known;
    for (const auto& [name, value] : names->values) known += (known.empty() ? "" : ", ") + name;
    Error(ptr, "'" + text + "' is not a " + names->name + " (one of: " + known + ")");
    return false;
  }
  if (!j.is_number()) {
    Error(ptr, "expected a " + (names ? names->name : Demangled(type)) + " name or number, found " + Show(j));
    return false;
  }
  // A number only has to lie within min and max; it is not compared with the registered values.
  return ReadInteger(j, out, min, max, ptr);
}

bool FieldReader::ReadVector2(const nlohmann::json& j, Vector2& out, const std::string& ptr) {
  // Read into a local first: with [1, "a"] the x is already stored when y fails, and out must not
  // end up half changed. The size tests refuse [1, 2, 3] rather than drop the third number.
  Vector2 v;
  bool ok = false;
  if (j.is_array() && j.size() == 2) {
    ok = ReadFloat(j[0], v.x) && ReadFloat(j[1], v.y);
  } else if (j.is_object() && j.contains("x") && j.contains("y") && j.size() == 2) {
    ok = ReadFloat(j["x"], v.x) && ReadFloat(j["y"], v.y);
  }
  if (!ok) {
    Error(ptr, "expected a Vector2 [x, y], found " + Show(j));
    return false;
  }
  out = v;
  return true;
}

bool FieldReader::ReadVector3(const nlohmann::json& j, Vector3& out, const std::string& ptr) {
  Vector3 v;
  bool ok = false;
  if (j.is_array() && (j.size() == 2 || j.size() == 3)) {
    // With two numbers v.z keeps the value of a default Vector3, not the z that out held before.
    ok = ReadFloat(j[0], v.x) && ReadFloat(j[1], v.y) && (j.size() == 2 || ReadFloat(j[2], v.z));
  } else if (j.is_object() && j.contains("x") && j.contains("y") && j.size() == (j.contains("z") ? 3u : 2u)) {
    // The size test above leaves room for no other key: {x, y, w} has three keys but no z, so two
    // were required and it is refused.
    ok = ReadFloat(j["x"], v.x) && ReadFloat(j["y"], v.y) && (!j.contains("z") || ReadFloat(j["z"], v.z));
  }
  if (!ok) {
    Error(ptr, "expected a Vector3 [x, y, z] or [x, y], found " + Show(j));
    return false;
  }
  out = v;
  return true;
}

bool FieldReader::ReadColor(const nlohmann::json& j, Color& out, const std::string& ptr) {
  Color c;
  bool ok = false;
  if (j.is_string()) {
    ok = Color::FromHex(j.get<std::string>().c_str(), c);
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Three numbers leave the alpha of a default Color in place.
    ok = ReadFloat(j[0], c.r) && ReadFloat(j[1], c.g) && ReadFloat(j[2], c.b) && (j.size() == 3 || ReadFloat(j[3], c.a));
  }
  if (!ok) {
    Error(ptr, "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a], found " + Show(j));
    return false;
  }
  out = c;
  return true;
}

bool FieldReader::ExpectArray(const nlohmann::json& j, const std::string& ptr) {
  if (j.is_array()) return true;
  Error(ptr, "expected a list [...], found " + Show(j));
  return false;
}

bool FieldReader::ExpectObject(const nlohmann::json& j, const std::string& ptr) {
  if (j.is_object()) return true;
  Error(ptr, "expected a record {...}, found " + Show(j));
  return false;
}

// --- Assets ---

bool FieldReader::ReadAssetPath(const nlohmann::json& j, std::string& out, const std::string& ptr) {
  // A null is refused here as well, so a caller that allows an empty field has to handle null
  // first.
  if (!j.is_string() || j.get<std::string>().empty()) {
    Error(ptr, "expected a resource path like \"Sounds/Button\" or null, found " + Show(j));
    return false;
  }
  out = j.get<std::string>();
  return true;
}

void FieldReader::MissingAsset(const std::string& ptr, const std::string& path, const std::string& error) {
  // A missing asset is only logged and sets no error, so the remaining fields are still read.
  if (!ctx_.validating) return;  // said once, when the prefab was loaded
  Log::Warning("[Prefab] " + ctx_.source + ": " + ptr + ": " +
               (error.empty() ? "no asset '" + path + "' in the resource folders; the field stays empty" : error));
}

// --- References ---

detail::RefTarget FieldReader::ResolveRef(const nlohmann::json& j, const std::string& ptr,
                                          const detail::RefQuery& query) {
  using Kind = detail::RefQuery::Kind;
  // A null is a valid empty reference: the target stays empty and no error is set.
  if (j.is_null()) return {};
  if (!j.is_string()) {
    Error(ptr, "expected a reference path like \"Character/Head\" or null, found " + Show(j));
    return {};
  }
  const std::string text = j.get<std::string>();
  const size_t hash = text.find('#');
  // "Character/Head#AudioSource" gives the object path "Character/Head" and the type name
  // "AudioSource". Without a '#', hash is npos and substr takes the whole text.
  const std::string objectPath = text.substr(0, hash);
  const std::string typeName = hash == std::string::npos ? "" : text.substr(hash + 1);
  if (hash != std::string::npos && typeName.empty()) {
    Error(ptr, "reference '" + text + "' names no component type after '#'");
    return {};
  }

  // Empty pieces between slashes are skipped, so "A//B/" gives A and B, and an empty path gives no
  // names at all.
  std::vector<std::string> names;
  for (size_t i = 0; i <= objectPath.size();) {
    size_t slash = objectPath.find('/', i);
    if (slash == std::string::npos) slash = objectPath.size();
    if (slash > i) names.push_back(objectPath.substr(i, slash - i));
    i = slash + 1;
  }
  const detail::PrefabNode* node = nullptr;
  size_t next = 0;
  std::string walked;  // the part of the path found so far
  // A scene can have several roots, so the first name chooses one; a prefab path starts below its
  // single root. "Character/Head" therefore begins at a root called Character in a scene, but at a
  // child called Character in a prefab.
  if (ctx_.scene) {
    if (names.empty()) {
      Error(ptr, "reference '" + text + "' does not resolve: in a scene file a path starts with a root object's name");
      return {};
    }
    for (const auto& root : ctx_.roots)
      if (root.name == names[0]) {
        node = &root;
        break;
      }
    if (!node) {
      Error(ptr, "reference '" + text + "' does not resolve: no root object '" + names[0] + "'");
      return {};
    }
    next = 1;
    walked = names[0];
  } else {
    // Needs at least one entry in roots, as front() on an empty container is undefined. With no
    // names to follow, the reference means this root itself.
    node = &ctx_.roots.front();
  }
  // Goes down one level per name. Among siblings with the same name the first one is taken, and
  // there is no way back to try the next if a deeper name is missing there.
  for (size_t i = next; i < names.size(); ++i) {
    const detail::PrefabNode* child = nullptr;
    for (const auto& c : node->children)
      if (c.name == names[i]) {
        child = &c;
        break;
      }
    if (!child) {
      Error(ptr, "reference '" + text + "' does not resolve: no object '" + names[i] + "' under " +
                     (walked.empty() ? std::string("the root") : "'" + walked + "'"));
      return {};
    }
    node = child;
    // Kept for the message: if "A/B/C" fails at C, it says there is no 'C' under 'A/B'.
    walked += (walked.empty() ? "" : "/") + names[i];
  }

  detail::RefTarget target;
  // While validating, no live object is looked up; what matters then is whether an error was set.
  if (!ctx_.validating) {
    auto live = ctx_.objects.find(node);
    target.object = live == ctx_.objects.end() ? nullptr : live->second;
  }
  if (query.kind != Kind::Component) {
    if (!typeName.empty()) {
      Error(ptr, "reference '" + text + "' names a component, but the field holds a " +
                     (query.kind == Kind::Object ? "GameObject" : "Transform") + "; drop '#" + typeName + "'");
      return {};
    }
    return target;
  }

  // Used only in messages: the registered name if there is one, otherwise the C++ type name.
  std::string wanted = ctx_.registry.NameOf(query.type);
  if (wanted.empty()) wanted = Demangled(query.type);
  const std::string where = objectPath.empty() ? "the root" : "'" + objectPath + "'";
  // Without a type name, the first component that fits is taken. With one, the first component of
  // that name decides: if it does not fit, the reference fails and later components of the same
  // name are not tried.
  for (const auto& entry : node->components) {
    if (!typeName.empty() && entry.type != typeName) continue;
    bool fits = false;
    Component* live = nullptr;
    if (ctx_.validating) {
      // The prototype stands in for a live instance, so the test works before any object is built.
      // An unregistered type fits nothing.
      const ComponentRegistry::ComponentType* type = ctx_.registry.Find(entry.type);
      fits = type && query.accepts(&type->Prototype());
    } else {
      auto found = ctx_.components.find(&entry);
      live = found == ctx_.components.end() ? nullptr : found->second;
      fits = live && query.accepts(live);
    }
    if (fits) {
      // While validating, live is still null, so a good reference also returns no component; only
      // the error state tells it from a bad one.
      target.component = live;
      return target;
    }
    if (!typeName.empty()) {
      Error(ptr, "reference '" + text + "': the " + entry.type + " on " + where + " is not a " + wanted);
      return {};
    }
  }
  Error(ptr, "reference '" + text + "' does not resolve: " + where + " has no " +
                 (typeName.empty() ? wanted : typeName));
  return {};
}

// --- Records ---

void FieldReader::ReadRecord(const nlohmann::json& j, const std::string& ptr, std::type_index type, void* record) {
  const ComponentRegistry::RecordType* reader = ctx_.registry.FindRecord(type);
  if (!reader) {
    Error(ptr, "no reader is registered for the record type " + Demangled(type) +
                   " (ComponentRegistry::RegisterRecord, or pass a reader to Field)");
    return;
  }
  if (!ExpectObject(j, ptr)) return;
  // The nested reader has its own list of read names but shares the context, so an error inside
  // the record also stops the outer reader. Its pointer makes messages name the place within the
  // record.
  FieldReader nested = Nested(j, ptr, reader->name);
  reader->read(nested, record);
  // Has to follow the read call, which is what fills the nested reader's list of known names.
  nested.RejectUnreadKeys();
}

}  // namespace engine
