// Posting rules of the event bus: tier order, when each tier's list is read, nested posts,
// removal of the last equal handler, failures reaching the poster.
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EventDispatcher.h"
#include "core/EventDispatcherExtension.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::LogLevel;

namespace {

using Calls = std::vector<std::string>;

// An owner with two operations, one taking the argument and one ignoring it.
struct Listener {
  std::string name;
  Calls* calls;
  void OnEvent(const std::any&) { calls->push_back(name); }
  // The "()" suffix tells this operation from OnEvent on the same owner: a Listener named "a"
  // notes "a()" here and "a" there.
  void OnPlain() { calls->push_back(name + "()"); }
};

// Handlers made by this fixture append to one shared list, so a test can compare the exact order
// of delivery across tiers, events and nested posts.
class BusTest : public testing_support::EngineTest {
 protected:
  EventDispatcher& bus() { return EventDispatcher::Instance(); }
  // A lambda handler that notes `name`; owner and name make its identity.
  EventCallback Note(const std::string& name) {
    // The name is captured by value because the handler runs long after this call, when the string
    // behind the reference parameter may be gone.
    return EventCallback(this, name, [this, name](const std::any&) { calls.push_back(name); });
  }
  // A lambda handler that notes `name` and then runs `then`.
  EventCallback NoteThen(const std::string& name, std::function<void()> then) {
    // `then` is copied into the handler, but the lambdas the tests pass capture their locals by
    // reference, so an event has to be posted while those locals are still alive.
    return EventCallback(this, name, [this, name, then](const std::any&) {
      // Noted before `then` runs, so whatever a nested post delivers comes after this name in the
      // list.
      calls.push_back(name);
      then();
    });
  }
  // Gives 0 both for an event without an entry and for an entry whose list is empty. A test that
  // needs the difference has to ask Listeners(tier).count(id).
  size_t ListSize(EventType tier, EventID id) {
    const auto& map = bus().Listeners(tier);
    const auto found = map.find(id);
    return found == map.end() ? 0 : found->second->size();
  }
  Calls calls;
};

}  // namespace

TEST_F(BusTest, TiersRunEarlyNormalLateWhateverTheRegistrationOrder) {
  bus().RegisterListener(EventID::WinLevel, Note("late"), EventType::Late);
  // Leaving the tier out means Normal: this handler runs after "early" and ahead of "normal2",
  // which names the tier.
  bus().RegisterListener(EventID::WinLevel, Note("normal1"));
  bus().RegisterListener(EventID::WinLevel, Note("early"), EventType::Early);
  bus().RegisterListener(EventID::WinLevel, Note("normal2"), EventType::Normal);
  bus().RegisterListener(EventID::InitLevel, Note("other event"));
  bus().PostEvent(EventID::WinLevel);
  EXPECT_EQ(calls, (Calls{"early", "normal1", "normal2", "late"}));
}

TEST_F(BusTest, EveryHandlerGetsTheSameArgumentObject) {
  std::vector<const std::any*> seen;
  // Keeps addresses rather than values, so a bus that copied the argument for each handler would
  // fail the test even though each copy held 3.
  auto record = [&seen](const std::any& p) { seen.push_back(&p); };
  bus().RegisterListener(EventID::ChooseItem, EventCallback(this, "a", record), EventType::Early);
  bus().RegisterListener(EventID::ChooseItem, EventCallback(this, "b", record));
  bus().RegisterListener(EventID::ChooseItem, EventCallback(this, "c", record), EventType::Late);
  // A named std::any, since passing a bare 3 would build a temporary with no address to compare
  // against. It also outlives the post, which keeps the stored pointers valid for the loop below.
  const std::any param = 3;
  bus().PostEvent(EventID::ChooseItem, param);
  ASSERT_EQ(seen.size(), 3u);
  for (const std::any* p : seen) {
    EXPECT_EQ(p, &param);
    EXPECT_EQ(std::any_cast<int>(*p), 3);
  }

  // Starts as false, so the check also fails if the handler is never called.
  bool empty = false;
  bus().RegisterListener(EventID::Replay, EventCallback(this, "e", [&](const std::any& p) { empty = !p.has_value(); }));
  bus().PostEvent(EventID::Replay);
  EXPECT_TRUE(empty) << "no argument arrives as an empty value";
}

