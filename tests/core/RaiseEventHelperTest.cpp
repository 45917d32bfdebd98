// The two helpers that controls call to post configured events.
#include <gtest/gtest.h>

#include <vector>

#include "core/EventDispatcher.h"
#include "core/RaiseEventHelper.h"
#include "core/RaiseEventInListHelper.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace lumora;

namespace {

// Listens for the events the helpers are given and records what arrives, so the tests judge the
// helpers only by what reaches the bus.
class RaiseTest : public testing_support::EngineTest {
 protected:
  RaiseTest() {
    // All three handlers share owner and name, which does not clash because they belong to
    // different events. `id` is captured by value so that each one reports its own event.
    for (EventID id : {EventID::ShowSetting, EventID::ShowListLevel, EventID::ShowHome})
      EventDispatcher::Instance().RegisterListener(id, EventCallback(this, "note", [this, id](const std::any& p) {
                                                     posted.push_back(id);
                                                     // Once set, the flag stays set, so a single check at
                                                     // the end covers all posts of a test.
                                                     hadArgument = hadArgument || p.has_value();
                                                   }));
  }
  std::vector<EventID> posted;
  bool hadArgument = false;
};

}  // namespace

TEST_F(RaiseTest, RaiseEventHelperPostsItsEventWithoutArgument) {
  auto* helper = engine::GameObject::Create("btnSetting")->AddComponent<RaiseEventHelper>();
  helper->eventID = EventID::ShowSetting;
  helper->In_Raise();
  EXPECT_EQ(posted, std::vector<EventID>{EventID::ShowSetting});
  EXPECT_FALSE(hadArgument);
}

TEST_F(RaiseTest, InListHelperPostsOnlyForIndexesInsideTheList) {
  auto* helper = engine::GameObject::Create("menu")->AddComponent<RaiseEventInListHelper>();
  helper->eventList = {EventID::ShowListLevel, EventID::ShowHome};
  struct Case {
    int index;
    std::vector<EventID> expected;
  };
  // With two events in the list, 0 and 1 are the valid indexes; the others must post nothing.
  const Case cases[] = {{-1, {}},
                        {0, {EventID::ShowListLevel}},
                        {1, {EventID::ShowHome}},
                        {2, {}},  // the length of the list
                        {1000, {}}};
  for (const Case& c : cases) {
    posted.clear();
    helper->In_Raise(c.index);
    EXPECT_EQ(posted, c.expected) << "index " << c.index;
  }
  EXPECT_FALSE(hadArgument);

  // In an empty list index 0 equals the length, so even the first index is out of range.
  helper->eventList.clear();
  posted.clear();
  helper->In_Raise(0);
  EXPECT_TRUE(posted.empty());
}
