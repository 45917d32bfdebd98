/*
 * Exercises loading assets by path and type, at once or over frames, against a temporary assets
 * folder that each test fills with Put. A path has no extension: the type's registered loader
 * supplies the candidates, decodes the file, and the result is cached for later loads of the same
 * path. The tests keep two outcomes apart throughout: an absent asset is silent, while a file that
 * is there but does not decode is an error, logged once or handed to the caller. Asynchronous
 * loads finish only while frames run, on the main thread, and share the same cache.
 */
#include "platform/storage/Resources.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/JsonAsset.h"
#include "platform/storage/TextAsset.h"
#include "StorageTestAssets.h"

namespace {

using engine::AsyncLoad;
using engine::AsyncLoadAll;
using engine::LoadStatus;
using engine::LogLevel;
using engine::Resources;
using storage_test::NoteAsset;
using storage_test::OtherAsset;

class ResourcesTest : public storage_test::AssetsTest {};

// Reduces assets to their paths, in the order given, so that a whole result can be compared in one
// line.
std::vector<std::string> Paths(const std::vector<std::shared_ptr<NoteAsset>>& assets) {
  std::vector<std::string> out;
  for (const auto& a : assets) out.push_back(a->path);
  return out;
}

TEST_F(ResourcesTest, LoadsByPathWithoutExtensionAndCaches) {
  Put("Sounds/Button.tst", "click");
  auto a = Resources::Load<NoteAsset>("Sounds/Button");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text, "click");
  EXPECT_EQ(a->name, "Button");
  EXPECT_EQ(a->path, "Sounds/Button");
  // The doubled slash is normalized away before the cache is consulted, so both spellings reach
  // one entry.
  EXPECT_EQ(Resources::Load<NoteAsset>("Sounds//Button"), a);  // same asset from the cache

  Resources::Unload<NoteAsset>("Sounds/Button");
  auto b = Resources::Load<NoteAsset>("Sounds/Button");
  ASSERT_NE(b, nullptr);
  // The test still holds the first asset, so its address cannot be reused and a different pointer
  // proves a second load. Unloading drops the cache's reference, not the caller's.
  EXPECT_NE(b, a);
  EXPECT_EQ(Problems(), 0u);
}

TEST_F(ResourcesTest, AbsentAssetsAreNullptrAndSilent) {
  Put("Sounds/Button.tst", "click");
  Put("Sounds/Picture.other", "");
  // Each of these counts as absent for its own reason: no such file, no such folder, a folder
  // instead of a file, an empty path, a file of another type's extension, a path that climbs out,
  // an absolute path, and a path that already carries its extension.
  const char* absent[] = {"Sounds/Nope", "Nowhere/Button", "Sounds", "", "Sounds/Picture", "../Sounds/Button",
                          "/Sounds/Button", "Sounds/Button.tst"};
  for (const char* path : absent) {
    SCOPED_TRACE(path);
    // Filled in beforehand so that the empty string below shows Load clearing it, not just leaving
    // it alone.
    std::string error = "stale";
    EXPECT_EQ(Resources::Load<NoteAsset>(path), nullptr);
    EXPECT_EQ(Resources::Load<NoteAsset>(path, &error), nullptr);
    EXPECT_EQ(error, "");
  }
  EXPECT_EQ(Problems(), 0u);
}

TEST_F(ResourcesTest, BrokenFileLogsOneErrorUnlessTheCallerTakesIt) {
  Put("Notes/bad.tst", "BROKEN!");
  EXPECT_EQ(Resources::Load<NoteAsset>("Notes/bad"), nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "bad.tst: bad note header"));

  log_.Clear();
  std::string error;
  // Passing an error string moves the report from the log to the caller, so the same broken file
  // leaves the log empty this time.
  EXPECT_EQ(Resources::Load<NoteAsset>("Notes/bad", &error), nullptr);
  EXPECT_NE(error.find("bad.tst: bad note header"), std::string::npos);
  EXPECT_EQ(Problems(), 0u);
}

TEST_F(ResourcesTest, TypeWithoutLoaderIsReportedNotSilentlyAbsent) {
  // A type local to this test, so no loader can have been registered for it. The mistake lies in
  // the program and not in the assets, which is why it is logged where an absent file would not
  // be.
  struct Unregistered : engine::Asset {};
  Put("x.tst", "");
  EXPECT_EQ(Resources::Load<Unregistered>("x"), nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "no loader is registered for"));
}

