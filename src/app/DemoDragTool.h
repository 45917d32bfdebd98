#pragma once
// The demo scene's tool: press it, drag it anywhere, let go. It keeps the point where it was
// grabbed under the finger and reports each drop on the log, so a person (or the window test
// driving real X events) can see where it landed:
//   "[DemoDragTool] 'Tool' dropped at (1.23, -0.50)"

#include <string>

#include "platform/physics2d/PointerHandler2D.h"
#include "platform/scene/Component.h"

namespace lumora {

class DemoDragTool : public engine::Component, public engine::PointerHandler2D {
 public:
  float liftScale = 1.15f;  // the tool grows a little while held

  bool dragging() const { return dragging_; }
  int drops() const { return drops_; }

  void OnPointerDown2D(engine::Vector3 world) override;
  void OnPointerDrag2D(engine::Vector3 world) override;
  void OnPointerUp2D(engine::Vector3 world) override;
  std::string TypeName() const override { return "DemoDragTool"; }

 private:
  engine::Vector3 grab_{};  // tool position minus finger, kept while dragging
  engine::Vector3 restScale_{1, 1, 1};
  bool dragging_ = false;
  int drops_ = 0;
};

}  // namespace lumora
