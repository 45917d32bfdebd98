/*
 * Teaches a ComponentRegistry how to fill UI components from prefab data. Enum names and small
 * records are registered first, then one reader per component, which receives a FieldReader and
 * the component to fill. Most readers write straight into public members; Toggle, Slider and
 * GridView also go through methods, because their state is private or needs building. The readers
 * shared by related components are local lambdas, copied into the readers that use them.
 */
#pragma once
// Registers the UI toolkit with the prefab format. Header-only, like RenderComponents.h: the
// caller links the prefab library, this facility stays free of it. Enums are written by their
// names ("ScaleWithScreenSize", "MiddleCenter", "Filled" ...).
//
//   {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
//                                        "anchoredPosition": [0, -40], "sizeDelta": [0, 200]}}
//   {"type": "Canvas", "fields": {"sortingOrder": 10}}
//   {"type": "CanvasScaler", "fields": {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 0}}
//   {"type": "CanvasGroup", "fields": {"alpha": 0, "interactable": false, "blocksRaycasts": true}}
//   {"type": "UIImage", "fields": {"sprite": "images/star", "color": "#ffffff", "type": "Filled",
//                                  "fillMethod": "Horizontal", "fillAmount": 0.5, "preserveAspect": true,
//                                  "envelope": false}}
//   {"type": "Text", "fields": {"text": "LEVEL 1", "font": "", "fontSize": 64, "alignment": "MiddleCenter"}}
//   {"type": "Button", "fields": {"interactable": true, "targetGraphic": "Bg#UIImage",
//                                 "colors": {"pressedColor": "#c8c8c8", "fadeDuration": 0.1}}}
//   {"type": "Slider", "fields": {"fillRect": "Fill Area/Fill", "handleRect": "Handle Slide Area/Handle",
//                                 "minValue": 0, "maxValue": 1, "value": 0.3, "direction": "LeftToRight"}}
//   {"type": "HorizontalLayoutGroup", "fields": {"padding": {"left": 20, "right": 20}, "spacing": 12,
//                                                "childAlignment": "MiddleLeft", "childForceExpandWidth": false}}
//   {"type": "ContentSizeFitter", "fields": {"horizontalFit": "PreferredSize"}}
//   {"type": "LayoutElement", "fields": {"preferredWidth": 64, "ignoreLayout": false}}
//   {"type": "GridView", "fields": {"columnCount": 3, "cellSize": [300, 300], "spacing": [20, 20],
//                                   "padding": {"top": 10}, "cellTemplates": [{"name": "UILevel",
//                                   "prefab": "prefabs/UILevel"}]}}
//   {"type": "RectMask2D"}
// Click listeners are code: a screen binds its buttons when it starts.

#include <memory>
#include <string>
#include <vector>

#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/Prefab.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridView.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace engine {

namespace detail {
// One entry of a GridView's cellTemplates while it is being read. It lives only until the entry
// has been turned into a factory for the grid, which takes its own share of the prefab.
struct GridCellTemplate {
  std::string name;
  std::shared_ptr<Prefab> prefab;
};
}  // namespace detail