TEST_F(ResourcesTest, EachTypeSeesItsOwnExtensionsInRegistrationOrder) {
  Put("Both/item.alt", "alt");
  Put("Both/item.tst", "tst");
  Put("Both/item.other", "");
  Put("Both/ONLY.ALT", "upper");
  // Both item.tst and item.alt fit this path; .tst was registered first and wins.
  EXPECT_EQ(Resources::Load<NoteAsset>("Both/item")->extension, ".tst");
  EXPECT_EQ(Resources::Load<NoteAsset>("Both/ONLY")->text, "upper");  // extension case does not matter
  EXPECT_NE(Resources::Load<OtherAsset>("Both/item"), nullptr);
  EXPECT_EQ(Resources::Load<OtherAsset>("Both/ONLY"), nullptr);
}

TEST_F(ResourcesTest, NormalizesPaths) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  // An empty path is valid and stays empty, while nullopt marks a path that is refused. Note that
  // a/../b is refused although it would resolve to a path inside the folder: any step upwards is
  // enough.
  const Case cases[] = {{"Sounds/GamePlay/", "Sounds/GamePlay"}, {"Sounds//GamePlay", "Sounds/GamePlay"},
                        {"./Sounds/./x", "Sounds/x"},           {"Sounds\\GamePlay", "Sounds/GamePlay"},
                        {"", ""},                               {"a/../b", std::nullopt},
                        {"/abs", std::nullopt},                 {"C:/x", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(Resources::NormalizePath(c.in), c.out) << c.in;
}

TEST_F(ResourcesTest, LoadAllTakesTheFolderAndItsSubfoldersInPathOrder) {
  Put("Sounds/b.tst", "b");
  Put("Sounds/A.tst", "A");
  Put("Sounds/a.alt", "a");
  Put("Sounds/a.tst", "a wins");  // same path, the first registered extension counts once
  Put("Sounds/GamePlay/z.tst", "z");
  Put("Sounds/readme.txt", "not a note");
  Put("Sounds/bad.tst", "BROKEN");
  std::filesystem::create_directories(assets_.path() / "Empty");

  auto all = Resources::LoadAll<NoteAsset>("Sounds/");
  ASSERT_TRUE(all.has_value());
  // Paths are compared byte by byte, so capitals come before small letters: A, then GamePlay/z,
  // then a and b. The subfolder's asset is sorted in among the others, not listed after them.
  EXPECT_EQ(Paths(*all), (std::vector<std::string>{"Sounds/A", "Sounds/GamePlay/z", "Sounds/a", "Sounds/b"}));
  EXPECT_EQ((*all)[2]->text, "a wins");
  EXPECT_EQ((*all)[1]->name, "z");
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);  // the broken one, left out
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "bad.tst"));
  // The folder's assets are cached under their own paths.
  EXPECT_EQ(Resources::Load<NoteAsset>("Sounds/GamePlay/z"), (*all)[1]);

  // A folder that does not exist gives nullopt, whereas one that exists without matching files
  // gives an empty list.
  EXPECT_EQ(Resources::LoadAll<NoteAsset>("Missing"), std::nullopt);
  auto empty = Resources::LoadAll<NoteAsset>("Empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST_F(ResourcesTest, AsyncLoadCompletesOnTheNextFrameOnTheMainThread) {
  Put("Notes/hello.tst", "hi");
  const auto mainThread = std::this_thread::get_id();
  int calls = 0;
  std::thread::id calledOn;
  // The callback captures locals by reference, which holds because the frames that run it are
  // stepped before this test returns.
  AsyncLoad<NoteAsset> load = Resources::LoadAsync<NoteAsset>("Notes/hello", [&](const AsyncLoad<NoteAsset>& done) {
    ++calls;
    calledOn = std::this_thread::get_id();
    EXPECT_TRUE(done.isDone());
  });
  EXPECT_FALSE(load.isDone());
  EXPECT_EQ(load.status(), LoadStatus::Pending);
  Frames(1);
  ASSERT_TRUE(load.isDone());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledOn, mainThread);
  EXPECT_EQ(load.status(), LoadStatus::Success);
  ASSERT_NE(load.result(), nullptr);
  EXPECT_EQ(load.result()->text, "hi");
  EXPECT_EQ(load.result(), Resources::Load<NoteAsset>("Notes/hello"));  // now cached
  // Further frames must not call the callback again for a load that has already ended.
  Frames(2);
  EXPECT_EQ(calls, 1);
}

