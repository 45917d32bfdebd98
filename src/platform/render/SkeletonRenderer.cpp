/*
 * Turns the pose of the skeleton on the same object into draw commands and weaves the renderers
 * below its followers in between. Draw collects the pose, builds the mesh parts, sorts the guests
 * by slot, then walks the parts and lets waiting guests draw before a part of a higher slot. Draw
 * is const but refills mutable buffers and the picture cache, so two calls on one renderer must
 * not overlap.
 */
#include "platform/render/SkeletonRenderer.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "platform/render/SlotFollower.h"
#include "platform/render/Sprite.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/SkeletonComponent.h"
#include "platform/storage/Resources.h"

namespace engine {

namespace {

std::shared_ptr<const Image> LoadPicture(const std::string& name, std::string* why = nullptr) {
  std::string error;
  auto sprite = Resources::Load<Sprite>("images/" + name, &error);
  // Filled in even when the load succeeds, so the text means something only when the result is
  // null.
  if (why) *why = error.empty() ? "missing" : error;
  std::shared_ptr<const Image> image = sprite ? sprite->image() : nullptr;
  if (image && !image->empty()) return image;
  return nullptr;
}

}  // namespace

std::shared_ptr<const Image> SkeletonRenderer::Picture(const std::string& name, const SkeletonComponent& owner) const {
  // A cached null is returned as well: a name that failed is not loaded again.
  if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
  std::string why;
  std::shared_ptr<const Image> image = LoadPicture(name, &why);
  if (!image) {
    // The skeleton's list of pictures: every picture attachment of every skin, in file order.
    std::string fallback;
    if (const Skeleton* skeleton = owner.Skeleton()) {
      for (const auto& skin : skeleton->data().skins) {
        for (const auto& slot : skin->slots) {
          for (const auto& [attachmentName, attachment] : slot) {
            // A non-empty fallback ends the search in effect, as every later attachment is
            // skipped. The missing name itself is not tried a second time.
            if (!attachment.isPicture() || attachment.image == name || !fallback.empty()) continue;
            if ((image = LoadPicture(attachment.image))) fallback = attachment.image;
          }
        }
      }
    }
    Log::Warning("[SkeletonRenderer] picture 'images/" + name + "' of '" + gameObject()->transform().Path() +
                 "' cannot be shown (" + why + "); " +
                 (image ? "showing '" + fallback + "' instead" : std::string("the part is not drawn")));
  }
  // The substitute, or null, is stored under the requested name, so neither the search nor the
  // warning repeats for it.
  pictures_[name] = image;
  return image;
}

void SkeletonRenderer::AddGuest(SlotFollower* guest) {
  // Removing first keeps one entry per follower, however often it registers.
  RemoveGuest(guest);
  guests_.emplace_back(guest);
}

void SkeletonRenderer::RemoveGuest(SlotFollower* guest) {
  std::erase_if(guests_, [guest](const Ref<SlotFollower>& g) { return !g || g.get() == guest; });
}

void SkeletonRenderer::Draw(DrawList& out) const {
  const SkeletonComponent* skeleton = gameObject()->GetComponent<SkeletonComponent>();
  if (!skeleton || !skeleton->isActiveAndEnabled() || !skeleton->Skeleton()) return;
  pose_.clear();  // CollectPose appends
  skeleton->CollectPose(pose_);
  parts_.clear();
  SkeletonMesh::Build(pose_, parts_);
  const auto picture = [this, skeleton](const std::string& name) { return Picture(name, *skeleton); };

  // The guests' renderers by the slot they follow, then by their own layer and order.
  struct Guest {
    int slot;
    const Renderer* renderer;
  };
  std::vector<Guest> guests;
  for (const Ref<SlotFollower>& g : guests_) {
    const SlotFollower* follower = g.get();
    if (!follower || !follower->isActiveAndEnabled()) continue;
    const int slot = follower->SlotIndex();
    for (const Renderer* r : follower->gameObject()->GetComponentsInChildren<Renderer>())
      if (r != this && r->isActiveAndEnabled()) guests.push_back({slot, r});
  }
  std::stable_sort(guests.begin(), guests.end(), [](const Guest& a, const Guest& b) {
    if (a.slot != b.slot) return a.slot < b.slot;
    if (a.renderer->sortingLayer != b.renderer->sortingLayer)
      return a.renderer->sortingLayer < b.renderer->sortingLayer;
    return a.renderer->sortingOrder < b.renderer->sortingOrder;
  });
  size_t next = 0;
  const auto drawGuestsBefore = [&](int slot) {
    // The strict comparison holds a guest back until its own slot's parts are out. With guests on
    // slots 2 and 5 and parts of slots 1, 4 and 6, the first guest draws before part 4 and the
    // second before part 6, though neither followed slot shows anything.
    for (; next < guests.size() && guests[next].slot < slot; ++next) {
      const size_t first = out.commands().size();
      try {
        guests[next].renderer->Draw(out);
      } catch (const std::exception& e) {
        Log::Error("[SkeletonRenderer] " + guests[next].renderer->TypeName() + " on '" +
                   guests[next].renderer->gameObject()->transform().Path() + "' failed to draw: " + e.what());
      }
      // The finished list is sorted by layer and order, so a guest's own values would pull its
      // commands out of the skeleton. They have already served to sort the guests above.
      for (size_t i = first; i < out.commands().size(); ++i) {
        out.commands()[i].sortingLayer = sortingLayer;
        out.commands()[i].sortingOrder = sortingOrder;
      }
    }
  };
  for (const SkeletonMeshPart& part : parts_) {
    if (!guests.empty()) drawGuestsBefore(part.slot ? part.slot->data->index : 0);
    AppendPart(part, out, false, sortingLayer, sortingOrder, picture);
  }
  // Guests whose slot no later part has passed, such as those on the last slot, are drawn here.
  drawGuestsBefore(std::numeric_limits<int>::max());
}

}  // namespace engine
