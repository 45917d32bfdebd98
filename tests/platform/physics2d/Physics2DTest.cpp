/*
 * Tests pointer dispatch to colliders, point queries on box, circle and polygon shapes, and
 * trigger contacts. Pointer tests turn world points into pixels, inject them as input and run
 * frames. The handlers append what they hear to one shared list of strings, so a single comparison
 * checks who was called, in which order and how often. A destroyed object is released only at the
 * end of a frame, so the Frames calls between steps matter. The shape tests query the colliders
 * directly and need no frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/physics2d/BoxCollider2D.h"
#include "platform/physics2d/CircleCollider2D.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/physics2d/PhysicsWorld2D.h"
#include "platform/physics2d/PointerHandler2D.h"
#include "platform/physics2d/PointerInput2D.h"
#include "platform/physics2d/PolygonCollider2D.h"
#include "platform/physics2d/TriggerHandler2D.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using namespace engine;

// A tool as the levels use it: keeps the offset between finger and object while held.
class Follower : public Component, public PointerHandler2D {
 public:
  // Not owned. While it is null nothing is recorded; the fixture points its tools at one list,
  // which keeps the order of calls across objects.
  std::vector<std::string>* calls = nullptr;
  Vector3 fingerStart, objectStart;
  void OnPointerDown2D(Vector3 w) override {
    Record("down", w);
    // Both starting points are fixed at the press. Each drag is worked out from them rather than
    // from the previous drag, so rounding errors do not add up over a long hold.
    fingerStart = w;
    objectStart = transform()->position();
  }
  void OnPointerDrag2D(Vector3 w) override {
    Record("drag", w);
    // With the finger down at (1.25, 0.75) on an object at (1, 1), a drag to (2.25, 1.75) adds (1,
    // 1) and puts the object at (2, 2).
    transform()->SetPosition(objectStart + (w - fingerStart));
  }
  void OnPointerUp2D(Vector3 w) override { Record("up", w); }

 private:
  void Record(const char* what, Vector3 w) {
    if (calls) calls->push_back(name() + ":" + what + "(" + Fmt(w.x) + "," + Fmt(w.y) + ")");
  }
  // Two decimals hide the small rounding error a point picks up on its way from world to pixels
  // and back, so the tests can compare whole strings.
  static std::string Fmt(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
  }
};

// Draws nothing; it is here to give an object a sorting layer and order, which decide which
// collider is on top.
class Sprite : public Renderer {
 public:
  void Draw(DrawList&) const override {}
};

// Every test starts with a fixed portrait screen and a tagged main camera, so the conversion
// between world and pixels is the same on any machine.
class Physics2DTest : public testing_support::EngineTest {
 protected:
  Physics2DTest() {
    Screen::Current() = {1080, 1920, 160};
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    camera_ = cam->AddComponent<Camera>();
    // Half the visible height is 7.5 units, so 1920 pixels span 15 units and 1920 / 15 = 128. The
    // width is 1080 / 128, about 8.4 units, which keeps x between -4.2 and 4.2 on screen.
    camera_->orthographicSize = 7.5f;  // 128 pixels per world unit on this screen
  }
  // Lets a test name its touches in world units. It needs the camera, so it cannot be used once a
  // test has destroyed that.
  Vector2 ScreenOf(Vector2 world) const { return camera_->WorldToScreenPoint(Vector3(world)); }
  GameObject* Box(const std::string& name, Vector2 at, Vector2 size = {1, 1}) {
    GameObject* o = GameObject::Create(name);
    o->transform().SetPosition(Vector3(at));
    o->AddComponent<BoxCollider2D>()->size = size;
    return o;
  }
  // The handler sits on the same object as the box: the press finds the collider, and the calls
  // arrive at the component beside it.
  Follower* Tool(const std::string& name, Vector2 at) {
    Follower* f = Box(name, at)->AddComponent<Follower>();
    f->calls = &calls_;
    return f;
  }
  Camera* camera_ = nullptr;
  std::vector<std::string> calls_;
};

TEST_F(Physics2DTest, PressDragReleaseMovesTheToolAndCallsInOrder) {
  Follower* tool = Tool("tool", {1, 1});
  Input& input = Input::Get();
  input.InjectDown(ScreenOf({1.25f, 0.75f}));  // off-centre: the tool keeps that offset
  Frames(1);
  input.InjectMove(ScreenOf({2.25f, 1.75f}));
  Frames(1);
  Frames(1);  // held still: one drag per frame all the same
  input.InjectMove(ScreenOf({3.25f, -0.25f}));
  // Move and release fall into one frame; the last drag must still arrive, and before the release,
  // or the tool would stop short of where the finger lifted.
  input.InjectUp(ScreenOf({3.25f, -0.25f}));
  Frames(1);
  Frames(2);  // nothing after the release
  EXPECT_EQ(calls_, (std::vector<std::string>{"tool:down(1.25,0.75)", "tool:drag(2.25,1.75)", "tool:drag(2.25,1.75)",
                                              "tool:drag(3.25,-0.25)", "tool:up(3.25,-0.25)"}));
  // The finger went from (1.25, 0.75) to (3.25, -0.25), which is (2, -1), so the tool goes from
  // (1, 1) to (3, 0).
  EXPECT_NEAR(tool->transform()->position().x, 3.0f, 1e-4f);
  EXPECT_NEAR(tool->transform()->position().y, -0.0f, 1e-4f);
}

TEST_F(Physics2DTest, TheFingerStaysWithThePressedObjectOnlyUntilItLifts) {
  Tool("a", {0, 0});
  Tool("b", {3, 0});
  Input& input = Input::Get();
  // Pressing empty space reaches nobody, even when the finger then slides over a tool.
  input.InjectDown(ScreenOf({-3, 0}));
  input.InjectMove(ScreenOf({0, 0}));
  input.InjectUp(ScreenOf({0, 0}));
  Frames(1);
  EXPECT_TRUE(calls_.empty());
  // Pressing a and lifting over b: a gets the release, b nothing.
  input.InjectDown(ScreenOf({0, 0}));
  Frames(1);
  input.InjectMove(ScreenOf({3, 0}));
  input.InjectUp(ScreenOf({3, 0}));
  Frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a:down(0.00,0.00)", "a:drag(3.00,0.00)", "a:up(3.00,0.00)"}));
  // Down and up in one frame: no drag between.
  calls_.clear();
  // The drag has carried a to (3, 0) as well, so both tools lie under this press. It goes to b
  // because b was made later and all else is equal.
  input.InjectDown(ScreenOf({3, 0}));
  input.InjectUp(ScreenOf({3, 0}));
  // The second frame would show a drag or release that came late.
  Frames(2);
  EXPECT_EQ(calls_, (std::vector<std::string>{"b:down(3.00,0.00)", "b:up(3.00,0.00)"}));
}

TEST_F(Physics2DTest, APressedObjectDestroyedMidDragEndsThePressQuietly) {
  Follower* tool = Tool("tool", {0, 0});
  Input& input = Input::Get();
  input.InjectDown(ScreenOf({0, 0}));
  Frames(1);
  GameObject::Destroy(tool->gameObject());
  // Destroy takes effect at the end of a frame, so the object has to be gone before the finger
  // moves and lifts.
  Frames(1);
  input.InjectMove(ScreenOf({1, 0}));
  input.InjectUp(ScreenOf({1, 0}));
  Frames(2);
  EXPECT_EQ(calls_, (std::vector<std::string>{"tool:down(0.00,0.00)"}));
  // The world must not keep a reference to the destroyed object once the press is over.
  EXPECT_EQ(engine().FindService<PointerInput2D>()->pressedObject(), nullptr);
}

TEST_F(Physics2DTest, WithoutACameraPressesReachNoColliderAndSaySoOnce) {
  Tool("tool", {0, 0});
  GameObject::Destroy(camera_->gameObject());
  // The camera has to be really gone before the first press, and that takes a frame.
  Frames(1);
  // Given in pixels, as the centre of the 1080 x 1920 screen, because ScreenOf needs the camera.
  // The second press below is what shows that the warning is not repeated.
  Input::Get().InjectDown({540, 960});
  Input::Get().InjectUp({540, 960});
  Input::Get().InjectDown({540, 960});
  Frames(1);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(log_.Count(LogLevel::Warning, "no main camera"), 1u);
}

TEST_F(Physics2DTest, TopmostColliderWinsByLayerThenOrderThenDepthThenNewest) {
  struct Case {
    const char* what;
    int layerA, orderA;
    float zA;
    int layerB, orderB;
    float zB;
    const char* top;  // of a (made first) and b (made second)
  };
  // The deciding value favours the expected winner while later criteria favour the other object.
  // In the first row a wins by layer 2 over 1 although b has order 50, lies nearer at z -5 and is
  // newer.
  const Case cases[] = {
      {"higher sorting layer", 2, 0, 0, 1, 50, -5, "a"},
      {"higher order in the same layer", 0, 3, 0, 0, 2, -5, "a"},
      {"nearer the camera at equal order", 0, 1, -1, 0, 1, 0, "a"},
      {"newest when all else is equal", 0, 0, 0, 0, 0, 0, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* a = Box("a", {0, 0});
    // Shifted so that the boxes differ but share the probed point: a covers x -0.5 to 0.5, b
    // covers -0.3 to 0.7, and 0.1 is in both.
    GameObject* b = Box("b", {0.2f, 0});
    a->transform().SetPosition({0, 0, c.zA});
    b->transform().SetPosition({0.2f, 0, c.zB});
    Sprite* ra = a->AddComponent<Sprite>();
    Sprite* rb = b->AddComponent<Sprite>();
    ra->sortingLayer = c.layerA, ra->sortingOrder = c.orderA;
    rb->sortingLayer = c.layerB, rb->sortingOrder = c.orderB;
    // The list is sorted with the topmost first, so its first entry and the single query must
    // agree.
    const auto all = Physics2D::OverlapPointAll({0.1f, 0});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name(), c.top);
    EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 0})->name(), c.top);
    GameObject::Destroy(a);
    GameObject::Destroy(b);
    // Lets the destroyed pair go; otherwise the next case would find leftovers and fail the check
    // for two hits.
    Frames(1);
  }
  // A sprite-less collider counts as layer 0, order 0: under any positive order.
  GameObject* plain = Box("plain", {0, 0});
  // Being newer, this one would win a tie. Its order of -1 puts it below the plain box's 0.
  GameObject* drawn = Box("drawn", {0, 0});
  drawn->AddComponent<Sprite>()->sortingOrder = -1;
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0})->name(), "plain");
  (void)plain;
}

TEST_F(Physics2DTest, OnlyTheTopmostToolUnderTheFingerIsPressed) {
  Follower* low = Tool("low", {0, 0});
  Follower* high = Tool("high", {0.5f, 0});
  // The older object gets the higher order, so the newest-wins rule cannot explain the result. The
  // press at x 0.25 lies in both boxes, yet the one underneath hears nothing.
  low->gameObject()->AddComponent<Sprite>()->sortingOrder = 5;
  high->gameObject()->AddComponent<Sprite>()->sortingOrder = 1;
  Input::Get().InjectDown(ScreenOf({0.25f, 0}));
  Input::Get().InjectUp(ScreenOf({0.25f, 0}));
  Frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"low:down(0.25,0.00)", "low:up(0.25,0.00)"}));
}

TEST_F(Physics2DTest, BoxFollowsRotationAndScaleOfItsTransformChain) {
  // A 2 x 1 box, offset by (1, 0), under a parent scaled by 2 and rotated by 90 degrees:
  // in the world it is 2 wide and 4 tall, centred at (0, 2) relative to the parent at (5, 5).
  GameObject* parent = GameObject::Create("parent");
  parent->transform().SetPosition({5, 5, 0});
  parent->transform().SetLocalScale({2, 2, 1});
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  GameObject* child = GameObject::Create("child", &parent->transform());
  auto* box = child->AddComponent<BoxCollider2D>();
  box->size = {2, 1};
  box->offset = {1, 0};
  struct P {
    Vector2 world;
    bool inside;
  };
  // The offset (1, 0) is scaled to (2, 0) and turned to (0, 2); the size is scaled to 4 x 2 and
  // turned to 2 x 4. The box thus covers x 4 to 6 and y 5 to 9, and the points lie close to those
  // edges.
  const P points[] = {{{5, 7}, true},     {{5.9f, 8.9f}, true}, {{4.1f, 5.1f}, true}, {{6.1f, 7}, false},
                      {{5, 9.1f}, false}, {{5, 4.9f}, false},   {{7, 6}, false}};
  for (const P& p : points) {
    SCOPED_TRACE(std::to_string(p.world.x) + "," + std::to_string(p.world.y));
    EXPECT_EQ(box->OverlapPoint(p.world), p.inside);
  }
  const Bounds2D b = box->bounds();
  EXPECT_NEAR(b.min.x, 4, 1e-4f);
  EXPECT_NEAR(b.max.x, 6, 1e-4f);
  EXPECT_NEAR(b.min.y, 5, 1e-4f);
  EXPECT_NEAR(b.max.y, 9, 1e-4f);
  // 45 degrees: the corner of the square is cut off, the tip along the diagonal is not.
  child->transform().SetLocalEulerAngles({0, 0, 45});
  // The parent still scales by 2, so the square has sides of 2. Without the turn it would reach 1
  // along each axis, and both checks below would come out the other way round.
  parent->transform().SetLocalEulerAngles({0, 0, 0});
  box->offset = {0, 0};
  box->size = {1, 1};
  EXPECT_TRUE(box->OverlapPoint({5 + 1.40f, 5}));  // half diagonal is sqrt(2) * 2 / 2 = 1.414
  EXPECT_FALSE(box->OverlapPoint({5 + 0.95f, 5 + 0.95f}));
}

TEST_F(Physics2DTest, CircleRadiusFollowsTheLargerScale) {
  GameObject* o = GameObject::Create("coin");
  o->transform().SetPosition({1, 1, 0});
  o->transform().SetLocalScale({3, -1, 1});
  auto* circle = o->AddComponent<CircleCollider2D>();
  // The larger scale, 3, makes the world radius 1.5. The hits below are 1.45 from the centre and
  // the miss is 1.6 away.
  circle->radius = 0.5f;
  circle->offset = {0, 1};  // scaled by -1 in y: the centre is at (1, 0)
  EXPECT_TRUE(circle->OverlapPoint({1, -1.45f}));
  EXPECT_TRUE(circle->OverlapPoint({2.45f, 0}));
  EXPECT_FALSE(circle->OverlapPoint({1, 1.6f}));
}

TEST_F(Physics2DTest, PolygonPointTestHandlesConcaveOutlines) {
  GameObject* o = GameObject::Create("L");
  o->transform().SetPosition({10, 0, 0});
  auto* poly = o->AddComponent<PolygonCollider2D>();
  poly->points = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};  // an L
  struct P {
    Vector2 local;
    bool inside;
  };
  // (2, 2) and (1.5, 1.5) lie in the notch of the L: inside its bounding box but outside the
  // outline, so a test of the bounds or the convex hull at (1.5, 1.5) would get it wrong.
  const P points[] = {{{0.5f, 0.5f}, true}, {{2.5f, 0.5f}, true},  {{0.5f, 2.5f}, true},
                      {{2, 2}, false},      {{1.5f, 1.5f}, false}, {{3, 0.5f}, true} /* on the edge */,
                      {{-0.1f, 1}, false}};
  for (const P& p : points) {
    SCOPED_TRACE(std::to_string(p.local.x) + "," + std::to_string(p.local.y));
    EXPECT_EQ(poly->OverlapPoint(p.local + Vector2{10, 0}), p.inside);
  }
  // The same outline seen through the world query: (12, 2) is local (2, 2), in the notch.
  EXPECT_EQ(Physics2D::OverlapPoint({12, 2}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({12.5f, 0.5f}), poly);

  // Two points are no outline: never hit, one warning naming the object.
  auto* flat = GameObject::Create("flat")->AddComponent<PolygonCollider2D>();
  // Both points probed below lie on the line between these two, where a rule that counts edges as
  // inside could otherwise report a hit.
  flat->points = {{0, 0}, {1, 1}};
  EXPECT_FALSE(flat->OverlapPoint({0, 0}));
  EXPECT_FALSE(flat->OverlapPoint({0.5f, 0.5f}));
  EXPECT_EQ(log_.Count(LogLevel::Warning, "'flat' has 2 points"), 1u);
}

