/*
 * Turns the program's arguments into a CommandLine or an error text, and touches nothing outside
 * its result. The argc/argv form of Parse only builds a vector and hands it to the other form,
 * which walks the arguments once, checks each value as it is read, and then checks which options
 * may stand together. It stops at the first problem. ParseLong and ParseSize do the strict number
 * reading for it.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <string_view>

namespace lumora {

namespace {

// True only when the whole text is one decimal number that fits a long. "12" passes; "12x" stops
// before the end and fails, and so do " 12" and "+12", because from_chars skips no blanks and
// takes no plus sign. After a failure out may already hold the leading digits, so callers use it
// only on true.
bool ParseLong(std::string_view text, long& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// "540x960" (also "540X960"); each side 16..8192 pixels.
bool ParseSize(std::string_view text, int& w, int& h) {
  // The split is at the first x, so "540x960x2" leaves "960x2" for the height, which ParseLong
  // refuses.
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  long lw = 0, lh = 0;
  if (!ParseLong(text.substr(0, x), lw) || !ParseLong(text.substr(x + 1), lh)) return false;
  // The range is checked while the numbers are still long, so the casts below cannot lose
  // anything. w and h are written only after every check, so a bad size leaves the defaults in
  // place.
  if (lw < 16 || lh < 16 || lw > 8192 || lh > 8192) return false;
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}

}  // namespace

std::string CommandLine::Usage() {
  return "usage: makeover [options]\n"
         "  --scene PATH       scene to open: a file, or a name under the assets folder\n"
         "                     (\"scenes/sandbox/sprites\", \"scenes/engine_demo\"); default: the game\n"
         "  --data-dir DIR     where saved data goes (default: the user's data directory)\n"
         "  --assets DIR       the assets folder (default: found next to the program)\n"
         "  --size WxH         window or surface size in pixels (default 540x960)\n"
         "  --headless         no window, no sound: simulated time, offscreen drawing\n"
         "  --frames N         stop after N frames\n"
         "  --screenshot FILE  save a PNG of the last frame\n"
         "  --level NAME       the game with the stage NAME made current (splash and home skipped)\n"
         "  --draw             with --headless: draw every frame as the window does (the level\n"
         "                     lines then have the frame times)\n"
         "  --autoplay         the bot plays: that level with --level, else a whole game from the splash\n"
         "  --levels N         with --autoplay and no --level: levels to play (default 3)\n"
         "  --max-game-seconds S  with --autoplay: a level not won in S seconds of game time is stuck (default 600)\n"
         "  --screenshot-dir DIR  with --level or --autoplay: a PNG at each step's first playable\n"
         "                     frame (_play) and at its final phase\n"
         "  --record FILE      write the input that entered, frame by frame (JSON lines)\n"
         "  --replay FILE      with --headless: play a recording's frames and input instead;\n"
         "                     its first line names the level or scene and the size\n"
         "  --audio-out FILE   with --headless: write the run's mixed sound (music and effects)\n"
         "                     as a 16-bit stereo 48 kHz WAV file\n"
         "  --help             this text\n"
         "usage: makeover check-content [--assets DIR]\n"
         "  loads every level template and reports each broken rule; exit 1 when any is found\n"
         "usage: makeover save dump FILE | save write JSON OUT\n"
         "  prints a save file as JSON, or writes one from JSON\n"
         "usage: makeover stages import FILE [--assets DIR]\n"
         "  updates the stage catalogue (config/stages.json) from a spreadsheet's value-range\n"
         "  reply saved as JSON: rows of index, level, background\n";
}

CommandLine::Result CommandLine::Parse(int argc, char** argv) {
  std::vector<std::string> args;
  // Starts at 1 because argv[0] is the program name, which the other Parse does not expect.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Parse(args);
}

CommandLine::Result CommandLine::Parse(const std::vector<std::string>& args) {
  Result r;
  CommandLine& o = r.options;
  bool levelsGiven = false;
  // Gives back the options read so far together with the message; the non-empty error is what
  // makes ok() false.
  auto fail = [&](std::string message) {
    r.error = std::move(message);
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> inlineValue;
    // Only arguments that begin with two dashes are split at "=", so "-h=1" stays whole and ends
    // as an unknown option.
    if (flag.rfind("--", 0) == 0) {
      // The first "=" splits, so a value may hold more of them: "--scene=a=b" gives the flag
      // "--scene" and the value "a=b".
      if (const size_t eq = flag.find('='); eq != std::string::npos) {
        inlineValue = flag.substr(eq + 1);
        flag = flag.substr(0, eq);
      }
    }
    // The subcommand counts only as the very first argument; anywhere else the same word is
    // reported as unexpected.
    if (i == 0 && flag == "check-content") {
      o.checkContent = true;
      continue;
    }
    // A new option has to go both in one of these two lists and in the chain below. Missing from
    // the lists it is refused as unknown; missing from the chain it falls to the last branch and
    // asks for help.
    const bool takesValue = flag == "--scene" || flag == "--data-dir" || flag == "--assets" || flag == "--size" ||
                            flag == "--frames" || flag == "--screenshot" || flag == "--level" ||
                            flag == "--max-game-seconds" || flag == "--screenshot-dir" || flag == "--levels" ||
                            flag == "--record" || flag == "--replay" || flag == "--audio-out";
    const bool isSwitch = flag == "--headless" || flag == "--help" || flag == "-h" || flag == "--autoplay" ||
                          flag == "--draw";
    if (!takesValue && !isSwitch) {
      if (flag.rfind("-", 0) == 0) return fail("unknown option '" + flag + "'");
      return fail("unexpected argument '" + flag + "'");
    }
    if (isSwitch && inlineValue) return fail("option '" + flag + "' takes no value");
    std::string value;
    if (takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        // The next argument is taken as the value whatever it looks like, so "--scene --headless"
        // names a scene "--headless". Moving i on keeps it from being read again as a flag.
        value = args[++i];
      } else {
        return fail("option '" + flag + "' needs a value");
      }
      // Catches both "--scene=" and a separate empty argument.
      if (value.empty()) return fail("option '" + flag + "' needs a value");
    }

    if (flag == "--scene") {
      o.scene = value;
    } else if (flag == "--data-dir") {
      o.dataDir = value;
    } else if (flag == "--assets") {
      o.assetsDir = value;
    } else if (flag == "--size") {
      if (!ParseSize(value, o.width, o.height))
        return fail("bad --size '" + value + "': expected WxH, each side 16 to 8192 pixels (e.g. 540x960)");
    } else if (flag == "--frames") {
      long n = 0;
      if (!ParseLong(value, n) || n < 1) return fail("bad --frames '" + value + "': expected a whole number of at least 1");
      o.frames = n;
    } else if (flag == "--screenshot") {
      o.screenshot = value;
    } else if (flag == "--headless") {
      o.headless = true;
    } else if (flag == "--level") {
      o.level = value;
    } else if (flag == "--autoplay") {
      o.autoplay = true;
    } else if (flag == "--draw") {
      o.drawEveryFrame = true;
    } else if (flag == "--max-game-seconds") {
      long n = 0;
      if (!ParseLong(value, n) || n < 1)
        return fail("bad --max-game-seconds '" + value + "': expected a whole number of at least 1");
      o.maxGameSeconds = static_cast<double>(n);
    } else if (flag == "--levels") {
      long n = 0;
      // The upper bound also guarantees that the cast to int below keeps the number.
      if (!ParseLong(value, n) || n < 1 || n > 100000)
        return fail("bad --levels '" + value + "': expected a whole number from 1 to 100000");
      o.levels = static_cast<int>(n);
      // The default of 3 cannot be told from a typed "--levels 3", so the flag's presence is
      // remembered for the check after the loop.
      levelsGiven = true;
    } else if (flag == "--screenshot-dir") {
      o.screenshotDir = value;
    } else if (flag == "--record") {
      o.record = value;
    } else if (flag == "--replay") {
      o.replay = value;
    } else if (flag == "--audio-out") {
      o.audioOut = value;
    } else {
      // Only --help and -h get here, since the other names in the two lists have their own branch.
      o.help = true;
    }
  }
  // Rules between options wait until every argument is read, so the order in which they were typed
  // does not matter.
  if (o.replay) {
    if (!o.headless) return fail("--replay plays headless: add --headless");
    if (o.autoplay) return fail("--replay and --autoplay cannot be used together (the recording plays)");
    if (o.record && *o.record == *o.replay) return fail("--record would overwrite the recording --replay reads");
  }
  // drawEveryFrame is an optional, and this tests whether it was set at all; the parser only ever
  // sets it to true.
  if (o.drawEveryFrame && !o.headless) return fail("--draw needs --headless (the window always draws)");
  if (levelsGiven && (!o.autoplay || !o.level.empty()))
    return fail("--levels goes with --autoplay and without --level");
  if ((o.autoplay || !o.level.empty()) && !o.scene.empty())
    return fail("--level and --autoplay play the game; they cannot be used with --scene");
  if (o.audioOut && !o.headless) return fail("--audio-out needs --headless (the window plays its sound on the sound card)");
  return r;
}

}  // namespace lumora
