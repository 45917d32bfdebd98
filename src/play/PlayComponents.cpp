/*
 * Builds the table that turns a type name in a level template into a play component. The entry
 * point first hands the registry to the model components, then pairs each name with a class and,
 * where the class has fields to load, a function that copies them from the template into the new
 * object. Plain values go through Field, links to other objects through Ref, and prefabs named by
 * path through Asset. The quoted names are the template format itself, so renaming one breaks the
 * templates that use it.
 */
#include "play/PlayComponents.h"

#include "model/ModelComponents.h"
#include "platform/prefab/ComponentRegistry.h"
#include "play/AutoSpawnObject.h"
#include "play/Button2D.h"
#include "play/ContactLens.h"
#include "play/DragDrop.h"
#include "play/DrawCondition.h"
#include "play/MakeupStepInfoDraw.h"
#include "play/SelectItem.h"
#include "play/TextMesh.h"
#include "play/TimerGamePlay.h"
#include "play/Wall.h"

namespace lumora {

namespace {

// Shared by the DragDrop and ContactLens registrations, so a field added here becomes readable in
// both.
void ReadDragDrop(engine::FieldReader& f, DragDrop& c) {
  f.Field("isDragging", c.isDragging);
  f.Field("isPlaying", c.isPlaying);
  f.Field("isLock", c.isLock);
  f.Field("alreadyPlaySound", c.alreadyPlaySound);
  f.Field("autoBack", c.autoBack);
  f.Field("flyAwayType", c.flyAwayType);
  f.Field("mouseDragStartPosition", c.mouseDragStartPosition);
  f.Field("spriteDragStartPosition", c.spriteDragStartPosition);
  f.Field("originPos", c.originPos);
  f.Field("moveDistance", c.moveDistance);
  f.Ref("belongStep", c.belongStep);
}

}  // namespace

void RegisterPlayComponents(engine::ComponentRegistry& registry) {
  RegisterModelComponents(registry);  // the zone fields and records the drawing zone reads
  registry.Register<DragDrop>("DragDrop", ReadDragDrop);
  // A lens is read as a draggable tool first, then its own three sprite links are added.
  registry.Register<ContactLens>("ContactLens", [](engine::FieldReader& f, ContactLens& c) {
    ReadDragDrop(f, c);
    f.Ref("lenFront", c.lenFront);
    f.Ref("lenBack", c.lenBack);
    f.Ref("lenMain", c.lenMain);
  });
  // Registered without a reader: a template can place the component but set no fields on it.
  registry.Register<Button2D>("Button2D");

  registry.Register<DrawCondition>("DrawCondition", [](engine::FieldReader& f, DrawCondition& c) {
    f.Asset("linePrefab", c.linePrefab);
    f.Field("virtualKeyPosition", c.virtualKeyPosition);
    f.Field("DefaultZ", c.DefaultZ);
    f.Field("isDrawing", c.isDrawing);
    f.Field("touchHint", c.touchHint);
    f.Field("touchWall", c.touchWall);
  });
  // The hints list is left out on purpose of loading: OnEnable clears it and refills it from
  // hintGroup. minArea and maxArea are ratios, not areas: with 0.2 and 2, a shape of area 4
  // accepts stroke boxes between 0.8 and 8.
  registry.Register<MakeupStepInfoDraw>("MakeupStepInfoDraw", [](engine::FieldReader& f, MakeupStepInfoDraw& c) {
    ReadMakeupStepInfo(f, c);  // the zone fields every MakeupStepInfo has
    f.Ref("drawObject", c.drawObject);
    f.Field("lineEnterWall", c.lineEnterWall);
    f.Ref("hintGroup", c.hintGroup);
    f.Field("originColor", c.originColor);
    f.Field("hideColor", c.hideColor);
    f.Field("minArea", c.minArea);
    f.Field("maxArea", c.maxArea);
  });
  registry.Register<Wall>("Wall", [](engine::FieldReader& f, Wall& c) { f.Ref("level", c.level); });

  registry.Register<SelectItem>("SelectItem", [](engine::FieldReader& f, SelectItem& c) {
    f.Ref("button", c.button);
    f.Ref("rewardVideo", c.rewardVideo);
    f.Ref("thumbnail", c.thumbnail);
  });
  registry.Register<AutoSpawnObject>("AutoSpawnObject", [](engine::FieldReader& f, AutoSpawnObject& c) {
    f.Asset("spawnObj", c.spawnObj);
    f.Ref("spawnParent", c.spawnParent);
    f.Ref("spawnPos", c.spawnPos);
    f.Field("spawnTime", c.spawnTime);
    f.Field("liveTime", c.liveTime);
    f.Field("isSpawning", c.isSpawning);
    f.Field("currentTime", c.currentTime);
  });
  // number is the first value shown, so 5 gives a run of 6 seconds; a negative one makes
  // TimerStart end without showing anything.
  registry.Register<TimerGamePlay>("TimerGamePlay", [](engine::FieldReader& f, TimerGamePlay& c) {
    f.Ref("bell", c.bell);
    f.Ref("text", c.text);
    f.Field("number", c.number);
  });
  // alignment is not read, so a loaded label keeps the centred default unless code changes it.
  registry.Register<TextMesh>("TextMesh", [](engine::FieldReader& f, TextMesh& c) {
    f.Field("text", c.text);
    f.Field("font", c.font);
    f.Field("characterSize", c.characterSize);
    f.Field("boxSize", c.boxSize);
    f.Field("color", c.color);
    f.Field("sortingLayer", c.sortingLayer);
    f.Field("sortingOrder", c.sortingOrder);
  });
}

}  // namespace lumora
