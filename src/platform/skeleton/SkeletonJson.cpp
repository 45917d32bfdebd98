/*
 * Reads a skeleton's JSON into SkeletonData and stops at the first fault with one message that
 * says where it is. SkeletonJson::Read parses the text to a tape, a flat array of values, and runs
 * a Reader over it through Node, a typed view of one value. The Reader goes through bones, slots,
 * skins and animations in that order, because later parts name things from earlier ones and are
 * checked against them. Running counts cap attachments and keys over the whole file. A half-filled
 * result is dropped on a fault.
 */
#include "platform/skeleton/SkeletonJson.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>

#include "platform/skeleton/SkeletonData.h"
#include "platform/storage/JsonReading.h"
#include "platform/storage/JsonTape.h"

namespace engine {

namespace {

// A fault at one place of the document; turned into the one error line at the top.
[[noreturn]] void Fail(const std::string& pointer, std::string what) { JsonFail(pointer, std::move(what)); }

// How much one file may hold. A character has tens of bones and slots; these stop a damaged
// or hostile file from taking a level's start hostage (ear clipping a polygon is cubic in its
// points, and every skin keeps one entry per slot).
constexpr size_t kMaxBones = 10000;
constexpr size_t kMaxSlots = 10000;
constexpr size_t kMaxSkins = 1000;
// The product is capped as well as each factor: 1000 skins leave room for 200 slots, and 10000
// slots for 20 skins.
constexpr size_t kMaxSkinSlots = 200000;  // skins x slots
constexpr size_t kMaxAttachments = 100000;
constexpr size_t kMaxPolygonPoints = 500;
constexpr size_t kMaxLinePoints = 10000;
constexpr size_t kMaxAnimations = 10000;
constexpr size_t kMaxKeys = 1000000;  // in all timelines together

void CheckCount(const std::string& pointer, size_t count, size_t limit, const char* what) {
  if (count > limit)
    Fail(pointer, std::to_string(count) + " " + what + " is more than a skeleton may have (" + std::to_string(limit) +
                      ")");
}

std::string Child(const std::string& ptr, std::string_view key) { return JsonPointerJoin(ptr, key); }
std::string Child(const std::string& ptr, size_t index) { return JsonPointerJoin(ptr, index); }

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A value of the document and the way to it. The way is kept as links to the enclosing
// values (which outlive it: every Node is made inside its parent's scope), and the JSON
// pointer is spelled out only when a fault is reported.
struct Node {
  const JsonTape& tape;
  uint32_t at = 0;
  const Node* parent = nullptr;
  size_t index = 0;  // the place in a parent array (members of objects are found by their key)

  const JsonTape::Value& value() const { return tape[at]; }
  // Builds the pointer from the root down by recursion: an object's member adds its key, an
  // array's item its index. The name of the third bone comes out as "/bones/2/name", and the root
  // as an empty string.
  std::string ptr() const {
    if (!parent) return {};
    return parent->value().type == JsonTape::Type::Object ? Child(parent->ptr(), tape.Key(value()))
                                                          : Child(parent->ptr(), index);
  }
  std::string Kind() const { return tape.Kind(at); }
  bool Is(JsonTape::Type type) const { return value().type == type; }

