/*
 * Checks how injected pointer events become per-frame state and listener calls. Injecting only
 * queues an event; the next frame delivers the queue in order, offering each event to listeners by
 * rising priority until one returns true. The down, held and up answers then describe that frame.
 * Recorders in a test write to one shared log, so its order shows who was called when. They live
 * on the test's stack while Input is reached through a global accessor, so each test removes its
 * listeners before it returns.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "support/EngineFixture.h"

namespace {

using engine::Input;
using engine::PointerEvent;
using engine::PointerPhase;
using engine::Vector2;

// Records what it saw as "name:Phase@x"; takes the events `take` says yes to.
class Recorder : public engine::PointerListener {
 public:
  Recorder(std::string name, int priority, std::vector<std::string>& log)
      : name_(std::move(name)), priority_(priority), log_(log) {}
  int pointerPriority() const override { return priority_; }
  bool OnPointer(const PointerEvent& e) override {
    // Indexed by the numeric value of the phase, so the names must stay in the order of
    // PointerPhase.
    static const char* names[] = {"Down", "Move", "Up", "Cancel"};
    // Logged before the hooks run, so an event whose onEvent throws still appears in the log.
    log_.push_back(name_ + ":" + names[static_cast<int>(e.phase)] + "@" +
                   std::to_string(static_cast<int>(e.position.x)));
    if (onEvent) onEvent(e);
    return take && take(e);
  }
  // When left empty, the recorder takes nothing and the event goes on to the next listener.
  std::function<bool(const PointerEvent&)> take;
  std::function<void(const PointerEvent&)> onEvent;

 private:
  std::string name_;
  int priority_;
  // Borrowed from the test, so the vector must outlive the recorder.
  std::vector<std::string>& log_;
};

class InputTest : public testing_support::EngineTest {
 protected:
  Input& input() { return Input::Get(); }
  std::vector<std::string> seen_;
};

TEST_F(InputTest, PressDragReleaseFollowsTheFrameTable) {
  Recorder world("w", 100, seen_);
  input().AddListener(&world);
  struct Row {
    std::vector<PointerEvent> events;
    bool down, held, up;
    float x;
    std::vector<std::string> delivered;
  };
  // The rows are successive frames of one session, so state carries over: the empty second row
  // still holds the press at x 10. In the last row press and release share a frame, so down and up
  // are both true while held is already false.
  const std::vector<Row> rows = {
      {{{PointerPhase::Down, {10, 5}}}, true, true, false, 10, {"w:Down@10"}},
      {{}, false, true, false, 10, {}},
      {{{PointerPhase::Move, {20, 5}}, {PointerPhase::Move, {30, 5}}},
       false,
       true,
       false,
       30,
       {"w:Move@20", "w:Move@30"}},
      {{{PointerPhase::Up, {30, 5}}}, false, false, true, 30, {"w:Up@30"}},
      {{}, false, false, false, 30, {}},
      {{{PointerPhase::Down, {40, 5}}, {PointerPhase::Up, {41, 5}}}, true, false, true, 41, {"w:Down@40", "w:Up@41"}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    seen_.clear();
    for (const PointerEvent& e : rows[i].events) input().Inject(e);
    Frames(1);
    EXPECT_EQ(input().GetPointerDown(), rows[i].down);
    EXPECT_EQ(input().GetPointer(), rows[i].held);
    EXPECT_EQ(input().GetPointerUp(), rows[i].up);
    EXPECT_FLOAT_EQ(input().pointerPosition().x, rows[i].x);
    EXPECT_EQ(seen_, rows[i].delivered);
  }
  input().RemoveListener(&world);
}

TEST_F(InputTest, LowerPriorityRunsFirstAndCanKeepTheEvent) {
  // Registered world first, UI second: the UI still sees the press first and keeps it.
  Recorder world("world", 100, seen_), ui("ui", 0, seen_), ui2("ui2", 0, seen_);
  input().AddListener(&world);
  input().AddListener(&ui);
  input().AddListener(&ui2);
  input().AddListener(&ui);  // twice is once
  // Takes the press only, so the move that follows still reaches the others.
  ui.take = [](const PointerEvent& e) { return e.phase == PointerPhase::Down; };
  input().InjectDown({1, 1});
  input().InjectMove({2, 2});
  Frames(1);
  // Down@1 stops at ui. Move@2 passes through all three: ui and ui2 tie at priority 0 and run in
  // the order they were added, then world at 100. A second registration of ui would show up here
  // as a repeated entry.
  EXPECT_EQ(seen_, (std::vector<std::string>{"ui:Down@1", "ui:Move@2", "ui2:Move@2", "world:Move@2"}));
  input().RemoveListener(&world);
  input().RemoveListener(&ui);
  input().RemoveListener(&ui2);
}

TEST_F(InputTest, ListenersMayChangeTheListAndInjectWhileEventsAreDelivered) {
  Recorder first("a", 0, seen_), second("b", 1, seen_), late("c", 2, seen_);
  input().AddListener(&first);
  input().AddListener(&second);
  // The first listener removes the second and adds a third (which hears from the next event
  // on); it also lifts the finger, which belongs to the next frame.
  first.onEvent = [&](const PointerEvent& e) {
    if (e.phase != PointerPhase::Down) return;
    input().RemoveListener(&second);
    input().AddListener(&late);
    input().InjectUp({7, 7});
  };
  input().InjectDown({3, 3});
  Frames(1);
  // "b" was removed before its turn and "c" was added during this event, so neither hears the
  // press.
  EXPECT_EQ(seen_, (std::vector<std::string>{"a:Down@3"}));
  // The release injected during delivery waits in the queue; the next Frames(1) delivers it.
  EXPECT_FALSE(input().GetPointerUp());
  seen_.clear();
  Frames(1);
  EXPECT_EQ(seen_, (std::vector<std::string>{"a:Up@7", "c:Up@7"}));
  EXPECT_TRUE(input().GetPointerUp());
  input().RemoveListener(&first);
  input().RemoveListener(&late);
}

TEST_F(InputTest, CancelEndsThePressWhereTheFingerWasWithoutAnUp) {
  Recorder world("w", 100, seen_);
  input().AddListener(&world);
  input().InjectDown({12, 0});
  Frames(1);
  // The injected cancel has an empty position; the listener must get the last known one instead, x
  // 12.
  input().Inject({PointerPhase::Cancel, {}});
  Frames(1);
  EXPECT_FALSE(input().GetPointer());
  EXPECT_FALSE(input().GetPointerUp());
  EXPECT_EQ(seen_.back(), "w:Cancel@12");
  input().RemoveListener(&world);
}

TEST_F(InputTest, AThrowingListenerIsLoggedAndDoesNotKeepTheEvent) {
  Recorder bad("bad", 0, seen_), world("w", 100, seen_);
  // Throws on the press alone, so the later "bad:Up@2" shows that the listener stays registered
  // after a failure.
  bad.onEvent = [](const PointerEvent& e) {
    if (e.phase == PointerPhase::Down) throw std::runtime_error("boom");
  };
  input().AddListener(&bad);
  input().AddListener(&world);
  // Both events are queued for one frame, so the throw on the first must not drop the second.
  input().InjectDown({1, 0});
  input().InjectUp({2, 0});
  Frames(1);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "boom"));
  EXPECT_EQ(seen_, (std::vector<std::string>{"bad:Down@1", "w:Down@1", "bad:Up@2", "w:Up@2"}));
  input().RemoveListener(&bad);
  input().RemoveListener(&world);
}

}  // namespace
