#pragma once
// Small makeover levels built in code for the LevelMakeUp tests: the girl as character, a
// spray-bottle tool with a collider and a working point, zones with targets and (for rub
// steps) scratch masks, a main camera and a sound player. Time only moves through the engine's
// clock; the finger through the input layer. Tracked sounds are watched every frame so tests
// can ask which clips started and when.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "makeup/LevelMakeUp.h"
#include "model/LevelServices.h"
#include "model/MakeupStepInfo.h"
#include "model/SelectItemInfo.h"
#include "platform/input/Input.h"
#include "platform/physics2d/CircleCollider2D.h"
#include "platform/render/Camera.h"
#include "platform/render/Image.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "platform/skeleton/AnimationReference.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "play/DragDrop.h"
#include "support/EngineFixture.h"

namespace makeup_test {

using namespace lumora;
using engine::GameObject;
using engine::Vector3;

using testing_support::kFrame;
constexpr double kSlack = 4 * kFrame;  // each wait may end up to a frame late

inline std::shared_ptr<const engine::AnimationReference> Anim(const std::string& skeleton, const std::string& name) {
  return engine::AnimationReference::Make(skeleton, name);
}

// An opaque square picture of `pixels` x `pixels`.
inline std::shared_ptr<engine::Image> Square(int pixels) {
  auto image = std::make_shared<engine::Image>(pixels, pixels);
  for (int y = 0; y < pixels; ++y)
    for (int x = 0; x < pixels; ++x) {
      uint8_t* p = image->PixelAt(x, y);
      p[0] = 220, p[1] = 120, p[2] = 140, p[3] = 255;
    }
  return image;
}

class LevelTest : public testing_support::EngineTest {
 protected:
  LevelTest() {
    GameObject* sound = GameObject::Create("SoundManager");
    sound->SetActive(false);
    auto* manager = sound->AddComponent<SoundManager>();
    manager->soundIntro = "";
    manager->loadAllSoundsAtStart = false;
    sound->SetActive(true);

    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    camera_ = cam->AddComponent<engine::Camera>();
    camera_->orthographicSize = 5;

    root_ = GameObject::Create("Level");
    root_->SetActive(false);  // built like a template: everything is set before anything wakes
    level_ = root_->AddComponent<LevelMakeUp>();
    GameObject* girl = Child(root_, "Girl");
    character_ = girl->AddComponent<engine::SkeletonAnimation>();
    character_->skeletonDataAsset = engine().Service<engine::SkeletonAssets>().Get("girl");
    character_->startingAnimation = "idle";
    level_->character = character_;
    GameObject* fade = Child(root_, "Fade");
    fade_ = fade->AddComponent<engine::SpriteRenderer>();
    fade_->color = {0, 0, 0, 0};
    level_->fadeWin = fade_;
  }

  static GameObject* Child(GameObject* parent, const std::string& name, Vector3 at = {}) {
    GameObject* go = GameObject::Create(name, &parent->transform());
    go->transform().SetLocalPosition(at);
    return go;
  }

  // A tool at `home` with a collider of radius 0.5 and a working point `tip` from its centre.
  // `skeleton` ("" for none) puts a spray-bottle skeleton on it; a first child "Cap" is there
  // to be hidden at the end of a step.
  template <class Tool = DragDrop>
  Tool* MakeTool(const std::string& name, Vector3 home, bool skeleton = true, Vector3 tip = {0, -0.5f, 0}) {
    GameObject* go = Child(root_, name, home);
    Child(go, "Cap");
    auto* tool = go->AddComponent<Tool>();
    tool->moveDistance = 2.5f;  // a 0.1 s fall, a 1/6 s flight
    go->AddComponent<engine::CircleCollider2D>()->radius = 0.5f;
    if (skeleton) {
      auto* s = go->AddComponent<engine::SkeletonAnimation>();
      s->skeletonDataAsset = engine().Service<engine::SkeletonAssets>().Get("spray_bottle");
      s->startingAnimation = "idle";
    }
    tips_[tool] = Child(go, "Tip", tip);
    return tool;
  }
  engine::Transform* Tip(DragDrop* tool) { return &tips_[tool]->transform(); }

  // A zone at `at` whose target is its first child; `maskPixels` > 0 adds a picture of that
  // many pixels (10 per world unit) under a scratch mask with a brush of `brush` pixels.
  MakeupStepInfo* MakeZone(const std::string& name, Vector3 at, int maskPixels = 0, float brush = 3) {
    GameObject* go = Child(root_, name, at);
    Child(go, "Target");
    Child(go, "Second");
    if (maskPixels > 0) {
      GameObject* picture = Child(go, "Picture");
      auto* mask = picture->AddComponent<engine::ScratchMask>();
      mask->SetPicture(Square(maskPixels), 10);
      mask->brushRadius = brush;
    }
    return go->AddComponent<MakeupStepInfo>();
  }

  // The zone's mask, also before the zone wakes.
  static engine::ScratchMask* Mask(MakeupStepInfo* zone) {
    return zone->gameObject()->GetComponentInChildren<engine::ScratchMask>(true);
  }

  MakeupStepData& AddStep(MakeupStep step, MakeupStepType type, DragDrop* tool,
                          const std::vector<MakeupStepInfo*>& zones) {
    MakeupStepData data;
    data.name = std::string(ToString(step));
    data.makeupStep = step;
    data.makeupStepType = type;
    data.tool = tool;
    if (tool) data.origin = Tip(tool);
    for (MakeupStepInfo* z : zones) data.stepInfo.emplace_back(z);
    level_->stepDatas.push_back(std::move(data));
    return level_->stepDatas.back();
  }