// Call this on the registry before reading prefabs that contain these components. A new serialised
// field needs a line in its component's reader here; adding the member to the class alone does not
// make it readable.
inline void RegisterUIComponents(ComponentRegistry& registry) {
  // The strings are the spelling used in prefab data, separate from the C++ names. Renaming an
  // enumerator leaves existing data readable as long as its string stays the same, and a new
  // enumerator needs its own pair here.
  registry.RegisterEnum<TextAlign>("TextAlign", {{"UpperLeft", TextAlign::UpperLeft},
                                                 {"UpperCenter", TextAlign::UpperCenter},
                                                 {"UpperRight", TextAlign::UpperRight},
                                                 {"MiddleLeft", TextAlign::MiddleLeft},
                                                 {"MiddleCenter", TextAlign::MiddleCenter},
                                                 {"MiddleRight", TextAlign::MiddleRight},
                                                 {"LowerLeft", TextAlign::LowerLeft},
                                                 {"LowerCenter", TextAlign::LowerCenter},
                                                 {"LowerRight", TextAlign::LowerRight}});
  // Enums nested in a class are registered under a name with the class in front, which keeps apart
  // common names such as Type.
  registry.RegisterEnum<CanvasScaler::ScaleMode>(
      "CanvasScaler.ScaleMode", {{"ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize},
                                 {"ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize}});
  registry.RegisterEnum<UIImage::Type>("UIImage.Type",
                                       {{"Simple", UIImage::Type::Simple}, {"Filled", UIImage::Type::Filled}});
  registry.RegisterEnum<UIImage::FillMethod>("UIImage.FillMethod", {{"Horizontal", UIImage::FillMethod::Horizontal},
                                                                    {"Vertical", UIImage::FillMethod::Vertical}});
  registry.RegisterEnum<Selectable::Transition>(
      "Selectable.Transition",
      {{"None", Selectable::Transition::None}, {"ColorTint", Selectable::Transition::ColorTint}});
  registry.RegisterEnum<Slider::Direction>("Slider.Direction", {{"LeftToRight", Slider::Direction::LeftToRight},
                                                                {"RightToLeft", Slider::Direction::RightToLeft},
                                                                {"BottomToTop", Slider::Direction::BottomToTop},
                                                                {"TopToBottom", Slider::Direction::TopToBottom}});
  registry.RegisterEnum<ContentSizeFitter::FitMode>("ContentSizeFitter.FitMode",
                                                    {{"Unconstrained", ContentSizeFitter::FitMode::Unconstrained},
                                                     {"MinSize", ContentSizeFitter::FitMode::MinSize},
                                                     {"PreferredSize", ContentSizeFitter::FitMode::PreferredSize}});
  // A nested object rather than a single value. HorizontalLayoutGroup and GridView both have a
  // padding field of this shape, so {"left": 20, "right": 20} passes through this reader and sets
  // r.left and r.right to 20.
  registry.RegisterRecord<RectOffset>("RectOffset", [](FieldReader& f, RectOffset& r) {
    f.Field("left", r.left);
    f.Field("right", r.right);
    f.Field("top", r.top);
    f.Field("bottom", r.bottom);
  });
  // The colors object of a Selectable, read as one nested record. Slider and Button share it
  // through the selectable reader below.
  registry.RegisterRecord<Selectable::ColorBlock>("ColorBlock", [](FieldReader& f, Selectable::ColorBlock& b) {
    f.Field("normalColor", b.normalColor);
    f.Field("pressedColor", b.pressedColor);
    f.Field("disabledColor", b.disabledColor);
    f.Field("colorMultiplier", b.colorMultiplier);
    f.Field("fadeDuration", b.fadeDuration);
  });

  // These five values are the stored layout inputs. The rectangle itself is not read from the
  // data, so nothing here depends on the parent being loaded.
  registry.Register<RectTransform>("RectTransform", [](FieldReader& f, RectTransform& c) {
    f.Field("anchorMin", c.anchorMin);
    f.Field("anchorMax", c.anchorMax);
    f.Field("pivot", c.pivot);
    f.Field("anchoredPosition", c.anchoredPosition);
    f.Field("sizeDelta", c.sizeDelta);
  });
  registry.Register<Canvas>("Canvas", [](FieldReader& f, Canvas& c) {
    f.Field("sortingOrder", c.sortingOrder);
    f.Field("scaleFactor", c.scaleFactor);
    f.Field("behindWorld", c.behindWorld);
  });
  registry.Register<CanvasScaler>("CanvasScaler", [](FieldReader& f, CanvasScaler& c) {
    f.Field("uiScaleMode", c.uiScaleMode);
    f.Field("referenceResolution", c.referenceResolution);
    f.Field("matchWidthOrHeight", c.matchWidthOrHeight);
    f.Field("scaleFactor", c.scaleFactor);
  });
  registry.Register<CanvasGroup>("CanvasGroup", [](FieldReader& f, CanvasGroup& c) {
    f.Field("alpha", c.alpha);
    f.Field("interactable", c.interactable);
    f.Field("blocksRaycasts", c.blocksRaycasts);
    f.Field("ignoreParentGroups", c.ignoreParentGroups);
  });
  // No reader is passed because the component has no fields in the data; its presence on the
  // object is all a prefab states.
  registry.Register<RectMask2D>("RectMask2D");

  // Reads what UIImage and Text inherit from Graphic. It takes the base class by reference, so one
  // lambda serves both, and a field added here becomes readable on both at once.
  auto graphic = [](FieldReader& f, Graphic& g) {
    f.Field("color", g.color);
    f.Field("raycastTarget", g.raycastTarget);
  };
  // The shared reader is captured by value. It is a local of this function, so a reference to it
  // would dangle once registration returns and a prefab is read later.
  registry.Register<UIImage>("UIImage", [graphic](FieldReader& f, UIImage& c) {
    graphic(f, c);
    // Asset fills a pointer to a mutable Sprite, while the component holds a pointer to a const
    // one, so the result goes through a local.
    std::shared_ptr<Sprite> sprite;
    // Without a sprite key the component's own pointer is left alone instead of being overwritten
    // by the empty local. An image that has no sprite draws as a solid rectangle of its colour.
    if (f.Has("sprite")) {
      f.Asset("sprite", sprite);
      c.sprite = sprite;
    }
    f.Field("type", c.type);
    f.Field("fillMethod", c.fillMethod);
    // A plain number, unlike the two named enums above it: 0 starts the fill at the left or
    // bottom, 1 at the right or top.
    f.Field("fillOrigin", c.fillOrigin);
    // Stored as written. UIImage clamps it to 0..1 only when drawing, so 1.5 in the data shows a
    // full bar while the member still holds 1.5.
    f.Field("fillAmount", c.fillAmount);
    f.Field("preserveAspect", c.preserveAspect);
    f.Field("envelope", c.envelope);
  });
  registry.Register<Text>("Text", [graphic](FieldReader& f, Text& c) {
    graphic(f, c);
    f.Field("text", c.text);
    f.Field("font", c.font);
    f.Field("fontSize", c.fontSize);
    f.Field("alignment", c.alignment);
    f.Field("wrap", c.wrap);
  });

  // Reads what Button and Slider inherit from Selectable, by base reference as the graphic reader
  // does. Toggle derives directly from Component, so it cannot use this.
  auto selectable = [](FieldReader& f, Selectable& s) {
    f.Field("interactable", s.interactable);
    f.Field("transition", s.transition);
    f.Field("colors", s.colors);
    // Ref, not Field: the data holds a path to another object's component, such as "Bg#UIImage",
    // not a value of its own.
    f.Ref("targetGraphic", s.targetGraphic);
  };
  // A button has nothing to read beyond the shared Selectable fields.
  registry.Register<Button>("Button", [selectable](FieldReader& f, Button& c) { selectable(f, c); });
  registry.Register<Toggle>("Toggle", [](FieldReader& f, Toggle& c) {
    f.Field("interactable", c.interactable);
    // The state is private, so it is read into a local. Starting from the current state means that
    // if the read leaves the local untouched, the same state is written back.
    bool isOn = c.isOn();
    f.Field("isOn", isOn);
    c.SetIsOnWithoutNotify(isOn);  // the scene's state, told to nobody (listeners come later)
  });
  // The order inside this reader matters: the range and the rounding flag must be in place before
  // the value is set.
  registry.Register<Slider>("Slider", [selectable](FieldReader& f, Slider& c) {
    selectable(f, c);
    // Both rectangles are references to other objects, given as paths like "Fill Area/Fill". The
    // slider moves their anchors but does not own them.
    f.Ref("fillRect", c.fillRect);
    f.Ref("handleRect", c.handleRect);
    f.Field("direction", c.direction);
    f.Field("minValue", c.minValue);
    f.Field("maxValue", c.maxValue);
    f.Field("wholeNumbers", c.wholeNumbers);
    float value = 0;
    // Read last because the setter limits the value to the slider's range. With minValue 0,
    // maxValue 10 and value 7, setting it before the range was read would limit 7 to the default
    // maximum of 1. The quiet setter is used so that loading does not call onValueChanged. Without
    // the key the setter is not called at all.
    if (f.Has("value")) {
      f.Field("value", value);
      c.SetValueWithoutNotify(value);
    }
  });

  registry.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup", [](FieldReader& f, HorizontalLayoutGroup& c) {
    f.Field("padding", c.padding);
    f.Field("spacing", c.spacing);
    f.Field("childAlignment", c.childAlignment);
    f.Field("childControlWidth", c.childControlWidth);
    f.Field("childControlHeight", c.childControlHeight);
    f.Field("childForceExpandWidth", c.childForceExpandWidth);
    f.Field("childForceExpandHeight", c.childForceExpandHeight);
  });
  registry.Register<ContentSizeFitter>("ContentSizeFitter", [](FieldReader& f, ContentSizeFitter& c) {
    f.Field("horizontalFit", c.horizontalFit);
    f.Field("verticalFit", c.verticalFit);
  });
  registry.Register<LayoutElement>("LayoutElement", [](FieldReader& f, LayoutElement& c) {
    f.Field("ignoreLayout", c.ignoreLayout);
    f.Field("minWidth", c.minWidth);
    f.Field("minHeight", c.minHeight);
    f.Field("preferredWidth", c.preferredWidth);
    f.Field("preferredHeight", c.preferredHeight);
  });
  // The grid's plain settings are copied as they are; the cell templates need a second step,
  // because the grid takes factories while the data names prefabs.
  registry.Register<GridView>("GridView", [](FieldReader& f, GridView& c) {
    f.Field("columnCount", c.columnCount);
    f.Field("cellSize", c.cellSize);
    f.Field("spacing", c.spacing);
    f.Field("padding", c.padding);
    f.Field("decelerationRate", c.decelerationRate);
    std::vector<detail::GridCellTemplate> templates;
    // The inner lambda reads one array element. For {"name": "UILevel", "prefab":
    // "prefabs/UILevel"} it stores the name and loads the prefab asset into t.prefab.
    f.Field("cellTemplates", templates, [](FieldReader& r, detail::GridCellTemplate& t) {
      r.Field("name", t.name);
      r.Asset("prefab", t.prefab);
    });
    // Each entry becomes a function the grid can call with a parent to get a new cell. The capture
    // copies the shared_ptr, so the prefab stays alive as long as the factory does; capturing t by
    // reference would dangle, since the templates vector ends with this reader.
    for (const auto& t : templates)
      c.RegisterTemplate(t.name, [prefab = t.prefab](Transform* parent) -> GameObject* {
        // An entry without a prefab is still registered under its name, but its factory returns
        // null, so code that asks for a cell has to expect that.
        return prefab ? prefab->Instantiate(parent) : nullptr;
      });
  });
}

}  // namespace engine