  // Returns the node itself so that a key check can be chained on. Keys does not test the type, so
  // Object() has to come first.
  const Node& Object() const {
    if (!Is(JsonTape::Type::Object)) Fail(ptr(), "expected an object, found " + Kind());
    return *this;
  }
  const Node& Array() const {
    if (!Is(JsonTape::Type::Array)) Fail(ptr(), "expected an array, found " + Kind());
    return *this;
  }
  size_t size() const { return value().count; }
  // The member's index in the tape, or 0 (the whole document is nobody's member).
  uint32_t Find(std::string_view key) const {
    const JsonTape::Value& v = value();
    if (v.type != JsonTape::Type::Object) return 0;
    // Children start right after their parent, and `end` is the index just past a value with all
    // it contains, so stepping to `end` goes from sibling to sibling without entering nested
    // values. The first member with the key wins.
    for (uint32_t i = at + 1; i < v.end; i = tape[i].end)
      if (tape.Key(tape[i]) == key) return i;
    return 0;
  }
  bool Has(std::string_view key) const { return Find(key) != 0; }
  Node operator[](std::string_view key) const {
    const uint32_t found = Find(key);
    if (!found) Fail(ptr(), "missing " + Quote(key));
    return {tape, found, this};
  }
  Node operator[](size_t wanted) const {
    size_t i = 0;
    for (uint32_t c = at + 1; c < value().end; c = tape[c].end, ++i)
      if (i == wanted) return {tape, c, this, i};
    Fail(ptr(), "has no item " + std::to_string(wanted));
  }
  // Calls `visit(key, member)` for each member of an object, in the file's order.
  template <class Fn>
  void Members(Fn&& visit) const {
    // The member's Node is a temporary that links to this one, so a visitor may use it during the
    // call but must not keep it.
    for (uint32_t c = at + 1; c < value().end; c = tape[c].end) visit(tape.Key(tape[c]), Node{tape, c, this});
  }
  // Calls `visit(member)` for each item of an array, in order.
  template <class Fn>
  void Items(Fn&& visit) const {
    size_t i = 0;
    for (uint32_t c = at + 1; c < value().end; c = tape[c].end, ++i) visit(Node{tape, c, this, i});
  }

  // Keys starting with '_' are notes for people and are skipped; anything else must be known.
  void Keys(std::initializer_list<std::string_view> allowed) const {
    // Every member is checked, so a misspelt key fails the file instead of silently leaving a
    // default in place.
    Members([&](std::string_view key, const Node& member) {
      if (!key.empty() && key[0] == '_') return;
      if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) return;
      std::string list;
      for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      Fail(member.ptr(), "unknown key " + Quote(key) + " (known here: " + list + ")");
    });
  }

  // A finite number within float's range.
  float AsNumber() const {
    const JsonTape::Value& v = value();
    if (v.type != JsonTape::Type::Integer && v.type != JsonTape::Type::Unsigned && v.type != JsonTape::Type::Float)
      Fail(ptr(), "expected a number, found " + Kind());
    const double d = tape.Number(v);
    if (!(d == d) || d > std::numeric_limits<double>::max() || d < -std::numeric_limits<double>::max())
      Fail(ptr(), "the number is not finite");
    // 1e39 is a finite double but beyond float, and converting it would be undefined behaviour, so
    // the range is tested before the cast.
    if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max())
      Fail(ptr(), Kind() + " is too large for a float (at most about 3.4e38)");
    return static_cast<float>(d);
  }
  std::string_view AsText() const {
    if (!Is(JsonTape::Type::String)) Fail(ptr(), "expected a string, found " + Kind());
    return tape.Text(value());
  }
  std::string AsString() const { return std::string(AsText()); }
  Color AsColor() const {
    const std::string text = AsString();
    Color c;
    if (!Color::FromHex(text.c_str(), c))
      Fail(ptr(), "expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + Quote(text));
    return c;
  }
  Vector2 AsPoint() const {
    if (!Is(JsonTape::Type::Array) || size() != 2) Fail(ptr(), "expected a point [x, y], found " + Kind());
    return {(*this)[size_t{0}].AsNumber(), (*this)[size_t{1}].AsNumber()};
  }

  // The fallback stands in for an absent key only. A key that is present with null or a string
  // still fails in AsNumber.
  float Number(std::string_view key, float fallback) const {
    const uint32_t found = Find(key);
    return found ? Node{tape, found, this}.AsNumber() : fallback;
  }
  float Required(std::string_view key) const {
    if (!Has(key)) Fail(ptr(), "missing " + Quote(key));
    return (*this)[key].AsNumber();
  }
  float Positive(std::string_view key) const {
    const float v = Required(key);
    // Tested after the conversion to float, so 1e-50, which is above zero as a double but rounds
    // to 0 as a float, is refused too.
    if (v <= 0) Fail(Child(ptr(), key), Quote(key) + " must be greater than 0, found " + std::to_string(v));
    return v;
  }
  std::string String(std::string_view key) const {
    if (!Has(key)) Fail(ptr(), "missing " + Quote(key));
    return (*this)[key].AsString();
  }
  // A string that may also be null or absent (both read as empty).
  std::string OptionalName(std::string_view key) const {
    const uint32_t found = Find(key);
    if (!found || tape[found].type == JsonTape::Type::Null) return {};
    return Node{tape, found, this}.AsString();
  }
  Color ColorOr(std::string_view key, Color fallback) const {
    const uint32_t found = Find(key);
    return found ? Node{tape, found, this}.AsColor() : fallback;
  }
};

// The pointer is spelled out only when the count is over.
void CheckCount(const Node& n, size_t count, size_t limit, const char* what) {
  if (count > limit) CheckCount(n.ptr(), count, limit, what);
}

class Reader {
 public:
  explicit Reader(SkeletonData& data) : data_(data) {}

