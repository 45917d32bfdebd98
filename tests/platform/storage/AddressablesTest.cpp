/*
 * Checks loading assets by key, from the request to the last release. A key is turned into a path
 * through the catalogue or, failing that, the levels folder; the load then finishes on a later
 * frame, where a failure goes to the handler before the caller's callback runs. Loads of the same
 * key share one counted asset, which is unloaded when the count reaches 0. The tests therefore
 * request first, step frames, and only then look at results, failures and counts.
 */
#include "platform/storage/Addressables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StorageTestAssets.h"

namespace {

using engine::AddressableFailure;
using engine::Addressables;
using engine::AsyncLoad;
using engine::LoadStatus;
using engine::LogLevel;
using engine::Resources;
using storage_test::NoteAsset;

class AddressablesTest : public storage_test::AssetsTest {
 protected:
  // The files are written before this fixture first touches Addressables, so the catalogue is
  // there to be read. Its one entry maps "Special" to a path outside levels, without the
  // extension. The handler captures this, so it must not be called once the fixture is gone.
  AddressablesTest() {
    Put("levels/Level_1.tst", "level one");
    Put("levels/Broken.tst", "BROKEN");
    Put("special/odd_place.tst", "catalogued");
    Put("addressables.json", "{\"Special\": \"special/odd_place\"}");
    Addressables::Get().SetFailureHandler([this](const AddressableFailure& f) { failures_.push_back(f); });
  }
  std::vector<AddressableFailure> failures_;
};

TEST_F(AddressablesTest, LoadByKeyCompletesOnALaterFrame) {
  int calls = 0;
  AsyncLoad<NoteAsset> load = Addressables::Get().LoadAssetAsync<NoteAsset>(
      "Level_1", [&](const AsyncLoad<NoteAsset>& done) {
        ++calls;
        EXPECT_TRUE(done.isDone());
      });
  // Even a file that is there does not complete inside the call, so callers can store the handle
  // before their callback runs.
  EXPECT_FALSE(load.isDone());
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(load.status(), LoadStatus::Success);
  ASSERT_NE(load.result(), nullptr);
  EXPECT_EQ(load.result()->text, "level one");
  EXPECT_EQ(load.result()->name, "Level_1");
  EXPECT_TRUE(failures_.empty());
}

TEST_F(AddressablesTest, KeysResolveThroughTheCatalogueFirst) {
  EXPECT_EQ(Addressables::Get().ResolveKey("Special"), "special/odd_place");
  // No Level_7 file exists: resolving only builds the path, and a missing file shows up at load
  // time.
  EXPECT_EQ(Addressables::Get().ResolveKey("Level_7"), "levels/Level_7");
  auto load = Addressables::Get().LoadAssetAsync<NoteAsset>("Special");
  Frames(1);
  ASSERT_NE(load.result(), nullptr);
  EXPECT_EQ(load.result()->text, "catalogued");
}

TEST_F(AddressablesTest, FailuresReachTheHandlerBeforeTheCallback) {
  std::vector<std::string> order;
  // Replaces the fixture's handler so that it and the callbacks write to one list, which shows
  // their order.
  Addressables::Get().SetFailureHandler([&](const AddressableFailure& f) {
    failures_.push_back(f);
    order.push_back("handler " + f.key);
  });
  auto record = [&](const AsyncLoad<NoteAsset>& done) {
    EXPECT_EQ(done.result(), nullptr);
    order.push_back("done " + done.key());
  };
  auto missing = Addressables::Get().LoadAssetAsync<NoteAsset>("Level_99", record);
  auto broken = Addressables::Get().LoadAssetAsync<NoteAsset>("Broken", record);
  // An empty key goes the same way as the others: the call itself does not fail, and the handler
  // and callback still run on the next frame.
  auto empty = Addressables::Get().LoadAssetAsync<NoteAsset>("", record);
  Frames(1);
  ASSERT_EQ(failures_.size(), 3u);
  EXPECT_EQ(failures_[0].kind, AddressableFailure::Kind::InvalidKey);
  EXPECT_EQ(failures_[0].key, "Level_99");
  // The message gives the resolved path, not just the key, so it shows where the file was looked
  // for.
  EXPECT_NE(failures_[0].message.find("levels/Level_99"), std::string::npos);
  EXPECT_EQ(failures_[1].kind, AddressableFailure::Kind::LoadFailed);
  EXPECT_NE(failures_[1].message.find("bad note header"), std::string::npos);
  EXPECT_EQ(failures_[2].kind, AddressableFailure::Kind::InvalidKey);
  // Each load reports and completes before the next begins, in the order requested, rather than
  // all the failures first and then the callbacks.
  EXPECT_EQ(order, (std::vector<std::string>{"handler Level_99", "done Level_99", "handler Broken", "done Broken",
                                             "handler ", "done "}));
  EXPECT_EQ(missing.status(), LoadStatus::NotFound);
  EXPECT_EQ(broken.status(), LoadStatus::Failed);
  // The handler decides what is logged; nothing else is.
  EXPECT_EQ(Problems(), 0u);
}

TEST_F(AddressablesTest, WithoutAHandlerFailuresAreLoggedAsErrors) {
  Addressables::Get().SetFailureHandler(nullptr);
  // The handle is dropped at once, yet the load still runs and reports: letting go of a handle is
  // not a release.
  Addressables::Get().LoadAssetAsync<NoteAsset>("Level_99");
  Frames(1);
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "Level_99"));
}

