#pragma once
// A small level stage for the play objects: an orthographic main camera at the world origin
// (540 x 960 screen, 96 pixels per unit), the game's sound player with the project's clips, and
// helpers that press, move and lift the pointer at world points through the engine's input.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "platform/input/Input.h"
#include "platform/math/Math.h"
#include "platform/physics2d/BoxCollider2D.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

namespace play_test {

// Records every post of one event.
class BusProbe {
 public:
  explicit BusProbe(lumora::EventID id) : id_(id) {
    lumora::EventDispatcher::Instance().RegisterListener(
        id_, lumora::EventCallback(this, "BusProbe", [this](const std::any& a) {
          posts.push_back(a);
          if (onPost) onPost(a);
        }));
  }
  ~BusProbe() {
    if (auto* bus = lumora::EventDispatcher::TryGetInstance())
      bus->RemoveListener(id_, lumora::EventCallback(this, "BusProbe", {}));
  }
  BusProbe(const BusProbe&) = delete;
  BusProbe& operator=(const BusProbe&) = delete;

  std::vector<std::any> posts;
  std::function<void(const std::any&)> onPost;

 private:
  lumora::EventID id_;
};

class PlayTest : public testing_support::EngineTest {
 protected:
  PlayTest() {
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    camera_ = cam->AddComponent<engine::Camera>();
    camera_->orthographicSize = 5;

    engine::GameObject* sound = engine::GameObject::Create("SoundManager");
    sound->SetActive(false);
    sound->AddComponent<lumora::SoundManager>()->soundIntro = "";
    sound->SetActive(true);
    Frames(1);
  }

  engine::Vector2 ScreenOf(engine::Vector3 world) const { return camera_->WorldToScreenPoint(world); }
  void Down(engine::Vector3 world) { engine::Input::Get().InjectDown(ScreenOf(world)); }
  void Move(engine::Vector3 world) { engine::Input::Get().InjectMove(ScreenOf(world)); }
  void Up(engine::Vector3 world) { engine::Input::Get().InjectUp(ScreenOf(world)); }

  // A tracked sound of that name is playing now.
  static bool Tracked(const std::string& name) {
    return lumora::SoundManager::State().listSoundPlaying &&
           lumora::SoundManager::State().listSoundPlaying->contains(name);
  }

  // An object at `world` with a 1 x 1 box collider and a tag.
  static engine::GameObject* Box(const std::string& name, engine::Vector3 world, const std::string& tag = "Untagged",
                                 engine::Vector2 size = {1, 1}) {
    engine::GameObject* o = engine::GameObject::Create(name);
    o->SetTag(tag);
    o->transform().SetPosition(world);
    o->AddComponent<engine::BoxCollider2D>()->size = size;
    return o;
  }

  engine::Camera* camera_ = nullptr;
};

// Vectors compared to a few thousandths of a unit.
inline void ExpectNear(engine::Vector3 actual, engine::Vector3 expected, float tolerance = 2e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace play_test