  void Read(const Node& root) {
    root.Object().Keys({"bones", "slots", "skins", "animations"});
    if (!root.Has("bones")) Fail(root.ptr(), "missing \"bones\" (a skeleton needs at least one bone)");
    ReadBones(root["bones"]);
    if (root.Has("slots")) ReadSlots(root["slots"]);
    ReadSkins(root);
    // Slots are read before skins, so their setup attachments can only be checked now that the
    // names in every skin are known.
    CheckSetupAttachments(root);
    if (root.Has("animations")) ReadAnimations(root["animations"]);
  }

 private:
  void ReadBones(const Node& list) {
    list.Array();
    if (list.size() == 0) Fail(list.ptr(), "a skeleton needs at least one bone");
    CheckCount(list, list.size(), kMaxBones, "bones");
    data_.bones.reserve(list.size());
    list.Items([&](const Node& b) {
      const size_t i = b.index;
      b.Object().Keys({"name", "parent", "x", "y", "rotation", "scaleX", "scaleY"});
      BoneData bone;
      bone.name = b.String("name");
      bone.index = static_cast<int>(i);
      if (bone.name.empty()) Fail(Child(b.ptr(), "name"), "a bone needs a name");
      // The name map grows together with the list, so this finds a bone already read, and the
      // parent lookup below sees only earlier ones. A bone can therefore not be its own parent,
      // and `parent` is always lower than `index`: with "hip" first and "leg" under it second, leg
      // gets index 1 and parent 0.
      if (data_.FindBone(bone.name)) Fail(Child(b.ptr(), "name"), "a second bone named " + Quote(bone.name));
      const std::string parent = b.OptionalName("parent");
      if (!parent.empty()) {
        bone.parent = data_.BoneIndex(parent);
        if (bone.parent < 0)
          Fail(Child(b.ptr(), "parent"),
               "unknown bone " + Quote(parent) + " (a parent must be listed before its children)");
      }
      bone.x = b.Number("x", 0);
      bone.y = b.Number("y", 0);
      bone.rotation = b.Number("rotation", 0);
      bone.scaleX = b.Number("scaleX", 1);
      bone.scaleY = b.Number("scaleY", 1);
      // Must come before the push_back, which moves the name away.
      data_.boneIndex.emplace(bone.name, bone.index);
      data_.bones.push_back(std::move(bone));
    });
  }

  void ReadSlots(const Node& list) {
    list.Array();
    CheckCount(list, list.size(), kMaxSlots, "slots");
    data_.slots.reserve(list.size());
    list.Items([&](const Node& s) {
      const size_t i = s.index;
      s.Object().Keys({"name", "bone", "attachment", "color"});
      SlotData slot;
      slot.name = s.String("name");
      slot.index = static_cast<int>(i);
      if (slot.name.empty()) Fail(Child(s.ptr(), "name"), "a slot needs a name");
      if (data_.FindSlot(slot.name)) Fail(Child(s.ptr(), "name"), "a second slot named " + Quote(slot.name));
      const std::string bone = s.String("bone");
      slot.bone = data_.BoneIndex(bone);
      if (slot.bone < 0) Fail(Child(s.ptr(), "bone"), "unknown bone " + Quote(bone));
      slot.attachment = s.OptionalName("attachment");
      slot.color = s.ColorOr("color", Color::White());
      data_.slotIndex.emplace(slot.name, slot.index);
      data_.slots.push_back(std::move(slot));
    });
  }

