/*
 * Follows one finger press at a time through the UI and keeps the list of canvases that can
 * receive it. A Down event lays out the root canvases, finds the topmost raycast target and looks
 * upward from it for the objects that take the press, the click and the drag. Those receivers stay
 * fixed in data_ and clickReceiver_ while later Move events feed the drag, until an Up or Cancel
 * ends the press and clears them. Events outside a press are handed back as not taken, so Move and
 * Up count only after a Down that hit something.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace engine {

namespace {

// The first object from `from` up that has an active, enabled component implementing H.
template <class H>
GameObject* FindReceiver(GameObject* from) {
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (c->isActiveAndEnabled() && !c->isDestroying() && ComponentCast<H>(c.get())) return t->gameObject();
  return nullptr;
}

// Calls `call` on every active, enabled component of `object` implementing H.
template <class H, class Fn>
void Execute(GameObject* object, const char* hook, Fn&& call) {
  // Callers pass receivers straight from a Ref, which may be empty by now, so null simply means no
  // calls.
  if (!object) return;
  const auto components = object->components();  // a handler may add or remove components
  for (const auto& c : components) {
    // Tested again for each component, so one that an earlier handler disabled or destroyed gets
    // no call.
    if (!c->isActiveAndEnabled() || c->isDestroying()) continue;
    if (auto* h = ComponentCast<H>(c.get())) CallHookSafely(*c, hook, [&](Component&) { call(*h); });
  }
}

}  // namespace

// The input service is given a pointer to this object, so the destructor has to take it back.
EventSystem::EventSystem(Engine& engine) : input_(engine.Service<Input>()) { input_.AddListener(this); }

EventSystem::~EventSystem() { input_.RemoveListener(this); }

EventSystem& EventSystem::Get() { return Engine::Get().Service<EventSystem>(); }

// Adding a canvas twice has no effect. The list holds plain pointers, so a canvas must be removed
// before it is destroyed.
void EventSystem::AddCanvas(Canvas* canvas) {
  if (canvas && std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void EventSystem::RemoveCanvas(Canvas* canvas) { std::erase(canvases_, canvas); }

std::vector<Canvas*> EventSystem::RootCanvasesTopmostFirst() const {
  std::vector<Canvas*> roots;
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  // Orders 0, 0 and 5 with serials 1, 2 and 3 come out as serials 3, 2, 1: the higher order first,
  // then the later created.
  std::sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder > b->sortingOrder;
    return a->creationSerial() > b->creationSerial();
  });
  return roots;
}

void EventSystem::UpdateCanvases() {
  const std::vector<Canvas*> roots = RootCanvasesTopmostFirst();
  // Refs are taken before any layout runs, so a canvas that disappears during another one's layout
  // is skipped rather than called through a stale pointer.
  std::vector<Ref<Canvas>> refs(roots.begin(), roots.end());
  for (const Ref<Canvas>& c : refs)
    if (c) c->UpdateLayout();
}

void EventSystem::LateUpdate() { UpdateCanvases(); }

// Hits are collected per canvas in draw order and then appended reversed. If the top canvas draws
// a then b and the one below draws c, the result is b, a, c, so the front element is what the
// finger touches.
std::vector<Graphic*> EventSystem::RaycastAll(Vector2 screen) {
  std::vector<Graphic*> hits;
  for (Canvas* canvas : RootCanvasesTopmostFirst()) {
    std::vector<Graphic*> inCanvas;
    canvas->ForEachGraphic([&](Graphic& g, const UIDrawState& state) {
      if (!g.raycastTarget || !state.blocksRaycasts) return;
      if (state.clipped && !state.clip.Contains(screen)) return;
      if (g.RaycastHit(screen)) inCanvas.push_back(&g);
    });
    hits.insert(hits.end(), inCanvas.rbegin(), inCanvas.rend());  // drawn last = on top
  }
  return hits;
}

Graphic* EventSystem::Raycast(Vector2 screen) {
  const auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front();
}

bool EventSystem::OnPointer(const PointerEvent& event) {
  switch (event.phase) {
    case PointerPhase::Down: {
      if (pressing_) Release(event, true);  // a lost Up: end the old press first
      // Laying out first makes the hit test use current rectangles, including changes made since
      // the last frame's layout.
      UpdateCanvases();
      Graphic* hit = Raycast(event.position);
      if (!hit) return false;
      Press(event, *hit);
      return true;
    }
    case PointerPhase::Move:
      if (!pressing_) return false;
      Move(event);
      return true;
    case PointerPhase::Up:
    case PointerPhase::Cancel:
      if (!pressing_) return false;
      Release(event, event.phase == PointerPhase::Cancel);
      return true;
  }
  return false;
}

void EventSystem::Press(const PointerEvent& event, Graphic& hit) {
  GameObject* target = hit.gameObject();
  pressing_ = true;
  data_ = {};
  data_.position = data_.pressPosition = event.position;
  data_.pointerCurrentRaycast = target;
  data_.eligibleForClick = true;
  // Each receiver is searched for separately, so a press may go to a child while its click or drag
  // goes to a parent.
  GameObject* press = FindReceiver<PointerDownHandler>(target);
  GameObject* click = FindReceiver<PointerClickHandler>(target);
  // Like a click-only control: it is the pressed object even without a down handler.
  data_.pointerPress = press ? press : click;
  data_.pointerDrag = FindReceiver<DragHandler>(target);
  clickReceiver_ = click;
  if (press)
    Execute<PointerDownHandler>(press, "OnPointerDown", [&](PointerDownHandler& h) { h.OnPointerDown(data_); });
}

void EventSystem::Move(const PointerEvent& event) {
  // The delta must be taken before the position is overwritten. Both are kept up to date even when
  // nothing receives drags.
  data_.delta = event.position - data_.position;
  data_.position = event.position;
  GameObject* drag = data_.pointerDrag.get();
  if (!drag) return;
  if (!data_.dragging) {
    bool threshold = true;
    for (const auto& c : drag->components())
      if (auto* h = ComponentCast<DragHandler>(c.get()); h && c->isActiveAndEnabled())
        threshold = threshold && h->useDragThreshold();
    // Distance is measured straight from the press point, not along the path, and exactly the
    // threshold already starts a drag. One handler that opts out lifts the wait for the whole
    // object. With threshold 10, two moves of 6 pixels in one direction start the drag on the
    // second, and that OnDrag carries a delta of 6, not 12.
    if (threshold && Vector2::Distance(event.position, data_.pressPosition) < pixelDragThreshold) return;
    data_.dragging = true;
    // The drag takes over the press: a control under it that only wanted a tap lets go.
    if (GameObject* press = data_.pointerPress.get(); press && press != drag) {
      Execute<PointerUpHandler>(press, "OnPointerUp", [&](PointerUpHandler& h) { h.OnPointerUp(data_); });
      data_.eligibleForClick = false;
      // With the press receiver emptied, Release sends no second OnPointerUp to it. When the
      // dragged object is itself the pressed one, this branch is skipped and a click stays
      // possible.
      data_.pointerPress.reset();
    }
    Execute<DragHandler>(drag, "OnBeginDrag", [&](DragHandler& h) { h.OnBeginDrag(data_); });
  }
  Execute<DragHandler>(data_.pointerDrag.get(), "OnDrag", [&](DragHandler& h) { h.OnDrag(data_); });
}

// The calls go out in the order up, click, end of drag. A cancelled press still gets the up and
// the end of drag, so controls can drop their pressed state, but no click.
void EventSystem::Release(const PointerEvent& event, bool cancelled) {
  data_.delta = event.position - data_.position;
  data_.position = event.position;
  Graphic* hit = Raycast(event.position);
  data_.pointerCurrentRaycast = hit ? hit->gameObject() : nullptr;
  pressing_ = false;
  const PointerEventData data = data_;  // handlers may start a new press through the bot
  if (GameObject* press = data.pointerPress.get())
    Execute<PointerUpHandler>(press, "OnPointerUp", [&](PointerUpHandler& h) { h.OnPointerUp(data); });
  GameObject* clickHere = FindReceiver<PointerClickHandler>(hit ? hit->gameObject() : nullptr);
  // The hit at release must lead up to the same click receiver as the hit at press, so sliding
  // between two children of one button still clicks. The receiver is checked for null first,
  // because two missing receivers would compare equal.
  if (!cancelled && data.eligibleForClick && clickReceiver_ && clickHere == clickReceiver_.get())
    Execute<PointerClickHandler>(clickHere, "OnPointerClick", [&](PointerClickHandler& h) { h.OnPointerClick(data); });
  if (data.dragging)
    Execute<DragHandler>(data.pointerDrag.get(), "OnEndDrag", [&](DragHandler& h) { h.OnEndDrag(data); });
  clickReceiver_.reset();
  data_ = {};
}

}  // namespace engine
