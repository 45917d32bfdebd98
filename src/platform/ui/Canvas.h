#pragma once
// The root of a UI tree in screen-space overlay: its rectangle covers the screen, in canvas
// units (screen pixels divided by the scale factor of a CanvasScaler on the same object), and
// its object is placed so that canvas world space is screen pixels with y up from the bottom.
// It draws every graphic of its subtree, depth first in hierarchy order, after the world, with
// its sortingOrder (higher on top). A canvas inside another canvas is a plain rectangle of it.
//
// Each frame, after every LateUpdate, the root canvases (through the EventSystem) size
// themselves for the screen and run the layout controllers of their trees; between frames,
// Canvas::ForceUpdateCanvases does the same at once.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/math/Math.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphic.h"

namespace engine {

class RectTransform;

class Canvas : public ScreenDrawer {
 public:
  Canvas();

  // Screen pixels per canvas unit; the CanvasScaler on the object sets it, else it stays as set.
  float scaleFactor = 1;
  // Root only: the whole canvas is drawn under the world (a full-screen background behind the
  // level), still in sortingOrder among such canvases. Its graphics still take the finger
  // unless they are not raycast targets.
  bool behindWorld = false;

  bool isRootCanvas() const;
  Canvas* rootCanvas();  // the outermost canvas above (this one when it is a root)
  RectTransform* rectTransform() const;
  uint64_t creationSerial() const { return serial_; }

  // Screen pixels (origin top-left) <-> canvas world space (pixels, origin bottom-left).
  static Vector3 ScreenToUIWorld(Vector2 screen);
  static Vector2 UIWorldToScreen(Vector3 world);

  // Root only: fit the screen, run layout controllers (widths, then heights), place rectangles.
  void UpdateLayout();
  static void ForceUpdateCanvases();

  // Every enabled graphic of an active object in this root's tree, in draw order.
  void ForEachGraphic(const std::function<void(Graphic&, const UIDrawState&)>& fn) const;

  void DrawScreen(DrawList& out) const override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  std::string TypeName() const override { return "Canvas"; }

 private:
  uint64_t serial_;
};

}  // namespace engine