  void ReadSkins(const Node& root) {
    auto makeSkin = [this](std::string name) {
      auto skin = std::make_unique<Skin>();
      skin->name = std::move(name);
      skin->slots.resize(data_.slots.size());
      return skin;
    };
    // Made before the early return, so skins[0] is there even when the file has no skins. A
    // "default" in the file fills this one rather than adding another.
    data_.skins.push_back(makeSkin("default"));
    inAnySkin_.resize(data_.slots.size());
    if (!root.Has("skins")) return;
    const Node skins = root["skins"];
    skins.Object();
    CheckCount(skins, skins.size(), kMaxSkins, "skins");
    // Tested before any skin of the file is made. The number of skins has already passed its own
    // limit, so the product is at most 1000 x 10000 and cannot overflow. Notes starting with '_'
    // count here too, as they are members.
    CheckCount(skins, skins.size() * std::max<size_t>(data_.slots.size(), 1), kMaxSkinSlots,
               "skin slots (skins times slots)");
    skins.Members([&](std::string_view skinName, const Node& skinNode) {
      if (!skinName.empty() && skinName[0] == '_') return;
      skinNode.Object();
      // A plain pointer is enough: the list holds unique_ptrs, so its growth does not move the
      // Skin objects.
      Skin* skin = data_.skins.front().get();
      if (skinName != "default") {
        data_.skins.push_back(makeSkin(std::string(skinName)));
        skin = data_.skins.back().get();
      }
      skinNode.Members([&](std::string_view slotName, const Node& slotNode) {
        if (!slotName.empty() && slotName[0] == '_') return;
        const int slot = data_.SlotIndex(std::string(slotName));
        if (slot < 0) Fail(slotNode.ptr(), "unknown slot " + Quote(slotName));
        slotNode.Object();
        slotNode.Members([&](std::string_view name, const Node& attachment) {
          if (!name.empty() && name[0] == '_') return;
          // Counted over all skins and before the attachment is read, so no shape is built past
          // the limit.
          CheckCount(attachment, ++attachments_, kMaxAttachments, "attachments");
          Attachment a = ReadAttachment(attachment);
          a.name = std::string(name);
          inAnySkin_[static_cast<size_t>(slot)].insert(a.name);
          skin->slots[static_cast<size_t>(slot)].emplace(a.name, std::move(a));
        });
      });
    });
  }

  static void ReadOutline(const Node& n, Attachment& a) {
    if (!n.Has("outline")) return;
    const Node o = n["outline"];
    o.Object().Keys({"color", "width"});
    a.hasOutline = true;
    a.outlineColor = o.ColorOr("color", Color::Black());
    a.outlineWidth = o.Positive("width");
  }

  static std::vector<Vector2> ReadPoints(const Node& n, size_t least, size_t most) {
    if (!n.Has("points")) Fail(n.ptr(), "missing \"points\"");
    const Node list = n["points"];
    list.Array();
    if (list.size() < least)
      Fail(list.ptr(), "needs at least " + std::to_string(least) + " points, found " + std::to_string(list.size()));
    if (list.size() > most)
      Fail(list.ptr(), "takes at most " + std::to_string(most) + " points, found " + std::to_string(list.size()));
    std::vector<Vector2> out;
    out.reserve(list.size());
    list.Items([&](const Node& point) { out.push_back(point.AsPoint()); });
    return out;
  }

