/*
 * Lays out, walks and draws the UI under a canvas. UpdateLayout fits the root rect to the screen,
 * runs the layout controllers and then places the active RectTransforms. ForEachGraphic visits
 * graphics parents first, with the alpha, input and clip state they inherit, and DrawScreen uses
 * that walk to fill a draw list. Layout and drawing start only from a root canvas, whose pass also
 * covers canvases nested in it. A canvas is registered with the EventSystem between OnEnable and
 * OnDisable.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutInterfaces.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"

namespace engine {

static uint64_t NextCanvasSerial() {
  // Counting starts at 1, and the atomic increment gives canvases distinct serials even when they
  // are made on different threads.
  static std::atomic<uint64_t> next{1};
  return next++;
}

Canvas::Canvas() : serial_(NextCanvasSerial()) {}

bool Canvas::isRootCanvas() const {
  const Transform* parent = transform() ? transform()->parent() : nullptr;
  // The search starts at the parent, so this canvas cannot find itself.
  return !parent || !parent->gameObject()->GetComponentInParent<Canvas>();
}

// Climbs to the top without stopping at the first match, so the outermost canvas wins; with none
// above, the result is this one.
Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  return root;
}

RectTransform* Canvas::rectTransform() const {
  return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

// Flips y between a top-left and a bottom-left origin: on a screen 1080 high, y 100 becomes 980.
// UIWorldToScreen applies the same flip to go back, dropping z.
Vector3 Canvas::ScreenToUIWorld(Vector2 screen) {
  return {screen.x, static_cast<float>(Screen::Current().height) - screen.y, 0};
}

Vector2 Canvas::UIWorldToScreen(Vector3 world) {
  return {world.x, static_cast<float>(Screen::Current().height) - world.y};
}

void Canvas::Awake() {
  // UpdateLayout does nothing without a RectTransform, so one is added when absent.
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() { Engine::Get().Service<EventSystem>().AddCanvas(this); }

void Canvas::OnDisable() {
  // Looks the service up and does nothing when there is none.
  if (auto* events = Engine::Get().FindService<EventSystem>()) events->RemoveCanvas(this);
}

namespace {

// Visits parents before children. Testing activeSelf is enough because the walk never descends
// into an inactive object; the caller checks the ancestors of the starting one. The child count is
// read afresh each time, since fn may change the hierarchy.
template <class Fn>
void ForEachActive(Transform& t, Fn& fn) {
  if (!t.gameObject()->activeSelf()) return;
  fn(*t.gameObject());
  for (size_t i = 0; i < t.children().size(); ++i) ForEachActive(*t.children()[i], fn);
}

// Places every active RectTransform under `t`, parents first, each from its parent's rect
// worked out once on the way down (what Apply does, without climbing to the root for each).
void PlaceAll(Transform& t, const Rect* parent) {
  GameObject& object = *t.gameObject();
  if (!object.activeSelf()) return;
  RectTransform* r = object.GetComponent<RectTransform>();
  Rect own{};
  if (r) {
    r->ApplyWithin(parent);
    own = r->RectWithin(parent);
  }
  // An object without a RectTransform breaks the chain: its children are placed with no parent
  // rect.
  for (size_t i = 0; i < t.children().size(); ++i) PlaceAll(*t.children()[i], r ? &own : nullptr);
}

// Rects that do not overlap give a zero size, not a negative one: spans 0 to 10 and 20 to 25 yield
// x 20 and width 0.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Takes the state by value, so what a group or mask changes reaches this object and its
// descendants but not its siblings. Components are scanned twice: the first scan settles the
// state, so a group or mask also affects graphics listed before it on the same object.
void VisitGraphics(const GameObject& object, UIDrawState state,
                   const std::function<void(Graphic&, const UIDrawState&)>& fn) {
  if (!object.activeSelf()) return;
  for (const auto& c : object.components()) {
    if (!c->enabled() || c->isDestroying()) continue;
    if (auto* g = ComponentCast<CanvasGroup>(c.get())) {
      // A group at alpha 0.5 under another at 0.5 gives 0.25; one that ignores its parents starts
      // afresh at 0.5.
      if (g->ignoreParentGroups) {
        state.alpha = g->alpha;
        state.blocksRaycasts = g->blocksRaycasts;
        state.interactable = g->interactable;
      } else {
        state.alpha *= g->alpha;
        state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
        state.interactable = state.interactable && g->interactable;
      }
    } else if (ComponentCast<RectMask2D>(c.get())) {
      if (const auto* rt = object.GetComponent<RectTransform>()) {
        const Rect r = rt->ScreenRect();
        // Nested masks can only narrow the clip; the first one sets it.
        state.clip = state.clipped ? Intersect(state.clip, r) : r;
        state.clipped = true;
      }
    }
  }
  for (const auto& c : object.components())
    if (auto* g = ComponentCast<Graphic>(c.get()); g && c->isActiveAndEnabled() && !c->isDestroying()) fn(*g, state);
  const auto& children = object.transform().children();
  for (size_t i = 0; i < children.size(); ++i) VisitGraphics(*children[i]->gameObject(), state, fn);
}

}  // namespace

void Canvas::ForEachGraphic(const std::function<void(Graphic&, const UIDrawState&)>& fn) const {
  if (!gameObject() || !gameObject()->activeInHierarchy()) return;
  UIDrawState state;
  state.sortingOrder = sortingOrder;
  // Groups above a root canvas still count (a screen manager may fade the whole UI).
  if (const Transform* parent = transform()->parent()) {
    state.alpha = CanvasGroup::AlphaFor(*parent->gameObject());
    state.blocksRaycasts = CanvasGroup::BlocksRaycastsFor(*parent->gameObject());
    state.interactable = CanvasGroup::InteractableFor(*parent->gameObject());
  }
  VisitGraphics(*gameObject(), state, fn);
}

void Canvas::UpdateLayout() {
  if (!isRootCanvas() || !gameObject()->activeInHierarchy()) return;
  RectTransform* rt = rectTransform();
  if (!rt) return;
  const Screen& screen = Screen::Current();
  if (const CanvasScaler* scaler = gameObject()->GetComponent<CanvasScaler>(); scaler && scaler->enabled())
    scaleFactor = scaler->ComputeScaleFactor(screen);
  // The scale divides the screen size below, so zero or negative values fall back to 1.
  if (scaleFactor <= 0) scaleFactor = 1;
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0.5f, 0.5f};
  // At scale 2 a 1920 by 1080 screen gives a rect of 960 by 540, which the local scale of 2
  // stretches back over the whole screen, centred on (960, 540).
  rt->sizeDelta = {w / scaleFactor, h / scaleFactor};
  rt->anchoredPosition = {w * 0.5f, h * 0.5f};
  transform()->SetLocalScale({scaleFactor, scaleFactor, 1});
  rt->Apply();

  // Own-rectangle controllers first, then the ones that arrange children.
  auto run = [](GameObject& o, bool horizontalPass) {
    // Objects without a layout controller leave here, which spares them the copy of the component
    // list.
    if (std::none_of(o.components().begin(), o.components().end(),
                     [](const auto& c) { return ComponentCast<LayoutController>(c.get()) != nullptr; }))
      return;
    const auto components = o.components();  // a controller may add or remove components
    for (int own = 1; own >= 0; --own)
      for (const auto& comp : components) {
        auto* c = ComponentCast<LayoutController>(comp.get());
        // Checked again for every component, as a controller that ran earlier may have disabled or
        // destroyed this one.
        if (!c || comp->isDestroying() || !comp->enabled() || c->controlsOwnRect() != (own == 1)) continue;
        if (horizontalPass)
          c->SetLayoutHorizontal();
        else
          c->SetLayoutVertical();
      }
  };
  auto horizontal = [&run](GameObject& o) { run(o, true); };
  auto vertical = [&run](GameObject& o) { run(o, false); };
  // The horizontal pass finishes for the whole tree before the vertical one starts, so heights can
  // depend on settled widths.
  ForEachActive(*transform(), horizontal);
  ForEachActive(*transform(), vertical);
  // A root canvas may still sit under a plain RectTransform; its rect is then the parent rect for
  // placement.
  const RectTransform* above = rt->parentRect();
  const Rect aboveRect = above ? above->rect() : Rect{};
  PlaceAll(*transform(), above ? &aboveRect : nullptr);
}

// Does nothing when there is no engine or no EventSystem.
void Canvas::ForceUpdateCanvases() {
  if (Engine* e = Engine::TryGet())
    if (auto* events = e->FindService<EventSystem>()) events->UpdateCanvases();
}

void Canvas::DrawScreen(DrawList& out) const {
  if (!isRootCanvas()) return;
  // The list may already hold commands from elsewhere; remembering its size lets the loop below
  // mark only those added by this canvas.
  const size_t first = out.commands().size();
  ForEachGraphic([&out](Graphic& g, const UIDrawState& state) { g.DrawUI(out, state); });
  if (behindWorld)
    for (size_t i = first; i < out.commands().size(); ++i) out.commands()[i].behindWorld = true;
}

}  // namespace engine
