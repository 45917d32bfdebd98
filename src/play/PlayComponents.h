#pragma once
// Registers the play objects with the prefab format, so level templates can name them:
//
//   {"type": "DragDrop", "fields": {"autoBack": true, "flyAwayType": 4, "moveDistance": 30}}
//   {"type": "ContactLens", "fields": {"lenFront": "Front#SpriteRenderer", "lenBack": "Back#SpriteRenderer",
//                                      "lenMain": ["Body#SpriteRenderer"]}}
//   {"type": "DrawCondition", "fields": {"linePrefab": "prefabs/Line", "DefaultZ": 9}}
//   {"type": "MakeupStepInfoDraw", "fields": {"drawObject": "Shape#SpriteRenderer", "hintGroup": "Hints",
//                                             "minArea": 0.2, "maxArea": 2}}
//   {"type": "AutoSpawnObject", "fields": {"spawnObj": "prefabs/Hair", "spawnParent": "Fx", "spawnPos": "Tool/Tip",
//                                          "spawnTime": 0.05, "liveTime": 0.8}}
//   {"type": "TimerGamePlay", "fields": {"bell": "Bell", "text": "Count#TextMesh", "number": 3}}
//   {"type": "TextMesh", "fields": {"text": "3", "characterSize": 1.5, "color": "#ffffff"}}
//   {"type": "SelectItem", "fields": {"button": "#Button", "rewardVideo": "Ads", "thumbnail": "Thumb#UIImage"}}
//   {"type": "Wall", "fields": {"level": null}}   {"type": "Button2D"}
//
// Run-time fields are readable too (a template may start a tool locked). MakeupStepInfoDraw
// also reads the zone fields of MakeupStepInfo; its "makeupAnimation" entries use the
// MakeupAnimation record of the step model, which this registers first.

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace lumora {

void RegisterPlayComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