TEST_F(BusTest, DuplicatesAreCalledTwiceAndOneRemovalTakesTheLastOccurrenceOfEachTier) {
  Listener a{"a", &calls}, b{"b", &calls}, twin{"twin", &calls};
  const EventCallback onA = EventCallback::Bind<&Listener::OnEvent>(&a);
  // After the registrations Early holds {a} and Normal holds {a, b, a, a(), twin}. The post walks
  // Early first, which gives the six calls expected below.
  bus().RegisterListener(EventID::FinishLevel, onA, EventType::Early);
  bus().RegisterListener(EventID::FinishLevel, onA);
  bus().RegisterListener(EventID::FinishLevel, EventCallback::Bind<&Listener::OnEvent>(&b));
  bus().RegisterListener(EventID::FinishLevel, EventCallback::Bind(&a, &Listener::OnEvent));  // built the other way: equal
  bus().RegisterListener(EventID::FinishLevel,
                         EventCallback::Bind<&Listener::OnPlain>(&a));  // same owner, other operation
  bus().RegisterListener(EventID::FinishLevel, EventCallback::Bind<&Listener::OnEvent>(&twin));  // other owner
  bus().PostEvent(EventID::FinishLevel);
  EXPECT_EQ(calls, (Calls{"a", "a", "b", "a", "a()", "twin"}));

  calls.clear();
  // No tier is named, so this one call takes an occurrence out of each tier: Early becomes empty
  // and Normal goes from {a, b, a, a(), twin} to {a, b, a(), twin}. The handler passed is a new
  // object, found by equality.
  bus().RemoveListener(EventID::FinishLevel, EventCallback::Bind(&a, &Listener::OnEvent));
  EXPECT_EQ(ListSize(EventType::Early, EventID::FinishLevel), 0u);
  EXPECT_EQ(bus().Listeners(EventType::Early).count(EventID::FinishLevel), 1u)
      << "an emptied entry stays until the event is next posted";
  bus().PostEvent(EventID::FinishLevel);
  EXPECT_EQ(calls, (Calls{"a", "b", "a()", "twin"})) << "the later of the two Normal occurrences went";
  EXPECT_EQ(bus().Listeners(EventType::Early).count(EventID::FinishLevel), 0u);

  calls.clear();
  bus().RemoveListener(EventID::FinishLevel, EventCallback::Bind<&Listener::OnEvent>(&a));
  bus().RemoveListener(EventID::FinishLevel, EventCallback::Bind<&Listener::OnEvent>(&a));  // none left: nothing
  // Removing from an event that has no list must do nothing, and must leave the FinishLevel
  // handlers alone even though onA equals one registered there earlier.
  bus().RemoveListener(EventID::ShowHint, onA);                                             // never registered
  bus().PostEvent(EventID::FinishLevel);
  EXPECT_EQ(calls, (Calls{"b", "a()", "twin"}));

  // Lambda handlers are told apart by owner and operation name.
  calls.clear();
  bus().RegisterListener(EventID::ShowHome, Note("x"));
  bus().RegisterListener(EventID::ShowHome, Note("y"));
  // A null function is enough for removal, because only owner and name are compared. The next call
  // has the right name but the wrong owner, so "y" stays.
  bus().RemoveListener(EventID::ShowHome, EventCallback(this, "x", nullptr));
  bus().RemoveListener(EventID::ShowHome, EventCallback(&a, "y", nullptr));
  bus().PostEvent(EventID::ShowHome);
  EXPECT_EQ(calls, (Calls{"y"}));
}

TEST_F(BusTest, EachTierReadsItsListWhenItsTurnComes) {
  // Limits the list changes to the first post. Otherwise the second post would register the added
  // handlers again and its result would not show what the first one left behind.
  bool first = true;
  const EventCallback late = Note("late added by early");
  const EventCallback removedByEarly = Note("normal removed by early");
  const EventCallback removedMidTier = Note("normal removed mid-tier");
  const EventCallback addedMidTier = Note("normal added mid-tier");
  bus().RegisterListener(EventID::WinLevel,
                         NoteThen("early",
                                  [&] {
                                    if (!first) return;
                                    bus().RegisterListener(EventID::WinLevel, late, EventType::Late);
                                    // Early runs before the Normal list is read, so this removal
                                    // already counts in the same post, as does the Late
                                    // registration above it.
                                    bus().RemoveListener(EventID::WinLevel, removedByEarly);
                                  }),
                         EventType::Early);
  bus().RegisterListener(EventID::WinLevel, NoteThen("normal", [&] {
                           if (!first) return;
                           // The Normal list is being walked at this point, so neither this
                           // removal nor the registration after it affects the current post; both
                           // show up in the next one.
                           bus().RemoveListener(EventID::WinLevel, removedMidTier);
                           bus().RegisterListener(EventID::WinLevel, addedMidTier);
                         }));
  bus().RegisterListener(EventID::WinLevel, removedByEarly);
  bus().RegisterListener(EventID::WinLevel, removedMidTier);

  // Normal starts as {normal, removedByEarly, removedMidTier}. Early takes out the second, and the
  // walk then covers the remaining two although "normal" removes one of them on the way. Late is
  // read last and already holds its new handler.
  bus().PostEvent(EventID::WinLevel);
  EXPECT_EQ(calls, (Calls{"early", "normal", "normal removed mid-tier", "late added by early"}));

  first = false;
  calls.clear();
  // The lists now hold what the first post left: Normal is {normal, addedMidTier} and Late has its
  // one handler, still registered once.
  bus().PostEvent(EventID::WinLevel);
  EXPECT_EQ(calls, (Calls{"early", "normal", "normal added mid-tier", "late added by early"}));
}

