/*
 * Runs the drawing pass of a frame: world renderers append their commands first, then the screen
 * drawers, and the sorted list goes to the backend together with the main camera's view. One list
 * member is cleared and refilled by every BuildFrame, so a reference taken from an earlier call
 * shows the newer content. An exception derived from std::exception costs only the component that
 * threw it; the others still draw.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/scene/GameObject.h"

namespace engine {

RenderSystem& RenderSystem::Get() { return Engine::Get().Service<RenderSystem>(); }

void RenderSystem::ReportFailure(Component& c, const char* what) {
  for (const Ref<Component>& r : reported_)
    if (r.get() == &c) return;
  // References that have become null are dropped only when a new failure is added, which keeps the
  // list from filling up with dead entries.
  std::erase_if(reported_, [](const Ref<Component>& r) { return !r; });
  reported_.emplace_back(&c);
  Log::Error("[Render] " + c.TypeName() + " on '" + c.gameObject()->transform().Path() +
             "' failed to draw: " + what);
}

const DrawList& RenderSystem::BuildFrame() {
  list_.Clear();
  Scene& scene = engine_.scene();
  for (Renderer* r : scene.FindObjectsOfType<Renderer>()) {
    if (r->drawnBySkeleton) continue;  // drawn inside its skeleton's draw order
    try {
      // Commands appended before a throw stay in the list; nothing is rolled back.
      r->Draw(list_);
    } catch (const std::exception& e) {
      ReportFailure(*r, e.what());
    }
  }
  std::vector<ScreenDrawer*> drawers = scene.FindObjectsOfType<ScreenDrawer>();
  std::stable_sort(drawers.begin(), drawers.end(),
                   [](const ScreenDrawer* a, const ScreenDrawer* b) { return a->sortingOrder < b->sortingOrder; });
  for (ScreenDrawer* d : drawers) {
    try {
      d->DrawScreen(list_);
    } catch (const std::exception& e) {
      ReportFailure(*d, e.what());
    }
  }
  list_.Sort();
  return list_;
}

FrameView RenderSystem::CurrentView() const {
  FrameView view;
  const Screen& screen = Screen::Current();
  view.width = screen.width;
  view.height = screen.height;
  // Without a main camera the background, eye and scale keep FrameView's defaults.
  if (const Camera* camera = Camera::main()) {
    view.hasCamera = true;
    view.background = camera->backgroundColor;
    view.eye = camera->transform()->position().xy();
    view.pixelsPerUnit = camera->pixelsPerUnit();
  }
  return view;
}

void RenderSystem::Render() {
  // Every frame, drawn or not: pictures no screen or level has shown for a while let go.
  Sprite::ReleaseUnusedPictures();
  if (!backend_) return;
  BuildFrame();
  backend_->DrawFrame(list_, CurrentView());
  ++framesDrawn_;
}

}  // namespace engine
