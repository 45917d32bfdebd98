// makeover in a browser page: the page's query is the command line (?autoplay&level=Level_1
// is `--autoplay --level Level_1`), the canvas's pixel size is --size, the assets are the
// preloaded /assets and the saves live in /data, the browser's storage (IDBFS). The browser
// owns the loop: one App frame per animation frame.
//
// What the page can ask of the running game (scripts/web/test.mjs uses it as a player's eyes):
//   Module._lumora_resize(w, h)          the canvas's new pixel size (the page's fit, on resize)
//   Module.lumoraStepGuide()             where the current step's tool, working point and zones
//                                        are on the canvas, in CSS pixels from its top-left corner
//   Module.lumoraStepFinished(line)      called with {"event":"step",...} when a step of the
//                                        level reaches its final phase
//   Module.lumoraDownloadPicture(url)    a picture downloaded by the game's own routine
//                                        (FileExtend::DOLoadTexture); Module.lumoraPicture(line)
//                                        gets {"event":"picture",...} once it ends
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <any>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/CommandLine.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "data/FileExtend.h"
#include "makeup/LevelMakeUp.h"
#include "model/MakeupStepInfo.h"
#include "platform/input/PointerBoundary.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/web/WebBackend.h"
#include "play/DragDrop.h"
#include "screens/UIHome.h"
#include "services/ServicesOptions.h"

namespace {

std::chrono::steady_clock::time_point g_programStart;
std::unique_ptr<lumora::App::Session> g_session;
bool g_homeSeen = false;

// The page's query string without '?', and the canvas's size in device pixels ("540x960").
EM_JS(char*, PageQuery, (), { return stringToNewUTF8(location.search.substring(1)); });
EM_JS(char*, PageCanvasSize, (), { return stringToNewUTF8(Module.lumoraCanvasSize ? Module.lumoraCanvasSize() : "540x960"); });

std::string Take(char* text) {
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

// "%41" and '+' as a query writes them.
std::string Decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') out += ' ';
    else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else out += s[i];
  }
  return out;
}

std::vector<std::string> QueryArgs(const std::string& query) {
  std::vector<std::string> args;
  std::stringstream in(query);
  for (std::string part; std::getline(in, part, '&');) {
    if (part.empty()) continue;
    const size_t eq = part.find('=');
    args.push_back("--" + Decode(part.substr(0, eq)));
    if (eq != std::string::npos) args.push_back(Decode(part.substr(eq + 1)));
  }
  return args;
}

// --- The level being played, as the page sees it ---

using Json = nlohmann::ordered_json;  // keys in the order written, as the level line has them

// The level the bus announced last (InitLevelInfo), and its steps that reached their final phase.
struct LevelWatch {
  engine::Ref<lumora::LevelMakeUp> level;
  std::set<int32_t> finals;
  lumora::EventCallback onLevel;
};
LevelWatch g_watch;

void WatchLevels() {
  g_watch.onLevel = lumora::EventCallback(&g_watch, "OnInitLevelInfo", [](const std::any& param) {
    engine::GameObject* const* instance = std::any_cast<engine::GameObject*>(&param);
    g_watch.level = instance && *instance ? (*instance)->GetComponent<lumora::LevelMakeUp>() : nullptr;
    g_watch.finals.clear();
  });
  lumora::EventDispatcher::Instance().RegisterListener(lumora::EventID::InitLevelInfo, g_watch.onLevel);
}

Json StageOf(const lumora::LevelMakeUp& level) {
  const lumora::StagesAsset::Item stage = lumora::DataManager::Instance().CurrentStage();
  return {{"stage", stage ? stage->name : level.gameObject()->name()}, {"level", stage ? stage->level : 0}};
}

// After each frame: a step that reached its final phase is told to the page, once.
void ReportFinishedStep() {
  lumora::LevelMakeUp* level = g_watch.level.get();
  if (!level || level->gameState != lumora::GameState::FINAL || !g_watch.finals.insert(level->currentStep).second) return;
  const lumora::MakeupStepData* step = level->CurrentStepData();
  Json line = {{"event", "step"}};
  line.update(StageOf(*level));
  line["step"] = level->currentStep;
  line["makeup_step"] = step ? std::string(ToString(step->makeupStep)) : "NONE";
  EM_ASM({ if (Module.lumoraStepFinished) Module.lumoraStepFinished(UTF8ToString($0)); }, line.dump().c_str());
}