TEST_F(Physics2DTest, InactiveAndDisabledCollidersAreNotFound) {
  GameObject* a = Box("a", {0, 0});
  EXPECT_NE(Physics2D::OverlapPoint({0, 0}), nullptr);
  a->SetActive(false);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  // Switched on again first, so that the next miss is down to the disabled collider alone.
  a->SetActive(true);
  a->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
}

// --- Trigger contacts ---

class TriggerLog : public Component, public TriggerHandler2D {
 public:
  std::vector<std::string>* calls = nullptr;
  // Runs after the call is recorded, so an enter is in the list even when the hook switches off or
  // destroys something.
  std::function<void(Collider2D&)> onEnter;
  void OnTriggerEnter2D(Collider2D& other) override {
    Record("enter", other);
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay2D(Collider2D& other) override { Record("stay", other); }
  void OnTriggerExit2D(Collider2D& other) override { Record("exit", other); }

 private:
  // An entry reads as receiver, event, then the other side's name and tag, such as
  // "wall:enter:line/Line".
  void Record(const char* what, Collider2D& other) {
    if (calls) calls->push_back(name() + ":" + what + ":" + other.name() + "/" + other.tag());
  }
};

class TriggerTest : public Physics2DTest {
 protected:
  TriggerLog* Watch(GameObject* o) {
    auto* t = o->AddComponent<TriggerLog>();
    t->calls = &calls_;
    return t;
  }
};

TEST_F(TriggerTest, EnterStayExitAsShapesMeetAndPart) {
  GameObject* wall = Box("wall", {0, 0}, {1, 4});
  wall->SetTag("Wall");
  wall->GetComponent<BoxCollider2D>()->isTrigger = true;
  GameObject* line = GameObject::Create("line");
  line->SetTag("Line");
  line->transform().SetPosition({3, 0, 0});
  // The circle starts at x 2.5 and the wall ends at 0.5, so the first frame reports nothing.
  line->AddComponent<CircleCollider2D>()->radius = 0.5f;
  Watch(wall);
  Watch(line);
  Frames(1);
  EXPECT_TRUE(calls_.empty());
  line->transform().SetPosition({0.9f, 1.9f, 0});  // the circle reaches the corner region
  // At (0.9, 1.9) the nearest point of the wall is (0.5, 1.9), 0.4 away and within the radius of
  // 0.5. The first frame gives the enter, the second the stay. Only the wall is a trigger, yet
  // both sides are told.
  Frames(2);
  line->transform().SetPosition({3, 0, 0});
  Frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"wall:enter:line/Line", "line:enter:wall/Wall", "wall:stay:line/Line",
                                              "line:stay:wall/Wall", "wall:exit:line/Line", "line:exit:wall/Wall"}));
}

