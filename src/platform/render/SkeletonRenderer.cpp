#include "platform/render/SkeletonRenderer.h"

#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "platform/render/Sprite.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/SkeletonComponent.h"
#include "platform/storage/Resources.h"

namespace engine {

namespace {

std::shared_ptr<const Image> LoadPicture(const std::string& name, std::string* why = nullptr) {
  std::string error;
  auto sprite = Resources::Load<Sprite>("images/" + name, &error);
  if (why) *why = error.empty() ? "missing" : error;
  if (sprite && sprite->image && !sprite->image->empty()) return sprite->image;
  return nullptr;
}

}  // namespace

std::shared_ptr<const Image> SkeletonRenderer::Picture(const std::string& name, const SkeletonComponent& owner) const {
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
  pictures_[name] = image;
  return image;
}

void SkeletonRenderer::Draw(DrawList& out) const {
  const SkeletonComponent* skeleton = gameObject()->GetComponent<SkeletonComponent>();
  if (!skeleton || !skeleton->isActiveAndEnabled() || !skeleton->Skeleton()) return;
  pose_.clear();  // CollectPose appends
  skeleton->CollectPose(pose_);
  parts_.clear();
  SkeletonMesh::Build(pose_, parts_);
  AppendParts(parts_, out, false, sortingLayer, sortingOrder,
              [this, skeleton](const std::string& name) { return Picture(name, *skeleton); });
}

}  // namespace engine