void Report(int code) {
  EM_ASM({ if (Module.lumoraEnded) Module.lumoraEnded($0); }, code);
}

void OneFrame() {
  if (!g_session) return;
  const bool goOn = g_session->Step();
  const double ms = static_cast<engine::WebBackend&>(g_session->backend()).lastFrameMs();
  EM_ASM({ if (Module.lumoraFrame) Module.lumoraFrame($0); }, ms);
  ReportFinishedStep();
  if (!g_homeSeen && !g_session->engine().scene().FindObjectsOfType<lumora::UIHome>().empty()) {
    g_homeSeen = true;  // the page's "navigation to home" figure
    EM_ASM({ if (Module.lumoraHome) Module.lumoraHome(); });
  }
  if (goOn) return;
  emscripten_cancel_main_loop();
  const int code = g_session->Finish();
  g_session.reset();
  Report(code);
}

// Hosts the routines the page starts (a picture download).
class PageRoutines : public engine::Component {};
engine::Ref<PageRoutines> g_routines;

}  // namespace

// The window turned or resized: the canvas's new size in device pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void lumora_resize(int width, int height) {
  if (g_session) static_cast<engine::WebBackend&>(g_session->backend()).RequestSize(width, height);
}

// The current step as a player sees it, as JSON text (valid until the next call):
//   {"playing":true,"stage":"Level_1","level":1,"step":0,"makeup_step":"FACIAL_FOAM_SPRAY","type":"DRAG",
//    "state":"IDLE","busy":false,"tool":[x,y],"tool_locked":false,"point":[x,y],
//    "zones":[{"at":[x,y],"reach":r,"shown":true,"finished":false},...],"finals":[0]}
// Points are CSS pixels from the canvas's top-left corner: the tool, its working point, and
// each zone's target (a drag step's) or the zone itself; "reach" is how near the working point
// must come. "busy": the level is setting up, or a routine owns it. {"playing":false} between levels.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lumora_step_guide() {
  static std::string text;
  Json guide = {{"playing", false}};
  lumora::LevelMakeUp* level = g_session ? g_watch.level.get() : nullptr;
  lumora::MakeupStepData* step = level ? level->CurrentStepData() : nullptr;
  const engine::Camera* camera = engine::Camera::main();
  if (step && camera) {
    const engine::PointerBoundary& boundary = engine::PointerBoundary::Get();
    const auto css = [&](engine::Vector3 world) {
      return boundary.WindowPointFor(camera->WorldToScreenPoint(world));
    };
    const auto at = [&](engine::Vector3 world) {
      const engine::Vector2 p = css(world);
      return Json::array({p.x, p.y});
    };
    guide = {{"playing", true}};
    guide.update(StageOf(*level));
    guide["step"] = level->currentStep;
    guide["makeup_step"] = std::string(ToString(step->makeupStep));
    guide["type"] = std::string(ToString(step->makeupStepType));
    guide["state"] = std::string(ToString(level->gameState));
    guide["busy"] = level->isSetup || level->changeState || level->finishState;
    if (lumora::DragDrop* tool = step->tool.get(); tool && tool->gameObject()->activeInHierarchy()) {
      const engine::Vector3 toolAt = tool->transform()->position();
      const engine::Transform* origin = step->origin.get();
      guide["tool"] = at(toolAt);
      guide["tool_locked"] = tool->isLock;
      guide["point"] = at(origin ? origin->position() : toolAt);
    }
    Json zones = Json::array();
    for (const auto& ref : step->stepInfo) {
      const lumora::MakeupStepInfo* zone = ref.get();
      if (!zone) continue;
      const engine::Transform* target = zone->target.get();
      const engine::Vector3 p = target ? target->position() : zone->transform()->position();
      const engine::Vector2 edge = css(p + engine::Vector3{zone->distance, 0, 0});
      const engine::Vector2 centre = css(p);
      zones.push_back({{"at", at(p)},
                       {"reach", std::hypot(edge.x - centre.x, edge.y - centre.y)},
                       {"shown", zone->gameObject()->activeInHierarchy()},
                       {"finished", zone->isFinish}});
    }
    guide["zones"] = std::move(zones);
    guide["finals"] = g_watch.finals;
  }
  text = guide.dump();
  return text.c_str();
}