  static Attachment ReadAttachment(const Node& n) {
    n.Object();
    const std::string type = n.String("type");
    Attachment a;
    if (type == "picture") {
      // Each type lists its own keys, so a key of another type, such as "points" on a picture, is
      // a fault. The placement keys x, y and rotation are in every list because the end of the
      // method reads them for all types.
      n.Keys({"type", "image", "width", "height", "x", "y", "rotation", "color"});
      a.type = AttachmentType::Picture;
      a.image = n.String("image");
      if (a.image.empty()) Fail(Child(n.ptr(), "image"), "a picture needs an image name");
      a.width = n.Positive("width");
      a.height = n.Positive("height");
      a.color = n.ColorOr("color", Color::White());
    } else if (type == "ellipse" || type == "rect") {
      if (type == "ellipse")
        n.Keys({"type", "width", "height", "x", "y", "rotation", "fill", "outline"});
      else
        n.Keys({"type", "width", "height", "radius", "x", "y", "rotation", "fill", "outline"});
      a.type = type == "ellipse" ? AttachmentType::Ellipse : AttachmentType::RoundedRect;
      a.width = n.Positive("width");
      a.height = n.Positive("height");
      // An ellipse cannot have this key, as its list above refuses it, so it gets 0 here.
      a.radius = n.Number("radius", 0);
      if (a.radius < 0) Fail(Child(n.ptr(), "radius"), "\"radius\" must not be negative");
      a.color = n.ColorOr("fill", Color::White());
      ReadOutline(n, a);
    } else if (type == "polygon") {
      n.Keys({"type", "points", "x", "y", "rotation", "fill", "outline"});
      a.type = AttachmentType::Polygon;
      a.points = ReadPoints(n, 3, kMaxPolygonPoints);
      a.color = n.ColorOr("fill", Color::White());
      ReadOutline(n, a);
    } else if (type == "line") {
      n.Keys({"type", "points", "thickness", "x", "y", "rotation", "color"});
      a.type = AttachmentType::Line;
      a.points = ReadPoints(n, 2, kMaxLinePoints);
      a.thickness = n.Positive("thickness");
      a.color = n.ColorOr("color", Color::Black());
    } else if (type == "arc") {
      n.Keys({"type", "width", "height", "from", "to", "thickness", "x", "y", "rotation", "color"});
      a.type = AttachmentType::Arc;
      a.width = n.Positive("width");
      a.height = n.Positive("height");
      a.fromAngle = n.Required("from");
      a.toAngle = n.Required("to");
      if (a.fromAngle == a.toAngle) Fail(Child(n.ptr(), "to"), "an arc needs \"from\" and \"to\" to differ");
      a.thickness = n.Positive("thickness");
      a.color = n.ColorOr("color", Color::Black());
    } else {
      Fail(Child(n.ptr(), "type"),
           "unknown attachment type " + Quote(type) + " (known: picture, ellipse, rect, polygon, line, arc)");
    }
    a.x = n.Number("x", 0);
    a.y = n.Number("y", 0);
    a.rotation = n.Number("rotation", 0);
    a.offset = Affine2D::FromTRS(a.x, a.y, a.rotation, 1, 1);
    // Comes last, when the type, sizes, points and offset are all set. A shape that yields no mesh
    // fails the file.
    if (!a.BuildMeshes()) Fail(n.ptr(), "the shape has no area (points on one line, or zero size)");
    return a;
  }

  // Whether any skin has this attachment for the slot: one lookup, however many skins.
  bool AttachmentExists(int slot, std::string_view name) const {
    if (slot < 0 || static_cast<size_t>(slot) >= inAnySkin_.size()) return false;
    const auto& names = inAnySkin_[static_cast<size_t>(slot)];
    return names.find(name) != names.end();
  }


  void CheckSetupAttachments(const Node& root) const {
    // The slots' nodes are gone by now, so the pointer is put together from the index, which
    // equals the place in the file's list: the third slot gives "/slots/2/attachment".
    for (const SlotData& slot : data_.slots)
      if (!slot.attachment.empty() && !AttachmentExists(slot.index, slot.attachment))
        Fail(Child(Child(Child(root.ptr(), "slots"), static_cast<size_t>(slot.index)), "attachment"),
             "no skin has an attachment " + Quote(slot.attachment) + " for slot " + Quote(slot.name));
  }