TEST_F(TriggerTest, SolidPairsAndCollidersOfOneObjectMakeNoContact) {
  GameObject* a = Box("a", {0, 0});
  GameObject* b = Box("b", {0.5f, 0});
  a->AddComponent<CircleCollider2D>()->isTrigger = true;  // overlaps a's own box
  Watch(b);
  Frames(2);
  // b's box touches a's trigger circle; a's solid box touching b's solid box counts for nothing.
  EXPECT_EQ(calls_, (std::vector<std::string>{"b:enter:a/Untagged", "b:stay:a/Untagged"}));
  // Of the three pairs, a's box and circle share an object and the two boxes are both solid; that
  // leaves a's circle with b's box.
  EXPECT_EQ(engine().Service<PhysicsWorld2D>().contactCount(), 1u);
}

TEST_F(TriggerTest, DisablingOrDestroyingOneSideEndsTheContactOnce) {
  GameObject* zone = Box("zone", {0, 0}, {4, 4});
  zone->GetComponent<BoxCollider2D>()->isTrigger = true;
  GameObject* tool = Box("tool", {0, 0});
  GameObject* other = Box("other", {1, 1});
  Watch(zone);
  Frames(1);
  calls_.clear();
  tool->SetActive(false);
  // No frame has run since SetActive: switching an object off reports the exit at once.
  EXPECT_EQ(calls_, (std::vector<std::string>{"zone:exit:tool/Untagged"}));
  calls_.clear();
  GameObject::Destroy(other);
  Frames(1);  // one stay before the end of the frame releases it, then the exit
  EXPECT_EQ(calls_, (std::vector<std::string>{"zone:stay:other/Untagged", "zone:exit:other/Untagged"}));
  calls_.clear();
  // More frames show that neither exit is reported again.
  Frames(2);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(TriggerTest, AHandlerMayDestroyOrMoveCollidersDuringTheCallbacks) {
  GameObject* zone = Box("zone", {0, 0}, {4, 4});
  zone->GetComponent<BoxCollider2D>()->isTrigger = true;
  GameObject* first = Box("first", {0, 0});
  GameObject* second = Box("second", {0.5f, 0});
  TriggerLog* log = Watch(zone);
  // Entering with the first object removes the second before its enter was reported.
  log->onEnter = [&](Collider2D& other) {
    if (other.name() == "first") second->SetActive(false);
  };
  Frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"zone:enter:first/Untagged"}));
  first->SetActive(false);
  // Cleared after the switch-off, which itself reports an exit for the first object.
  calls_.clear();
  // The zone destroys itself on the next enter: nothing more reaches it, nothing breaks.
  log->onEnter = [&](Collider2D&) { GameObject::Destroy(zone); };
  // This box and the next both lie in the zone, which spans -2 to 2, so two enters are due in one
  // frame and the zone is destroyed during the first.
  Box("third", {-1, 0});
  Box("fourth", {-1.5f, 0});
  Frames(2);
  EXPECT_EQ(calls_, (std::vector<std::string>{"zone:enter:third/Untagged"}));
  EXPECT_EQ(engine().Service<PhysicsWorld2D>().contactCount(), 0u);
}

TEST_F(TriggerTest, AContactEndedByTheFirstSidesEnterIsNotEnteredOnTheOtherSide) {
  GameObject* zone = Box("zone", {0, 0}, {4, 4});
  zone->GetComponent<BoxCollider2D>()->isTrigger = true;
  GameObject* tool = Box("tool", {0, 0});
  TriggerLog* zoneLog = Watch(zone);
  Watch(tool);
  // Only the collider is switched off; the tool's own handler stays awake.
  zoneLog->onEnter = [&](Collider2D& other) { other.SetEnabled(false); };
  // The zone is told first, and its hook ends the contact before the tool's turn. Having had its
  // enter, the zone gets the matching exit within this one frame.
  Frames(1);
  // The tool heard of no enter, so it hears of no exit either.
  EXPECT_EQ(calls_, (std::vector<std::string>{"zone:enter:tool/Untagged", "zone:exit:tool/Untagged"}));
}

}  // namespace