TEST_F(BusTest, NestedPostsAreDeliveredCompletelyBeforeTheOuterGoesOn) {
  // HideHome is posted in the middle of the Normal tier of InitLevel, so both of its tiers must
  // finish before "init 2" is called.
  bus().RegisterListener(EventID::InitLevel, NoteThen("init 1", [&] { bus().PostEvent(EventID::HideHome); }));
  bus().RegisterListener(EventID::InitLevel, Note("init 2"));
  bus().RegisterListener(EventID::InitLevel, Note("init late"), EventType::Late);
  bus().RegisterListener(EventID::HideHome, Note("hide early"), EventType::Early);
  bus().RegisterListener(EventID::HideHome, Note("hide late"), EventType::Late);
  // The same event posted from its own handler, once.
  int depth = 0;
  bus().RegisterListener(EventID::InitLevel,
                         NoteThen("init again",
                                  [&] {
                                    // Stops the recursion: the outer run sees depth 0 and posts
                                    // again, the inner run sees 1 and does not. Without the
                                    // counter the event would post itself without end.
                                    if (depth++ == 0) bus().PostEvent(EventID::InitLevel);
                                  }),
                         EventType::Late);
  // The outer post yields six names ending in "init again", which is noted before its handler
  // posts. The inner post then repeats the same six, making twelve.
  bus().PostEvent(EventID::InitLevel);
  EXPECT_EQ(calls, (Calls{"init 1", "hide early", "hide late", "init 2", "init late", "init again",
                          // the inner post of InitLevel
                          "init 1", "hide early", "hide late", "init 2", "init late", "init again"}));
}

TEST_F(BusTest, AFailingHandlerEndsThePostAndTheFailureReachesThePoster) {
  // Notes nothing before throwing, so it leaves no trace in the call list; only the handlers
  // around it do.
  const EventCallback thrower(this, "thrower", [](const std::any&) { throw std::runtime_error("handler broke"); });
  bus().RegisterListener(EventID::ShowSetting, Note("early"), EventType::Early);
  bus().RegisterListener(EventID::ShowSetting, Note("normal before"));
  bus().RegisterListener(EventID::ShowSetting, thrower);
  bus().RegisterListener(EventID::ShowSetting, Note("normal after"));
  bus().RegisterListener(EventID::ShowSetting, Note("late"), EventType::Late);
  // The exception leaves PostEvent at the third handler, so neither the rest of the Normal tier
  // nor the Late tier is reached.
  EXPECT_THROW(bus().PostEvent(EventID::ShowSetting), std::runtime_error);
  EXPECT_EQ(calls, (Calls{"early", "normal before"}));

  // The lists are intact afterwards.
  calls.clear();
  // The list must still accept changes after a post that was cut short. With the thrower gone, the
  // next post runs through to the Late tier.
  bus().RemoveListener(EventID::ShowSetting, thrower);
  bus().PostEvent(EventID::ShowSetting);
  EXPECT_EQ(calls, (Calls{"early", "normal before", "normal after", "late"}));
}