  // A key without a curve is linear. An array gives the two control points, a string picks a named
  // curve, and any other type fails in AsString.
  static Curve ReadCurve(const Node& key) {
    if (!key.Has("curve")) return Curve::Linear();
    const Node c = key["curve"];
    if (c.Is(JsonTape::Type::Array)) {
      if (c.size() != 4) Fail(c.ptr(), "a Bezier curve is [x1, y1, x2, y2]");
      float p[4];
      c.Items([&](const Node& n) { p[n.index] = n.AsNumber(); });
      const Curve out = Curve::Bezier(p[0], p[1], p[2], p[3]);
      // With x1 and x2 in 0..1 the curve never runs backwards in x, so each moment has one value.
      // The y values are left free, so a curve may overshoot: [0.3, 1.5, 0.7, 1] is accepted.
      if (out.x1 < 0 || out.x1 > 1 || out.x2 < 0 || out.x2 > 1) Fail(c.ptr(), "the curve's x1 and x2 must lie in 0..1");
      return out;
    }
    const std::string name = c.AsString();
    if (name == "linear") return Curve::Linear();
    if (name == "stepped") return Curve::Stepped();
    if (name == "easeIn") return Curve::Bezier(0.42f, 0, 1, 1);
    if (name == "easeOut") return Curve::Bezier(0, 0, 0.58f, 1);
    if (name == "easeInOut") return Curve::Bezier(0.42f, 0, 0.58f, 1);
    Fail(c.ptr(),
         "unknown curve " + Quote(name) + " (known: linear, stepped, easeIn, easeOut, easeInOut, [x1, y1, x2, y2])");
  }

  // Reads a list of keys, each through `one`, checking times and tracking the latest one.
  template <class Key, class Fn>
  std::vector<Key> ReadKeys(const Node& list, Fn&& one) {
    list.Array();
    if (list.size() == 0) Fail(list.ptr(), "a timeline needs at least one key");
    // Added up over every timeline of every animation, unlike lastKey_, which starts again for
    // each animation.
    keys_ += list.size();
    CheckCount(list, keys_, kMaxKeys, "animation keys");
    std::vector<Key> keys;
    keys.reserve(list.size());
    list.Items([&](const Node& k) {
      k.Object();
      // `one` checks the key's members and leaves the time at 0; the time is read here, in one
      // place for all key types.
      Key key = one(k);
      key.time = k.Number("time", 0);
      if (key.time < 0) Fail(Child(k.ptr(), "time"), "a key time must not be negative");
      // Equal times are accepted, so 0, 0.5, 0.5 passes while 0, 0.5, 0.4 fails. Since the keys so
      // far are in order, comparing with the last one is enough.
      if (!keys.empty() && key.time < keys.back().time)
        Fail(Child(k.ptr(), "time"),
             "key time " + Num(key.time) + " comes before the previous key's " + Num(keys.back().time));
      lastKey_ = std::max(lastKey_, key.time);
      keys.push_back(std::move(key));
    });
    return keys;
  }

