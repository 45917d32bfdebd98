#pragma once
// A small skeleton with round numbers, for tests that check exact poses.
//   root -- arm (x 1, rotated 90) -- hand (x 2 along the arm, scaleX 2)
//   slots: body (root, "box"), hand (hand, "dot", red)
//   skins: default, "red" (another "box")
//   animations: move (root x 0 -> 4 over 2 s), turn (arm stepped 0 -> 90 at 0.5 s, 1 s long),
//               blink (hand: star, nothing at 0.5 s; colour white -> clear over 1 s)

#include <memory>
#include <string>

#include "platform/skeleton/SkeletonData.h"

namespace testing_support {

inline constexpr const char* kArmSkeleton = R"({
  "_note": "keys starting with an underscore are skipped",
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "x": 1, "rotation": 90 },
    { "name": "hand", "parent": "arm", "x": 2, "scaleX": 2 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "box" },
    { "name": "hand", "bone": "hand", "attachment": "dot", "color": "#ff0000" }
  ],
  "skins": {
    "default": {
      "body": { "box": { "type": "rect", "width": 2, "height": 1 } },
      "hand": {
        "dot": { "type": "ellipse", "width": 0.5, "height": 0.5 },
        "star": { "type": "polygon", "points": [[0, 1], [0.3, 0.3], [1, 0], [0.3, -0.3], [0, -1], [-0.3, -0.3], [-1, 0], [-0.3, 0.3]] }
      }
    },
    "red": { "body": { "box": { "type": "rect", "width": 2, "height": 1, "fill": "#ff0000" } } }
  },
  "animations": {
    "move": { "bones": { "root": { "translate": [ { "time": 0, "x": 0 }, { "time": 2, "x": 4 } ] } } },
    "turn": { "duration": 1, "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0, "curve": "stepped" }, { "time": 0.5, "angle": 90 } ] } } },
    "blink": { "duration": 1, "slots": { "hand": {
      "attachment": [ { "time": 0, "name": "star" }, { "time": 0.5, "name": null } ],
      "color": [ { "time": 0, "color": "#ffffff" }, { "time": 1, "color": "#00000000" } ] } } }
  }
})";

inline std::shared_ptr<engine::SkeletonData> ArmSkeleton(const std::string& source = "arm.json") {
  return engine::SkeletonData::Parse(kArmSkeleton, source);
}

}  // namespace testing_support