// The worker reads while the main thread keeps queueing loads of other files and of the same
// ones, frame after frame: each load ends once, on the main thread, with its own file's text.
// (Also run under ThreadSanitizer.)
TEST_F(ResourcesTest, ManyAsyncLoadsQueuedWhileTheWorkerReadsEachEndOnceWithTheirOwnFile) {
  constexpr int kFiles = 120;
  for (int i = 0; i < kFiles; ++i) Put("Many/n" + std::to_string(i) + ".tst", "text " + std::to_string(i));
  const auto mainThread = std::this_thread::get_id();
  std::vector<AsyncLoad<NoteAsset>> loads;
  // Sized up front for both rounds, 240 in all, because each callback counts into its own slot.
  std::vector<int> calls(kFiles * 2, 0);
  int offMain = 0;
  // Queued first, so the folder load covers the same files that the single loads below ask for.
  auto folder = Resources::LoadAllAsync<NoteAsset>("Many");
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kFiles; ++i) {
      // Taken before the push and captured by value: by the time the callback runs, loads.size()
      // has moved on.
      const size_t slot = loads.size();
      loads.push_back(Resources::LoadAsync<NoteAsset>("Many/n" + std::to_string(i), [&, slot](const AsyncLoad<NoteAsset>&) {
        ++calls[slot];
        if (std::this_thread::get_id() != mainThread) ++offMain;
      }));
      if (i % 10 == 0) Frames(1);  // completions land while later loads are still being queued
    }
  }
  // Bounded at 100 frames, so a load that never ends fails the checks below instead of hanging the
  // test.
  for (int frame = 0; frame < 100 && !(folder.isDone() && loads.back().isDone()); ++frame) Frames(1);
  EXPECT_EQ(offMain, 0);
  for (size_t slot = 0; slot < loads.size(); ++slot) {
    ASSERT_EQ(loads[slot].status(), LoadStatus::Success) << slot;
    // The second round repeats the files in the same order, so slot 125 belongs to file 5.
    EXPECT_EQ(loads[slot].result()->text, "text " + std::to_string(slot % kFiles));
    EXPECT_EQ(calls[slot], 1) << slot;
  }
  ASSERT_TRUE(folder.isDone());
  EXPECT_EQ(folder.result().size(), static_cast<size_t>(kFiles));
}

TEST_F(ResourcesTest, AsyncLoadOfACachedAssetStillWaitsForAFrame) {
  Put("Notes/hello.tst", "hi");
  auto cached = Resources::Load<NoteAsset>("Notes/hello");
  auto load = Resources::LoadAsync<NoteAsset>("Notes/hello");
  // Even with the asset in the cache the load is still pending here, so callers meet the same
  // order of events whether or not it was loaded before.
  EXPECT_FALSE(load.isDone());
  Frames(1);
  EXPECT_EQ(load.result(), cached);
}

TEST_F(ResourcesTest, AsyncOutcomes) {
  Put("Notes/bad.tst", "BROKEN");
  auto missing = Resources::LoadAsync<NoteAsset>("Notes/none");
  auto broken = Resources::LoadAsync<NoteAsset>("Notes/bad");
  // A path that climbs out of the assets folder ends as NotFound, like a missing file, and is not
  // logged either.
  auto escaping = Resources::LoadAsync<NoteAsset>("../x");
  Frames(1);
  EXPECT_EQ(missing.status(), LoadStatus::NotFound);
  EXPECT_EQ(missing.result(), nullptr);
  EXPECT_EQ(escaping.status(), LoadStatus::NotFound);
  EXPECT_EQ(broken.status(), LoadStatus::Failed);
  EXPECT_NE(broken.error().find("bad note header"), std::string::npos);
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);  // only the broken file
}

