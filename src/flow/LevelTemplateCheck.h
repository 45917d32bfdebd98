#pragma once
// The load-time check of a stage template of either kind. A makeover level (LevelMakeUp) is
// checked by LevelCheck; a hint-and-drag level (Level) here, for the rules it relies on and
// never checks while it plays. One message per broken rule, naming the template, the object
// path inside it and the rule:
//
//   "Level_8: Level_8 stepDatas[1] (Sunglasses): listSlotChange names attachment \"shades\" for slot \"glasses\", which the character (lena) lacks"
//
// Rules for a Level: at least three steps (the item covers are made for the first three); an
// item group and a character skeleton are set; every step has an item under the item group
// that carries a DragDrop and a 2D collider (else no finger can take it), a target, a positive
// distance for NEAR and FAR; its dependencies name other existing steps, and the counted steps
// can all be won in some order (no step waits, directly or not, for itself); every animation
// the level plays exists on the character; every slot and attachment a step changes exists on
// the character, and a picture attachment's picture exists; every voice clip the level plays
// ("lv" + number + "_intro", "_N", "_N_b", "_N_l" and "lv" + number) exists.
//
// `makeover check-content` checks every template with CheckTemplate.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Prefab;
}  // namespace engine

namespace lumora {

class Level;

class LevelTemplateCheck {
 public:
  // What exists beside the templates: sound clips by name, pictures by their name under
  // assets/images ("props/tray").
  struct Assets {
    std::function<bool(const std::string&)> hasClip;
    std::function<bool(const std::string&)> hasPicture;
  };

  // Checks a hint-and-drag level built from a template; `templateName` ("Level_8") heads every
  // message and gives the number its voice clips carry.
  static std::vector<std::string> Check(const Level& level, const std::string& templateName, const Assets& assets);
  // Builds a copy of the template under an inactive holder (so nothing of it wakes or plays),
  // checks the level its root carries (either kind) and destroys it at the end of the frame. A
  // root with neither kind gives one message saying so.
  static std::vector<std::string> CheckTemplate(const engine::Prefab& levelTemplate, const Assets& assets);
};

}  // namespace lumora
