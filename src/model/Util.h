#pragma once
// Starting skeleton animations and asking for their lengths without letting a bad name or a
// missing skeleton stop the caller: every failure is logged here and the skeleton keeps
// playing what it played before. Track 0 is the only track; starting an animation replaces
// the current one. Also the connectivity test the screens use.

#include <string>

namespace engine {
class AnimationReference;
class SkeletonAnimation;
class SkeletonGraphic;
}  // namespace engine

namespace lumora {

class Util {
 public:
  // Plays `animName` on `anim`, looping or not, at `timeScale`. With `isSkip` (and not
  // looping) the animation is set once more and jumped to its end, so the skeleton shows its
  // last pose at once. Failures are logged as their text.
  static void DisplaySpineAnim(const std::string& animName, engine::SkeletonAnimation* anim, bool isLoop,
                               float timeScale = 1, bool isSkip = false);
  // Plays the referenced animation. A reference made for another skeleton asset is looked up
  // on `anim` by the reference's own name, and `isSkip` is ignored on that path. Failures are
  // logged as "[SPINE] " and their text.
  static void DisplaySpineAnim(const engine::AnimationReference* animName, engine::SkeletonAnimation* anim, bool isLoop,
                               float timeScale = 1, bool isSkip = false);
  // A skeleton drawn in the user interface: plays `animName` (no skip). Failures are logged.
  static void DisplaySpineAnim(const std::string& animName, engine::SkeletonGraphic* anim, bool isLoop,
                               float timeScale = 1);

  // The animation's duration in seconds (0 for a negative one). An unknown name or a missing
  // skeleton is logged and gives 0, so a caller waiting for it goes on at once.
  static float GetSpineAnimDuration(const std::string& animName, engine::SkeletonAnimation* anim);
  static float GetSpineAnimDuration(const std::string& animName, engine::SkeletonGraphic* anim);

  // Whether the device reaches the network: true unless the platform reports it not
  // reachable (carrier data and a local network both count). Asks nothing of the network.
  static bool InternetConnection();
};

}  // namespace lumora