TEST_F(BusTest, TiersOutsideTheThreeAreIgnoredSilently) {
  // The casts give tier values that match none of the three tiers. Such a registration is dropped,
  // not moved to Normal, as the sizes checked below show.
  for (int tier : {-1, 3, 7}) bus().RegisterListener(EventID::Status, Note("bad tier"), static_cast<EventType>(tier));
  bus().PostEvent(EventID::Status, true);
  bus().PostEvent(EventID::SuggestTouchHint);  // nobody listens
  EXPECT_TRUE(calls.empty());
  // Asking for the lists of an unknown tier gives an empty map instead of failing.
  EXPECT_TRUE(bus().Listeners(static_cast<EventType>(3)).empty());
  for (EventType tier : {EventType::Early, EventType::Normal, EventType::Late})
    EXPECT_EQ(ListSize(tier, EventID::Status), 0u);
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(BusTest, EventsOutsideTheListAndClearAllListener) {
  // Handlers are kept by id, so a value that is not among the named events is registered, posted
  // and cleared like the others.
  const auto unlisted = static_cast<EventID>(777);
  bus().RegisterListener(unlisted, Note("unlisted"));
  bus().RegisterListener(EventID::WinLevel, Note("win"), EventType::Early);
  bus().PostEvent(unlisted);
  EXPECT_EQ(calls, (Calls{"unlisted"}));
  bus().ClearAllListener();
  bus().PostEvent(unlisted);
  bus().PostEvent(EventID::WinLevel);
  // The call list was not cleared after the first post, so the single entry proves that neither of
  // the two later posts delivered anything.
  EXPECT_EQ(calls, (Calls{"unlisted"}));
  for (EventType tier : {EventType::Early, EventType::Normal, EventType::Late})
    EXPECT_TRUE(bus().Listeners(tier).empty());
}

TEST_F(BusTest, ExtensionFetchesTheBusAndForwards) {
  auto* part = engine::GameObject::Create("part")->AddComponent<engine::Component>();
  // bus() must not be used before this point in the test: Instance() would make the dispatcher and
  // this check would fail.
  ASSERT_EQ(EventDispatcher::TryGetInstance(), nullptr);
  // Holds copies, because the arguments posted below are temporaries that are gone once each post
  // returns.
  std::vector<std::any> got;
  EventDispatcherExtension::RegisterListener(
      part, EventID::HideSplash, EventCallback(part, "OnHide", [&](const std::any& p) { got.push_back(p); }),
      EventType::Late);
  ASSERT_NE(engine::GameObject::Find("EventDispatcher"), nullptr) << "the first call made the bus";
  EventDispatcherExtension::PostEvent(part, EventID::HideSplash, true);
  EventDispatcherExtension::PostEvent(part, EventID::HideSplash);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(std::any_cast<bool>(got[0]));
  EXPECT_FALSE(got[1].has_value());
}

TEST_F(BusTest, AListAnOuterPostIsWalkingIsCopiedWhenANestedPostChangesIt) {
  // "a" posts ShowHome, whose handler takes "b" out of ShowHint: the outer post of ShowHint,
  // still walking its list, calls "b" all the same; the next post does not.
  const EventCallback b = Note("b");
  bus().RegisterListener(EventID::ShowHint, NoteThen("a", [&] { bus().PostEvent(EventID::ShowHome); }));
  bus().RegisterListener(EventID::ShowHint, b);
  // The removal happens two posts deep: ShowHint calls "a", which posts ShowHome, whose handler
  // changes the list that the outer post is still walking.
  bus().RegisterListener(EventID::ShowHome, NoteThen("home", [&] { bus().RemoveListener(EventID::ShowHint, b); }));
  bus().PostEvent(EventID::ShowHint);
  EXPECT_EQ(calls, (Calls{"a", "home", "b"}));
  calls.clear();
  // "home" asks for the removal of "b" a second time here, which does nothing because it is
  // already out of the list.
  bus().PostEvent(EventID::ShowHint);
  EXPECT_EQ(calls, (Calls{"a", "home"}));
}

TEST_F(BusTest, LambdaHandlersOfEverySizeAreCalledAndRemovedByOwnerAndName) {
  // Small captures are kept inside the handler, large ones in a std::function: both must copy
  // with the list (a registration during a post copies it) and compare by owner and name.
  int hits = 0;
  // Capturing this pointer by value keeps the first lambda's capture to a single word, while still
  // counting into the local.
  int* counter = &hits;
  // Captured by value in the "large" handler, which makes it too big to be kept inline. The
  // handlers multiply by size() == 64, so a string damaged in copying would add 0 instead of 1.
  const std::string big(64, 'x');
  const std::vector<EventCallback> handlers = {
      EventCallback(this, "pointer", [counter](const std::any& p) { *counter += std::any_cast<int>(p); }),
      EventCallback(
          this, "two words",
          [counter, big = &big](const std::any& p) { *counter += std::any_cast<int>(p) * (big->size() == 64); }),
      EventCallback(this, "large",
                    [counter, big](const std::any& p) { *counter += std::any_cast<int>(p) * (big.size() == 64); }),
  };
  for (const EventCallback& handler : handlers) bus().RegisterListener(EventID::ChooseItem, handler);
  bus().RegisterListener(EventID::ChooseItem, EventCallback(this, "adds one more", [this, counter](const std::any&) {
                           bus().RegisterListener(
                               EventID::ChooseItem,
                               EventCallback(this, "late", [counter](const std::any&) { *counter += 100; }),
                               EventType::Late);
                         }));
  // The first three handlers add 1 each. The fourth registers "late" during the Normal tier, which
  // copies the list being walked, and the Late tier, read afterwards, adds 100: 3 + 100 = 103.
  bus().PostEvent(EventID::ChooseItem, 1);
  EXPECT_EQ(hits, 103);
  // The null functions hold none of the captures, so each handler has to be found by owner and
  // name whatever its size. "late" sits in another tier and is found without naming it.
  for (const char* name : {"pointer", "two words", "large", "adds one more", "late"})
    bus().RemoveListener(EventID::ChooseItem, EventCallback(this, name, nullptr));
  hits = 0;
  bus().PostEvent(EventID::ChooseItem, 1);
  EXPECT_EQ(hits, 0);
}