  // Shortens the six decimals of std::to_string for messages: 0.500000 becomes "0.5", and 2.000000
  // loses its zeros and then the bare point to give "2".
  static std::string Num(float v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

  void ReadAnimations(const Node& anims) {
    anims.Object();
    CheckCount(anims, anims.size(), kMaxAnimations, "animations");
    anims.Members([&](std::string_view name, const Node& an) {
      if (!name.empty() && name[0] == '_') return;
      an.Object().Keys({"duration", "bones", "slots"});
      auto anim = std::make_unique<Animation>();
      anim->name = std::string(name);
      // A plain pointer back to the data being filled, which owns the animation through its list
      // and so lives as long.
      anim->owner = &data_;
      // Must be cleared before the timelines are read: ReadKeys only raises it, so a longer
      // animation read earlier would otherwise stretch this one.
      lastKey_ = 0;
      if (an.Has("bones")) ReadBoneTimelines(an["bones"], *anim);
      if (an.Has("slots")) ReadSlotTimelines(an["slots"], *anim);
      anim->duration = lastKey_;
      if (an.Has("duration")) {
        const float d = an["duration"].AsNumber();
        if (d < 0) Fail(Child(an.ptr(), "duration"), "a duration must not be negative");
        // A duration may run past the last key but not cut it off: with the last key at 1.5, 2 is
        // accepted and 1 is refused. If none is given, the last key's time stands, or 0 when there
        // are no keys.
        if (d < lastKey_)
          Fail(Child(an.ptr(), "duration"), "duration " + Num(d) + " ends before the last key at " + Num(lastKey_));
        anim->duration = d;
      }
      data_.animations.push_back(std::move(anim));
    });
  }

  void ReadBoneTimelines(const Node& bones, Animation& anim) {
    bones.Object();
    bones.Members([&](std::string_view name, const Node& b) {
      if (!name.empty() && name[0] == '_') return;
      BoneTimeline tl;
      tl.bone = data_.BoneIndex(std::string(name));
      if (tl.bone < 0) Fail(b.ptr(), "unknown bone " + Quote(name));
      b.Object().Keys({"translate", "rotate", "scale"});
      // Makes a reader for x/y keys. `fallback` is what a missing coordinate gets, 0 for translate
      // and 1 for scale, so a scale key with only x = 2 reads as (2, 1). The leading 0 is the
      // time, which ReadKeys fills in afterwards.
      auto vec = [](float fallback) {
        return [fallback](const Node& k) {
          k.Keys({"time", "x", "y", "curve"});
          return Vector2Key{0, {k.Number("x", fallback), k.Number("y", fallback)}, ReadCurve(k)};
        };
      };
      // A timeline that is absent stays an empty list. ReadKeys refuses an empty one in the file,
      // so after reading, empty means not given.
      if (b.Has("translate")) tl.translate = ReadKeys<Vector2Key>(b["translate"], vec(0));
      if (b.Has("scale")) tl.scale = ReadKeys<Vector2Key>(b["scale"], vec(1));
      if (b.Has("rotate"))
        tl.rotate = ReadKeys<FloatKey>(b["rotate"], [](const Node& k) {
          k.Keys({"time", "angle", "curve"});
          return FloatKey{0, k.Number("angle", 0), ReadCurve(k)};
        });
      anim.bones.push_back(std::move(tl));
    });
  }

  void ReadSlotTimelines(const Node& slots, Animation& anim) {
    slots.Object();
    slots.Members([&](std::string_view name, const Node& s) {
      if (!name.empty() && name[0] == '_') return;
      SlotTimeline tl;
      tl.slot = data_.SlotIndex(std::string(name));
      if (tl.slot < 0) Fail(s.ptr(), "unknown slot " + Quote(name));
      s.Object().Keys({"attachment", "color"});
      if (s.Has("attachment"))
        tl.attachment = ReadKeys<AttachmentKey>(s["attachment"], [&](const Node& k) {
          k.Keys({"time", "name"});
          // The name must be written out even for hiding; otherwise OptionalName would read a
          // forgotten one just like null.
          if (!k.Has("name")) Fail(k.ptr(), "missing \"name\" (use null to show nothing)");
          AttachmentKey key{0, k.OptionalName("name")};
          // It is enough that one skin has the name for this slot, as the skin in use is not known
          // while reading.
          if (!key.name.empty() && !AttachmentExists(tl.slot, key.name))
            Fail(Child(k.ptr(), "name"), "no skin has an attachment " + Quote(key.name) + " for slot " + Quote(name));
          return key;
        });
      if (s.Has("color"))
        tl.color = ReadKeys<ColorKey>(s["color"], [](const Node& k) {
          k.Keys({"time", "color", "curve"});
          if (!k.Has("color")) Fail(k.ptr(), "missing \"color\"");
          return ColorKey{0, k["color"].AsColor(), ReadCurve(k)};
        });
      anim.slots.push_back(std::move(tl));
    });
  }

  SkeletonData& data_;
  // Latest key time of the animation being read.
  float lastKey_ = 0;
  size_t attachments_ = 0;
  size_t keys_ = 0;
  std::vector<std::set<std::string, std::less<>>> inAnySkin_;  // per slot, attachment names of every skin
};

}  // namespace

std::shared_ptr<SkeletonData> SkeletonJson::Read(std::string_view text, const std::string& source, std::string& error) {
  auto data = std::make_shared<SkeletonData>();
  const std::optional<JsonTape> tape = JsonTape::Parse(text, error);
  // The tape test comes first, since without a tape there is nothing to read. The guard turns a
  // Fail raised anywhere below into false and its text in `error`. The root Node lives until Read
  // returns, which the parent links need.
  if (!tape || !GuardJsonRead(error, [&] { Reader(*data).Read(Node{*tape}); })) {
    error = source + ": " + error;
    return nullptr;
  }
  return data;
}

}  // namespace engine
