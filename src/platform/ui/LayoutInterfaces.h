#pragma once
// The two roles in automatic layout. A source reports the size its content wants (a label's
// text, an image's picture, a layout group's children); a controller sets sizes and positions
// of rectangles (a layout group sets its children, a size fitter its own rectangle). Canvases
// run the controllers once per frame after every LateUpdate, widths for the whole tree first,
// then heights, each pass parents before children; SetLayoutHorizontal/Vertical can also be
// called directly to lay out at once. On one object, controllers of their own rectangle (a
// size fitter) run before those of the children (a layout group), so the row is laid out in
// the size it was just given.

namespace engine {

class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  virtual float minWidth() const { return 0; }
  virtual float minHeight() const { return 0; }
  virtual float preferredWidth() const = 0;
  virtual float preferredHeight() const = 0;
};

class LayoutController {
 public:
  virtual ~LayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
  // True for controllers that size their own rectangle.
  virtual bool controlsOwnRect() const { return false; }
};

}  // namespace engine
