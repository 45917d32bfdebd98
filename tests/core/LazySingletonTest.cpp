// The singleton bases: creation on first use, one registered instance, recreation after
// destruction, the persistent form's refusal after destruction, and a clean slate per engine.
#include <gtest/gtest.h>

#include <string>

#include "core/EventDispatcher.h"
#include "core/LazySingleton.h"
#include "core/PersistentLazySingleton.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::GameObject;
using engine::LogLevel;
using engine::Ref;

namespace {

constexpr const char* kRefusal = "[Singleton] Singleton was already destroyed by quiting game. Returning null";

class Keeper : public PersistentLazySingleton<Keeper> {
 public:
  int value = 0;
};

// Removes its handler in OnDisable through Instance(), as every part of the game does.
class Subscriber : public engine::Component {
 public:
  void OnEnable() override { EventDispatcher::Instance().RegisterListener(EventID::ShowHome, Handler()); }
  void OnDisable() override { EventDispatcher::Instance().RemoveListener(EventID::ShowHome, Handler()); }
  void OnDestroy() override {
    if (Keeper* k = Keeper::Instance()) k->value = -1;
  }
  int heard = 0;

 private:
  EventCallback Handler() {
    return EventCallback(this, "OnShowHome", [this](const std::any&) { ++heard; });
  }
};

using SingletonTest = testing_support::EngineTest;

size_t HandlerCount(EventID id) {
  size_t n = 0;
  for (EventType tier : {EventType::Early, EventType::Normal, EventType::Late}) {
    const auto& map = EventDispatcher::Instance().Listeners(tier);
    if (auto found = map.find(id); found != map.end()) n += found->second->size();
  }
  return n;
}

}  // namespace

TEST_F(SingletonTest, InstanceMakesAnObjectNamedAfterTheTypeOnceAndRecreatesItAfterDestruction) {
  EXPECT_EQ(EventDispatcher::TryGetInstance(), nullptr);
  EventDispatcher& first = EventDispatcher::Instance();
  GameObject* object = GameObject::Find("EventDispatcher");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetComponent<EventDispatcher>(), &first);
  EXPECT_EQ(&EventDispatcher::Instance(), &first);
  EXPECT_EQ(engine().scene().objectCount(), 1u);

  first.RegisterListener(EventID::InitLevel, EventCallback(this, "old", [](const std::any&) {}));
  Ref<EventDispatcher> old = &first;
  GameObject::Destroy(object);
  Frames(1);
  ASSERT_FALSE(old);
  EXPECT_EQ(EventDispatcher::TryGetInstance(), nullptr) << "the slot is cleared with the instance";

  EventDispatcher& fresh = EventDispatcher::Instance();
  EXPECT_NE(GameObject::Find("EventDispatcher"), nullptr);
  for (EventType tier : {EventType::Early, EventType::Normal, EventType::Late})
    EXPECT_TRUE(fresh.Listeners(tier).empty()) << "a new bus starts with empty maps";
}

TEST_F(SingletonTest, APlacedInstanceRegistersAndALaterCopyDestroysOnlyItself) {
  GameObject* placed = GameObject::Create("Managers");
  auto* bus = placed->AddComponent<EventDispatcher>();
  EXPECT_EQ(&EventDispatcher::Instance(), bus) << "no new object when one is in the scene";

  GameObject* other = GameObject::Create("Copy");
  other->AddComponent<EventDispatcher>();
  EXPECT_EQ(other->GetComponent<EventDispatcher>(), nullptr) << "the copy is on its way out";
  Frames(1);
  EXPECT_EQ(other->components().size(), 0u);
  EXPECT_EQ(GameObject::Find("Copy"), other) << "its object stays";
  EXPECT_EQ(&EventDispatcher::Instance(), bus);
  EXPECT_EQ(engine().scene().objectCount(), 2u);
}