// Downloads the picture at `url` through the game's download routine (the browser's fetch);
// the outcome goes to Module.lumoraPicture, a failure's reason also to the console as an error.
// Takes `url` over (the page's Module.lumoraDownloadPicture makes it with stringToNewUTF8).
extern "C" EMSCRIPTEN_KEEPALIVE void lumora_download_picture(char* url) {
  std::string address = Take(url);
  if (!g_session) return;
  if (!g_routines) {
    engine::GameObject* host = engine::GameObject::Create("PageRoutines");
    host->DontDestroyOnLoad();
    g_routines = host->AddComponent<PageRoutines>();
  }
  g_routines->StartRoutine(lumora::FileExtend::DOLoadTexture(
      [address](std::shared_ptr<engine::Image> picture, lumora::FileStatus status) {
        Json line = {{"event", "picture"}, {"url", address}, {"status", static_cast<int>(status)},
                     {"width", picture ? picture->width() : 0}, {"height", picture ? picture->height() : 0}};
        EM_ASM({ if (Module.lumoraPicture) Module.lumoraPicture(UTF8ToString($0)); }, line.dump().c_str());
      },
      address));
}

// Called by the page once the saves are loaded from the browser's storage.
extern "C" EMSCRIPTEN_KEEPALIVE void lumora_start() {
  std::vector<std::string> args = {"--assets", "/assets", "--data-dir", "/data", "--size", Take(PageCanvasSize())};
  for (std::string& a : QueryArgs(Take(PageQuery()))) args.push_back(std::move(a));

  lumora::ServicesOptions services;
  if (std::string error = lumora::ServicesOptions::Extract(args, services); !error.empty()) {
    std::cerr << "makeover: " << error << "\n";
    Report(lumora::CommandLine::kExitUsage);
    return;
  }
  const auto parsed = lumora::CommandLine::Parse(args);
  if (!parsed.ok()) {
    std::cerr << "makeover: " << parsed.error << "\n";
    Report(lumora::CommandLine::kExitUsage);
    return;
  }
  int code = 0;
  g_session = lumora::App::Start(parsed.options, services, g_programStart, std::cout, std::cerr, &code);
  if (!g_session) {
    Report(code);
    return;
  }
  WatchLevels();
  EM_ASM({
    Module.lumoraStepGuide = function() { return JSON.parse(UTF8ToString(Module._lumora_step_guide())); };
    Module.lumoraDownloadPicture = function(url) { Module._lumora_download_picture(stringToNewUTF8(url)); };
    if (Module.lumoraStarted) Module.lumoraStarted();
  });
  emscripten_set_main_loop(&OneFrame, 0, 0);
}

int main() {
  g_programStart = std::chrono::steady_clock::now();
  // /data is the browser's storage: read it in, then start the game (lumora_start).
  EM_ASM({
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    FS.syncfs(true, function(err) {
      if (err) console.error('makeover: the saves in the browser storage cannot be read: ' + err);
      Module.lumoraFlushSaves = function() {
        if (Module.lumoraSyncing) { Module.lumoraSyncAgain = true; return; }
        Module.lumoraSyncing = true;
        FS.syncfs(false, function(e) {
          Module.lumoraSyncing = false;
          if (e) console.error('makeover: the save did not reach the browser storage: ' + e);
          else Module.lumoraFlushed = (Module.lumoraFlushed || 0) + 1;
          if (Module.lumoraSyncAgain) { Module.lumoraSyncAgain = false; Module.lumoraFlushSaves(); }
        });
      };
      Module._lumora_start();
    });
  });
  return 0;
}
#endif  // __EMSCRIPTEN__
