#pragma once
// The UI's pointer listener (priority 0: before the world) and the registry of canvases of one
// engine; created with the first canvas. A press that lands on a raycast target of any canvas
// is the UI's, whatever it hits: the world never sees that press, its drags or its release.
// A press on no raycast target (or only on ones under a fade group that lets raycasts through)
// goes on to the world. See EventInterfaces.h for the calls of one press.
//
// Topmost first: canvases by sortingOrder (higher first; at equal order the later created),
// and inside a canvas the graphic drawn last.

#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/Object.h"
#include "platform/ui/EventInterfaces.h"

namespace engine {

class Canvas;
class Graphic;

class EventSystem : public Subsystem, public PointerListener {
 public:
  static constexpr int kPriority = 0;

  explicit EventSystem(Engine& engine);
  ~EventSystem() override;
  static EventSystem& Get();

  // Screen pixels the finger must travel before a press becomes a drag.
  float pixelDragThreshold = 10;

  // --- Canvases (they register themselves while enabled) ---
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);
  std::vector<Canvas*> RootCanvasesTopmostFirst() const;
  // Lays out every root canvas now (also done after every LateUpdate).
  void UpdateCanvases();

  // --- Queries ---
  // Raycast targets under the screen point (pixels, origin top-left), topmost first.
  std::vector<Graphic*> RaycastAll(Vector2 screen);
  Graphic* Raycast(Vector2 screen);
  bool IsPointerOverUI(Vector2 screen) { return Raycast(screen) != nullptr; }
  // The press being followed, if any (its receiver of up and click).
  GameObject* pressedObject() const { return data_.pointerPress.get(); }
  bool isPressing() const { return pressing_; }

  int pointerPriority() const override { return kPriority; }
  bool OnPointer(const PointerEvent& event) override;
  void LateUpdate() override;

 private:
  void Press(const PointerEvent& event, Graphic& hit);
  void Move(const PointerEvent& event);
  void Release(const PointerEvent& event, bool cancelled);

  Input& input_;
  std::vector<Canvas*> canvases_;
  bool pressing_ = false;
  PointerEventData data_;
  Ref<GameObject> clickReceiver_;  // the object that would take the click of this press
};

}  // namespace engine
