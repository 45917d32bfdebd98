#pragma once
// A named animation of one skeleton: a duration and keyframed timelines for bones (translate,
// rotate, scale) and slots (attachment, colour). Part of the loaded skeleton data, immutable.
//
// Values are relative to the setup pose: translate and rotate are added to the bone's setup
// values, scale multiplies them. Before a timeline's first key its first key holds, after its
// last key the last one holds. A key's `curve` shapes the way from that key to the next.

#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

class Skeleton;
class SkeletonData;

// The easing of one key segment.
struct Curve {
  enum class Kind { Linear, Stepped, Bezier };
  Kind kind = Kind::Linear;
  // Bezier: control points of a cubic from (0,0) to (1,1), as in CSS cubic-bezier().
  float x1 = 0, y1 = 0, x2 = 1, y2 = 1;

  static Curve Linear() { return {}; }
  static Curve Stepped() { return {Kind::Stepped}; }
  static Curve Bezier(float x1, float y1, float x2, float y2) { return {Kind::Bezier, x1, y1, x2, y2}; }
  // Share 0..1 of the way to the next value at share `t` 0..1 of the time between the keys.
  float Apply(float t) const;
};

struct FloatKey {
  float time = 0;
  float value = 0;
  Curve curve;
};

struct Vector2Key {
  float time = 0;
  Vector2 value;
  Curve curve;
};

struct ColorKey {
  float time = 0;
  Color value;
  Curve curve;
};

struct AttachmentKey {
  float time = 0;
  std::string name;  // empty: the slot shows nothing
};

struct BoneTimeline {
  int bone = 0;                       // index in the skeleton data's bones
  std::vector<Vector2Key> translate;  // added to the setup x, y
  std::vector<FloatKey> rotate;       // degrees added to the setup rotation
  std::vector<Vector2Key> scale;      // multiplies the setup scaleX, scaleY
};

struct SlotTimeline {
  int slot = 0;  // index in the skeleton data's slots
  std::vector<AttachmentKey> attachment;
  std::vector<ColorKey> color;
};

class Animation {
 public:
  std::string name;
  float duration = 0;  // seconds
  std::vector<BoneTimeline> bones;
  std::vector<SlotTimeline> slots;
  const SkeletonData* owner = nullptr;  // the data this animation belongs to

  // Poses `skeleton` at `time` seconds (clamped to 0..duration by the caller): keyed bone
  // values over the bones' current local values, keyed slot attachments and colours.
  void Apply(Skeleton& skeleton, float time) const;

  bool KeysSlotAttachment(int slot) const;
  bool KeysSlotColor(int slot) const;

  // Interpolation of one timeline at `time` (exposed for tests and tools).
  static float Sample(const std::vector<FloatKey>& keys, float time);
  static Vector2 Sample(const std::vector<Vector2Key>& keys, float time);
  static Color Sample(const std::vector<ColorKey>& keys, float time);
  // The attachment name in force at `time`; nullptr before the first key.
  static const std::string* Sample(const std::vector<AttachmentKey>& keys, float time);
};

}  // namespace engine
