/*
 * Connects the type names in scene files with the game's C++ components. RegisterAppComponents
 * fills the running engine's registry, and LoadSceneFile then turns a file into objects. Loading
 * registers nothing itself, so registration has to come first.
 */
#include "app/SceneLoading.h"

#include "app/DemoClickSound.h"
#include "app/DemoDragTool.h"
#include "app/DemoFader.h"
#include "app/LanguageGalleryRow.h"
#include "app/TweenGalleryItem.h"
#include "audio/AudioComponents.h"
#include "data/DataComponents.h"
#include "flow/FlowComponents.h"
#include "makeup/MakeupComponents.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/EngineComponents.h"
#include "platform/prefab/Prefab.h"
#include "play/PlayComponents.h"
#include "screens/ScreensComponents.h"
#include "services/ServicesComponents.h"

namespace lumora {

void RegisterLevelComponents(engine::ComponentRegistry& registry) {
  engine::RegisterEngineComponents(registry);
  RegisterMakeupComponents(registry);
  RegisterPlayComponents(registry);
}

// Needs a running engine, whose registry it fetches. A new component that scene files should be
// able to place has to be registered here or in one of the functions called here.
void RegisterAppComponents() {
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Get();
  // The engine's components, the makeover level's and the play objects'; then the game's
  // managers, so a scene file can place any of them.
  RegisterLevelComponents(registry);
  RegisterAudioComponents(registry);
  RegisterDataComponents(registry);
  RegisterFlowComponents(registry);
  RegisterServicesComponents(registry);
  RegisterScreensComponents(registry);
  TweenGalleryItem::Register(registry);
  LanguageGalleryRow::Register(registry);
  // The quoted names are the keys that scene files use; renaming one means changing those files
  // too.
  registry.Register<DemoDragTool>("DemoDragTool",
                                  [](engine::FieldReader& f, DemoDragTool& c) { f.Field("liftScale", c.liftScale); });
  registry.Register<DemoClickSound>("DemoClickSound", [](engine::FieldReader& f, DemoClickSound& c) {
    f.Asset("clip", c.clip);
    f.Field("volume", c.volume);
  });
  registry.Register<DemoFader>("DemoFader", [](engine::FieldReader& f, DemoFader& c) {
    f.Field("low", c.low);
    f.Field("high", c.high);
    f.Field("period", c.period);
  });
}

bool LoadSceneFile(const std::filesystem::path& file, std::string* error) {
  std::string reason;
  auto prefab = engine::Prefab::LoadFile(file, &reason);
  if (!prefab) {
    // `error` may be null. If the loader gave no reason, a message naming the file takes its
    // place.
    if (error) *error = reason.empty() ? "cannot load scene " + file.string() : reason;
    return false;
  }
  prefab->InstantiateAll();
  return true;
}

}  // namespace lumora
