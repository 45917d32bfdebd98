/*
 * Translates one engine frame into a FrameScript. The scene is loaded into a temporary engine with
 * a headless backend, one frame is run, and its draw commands are walked in order, which keeps the
 * drawing order in the script. Texts take their position from the engine's own placement and font
 * code, while other commands become triangles in surface pixels. The draw list knows images only
 * by address, so a map from image to file gives the script its picture paths. A frame that cannot
 * be expressed ends the capture with an error, and `out` may then be partly filled.
 */
#include "FirstFrameCapture.h"

#include <cmath>
#include <map>

#include "app/SceneLoading.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/log/Log.h"
#include "platform/raster/FontLibrary.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Resources.h"

namespace peer {

namespace {

// Clamps before rounding, so 1.7 gives 255 and 0.5 gives 128. A NaN becomes 0, because fmax
// returns its other argument.
uint8_t Byte(float channel) {
  return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(channel, 0.0f), 1.0f) * 255.0f));
}

// Every picture file the engine holds decoded, by its pixels.
std::map<const engine::Image*, std::string> DecodedPictures(const std::filesystem::path& assets) {
  std::map<const engine::Image*, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
    // Resources are asked for by their path below the assets, with forward slashes and no
    // extension: pictures/cup.png becomes pictures/cup.
    const std::string path = std::filesystem::relative(entry.path(), assets).replace_extension().generic_string();
    std::string error;
    const auto sprite = engine::Resources::Load<engine::Sprite>(path, &error);
    if (sprite && sprite->decoded()) out[sprite->image().get()] = entry.path().string();
  }
  return out;
}

}  // namespace

bool CaptureFirstFrame(const std::filesystem::path& assets, const std::filesystem::path& scene, FrameScript& out,
                       std::string& error) {
  // Nothing here switches the console log on again, so it stays quiet after the capture.
  engine::Log::SetConsole(false);
  engine::EngineConfig config;
  config.assetsDir = assets;
  config.dataDir = std::filesystem::temp_directory_path() / "lumora-peer-capture";
  engine::Engine engine(config);
  lumora::RegisterAppComponents();
  engine::HeadlessBackend backend;
  if (!backend.Open(engine, {}, &error) || !lumora::LoadSceneFile(scene, &error)) return false;
  backend.Frame();
  // This is a reference into the render system, so no further frame may run until the loop below
  // is done with it.
  const engine::DrawList& list = engine::RenderSystem::Get().lastFrame();
  const engine::FrameView view = engine::RenderSystem::Get().CurrentView();
  // Gathered after the frame has run, since only sprites already decoded enter the map.
  const auto pictures = DecodedPictures(assets);
  engine::FontLibrary fonts(assets / "fonts");

  out = {};
  out.width = view.width;
  out.height = view.height;
  out.background[0] = Byte(view.background.r);
  out.background[1] = Byte(view.background.g);
  out.background[2] = Byte(view.background.b);
  out.background[3] = Byte(view.background.a);
  std::map<std::string, int> pictureIndex;
  std::string font;
  for (const engine::DrawCommand& command : list.commands()) {
    // World positions need a camera to become pixels, so without one only screen-space commands
    // are kept.
    if (!command.screenSpace && !view.hasCamera) continue;
    ScriptItem item;
    item.clipped = command.clipped;
    if (command.clipped) {
      // Rounds outwards so no partly covered pixel is lost: x = 10.4 with width 20.2 spans 10 to
      // 31, giving a width of 21.
      item.clip[0] = static_cast<int>(std::floor(command.clip.x));
      item.clip[1] = static_cast<int>(std::floor(command.clip.y));
      item.clip[2] = static_cast<int>(std::ceil(command.clip.x + command.clip.width)) - item.clip[0];
      item.clip[3] = static_cast<int>(std::ceil(command.clip.y + command.clip.height)) - item.clip[1];
    }
    if (command.kind == engine::DrawCommand::Kind::Text) {
      const engine::TextRun& run = command.text;
      const std::string file =
          (assets / "fonts" / ((run.font.empty() ? engine::FontLibrary::kDefaultFont : run.font) + ".ttf")).string();
      // The script has room for one font, set by the first text. The comparison comes before the
      // visibility check below, so even a fully transparent text in another font fails the
      // capture.
      if (!font.empty() && file != font) {
        error = "the frame uses a second font, " + file;
        return false;
      }
      font = file;
      // A text item fills the rest of one script line, and the peer lays it out as a single row.
      if (run.text.find('\n') != std::string::npos) {
        error = "the text \"" + run.text + "\" has more than one line";
        return false;
      }
      const engine::TextPlacement place = engine::TextPlacement::Of(command, view);
      // Rendered only for its size, which the placement needs to find the top-left pixel; the
      // bitmap itself is not kept.
      const engine::TextBitmap bitmap = fonts.Render(run.text, run.font, place.pixelSize, place.wrapWidth, place.align);
      if (bitmap.empty() || command.tint.a <= 0) continue;
      item.kind = ScriptItem::Kind::Text;
      item.text = run.text;
      item.pixelSize = place.pixelSize;
      item.left = place.Left(bitmap.width);
      item.top = place.Top(bitmap.height);
      item.rgba[0] = Byte(command.tint.r);
      item.rgba[1] = Byte(command.tint.g);
      item.rgba[2] = Byte(command.tint.b);
      item.rgba[3] = Byte(command.tint.a);
      out.items.push_back(std::move(item));
      continue;
    }
    if (command.texture) {
      const auto found = pictures.find(command.texture.get());
      if (found == pictures.end()) {
        error = "a picture of the frame (" + std::to_string(command.texture->width()) + "x" +
                std::to_string(command.texture->height()) + ") comes from no file";
        return false;
      }
      // A file gets the next free number the first time it is seen and keeps it: files A, A, B
      // give 0, 0, 1, and `out.pictures` holds two entries.
      const auto [at, added] = pictureIndex.emplace(found->second, static_cast<int>(out.pictures.size()));
      if (added) out.pictures.push_back(found->second);
      item.picture = at->second;
    }
    for (const engine::Vertex& v : command.vertices) {
      // Screen-space vertices are already surface pixels; the others go through the camera.
      const engine::Vector2 p = command.screenSpace ? v.position : view.WorldToScreen(v.position);
      item.vertices.push_back({p.x, p.y, Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a), v.uv.x,
                               v.uv.y});
    }
    item.indices = command.indices;
    out.items.push_back(std::move(item));
  }
  out.font = font;
  backend.Close();
  return true;
}

}  // namespace peer
