// A zone finds its target and its scratch mask when it wakes.
#include <gtest/gtest.h>

#include "model/MakeupStepInfo.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "support/EngineFixture.h"

using namespace engine;
using lumora::MakeupStepInfo;

namespace {

class MakeupStepInfoTest : public testing_support::EngineTest {};

// The mask sits three levels below the zone, under point and picture, and its object is inactive.
// The search must therefore go through the whole subtree and include hidden objects, while the
// target is only the first direct child.
TEST_F(MakeupStepInfoTest, TargetIsTheFirstChildAndTheMaskIsFoundBelowEvenWhenHidden) {
  GameObject* zone = GameObject::Create("zone_cheek");
  zone->SetActive(false);  // a template builds the whole tree before anything wakes
  GameObject* point = GameObject::Create("point", &zone->transform());
  GameObject::Create("second", &zone->transform());
  GameObject* picture = GameObject::Create("picture", &point->transform());
  GameObject* hidden = GameObject::Create("foam", &picture->transform());
  auto* mask = hidden->AddComponent<ScratchMask>();
  hidden->SetActive(false);  // the zone's picture starts hidden
  auto* info = zone->AddComponent<MakeupStepInfo>();
  EXPECT_FALSE(info->target) << "nothing is looked up before the zone wakes";
  zone->SetActive(true);

  EXPECT_EQ(info->target.get(), &point->transform());
  EXPECT_EQ(info->sc.get(), mask);

  GameObject::Destroy(hidden);
  // The reference is read after a frame has run, so that the destruction has been carried out.
  Frames(1);
  EXPECT_FALSE(info->sc) << "a destroyed mask reads as absent";
}

// These objects are active from the start, so the component wakes as soon as it is added.
TEST_F(MakeupStepInfoTest, ZoneWithoutChildrenOrMaskHasNeither) {
  GameObject* zone = GameObject::Create("zone_drag");
  auto* info = zone->AddComponent<MakeupStepInfo>();
  EXPECT_FALSE(info->target);
  EXPECT_FALSE(info->sc);

  GameObject* other = GameObject::Create("zone_with_point");
  // The child has to exist before the component is added, because the lookup happens at that
  // moment.
  GameObject::Create("point", &other->transform());
  auto* withPoint = other->AddComponent<MakeupStepInfo>();
  EXPECT_TRUE(withPoint->target);
  EXPECT_FALSE(withPoint->sc) << "drag and draw zones work without a mask";
}

}  // namespace
