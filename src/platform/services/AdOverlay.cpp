/*
 * Draws a test banner or a full-screen test ad from the state of the Services' AdScreen, and turns
 * presses on it into closes and clicks. Drawing and hit testing both compute their rectangles with
 * LayoutFor from the current screen, so what is pressed matches what is seen. A press is claimed
 * when it goes down and stays claimed until release or cancel. The manualClose setting is mirrored
 * into the AdScreen while the overlay is enabled and cleared there when it is disabled.
 */
#include "platform/services/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/Camera.h"
#include "platform/services/Services.h"

namespace engine {
namespace {

void AddRect(DrawList& out, const Rect& r, Color color, int order) {
  const Vector2 corners[4] = {{r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}, {r.x, r.y}};
  out.AddQuad(corners, color, nullptr, /*screenSpace=*/true, 0, order);
}

void AddText(DrawList& out, const std::string& text, const Rect& r, float size, Color color, int order,
             TextAlign align = TextAlign::MiddleCenter) {
  DrawCommand command;
  command.kind = DrawCommand::Kind::Text;
  command.screenSpace = true;
  command.sortingOrder = order;
  command.text.text = text;
  command.text.size = size;
  command.text.rect = r;
  command.text.align = align;
  command.tint = color;
  out.Add(std::move(command));
}

// Any format other than the two named here, even an empty one, is shown as an interstitial.
std::string KindName(const std::string& format) {
  if (format == "REWARDED") return "Rewarded video";
  if (format == "APPOPEN") return "App open ad";
  return "Interstitial";
}

// Null when there is no engine or it has no Services, so drawing, input and disabling can quietly
// do nothing then.
Services* RunningServices() {
  Engine* engine = Engine::TryGet();
  return engine ? engine->FindService<Services>() : nullptr;
}

}  // namespace

// On a 540x960 screen the unit is 54, the close button is 54 wide at x = 469.8, and the banner is
// 67.2 high at y = 892.8. The 50 pixel minimum takes over on screens less than about 714 high.
AdOverlay::Layout AdOverlay::LayoutFor(const Screen& screen) {
  const auto w = static_cast<float>(screen.width);
  const auto h = static_cast<float>(screen.height);
  const float unit = std::min(w, h) / 10.0f;  // a tenth of the short side
  Layout layout;
  layout.full = {0, 0, w, h};
  layout.closeButton = {w - unit * 1.3f, unit * 0.3f, unit, unit};
  const float bannerHeight = std::max(50.0f, h * 0.07f);
  layout.banner = {0, h - bannerHeight, w, bannerHeight};
  return layout;
}

// Every piece gets the same sorting order, so backgrounds are added before the texts that belong
// on them.
void AdOverlay::DrawScreen(DrawList& out) const {
  Services* services = RunningServices();
  if (!services) return;
  const AdScreen& screen = services->screen();
  const Layout layout = LayoutFor(Screen::Current());
  const float unit = layout.closeButton.width;
  const int order = sortingOrder;

  if (const auto& banner = screen.banner(); banner && !screen.isShowing()) {
    AddRect(out, layout.banner, banner->background, order);
    AddText(out, "Test banner  " + banner->network, layout.banner, layout.banner.height * 0.4f, Color::White(), order);
  }

  const FullScreenAdView* ad = screen.current();
  if (!ad) return;
  AddRect(out, layout.full, {0.07f, 0.08f, 0.12f, 1.0f}, order);
  const Rect card{layout.full.width * 0.1f, layout.full.height * 0.25f, layout.full.width * 0.8f,
                  layout.full.height * 0.4f};
  AddRect(out, card, {0.22f, 0.35f, 0.75f, 1.0f}, order);
  AddText(out, "TEST AD", {card.x, card.y + card.height * 0.05f, card.width, card.height * 0.3f}, unit * 0.9f,
          Color::White(), order);
  AddText(out, KindName(ad->format), {card.x, card.y + card.height * 0.38f, card.width, card.height * 0.2f},
          unit * 0.5f, Color::White(), order);
  AddText(out, ad->network + (ad->placement.empty() ? "" : "  ·  " + ad->placement),
          {card.x, card.y + card.height * 0.62f, card.width, card.height * 0.15f}, unit * 0.32f,
          {0.85f, 0.9f, 1.0f, 1.0f}, order);

  const Rect status{0, card.y + card.height + unit * 0.5f, layout.full.width, unit};
  if (!screen.isClosable()) {
    // Rounded up, so 4.2 seconds left reads 5 and the countdown does not show 0 while time
    // remains.
    const int seconds = static_cast<int>(std::ceil(screen.Remaining()));
    const std::string what = ad->format == "REWARDED" ? "Reward in " : "Close in ";
    AddText(out, what + std::to_string(seconds), status, unit * 0.5f, Color::White(), order);
    return;
  }
  if (ad->format == "REWARDED") AddText(out, "Reward granted", status, unit * 0.5f, {1.0f, 0.85f, 0.3f, 1.0f}, order);
  if (manualClose) {
    AddRect(out, layout.closeButton, {0.9f, 0.9f, 0.9f, 1.0f}, order);
    AddText(out, "X", layout.closeButton, unit * 0.6f, Color::Black(), order);
  }
}

bool AdOverlay::OnPointer(const PointerEvent& event) {
  Services* services = RunningServices();
  if (!services) return false;
  AdScreen& screen = services->screen();
  const Layout layout = LayoutFor(Screen::Current());
  const bool covering = screen.isShowing();
  const bool onBanner = screen.banner() && layout.banner.Contains(event.position);
  if (event.phase == PointerPhase::Down) {
    // Decided once per press: a drag that starts on the banner stays claimed after leaving it, and
    // one that starts elsewhere is not picked up when it crosses the banner.
    pressed_ = covering || onBanner;
    return pressed_;
  }
  if (!pressed_) return false;
  // A cancelled press ends without counting as a click or a close.
  if (event.phase == PointerPhase::Cancel) {
    pressed_ = false;
    return true;
  }
  if (event.phase == PointerPhase::Up) {
    pressed_ = false;
    // Releasing a banner press with no full-screen ad showing is swallowed without any action.
    if (!covering) return true;
    // The release position decides, not where the press began. Until the ad is closable, a release
    // on the close button counts as a click like anywhere else.
    if (screen.isClosable() && layout.closeButton.Contains(event.position))
      screen.Close();
    else
      screen.Click();
  }
  return true;
}

void AdOverlay::OnEnable() {
  Input::Get().AddListener(this);
  Services::Get().screen().manualClose = manualClose;
}

// While disabled only the field changes; OnEnable passes it on later.
void AdOverlay::SetManualClose(bool on) {
  manualClose = on;
  if (isActiveAndEnabled()) Services::Get().screen().manualClose = on;
}

void AdOverlay::OnDisable() {
  // Looked up rather than assumed, since the engine or its services may already be gone when this
  // runs.
  if (Engine* engine = Engine::TryGet())
    if (Input* input = engine->FindService<Input>()) input->RemoveListener(this);
  if (Services* services = RunningServices()) services->screen().manualClose = false;
  // Otherwise a press cut off by disabling would still be claimed after the overlay is enabled
  // again.
  pressed_ = false;
}

}  // namespace engine
