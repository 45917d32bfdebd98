#pragma once
// The Render phase of the frame: gathers what every active Renderer (world) and ScreenDrawer
// (UI canvases) draws, sorts it and hands it to the backend. Without a backend nothing is
// gathered at all, so a run without rendering costs nothing here.
//
// Order on screen: world commands by (sorting layer, order in layer, submission), where
// renderers submit in the order their components were created; then screen commands, the
// drawers taken by their sortingOrder (stable), each drawing its subtree in order.

#include <cstdint>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/RenderBackend.h"
#include "platform/scene/Engine.h"

namespace engine {

class RenderSystem : public Subsystem {
 public:
  explicit RenderSystem(Engine& engine) : engine_(engine) {}
  static RenderSystem& Get();

  // The backend that shows frames; not owned. nullptr turns drawing off.
  void SetBackend(RenderBackend* backend) { backend_ = backend; }
  RenderBackend* backend() const { return backend_; }

  // Gathers and sorts this frame's list (also usable without a backend, by tests and tools).
  const DrawList& BuildFrame();
  // The main camera's view of the current screen.
  FrameView CurrentView() const;
  const DrawList& lastFrame() const { return list_; }
  int64_t framesDrawn() const { return framesDrawn_; }

  void Render() override;

 private:
  Engine& engine_;
  RenderBackend* backend_ = nullptr;
  DrawList list_;
  int64_t framesDrawn_ = 0;
  // Components whose drawing failed, so each is logged once and not every frame.
  std::vector<Ref<Component>> reported_;
  void ReportFailure(Component& c, const char* what);
};

}  // namespace engine