TEST_F(SingletonTest, PersistentInstanceSurvivesSceneChangesAndRefusesAfterDestruction) {
  Keeper* keeper = Keeper::Instance();
  ASSERT_NE(keeper, nullptr);
  GameObject* object = GameObject::Find("Keeper");
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->persistent());
  engine().scene().Clear();
  EXPECT_EQ(Keeper::Instance(), keeper);

  GameObject::Destroy(object);
  Frames(1);
  EXPECT_TRUE(Keeper::IsSingletonDestroyed());
  EXPECT_EQ(Keeper::Instance(), nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Warning, kRefusal), 1u);
  EXPECT_EQ(engine().scene().objectCount(), 0u) << "nothing is made again";

  GameObject* late = GameObject::Create("Late");
  late->AddComponent<Keeper>();
  EXPECT_EQ(late->GetComponent<Keeper>(), nullptr) << "a copy made after the end destroys itself";
  EXPECT_EQ(Keeper::TryGetInstance(), nullptr);
}

TEST_F(SingletonTest, ANewEngineStartsWithEmptySlotsAndTheFlagCleared) {
  Keeper::Instance()->value = 5;
  EventDispatcher::Instance().RegisterListener(EventID::Replay, EventCallback(this, "r", [](const std::any&) {}));
  Restart();  // the old engine destroys the keeper: singletonDestroyed is set on the way down
  EXPECT_FALSE(Keeper::IsSingletonDestroyed());
  EXPECT_EQ(Keeper::TryGetInstance(), nullptr);
  Keeper* again = Keeper::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->value, 0);
  EXPECT_EQ(HandlerCount(EventID::Replay), 0u);
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(SingletonTest, PartsStillReachTheBusWhileTheEngineShutsDown) {
  // Made after the bus, so the bus is released first at shutdown and the subscriber's
  // OnDisable asks Instance() for a bus that is gone; the persistent keeper refuses politely.
  EventDispatcher::Instance();
  Keeper::Instance();
  auto* sub = GameObject::Create("Sub")->AddComponent<Subscriber>();
  EventDispatcher::Instance().PostEvent(EventID::ShowHome);
  EXPECT_EQ(sub->heard, 1);
  EXPECT_EQ(HandlerCount(EventID::ShowHome), 1u);
  const size_t before = engine().scene().objectCount();
  Restart();
  EXPECT_EQ(engine().scene().objectCount(), 0u) << "nothing from the old engine leaks into the new one";
  EXPECT_EQ(before, 3u);
  EXPECT_EQ(HandlerCount(EventID::ShowHome), 0u);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST(SingletonName, IsTheTypeNameWithoutNamespaces) {
  EXPECT_EQ(detail::SingletonObjectName(typeid(EventDispatcher)), "EventDispatcher");
  EXPECT_EQ(detail::SingletonObjectName(typeid(Keeper)), "Keeper");
}

namespace {
// Notes whether the engine said it was shutting down when this component went.
class ShutdownWitness : public engine::Component {
 public:
  bool* sawShutdown = nullptr;
  void OnDestroy() override { *sawShutdown = engine::Engine::Get().shuttingDown(); }
};
}  // namespace

// Two engine facilities: a hook per new engine (component registries use it), and a flag that
// tells teardown apart from an ordinary destruction.
TEST(EngineHooks, CreatedHookRunsForEveryLaterEngineWhichIsAlreadyCurrent) {
  std::vector<engine::Engine*> seen;
  static std::vector<engine::Engine*>* sink = nullptr;  // the hook outlives this test
  sink = &seen;
  engine::Engine::AddCreatedHook([](engine::Engine& e) {
    if (sink) sink->push_back(&e);
  });
  bool sawShutdown = false;
  {
    engine::Engine first;
    EXPECT_EQ(seen, std::vector<engine::Engine*>{&first});
    EXPECT_EQ(engine::Engine::TryGet(), &first);
    GameObject::Create("w")->AddComponent<ShutdownWitness>()->sawShutdown = &sawShutdown;
    EXPECT_FALSE(first.shuttingDown());
  }
  EXPECT_TRUE(sawShutdown);
  {
    engine::Engine second;
    EXPECT_EQ(seen.size(), 2u);
  }
  sink = nullptr;
}