TEST_F(ResourcesTest, AsyncFolderLoad) {
  Put("Sounds/b.tst", "b");
  Put("Sounds/a.tst", "a");
  int calls = 0;
  auto all = Resources::LoadAllAsync<NoteAsset>("Sounds", [&](const AsyncLoadAll<NoteAsset>&) { ++calls; });
  auto none = Resources::LoadAllAsync<NoteAsset>("Nothing");
  EXPECT_FALSE(all.isDone());
  Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(all.status(), LoadStatus::Success);
  // The files were put in as b, then a; the result is in path order, as with LoadAll.
  EXPECT_EQ(Paths(all.result()), (std::vector<std::string>{"Sounds/a", "Sounds/b"}));
  EXPECT_EQ(none.status(), LoadStatus::NotFound);
  EXPECT_TRUE(none.result().empty());
}

// A routine that waits for a load, as the game's loading helpers do.
struct Waiter : engine::Component {
  engine::AsyncLoad<NoteAsset> load;
  // Stays at -1 unless the routine gets past its wait, so a routine that never resumes cannot pass
  // for one that did.
  long long resumedOnFrame = -1;
  engine::Routine Run() {
    load = Resources::LoadAsync<NoteAsset>("Notes/hello");
    // Suspends the routine until the load ends; the frame number is taken right after, to show in
    // which frame it resumed.
    co_await load.Wait();
    resumedOnFrame = engine::Engine::Get().clock().frameCount();
  }
};

TEST_F(ResourcesTest, ARoutineCanAwaitALoad) {
  Put("Notes/hello.tst", "hi");
  auto* waiter = engine::GameObject::Create("waiter")->AddComponent<Waiter>();
  waiter->StartRoutine(waiter->Run());
  const long long started = engine().clock().frameCount();
  Frames(1);
  // One frame is enough for both steps: the load completes and the waiting routine resumes within
  // it.
  EXPECT_EQ(waiter->resumedOnFrame, started + 1);
  ASSERT_NE(waiter->load.result(), nullptr);
}

TEST_F(ResourcesTest, CallbackFailureIsLoggedAndTheFrameGoesOn) {
  Put("Notes/hello.tst", "hi");
  // The returned handle is dropped at once, yet the callback still runs. Its exception must not
  // keep the second load, queued behind it, from completing in the same frame.
  Resources::LoadAsync<NoteAsset>("Notes/hello", [](const AsyncLoad<NoteAsset>&) { throw std::runtime_error("boom"); });
  auto other = Resources::LoadAsync<NoteAsset>("Notes/hello");
  Frames(1);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "boom"));
  EXPECT_TRUE(other.isDone());
}

TEST_F(ResourcesTest, UnloadUnusedDropsOnlyWhatNobodyHolds) {
  Put("a.tst", "a");
  Put("b.tst", "b");
  auto held = Resources::Load<NoteAsset>("a");
  // The result is not kept, so the cache is the sole owner of b and UnloadUnused drops it, while a
  // survives through held.
  Resources::Load<NoteAsset>("b");
  EXPECT_EQ(Resources::Get().cachedCount(), 2u);
  EXPECT_EQ(Resources::UnloadUnused(), 1u);
  EXPECT_EQ(Resources::Load<NoteAsset>("a"), held);
}

TEST_F(ResourcesTest, BuiltInJsonAndTextAssets) {
  Put("Configs/tuning.json", "{\"speed\": 2.5}");
  Put("Configs/broken.json", "{\n  \"speed\": ,\n}");
  Put("Localization.csv", "key,English\n");
  auto json = Resources::Load<engine::JsonAsset>("Configs/tuning");
  ASSERT_NE(json, nullptr);
  EXPECT_DOUBLE_EQ(json->document["speed"].get<double>(), 2.5);
  // The same file loads as either type, so the cached JSON asset must not be returned for a text
  // request.
  auto text = Resources::Load<engine::TextAsset>("Configs/tuning");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "{\"speed\": 2.5}");
  EXPECT_EQ(Resources::Load<engine::TextAsset>("Localization")->text, "key,English\n");

  std::string error;
  EXPECT_EQ(Resources::Load<engine::JsonAsset>("Configs/broken", &error), nullptr);
  EXPECT_NE(error.find("broken.json: line 2, column 12"), std::string::npos) << error;
}

}  // namespace
