#pragma once
// What each fuzz target does with one input, shared by the libFuzzer programs (fuzz_<name>)
// and the ordinary suite, which replays every file of fuzz/regressions/<name>/ and the seed
// corpora through the same functions (tests/fuzz/FuzzRegressionTest.cpp).
//
// Each returns normally whatever the input; a broken promise (a file the reader accepted that
// does not survive its own round trip, a crash, a hang) is the finding. FuzzCheck aborts with a
// message so libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumora::fuzz {

// Aborts with `what` when `ok` is false.
void FuzzCheck(bool ok, std::string_view what);

// The save file (GameData.gd): read; when accepted, dump to canonical JSON, write back, read
// again and compare; the dump also reads back through the JSON reader to the same record.
void SaveReader(const uint8_t* data, size_t size);
// `save write`'s JSON: read; when accepted, write the save, read it, and compare.
void SaveJson(const uint8_t* data, size_t size);
// A prefab or level template, loaded against every component the game registers and, when
// it is a makeover level, put through the content checker.
void PrefabTemplate(const uint8_t* data, size_t size);
// A skeleton file; when accepted, posed in every skin and every animation.
void SkeletonFile(const uint8_t* data, size_t size);
// prefs.json: loaded by a fresh engine; a value set and saved must load again.
void PreferencesFile(const uint8_t* data, size_t size);
// config/services.json.
void ServicesConfigFile(const uint8_t* data, size_t size);
// remote_config.json as the stand-in analytics SDK fetches it.
void RemoteConfigFile(const uint8_t* data, size_t size);

// Localization/Localization.csv: read; when accepted, every language and identifier is found
// where it stands and every cell can be read.
void LocalizationTableFile(const uint8_t* data, size_t size);

struct Target {
  const char* name;  // fuzz_<name>, fuzz/regressions/<name>/
  void (*run)(const uint8_t*, size_t);
};
// Every target, in a fixed order.
const Target* Targets(size_t& count);

}  // namespace lumora::fuzz