  // Wakes the level; it starts on the next frame.
  void StartLevel() {
    root_->SetActive(true);
    bus().RegisterListener(EventID::ChangeBGWin, Recorder("ChangeBGWin"));
    bus().RegisterListener(EventID::WinLevel, Recorder("WinLevel"));
    bus().RegisterListener(EventID::ShowInterBetweenStep, Recorder("ShowInterBetweenStep"));
    bus().RegisterListener(EventID::RequestConfirmItem, Recorder("RequestConfirmItem"));
    bus().RegisterListener(EventID::HideSplash, Recorder("HideSplash"));
    bus().RegisterListener(EventID::SelectItem, EventCallback(this, "SelectItem", [this](const std::any& p) {
                             posted_.push_back("SelectItem");
                             selected_.push_back(std::any_cast<SelectItemInfo>(p));
                           }));
    bus().RegisterListener(EventID::SelectMainItem, EventCallback(this, "SelectMainItem", [this](const std::any& p) {
                             posted_.push_back("SelectMainItem");
                             selected_.push_back(std::any_cast<SelectItemInfo>(p));
                           }));
  }
  static EventDispatcher& bus() { return EventDispatcher::Instance(); }
  EventCallback Recorder(const std::string& name) {
    return EventCallback(this, name, [this, name](const std::any&) { posted_.push_back(name); });
  }

  // --- Driving time ---
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      WatchSounds();
    }
  }
  void Run(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.5)); }
  // Steps until `done` holds; false after `maxSeconds`.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 20) {
    for (int i = 0; i < static_cast<int>(maxSeconds * 60) && !done(); ++i) Step();
    return done();
  }
  bool RunUntilState(GameState state, double maxSeconds = 20) {
    return RunUntil([&] { return level_->gameState == state; }, maxSeconds);
  }
  // Starts the level and runs to the first step's IDLE.
  void PlayToIdle() {
    StartLevel();
    ASSERT_TRUE(RunUntilState(GameState::IDLE));
  }
  double Now() { return clock().time(); }

  // --- The finger ---
  engine::Input& input() { return engine().Service<engine::Input>(); }
  engine::Vector2 Screen(Vector3 world) { return camera_->WorldToScreenPoint(world); }
  // Presses the tool and drags it so that its working point lies on `point`; the finger stays down.
  void DragWorkingPointTo(DragDrop* tool, Vector3 point) {
    const Vector3 at = tool->transform()->position();
    input().InjectDown(Screen(at));
    Step();
    const Vector3 offset = Tip(tool)->position() - at;
    input().InjectMove(Screen(point - offset));
    Step();
  }
  // While the finger holds the tool: moves it so that its working point lies on `point`.
  void MoveWorkingPointTo(DragDrop* tool, Vector3 point) {
    const Vector3 offset = Tip(tool)->position() - tool->transform()->position();
    input().InjectMove(Screen(point - offset));
    Step();
  }
  void Release(DragDrop* tool) {
    input().InjectUp(Screen(tool->transform()->position()));
    Step();
  }

  // --- Sounds ---
  struct Heard {
    double time;
    std::string clip;
  };
  void WatchSounds() {
    std::map<std::string, const void*> now;
    if (SoundManager::State().listSoundPlaying)
      for (const auto& [clip, source] : *SoundManager::State().listSoundPlaying) now[clip] = source.get();
    for (const auto& [clip, source] : now) {
      auto it = tracked_.find(clip);
      if (it == tracked_.end() || it->second != source) heard_.push_back({Now(), clip});
    }
    tracked_ = now;
  }
  bool Playing(const std::string& clip) const {
    return SoundManager::State().listSoundPlaying && SoundManager::State().listSoundPlaying->contains(clip);
  }
  int TimesHeard(const std::string& clip) const {
    return static_cast<int>(
        std::count_if(heard_.begin(), heard_.end(), [&](const Heard& h) { return h.clip == clip; }));
  }
  std::vector<double> WhenHeard(const std::string& clip) const {
    std::vector<double> out;
    for (const Heard& h : heard_)
      if (h.clip == clip) out.push_back(h.time);
    return out;
  }
  size_t IndexOf(const std::string& posted) const {
    auto it = std::find(posted_.begin(), posted_.end(), posted);
    return it == posted_.end() ? posted_.size() : static_cast<size_t>(it - posted_.begin());
  }

  engine::Camera* camera_ = nullptr;
  GameObject* root_ = nullptr;
  LevelMakeUp* level_ = nullptr;
  engine::SkeletonAnimation* character_ = nullptr;
  engine::SpriteRenderer* fade_ = nullptr;
  std::map<DragDrop*, GameObject*> tips_;
  std::vector<std::string> posted_;
  std::vector<SelectItemInfo> selected_;
  std::vector<Heard> heard_;
  std::map<std::string, const void*> tracked_;
};

inline std::string CurrentAnimation(engine::SkeletonAnimation* s) {
  auto entry = s && s->AnimationState() ? s->AnimationState()->GetCurrent(0) : nullptr;
  return entry && entry->animation() ? entry->animation()->name : "";
}

}  // namespace makeup_test
