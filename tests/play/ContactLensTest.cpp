// The lens tool: its loose parts leave it after the fall, hide with the fly-away and fade out
// when the lenses are fitted.
#include <gtest/gtest.h>

#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "play/ContactLens.h"
#include "play/PlayFixture.h"

using engine::GameObject;
using engine::SpriteRenderer;
using engine::Vector3;
using lumora::ContactLens;
using play_test::ExpectNear;

namespace {

// Checks what a lens tool does with its two loose lenses and its body sprite while it falls, flies
// away or fades. The fixture puts the tool under a scene object and hangs the three sprites on the
// tool, so a lens that leaves it has a known parent to move to. The tests call the tool's moves,
// compare the returned times, and step frames to look at the sprites part way and after the end.
class ContactLensTest : public play_test::PlayTest {
 protected:
  ContactLensTest() {
    scene_ = GameObject::Create("Level");
    GameObject* o = Box("Lens", {0, 0, 0});
    o->transform().SetParent(&scene_->transform());
    lens_ = o->AddComponent<ContactLens>();
    lens_->moveDistance = 5;  // falls in 0.2 s
    front_ = Part("Front", {0.5f, 0, 0});
    back_ = Part("Back", {-0.5f, 0, 0});
    body_ = Part("Body", {0, 0.5f, 0});
    lens_->lenFront = front_;
    lens_->lenBack = back_;
    lens_->lenMain = {body_};
    // Lets the tool start with its part fields already set, before a test calls a move.
    Frames(1);
  }
  SpriteRenderer* Part(const char* name, Vector3 local) {
    GameObject* p = GameObject::Create(name, &lens_->transform()->gameObject()->transform());
    p->transform().SetLocalPosition(local);
    return p->AddComponent<SpriteRenderer>();
  }

  GameObject* scene_ = nullptr;
  ContactLens* lens_ = nullptr;
  SpriteRenderer* front_ = nullptr;
  SpriteRenderer* back_ = nullptr;
  SpriteRenderer* body_ = nullptr;
};

TEST_F(ContactLensTest, PartsLeaveTheToolAfterTheFallAndTheFrontOneRises) {
  const float d = lens_->DisplayToolFall(false);
  EXPECT_FLOAT_EQ(d, 0.2f);
  Frames(6);  // under 0.2 s: the parts still ride on the tool
  EXPECT_EQ(front_->transform()->parent(), lens_->transform());
  // Fourteen frames in all make about 0.233 s, just past the 0.2 s fall.
  Frames(8);
  EXPECT_EQ(front_->transform()->parent(), &scene_->transform());
  EXPECT_EQ(back_->transform()->parent(), &scene_->transform());
  EXPECT_EQ(body_->transform()->parent(), lens_->transform());
  EXPECT_TRUE(Tracked("move_item"));
  ExpectNear(back_->transform()->position(), {-0.5f, 0, 0});  // world position kept

  Seconds(1.1);
  ExpectNear(front_->transform()->position(), {0.5f, 1.2f, 0});
  lens_->transform()->SetPosition({3, 3, 0});  // no longer carried by the tool
  ExpectNear(back_->transform()->position(), {-0.5f, 0, 0});
}

TEST_F(ContactLensTest, FlyAwayHidesTheLooseLensesAtOnce) {
  // No frame runs between this call and the checks below, so the hiding has to happen inside the
  // call, not when the flight ends.
  EXPECT_FLOAT_EQ(lens_->DisplayToolFlyAway(false), 5.0f / 15);
  EXPECT_FALSE(front_->gameObject()->activeSelf());
  EXPECT_FALSE(back_->gameObject()->activeSelf());
  EXPECT_TRUE(body_->gameObject()->activeSelf());
}

TEST_F(ContactLensTest, HideLensFadesEveryPartOverASecondThenHidesIt) {
  lens_->HideLens();
  // Half of the one-second fade; the wide alpha bounds accept different easing curves.
  Frames(30);
  for (SpriteRenderer* part : {body_, back_, front_}) {
    EXPECT_GT(part->color.a, 0.05f);
    EXPECT_LT(part->color.a, 0.95f);
    EXPECT_FLOAT_EQ(part->color.r, 1);  // only the alpha fades
  }
  // 62 frames in all, about 1.03 s, so the fade has ended and the objects are switched off.
  Frames(32);
  for (SpriteRenderer* part : {body_, back_, front_}) {
    EXPECT_FLOAT_EQ(part->color.a, 0);
    EXPECT_FALSE(part->gameObject()->activeSelf());
  }
}

TEST_F(ContactLensTest, MissingPartsAreSkipped) {
  lens_->lenFront = nullptr;
  lens_->lenMain = {nullptr};
  // The front lens and the only body entry are null here, so the back lens is the one part left to
  // act on.
  lens_->HideLens();
  lens_->DisplayToolFall(true);
  lens_->DisplayToolFlyAway(true);
  Seconds(1.2);
  EXPECT_FALSE(back_->gameObject()->activeSelf());
  EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
