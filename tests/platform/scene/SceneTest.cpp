// Lifecycle order, activation, deferred destruction and weak handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Where the recorders write. It is null outside a SceneTest, and they then record nothing.
std::vector<std::string>* g_calls = nullptr;

// Notes each lifecycle hook as "tag:hook", so the order can be compared across several components.
class Recorder : public Component {
 public:
  std::string tag;
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }

 private:
  void Note(const char* what) {
    if (g_calls) g_calls->push_back(tag + ":" + what);
  }
};

// Counts before it throws, so the number shows how often the hook was called even though it never
// finishes.
class Thrower : public Component {
 public:
  int updates = 0;
  void Update() override {
    ++updates;
    throw std::runtime_error("boom");
  }
};

class SceneTest : public testing_support::EngineTest {
 protected:
  SceneTest() { g_calls = &calls; }
  // This body runs before the list and the base class are destroyed, so a hook called during the
  // engine's teardown finds null and not a dead list.
  ~SceneTest() override { g_calls = nullptr; }
  std::vector<std::string> calls;
};

}  // namespace

TEST_F(SceneTest, LifecycleRunsInEngineOrder) {
  GameObject* go = GameObject::Create("hero");
  go->AddComponent<Recorder>();
  // Both hooks run inside AddComponent, before any frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
  Frames(2);
  // Start waits for the first frame and runs once, ahead of that frame's Update; the second frame
  // has only the two updates.
  EXPECT_EQ(calls, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:LateUpdate",
                                             "r:Update", "r:LateUpdate"}));
  calls.clear();
  GameObject::Destroy(go);
  EXPECT_TRUE(calls.empty()) << "destruction waits for the end of the frame";
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"r:OnDisable", "r:OnDestroy"}))
      << "an object on its way out gets no more updates";
}

TEST_F(SceneTest, InactiveObjectDelaysAwakeUntilActivated) {
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  // The child itself is switched on, but under an inactive parent it does not count as active, so
  // its component gets no hook yet.
  GameObject* child = GameObject::Create("child", &parent->transform());
  child->AddComponent<Recorder>();
  Frames(1);
  EXPECT_TRUE(calls.empty());
  // Activating the parent reaches the child at once, without a frame in between.
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:OnDisable", "r:OnEnable"}))
      << "Awake runs once; enable and disable follow every activation change";
}

TEST_F(SceneTest, DisabledComponentSkipsStartAndUpdateUntilEnabled) {
  GameObject* go = GameObject::Create("x");
  auto* r = go->AddComponent<Recorder>();
  // Disabled before its first frame, so Start is still owed when it is enabled again.
  r->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:OnDisable"}));
  calls.clear();
  r->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"r:OnEnable", "r:Start", "r:Update", "r:LateUpdate"}));
}

TEST_F(SceneTest, RefReadsEmptyOnlyAfterTheFrameEnds) {
  GameObject* go = GameObject::Create("x");
  auto* r = go->AddComponent<Recorder>();
  Ref<GameObject> goRef = go;
  Ref<Recorder> compRef = r;
  GameObject::Destroy(go);
  // Destroy only marks the object. Until the frame ends the handle still reads it, and
  // isDestroying() tells the two states apart.
  EXPECT_TRUE(goRef);
  EXPECT_TRUE(go->isDestroying());
  Frames(1);
  EXPECT_FALSE(goRef);
  EXPECT_FALSE(compRef);
  EXPECT_EQ(goRef.get(), nullptr);
}

TEST_F(SceneTest, DestroyingAParentTakesItsChildren) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", &parent->transform());
  child->AddComponent<Recorder>("child");
  parent->AddComponent<Recorder>("parent");
  Ref<GameObject> childRef = child;
  // Drops the Awake and OnEnable notes, so only the teardown is looked at.
  calls.clear();
  GameObject::Destroy(parent);
  Frames(1);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(engine().scene().objectCount(), 0u);
  // Disable everything before anything is destroyed.
  const auto firstDestroy = std::find_if(calls.begin(), calls.end(),
                                         [](const std::string& s) { return s.ends_with("OnDestroy"); });
  // Counts the OnDisable notes ahead of the first OnDestroy. Two means that parent and child were
  // both disabled before either was destroyed.
  EXPECT_EQ(std::count_if(calls.begin(), firstDestroy, [](const std::string& s) { return s.ends_with("OnDisable"); }), 2);
}

TEST_F(SceneTest, DestroyingOneComponentKeepsTheObject) {
  GameObject* go = GameObject::Create("x");
  auto* r = go->AddComponent<Recorder>();
  GameObject::Destroy(r);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr) << "a component on its way out is no longer found";
  Frames(1);
  // The component is hidden from lookups at once, but it leaves the object's list only when the
  // frame ends.
  EXPECT_EQ(go->components().size(), 0u);
  EXPECT_EQ(GameObject::Find("x"), go);
}

