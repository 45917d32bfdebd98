// makeover in a browser page: the page's query is the command line (?autoplay&level=Level_1
// is `--autoplay --level Level_1`), the canvas's pixel size is --size, the assets are the
// preloaded /assets and the saves live in /data, the browser's storage (IDBFS). The browser
// owns the loop: one App frame per animation frame.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/scene/Engine.h"
#include "platform/web/WebBackend.h"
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

void Report(int code) {
  EM_ASM({ if (Module.lumoraEnded) Module.lumoraEnded($0); }, code);
}

void OneFrame() {
  if (!g_session) return;
  const bool goOn = g_session->Step();
  const double ms = static_cast<engine::WebBackend&>(g_session->backend()).lastFrameMs();
  EM_ASM({ if (Module.lumoraFrame) Module.lumoraFrame($0); }, ms);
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

}  // namespace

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
  EM_ASM({ if (Module.lumoraStarted) Module.lumoraStarted(); });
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