TEST_F(AddressablesTest, LoadsShareTheAssetUntilTheLastRelease) {
  Addressables& addr = Addressables::Get();
  auto first = addr.LoadAssetAsync<NoteAsset>("Level_1");
  auto second = addr.LoadAssetAsync<NoteAsset>("Level_1");
  Frames(1);
  ASSERT_NE(first.result(), nullptr);
  EXPECT_EQ(first.result(), second.result());
  EXPECT_EQ(addr.ReferenceCount("Level_1"), 2);
  // Kept aside because first reads as null once released, and the later checks need the asset to
  // compare with.
  const auto shared = first.result();

  addr.Release(first);
  EXPECT_EQ(first.result(), nullptr);  // a released template reads as empty
  EXPECT_EQ(second.result(), shared);
  EXPECT_EQ(addr.ReferenceCount("Level_1"), 1);
  // If this counted again, the count would fall to 0 and unload the asset while second still uses
  // it.
  addr.Release(first);  // twice: nothing
  EXPECT_EQ(addr.ReferenceCount("Level_1"), 1);
  // Loading by path finds the same asset, so Resources and Addressables share what is loaded.
  EXPECT_EQ(Resources::Load<NoteAsset>("levels/Level_1"), shared);

  addr.Release(second);
  EXPECT_EQ(addr.ReferenceCount("Level_1"), 0);
  EXPECT_NE(Resources::Load<NoteAsset>("levels/Level_1"), shared);  // unloaded: read afresh
}

TEST_F(AddressablesTest, ReleasingAPendingLoadCancelsItsCallback) {
  int calls = 0;
  auto load = Addressables::Get().LoadAssetAsync<NoteAsset>("Level_1", [&](const AsyncLoad<NoteAsset>&) { ++calls; });
  // Released before any frame has run, while the load is still pending; two frames then give a
  // callback that was not cancelled time to show itself.
  Addressables::Get().Release(load);
  Frames(2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(load.result(), nullptr);
  EXPECT_EQ(Addressables::Get().ReferenceCount("Level_1"), 0);
}

TEST_F(AddressablesTest, ADamagedCatalogueIsReportedAndKeysFallBack) {
  // The value is a number where a path is expected. The restart makes the engine read this file in
  // place of the good one from the constructor, and "Special" then resolves like a key with no
  // entry.
  Put("addressables.json", "{\"Special\": 3}");
  RestartOnTestAssets();
  EXPECT_EQ(Addressables::Get().ResolveKey("Special"), "levels/Special");
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "addressables.json"));
}

}  // namespace