TEST_F(SceneTest, TimedDestroyUsesGameTime) {
  GameObject* go = GameObject::Create("x");
  Ref<GameObject> ref = go;
  GameObject::Destroy(go, 0.5f);
  // Two seconds pass at scale zero, four times the delay, and none of it counts towards the
  // destruction.
  clock().SetTimeScale(0);
  Seconds(2);
  EXPECT_TRUE(ref);
  clock().SetTimeScale(1);
  // The delay starts from its full 0.5 seconds, because no game time has passed since the call.
  Seconds(0.5);
  EXPECT_FALSE(ref);
}

TEST_F(SceneTest, AFailingHookIsLoggedAndTheFrameGoesOn) {
  GameObject* go = GameObject::Create("bad");
  auto* t = go->AddComponent<Thrower>();
  GameObject::Create("good")->AddComponent<Recorder>();
  // The second frame shows that a component which threw is still updated, and that the failure is
  // logged each time.
  Frames(2);
  EXPECT_EQ(t->updates, 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:Update"), 2);
  EXPECT_EQ(log_.Count(LogLevel::Error, "[Thrower] Update on 'bad' failed: boom"), 2u);
}

TEST_F(SceneTest, ApplicationPauseReachesLiveComponents) {
  GameObject::Create("a")->AddComponent<Recorder>("a");
  GameObject* b = GameObject::Create("b");
  b->AddComponent<Recorder>("b");
  Frames(1);
  b->SetActive(false);
  // Cleared after the deactivation, so b's OnDisable is not mixed in with the pause notes.
  calls.clear();
  engine().ApplicationPause(true);
  engine().ApplicationPause(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:Pause", "a:Resume"}));
}

TEST(Transform, WorldConversionsThroughARotatedScaledParent) {
  // This suite does without the fixture, so the engine that the objects are created in has to be
  // made first.
  Engine e;
  GameObject* parent = GameObject::Create("p");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  parent->transform().SetLocalScale({2, 2, 1});
  GameObject* child = GameObject::Create("c", &parent->transform());
  child->transform().SetLocalPosition({1, 0, 0});
  // The child's (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2) and moved by (10, 0),
  // which gives (10, 2).
  const Vector3 w = child->transform().position();
  EXPECT_NEAR(w.x, 10, 1e-4);
  EXPECT_NEAR(w.y, 2, 1e-4);
  // The same steps backwards: (8, 0) less (10, 0) is (-2, 0), turned back it is (0, 2), and halved
  // it is (0, 1).
  child->transform().SetPosition({8, 0, 0});
  EXPECT_NEAR(child->transform().localPosition().y, 1, 1e-4);
  EXPECT_NEAR(child->transform().localPosition().x, 0, 1e-4);
  // Reparenting with worldPositionStays keeps the world position.
  child->transform().SetParent(nullptr, true);
  EXPECT_NEAR(child->transform().position().x, 8, 1e-4);
  // With no parent left to supply it, the parent's scale of 2 has to move into the child's own
  // scale.
  EXPECT_NEAR(child->transform().localScale().x, 2, 1e-4);
}

TEST(Transform, HierarchyPathsAndSiblingOrder) {
  Engine e;
  GameObject* root = GameObject::Create("root");
  GameObject* a = GameObject::Create("a", &root->transform());
  GameObject* b = GameObject::Create("b", &root->transform());
  GameObject::Create("leaf", &b->transform());
  // The search path starts below the object it is called on, while Path() starts at the topmost
  // one.
  EXPECT_EQ(root->transform().Find("b/leaf")->Path(), "root/b/leaf");
  EXPECT_EQ(root->transform().Find("b/nothing"), nullptr);
  b->transform().SetAsFirstSibling();
  EXPECT_EQ(root->transform().GetChild(0), &b->transform());
  // b took index 0, which pushed a from 0 to 1.
  EXPECT_EQ(a->transform().GetSiblingIndex(), 1);
  // A parent cannot move under its own descendant.
  Log::Capture log;
  // The error below is expected, so it is kept off the console; the capture still receives it.
  Log::SetConsole(false);
  root->transform().SetParent(&b->transform());
  // The move is refused as a whole: root keeps having no parent.
  EXPECT_EQ(root->transform().parent(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "own descendant"));
}

TEST(Transform, EulerAnglesRoundTrip) {
  struct Case {
    Vector3 in, out;
  };
  // Angles come back in the range from 0 up to 360, so -90 returns as 270 and two full turns
  // return as 0.
  const Case cases[] = {{{0, 0, 270}, {0, 0, 270}}, {{0, 0, -90}, {0, 0, 270}}, {{0, 180, 0}, {0, 180, 0}},
                        {{30, 40, 50}, {30, 40, 50}}, {{0, 0, 720}, {0, 0, 0}}};
  for (const Case& c : cases) {
    const Vector3 e = Quaternion::Euler(c.in).ToEuler();
    EXPECT_NEAR(e.x, c.out.x, 1e-3) << c.in.x << "," << c.in.y << "," << c.in.z;
    EXPECT_NEAR(e.y, c.out.y, 1e-3) << c.in.x << "," << c.in.y << "," << c.in.z;
    EXPECT_NEAR(e.z, c.out.z, 1e-3) << c.in.x << "," << c.in.y << "," << c.in.z;
  }
}

TEST(MainThreadQueue, ActionsPostedFromAnotherThreadRunOnTheNextFrame) {
  Engine e;
  int ran = 0;
  std::thread worker([&] { e.mainThread().Post([&] { ++ran; }); });
  // Joining makes sure the action has been posted before the check, so a count of 0 means it is
  // waiting and did not run on the worker.
  worker.join();
  EXPECT_EQ(ran, 0);
  e.Step(1.0 / 60);
  EXPECT_EQ(ran, 1);
}

TEST(Clock, DeltasClampAfterAStallWhileRealTimeDoesNot) {
  Clock c;
  c.SetLocalNow(LocalDateTime::FromParts(2026, 12, 23, 23, 59, 59));
  // A five second stall: game time advances by the cap of a third of a second, while the real and
  // local clocks take all five.
  c.BeginFrame(5.0);
  EXPECT_FLOAT_EQ(c.deltaTime(), 1.0f / 3.0f);
  EXPECT_DOUBLE_EQ(c.realtimeSinceStartup(), 5.0);
  // Five seconds after 23:59:59 is 00:00:04, so the date rolls over too.
  EXPECT_EQ(c.localNow().ToString(), "2026-12-24 00:00:04");
  c.SetTimeScale(0);
  c.BeginFrame(0.1);
  EXPECT_FLOAT_EQ(c.deltaTime(), 0);
  // The unscaled delta ignores the time scale, and 0.1 lies below the cap, so it comes through
  // unchanged.
  EXPECT_FLOAT_EQ(c.unscaledDeltaTime(), 0.1f);
  EXPECT_EQ(c.frameCount(), 2);
}

namespace {

// Classes laid out so that a component's interface, or its own class, lies away from its
// Component part: a cast is then more than the same address.
struct Lamp {
  virtual ~Lamp() = default;
  // A value other than zero, so reading it through a cast pointer also checks that the pointer
  // leads to the real Lamp part.
  int brightness = 3;
};
struct Switch {
  virtual ~Switch() = default;
  bool on = false;
};
class Plain : public Component {};
class Wired : public Lamp, public Component, public Switch {};
// Is a Component only by way of Plain, so a search for Plain must find it as well.
class Wireless : public Switch, public Plain {};

}  // namespace

// The cast tables answer as the language's own cast does, the first time a pair of classes
// meets and every time after, for every object of a class (not only the first one asked about).
TEST_F(SceneTest, ComponentsAreFoundByAnyOfTheirClassesAndInterfaces) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  // The two objects get the classes in opposite order, so a class is met in different places.
  // Entries 0 to 2 belong to a, and 3 to 5 to b.
  std::vector<Component*> all = {a->AddComponent<Plain>(), a->AddComponent<Wired>(), a->AddComponent<Wireless>(),
                                 b->AddComponent<Wireless>(), b->AddComponent<Wired>(), b->AddComponent<Plain>()};
  for (int round = 0; round < 2; ++round)
    for (Component* c : all) {
      EXPECT_EQ(ComponentCast<Plain>(c), dynamic_cast<Plain*>(c));
      EXPECT_EQ(ComponentCast<Wired>(c), dynamic_cast<Wired*>(c));
      EXPECT_EQ(ComponentCast<Wireless>(c), dynamic_cast<Wireless*>(c));
      EXPECT_EQ(ComponentCast<Lamp>(c), dynamic_cast<Lamp*>(c));
      // The target type carries the const, so a component held as const can be asked too.
      EXPECT_EQ(ComponentCast<const Switch>(static_cast<const Component*>(c)), dynamic_cast<const Switch*>(c));
      // None of these classes is related to Recorder, so the answer must be null in both rounds.
      EXPECT_EQ(ComponentCast<Recorder>(c), nullptr);
    }
  // Wired and Wireless are both switches and Plain is not: two on each object, four in the scene.
  EXPECT_EQ(a->GetComponents<Switch>().size(), 2u);
  // Entry 4 is b's Wired, the only Lamp on that object.
  EXPECT_EQ(b->GetComponent<Lamp>(), dynamic_cast<Lamp*>(all[4]));
  EXPECT_EQ(b->GetComponent<Lamp>()->brightness, 3);
  EXPECT_EQ(Engine::Get().scene().FindObjectsOfType<Switch>().size(), 4u);
  // A null component gives null back, so callers need no check of their own.
  EXPECT_EQ(ComponentCast<Plain>(static_cast<Component*>(nullptr)), nullptr);
}
