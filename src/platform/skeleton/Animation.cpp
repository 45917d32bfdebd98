/*
 * Turns keyframed timelines into bone and slot values. Apply walks the timelines, samples them at
 * the given time and writes the results into the skeleton. Numeric and colour samples go through
 * Segment, which finds the key in force and eases the share of the way to the next one; attachment
 * names cannot be blended and use the key lookup alone. Keys must be sorted by time, because that
 * lookup is a binary search.
 */
#include "platform/skeleton/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/skeleton/Skeleton.h"

namespace engine {

namespace {

// One coordinate of a cubic Bezier from 0 to 1 with inner control values p1, p2.
float Bezier1D(float t, float p1, float p2) {
  // The start point is 0, so its term drops out. For p1 = 0, p2 = 1, t = 0.5 this gives 0 + 0.375
  // + 0.125 = 0.5.
  const float u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Index of the last key at or before `time` (keys sorted by time); -1 before the first.
template <class Key>
int KeyAt(const std::vector<Key>& keys, float time) {
  // Finds the first key later than `time` and steps one back. With keys at 0, 1, 1 and 2, time 1
  // gives index 2, so the last of equal times wins.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  return static_cast<int>(it - keys.begin()) - 1;
}

// Key index i and the eased share of the way to key i + 1 (0 when there is no next key).
template <class Key>
std::pair<int, float> Segment(const std::vector<Key>& keys, float time) {
  int i = KeyAt(keys, time);
  if (i < 0) return {0, 0.0f};
  if (static_cast<size_t>(i) + 1 >= keys.size()) return {i, 0.0f};
  const Key& k = keys[static_cast<size_t>(i)];
  const float span = keys[static_cast<size_t>(i) + 1].time - k.time;
  // With keys at 1 s and 3 s, time 1.5 gives 0.25 before easing. The span test keeps out a
  // division by zero.
  const float t = span > 0 ? std::clamp((time - k.time) / span, 0.0f, 1.0f) : 1.0f;
  return {i, k.curve.Apply(t)};
}

}  // namespace

float Curve::Apply(float t) const {
  switch (kind) {
    case Kind::Linear:
      return t;
    case Kind::Stepped:
      // Holds the earlier value for the whole segment; the next value appears when its own key is
      // reached.
      return t >= 1 ? 1.0f : 0.0f;
    case Kind::Bezier: {
      // x(s) is monotonic for control x in 0..1 (the loader keeps them there): bisect for s.
      float lo = 0, hi = 1, s = t;
      // 24 halvings narrow s to about 0.00000006, close to what a float can resolve near 1.
      for (int i = 0; i < 24; ++i) {
        s = (lo + hi) * 0.5f;
        if (Bezier1D(s, x1, x2) < t)
          lo = s;
        else
          hi = s;
      }
      return Bezier1D((lo + hi) * 0.5f, y1, y2);
    }
  }
  return t;
}

float Animation::Sample(const std::vector<FloatKey>& keys, float time) {
  if (keys.empty()) return 0;
  auto [i, s] = Segment(keys, time);
  const float a = keys[static_cast<size_t>(i)].value;
  // Must come before the next key is read: on the last key the share is 0 and i + 1 would be past
  // the end.
  if (s == 0) return a;
  return a + (keys[static_cast<size_t>(i) + 1].value - a) * s;
}

Vector2 Animation::Sample(const std::vector<Vector2Key>& keys, float time) {
  if (keys.empty()) return {};
  auto [i, s] = Segment(keys, time);
  const Vector2 a = keys[static_cast<size_t>(i)].value;
  if (s == 0) return a;
  return Vector2::Lerp(a, keys[static_cast<size_t>(i) + 1].value, s);
}

Color Animation::Sample(const std::vector<ColorKey>& keys, float time) {
  if (keys.empty()) return Color::White();
  auto [i, s] = Segment(keys, time);
  const Color a = keys[static_cast<size_t>(i)].value;
  if (s == 0) return a;
  return Color::Lerp(a, keys[static_cast<size_t>(i) + 1].value, s);
}

const std::string* Animation::Sample(const std::vector<AttachmentKey>& keys, float time) {
  const int i = KeyAt(keys, time);
  return i < 0 ? nullptr : &keys[static_cast<size_t>(i)].name;
}

bool Animation::KeysSlotAttachment(int slot) const {
  return std::any_of(slots.begin(), slots.end(),
                     [slot](const SlotTimeline& t) { return t.slot == slot && !t.attachment.empty(); });
}

bool Animation::KeysSlotColor(int slot) const {
  return std::any_of(slots.begin(), slots.end(),
                     [slot](const SlotTimeline& t) { return t.slot == slot && !t.color.empty(); });
}

void Animation::Apply(Skeleton& skeleton, float time) const {
  auto& bonesOut = skeleton.bones();
  for (const BoneTimeline& tl : bones) {
    if (tl.bone < 0 || static_cast<size_t>(tl.bone) >= bonesOut.size()) continue;
    Bone& bone = bonesOut[static_cast<size_t>(tl.bone)];
    const BoneData& setup = *bone.data;
    if (!tl.translate.empty()) {
      // Built from the setup pose, not the current value, so repeated calls do not add up: setup x
      // 10 and a key of 3 give 13 every time.
      const Vector2 v = Sample(tl.translate, time);
      bone.x = setup.x + v.x;
      bone.y = setup.y + v.y;
    }
    if (!tl.rotate.empty()) bone.rotation = setup.rotation + Sample(tl.rotate, time);
    if (!tl.scale.empty()) {
      const Vector2 v = Sample(tl.scale, time);
      bone.scaleX = setup.scaleX * v.x;
      bone.scaleY = setup.scaleY * v.y;
    }
  }
  auto& slotsOut = skeleton.slots();
  for (const SlotTimeline& tl : slots) {
    if (tl.slot < 0 || static_cast<size_t>(tl.slot) >= slotsOut.size()) continue;
    Slot& slot = slotsOut[static_cast<size_t>(tl.slot)];
    if (!tl.attachment.empty()) {
      const std::string* keyed = Sample(tl.attachment, time);
      // Before the first key the slot gets its setup attachment, whereas numeric and colour
      // timelines hold their first key there.
      slot.attachment = skeleton.AnimatedAttachment(tl.slot, keyed ? *keyed : slot.data->attachment);
    }
    // Colours replace the slot's colour outright; they are not combined with the setup colour.
    if (!tl.color.empty()) slot.color = Sample(tl.color, time);
  }
}

}  // namespace engine
