// Pictures in memory and PNG files: round trips, ids and versions, and failures that name the
// file and the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Resources.h"
#include "support/EngineFixture.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// A picture in which every channel of every pixel differs, alpha included.
Image Gradient(int w, int h) {
  // Alpha wraps at 256 and so reaches 0 on pixels that still have colour: in the 37-wide picture,
  // pixel (34, 6) is number 256 and holds (238, 78, 36, 0). A codec that dropped the colour of
  // transparent pixels or multiplied it by alpha would fail the comparison.
  Image image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.PixelAt(x, y);
      p[0] = static_cast<uint8_t>(x * 7);
      p[1] = static_cast<uint8_t>(y * 13);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = static_cast<uint8_t>((x + y * w) % 256);
    }
  }
  return image;
}

// The temporary stream closes at the end of the statement, so the bytes are written out before a
// test opens the file. Binary mode keeps newline translation from altering them. The parent folder
// has to exist already.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(Image, PngRoundTripKeepsEveryPixel) {
  TempDir dir;
  const Image original = Gradient(37, 19);  // odd sizes catch row-stride mistakes
  const auto path = dir.path() / "gradient.png";
  std::string error;
  // ASSERT rather than EXPECT, because the steps below dereference what is loaded from this file.
  ASSERT_TRUE(original.SavePng(path, &error)) << error;

  const auto loaded = Image::LoadPng(path, &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->width(), 37);
  EXPECT_EQ(loaded->height(), 19);
  EXPECT_EQ(loaded->pixels(), original.pixels());

  // The same picture again through memory alone, so a fault in file handling can be told from one
  // in the codec.
  const std::vector<uint8_t> bytes = original.EncodePng();
  const auto decoded = Image::DecodePng(bytes.data(), bytes.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels(), original.pixels());
}

// The writer compresses as it goes: long runs (flat drawn areas), repeats further back than
// one row, noise it cannot shorten, and pictures larger than its 32 KB window must all come
// back exactly, and a flat picture must come out small.
TEST(Image, StreamedPngsOfEveryKindOfContentDecodeExactly) {
  struct Case {
    const char* what;
    int w, h;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    uint8_t (*value)(int x, int y, int c);
  };
  const Case cases[] = {
      {"flat", 540, 960, [](int, int, int c) { return static_cast<uint8_t>(c == 3 ? 255 : 200 + c); }},
      {"stripes", 301, 257, [](int x, int y, int c) { return static_cast<uint8_t>(((x / 7 + y / 5) % 3) * 90 + c); }},
      {"noise", 129, 131,
       [](int x, int y, int c) { return static_cast<uint8_t>((x * 2654435761u ^ y * 40503u ^ c * 97u) >> 11); }},
      {"one pixel", 1, 1, [](int, int, int c) { return static_cast<uint8_t>(c * 60); }},
  };
  for (const Case& c : cases) {
    // Adds the content's name to any failure inside the loop, which would otherwise not say which
    // picture broke.
    SCOPED_TRACE(c.what);
    Image image(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        for (int k = 0; k < 4; ++k) image.PixelAt(x, y)[k] = c.value(x, y, k);
    const std::vector<uint8_t> bytes = image.EncodePng();
    const auto decoded = Image::DecodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels(), image.pixels());
    // Only the flat picture has a size limit. Its 540 * 960 * 4 = 2,073,600 bytes must shrink more
    // than fifty times, which a writer that merely stored the data would miss.
    if (std::string(c.what) == "flat") {
      EXPECT_LT(bytes.size(), 40000u) << "2 MB of one colour";
    }
  }
}

// Writers that say what they changed let an upload copy only that part.
TEST(Image, ChangedRegionsAddUpUntilTheyAreTooFarBack) {
  // ChangedSince(v) returns one rectangle around everything touched after version v. It may cover
  // more than was changed but never less, because an upload that trusts it would leave stale
  // pixels on screen.
  Image image(100, 50);
  const uint64_t start = image.version();
  EXPECT_TRUE(image.ChangedSince(start).empty());
  image.Touch({10, 10, 5, 5});
  EXPECT_EQ(image.ChangedSince(start), (PixelRegion{10, 10, 5, 5}));
  image.Touch({40, 2, 10, 1});
  // The box around both touches: x runs from 10 to 40 + 10 = 50 and y from 2 to 10 + 5 = 15, hence
  // 40 by 13.
  EXPECT_EQ(image.ChangedSince(start), (PixelRegion{10, 2, 40, 13}));
  image.Touch({90, 45, 50, 50});  // clipped to the picture
  const uint64_t late = image.version();
  // Asking from one version back leaves out the two earlier touches. The last one is cut at the
  // right and bottom edges: 100 - 90 = 10 wide, 50 - 45 = 5 high.
  EXPECT_EQ(image.ChangedSince(late - 1), (PixelRegion{90, 45, 10, 5}));
  EXPECT_EQ(image.ChangedSince(0), (PixelRegion{0, 0, 100, 50})) << "a backend that never saw it";
  // Ten further changes are more than the picture remembers. Although all of them hit the same
  // pixel, the answer must be the whole picture, since the record no longer reaches back to the
  // version asked about.
  for (int i = 0; i < 10; ++i) image.Touch({1, 1, 1, 1});
  EXPECT_EQ(image.ChangedSince(late), (PixelRegion{0, 0, 100, 50})) << "too many changes ago to know";
  // Hands out all pixels for writing without learning which ones change, so it has to count as a
  // change of the whole picture.
  image.MutablePixels();
  EXPECT_EQ(image.ChangedSince(image.version() - 1), (PixelRegion{0, 0, 100, 50}));
}

TEST(Image, TopRowComesFirst) {
  // A PNG written with red on the top row must come back with red at y = 0.
  Image image(2, 2);
  image.PixelAt(0, 0)[0] = 255;
  image.PixelAt(0, 0)[3] = 255;
  const std::vector<uint8_t> bytes = image.EncodePng();
  const auto decoded = Image::DecodePng(bytes.data(), bytes.size());
  ASSERT_TRUE(decoded);
  // The two checks together catch a vertical flip, which would swap the 255 and the 0.
  EXPECT_EQ(decoded->PixelAt(0, 0)[0], 255);
  EXPECT_EQ(decoded->PixelAt(0, 1)[0], 0);
}

TEST(Image, FailuresNameTheFileAndTheReason) {
  TempDir dir;
  const auto missing = dir.path() / "nowhere.png";
  const auto truncated = dir.path() / "truncated.png";
  const auto notPng = dir.path() / "text.png";
  {
    const std::vector<uint8_t> good = Gradient(8, 8).EncodePng();
    // Half of a valid file: it begins as a proper PNG and breaks off, so the failure comes from
    // the decoder and not from opening the file.
    WriteFile(truncated, std::string(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
  }
  WriteFile(notPng, "this is not a picture");

  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  for (const Case& c : {Case{missing, "No such file"}, Case{truncated, ""}, Case{notPng, ""}}) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    EXPECT_EQ(Image::LoadPng(c.path, &error), nullptr);
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Something beyond the path: the decoder's or the system's reason.
    EXPECT_GT(error.size(), c.path.string().size() + 12) << error;
  }
}

TEST(Image, FailureWithoutErrorStringIsLoggedOnce) {
  TempDir dir;
  // Keeps the expected errors off the console; the capture below still receives them.
  Log::SetConsole(false);
  Log::Capture log;
  const auto path = dir.path() / "missing.png";
  EXPECT_EQ(Image::LoadPng(path), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, path.string()));

  std::string error;
  EXPECT_EQ(Image::LoadPng(path, &error), nullptr);
  // The count is still the one from the first call. Logging here as well would report the same
  // failure twice, once by the loader and once by the caller.
  EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "with an error string the caller reports it";
}

TEST(Image, SaveFailuresAreReported) {
  TempDir dir;
  std::string error;
  // Saving does not create missing folders; it fails and names the path.
  EXPECT_FALSE(Gradient(4, 4).SavePng(dir.path() / "no-such-folder" / "x.png", &error));
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;

  // Cleared so that the message of the first failure cannot satisfy the next check.
  error.clear();
  EXPECT_FALSE(Image().SavePng(dir.path() / "empty.png", &error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
  // A refused save must not leave a file behind that a later load would stumble over.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
}

// The id says which picture a cached upload belongs to, the version whether that upload is out of
// date. A copy sharing its source's id would be mistaken for it once the two differ; an assignment
// that kept the version would leave the old pixels showing.
TEST(Image, CopiesAreNewPicturesAndAssignmentMovesTheVersion) {
  Image a = Gradient(3, 3);
  const Image b(a);
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(a.pixels(), b.pixels());

  Image c(1, 1);
  const uint64_t id = c.id();
  const uint64_t version = c.version();
  c = a;
  EXPECT_EQ(c.id(), id) << "assignment keeps the picture the backend cached";
  EXPECT_GT(c.version(), version) << "and tells it to upload again";
  EXPECT_EQ(c.width(), 3);

  const uint64_t before = a.version();
  a.MutablePixels()[0] = 1;
  a.Touch();
  // Each of the two calls counts as a change of its own, even though a single byte was written.
  EXPECT_EQ(a.version(), before + 2);
}

TEST(Image, NewImageIsTransparentBlack) {
  const Image image(5, 4);
  EXPECT_EQ(image.pixels().size(), 5u * 4u * 4u);
  for (uint8_t v : image.pixels()) ASSERT_EQ(v, 0);
  // One side of zero is enough to make a picture empty.
  EXPECT_TRUE(Image(0, 3).empty());
}

// PNG files of the resource folders come out as sprites.
class SpriteResources : public ::testing::Test {
 protected:
  // The files are written before the engine starts on these folders. The checks are EXPECT because
  // gtest's fatal ASSERT macros return from the function and cannot be used in a constructor.
  SpriteResources() {
    Log::SetConsole(false);
    std::filesystem::create_directories(assets_.path() / "images" / "props");
    EXPECT_TRUE(Gradient(30, 20).SavePng(assets_.path() / "images" / "face.png"));
    EXPECT_TRUE(Gradient(4, 4).SavePng(assets_.path() / "images" / "props" / "comb.png"));
    // Opens like a PNG signature and then turns into text, so it is listed as a picture but cannot
    // be loaded as one.
    WriteFile(assets_.path() / "images" / "broken.png", "\x89PNG but not really");
    engine_ = std::make_unique<Engine>(EngineConfig{assets_.path(), data_.path()});
  }
  // Members are destroyed in reverse order: the engine goes first, while the log capture and both
  // folders still exist. Moving engine_ above them would break that.
  TempDir assets_, data_;
  Log::Capture log_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(SpriteResources, LoadsPngAsSpriteWithDefaults) {
  const auto face = Resources::Load<Sprite>("images/face");
  ASSERT_TRUE(face);
  EXPECT_EQ(face->name, "face");
  EXPECT_EQ(face->path, "images/face");
  EXPECT_EQ(face->width(), 30);
  EXPECT_EQ(face->height(), 20);
  EXPECT_FALSE(face->decoded()) << "the size comes from the header; pixels wait for their first use";
  // The first call of image() does the decoding, which is why decoded() is checked on both sides
  // of it.
  EXPECT_EQ(face->image()->pixels(), Gradient(30, 20).pixels());
  EXPECT_TRUE(face->decoded());
  EXPECT_EQ(face->pixelsPerUnit, 100);
  EXPECT_EQ(face->pivot, (Vector2{0.5f, 0.5f}));
  // World size is pixels divided by pixelsPerUnit: 30 / 100 by 20 / 100.
  EXPECT_EQ(face->size(), (Vector2{0.3f, 0.2f}));
  // Compares pointers, so a second load has to return the very same sprite and not an equal one.
  EXPECT_EQ(Resources::Load<Sprite>("images/face"), face) << "cached";
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(SpriteResources, BrokenAndMissingFiles) {
  EXPECT_EQ(Resources::Load<Sprite>("images/nothing"), nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u) << "absent is not an error of the resource folders";

  EXPECT_EQ(Resources::Load<Sprite>("images/broken"), nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "broken.png"));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "PNG"));

  // A whole folder: the good ones, in path order; the broken one logged and left out.
  const auto all = Resources::LoadAll<Sprite>("images");
  ASSERT_TRUE(all);
  // The search goes into subfolders, and one unreadable file does not spoil the rest.
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0]->path, "images/face");
  EXPECT_EQ((*all)[1]->path, "images/props/comb");
}

TEST_F(SpriteResources, ListsAFolderWithoutReadingIt) {
  const auto paths = Resources::List<Sprite>("images");
  ASSERT_TRUE(paths);
  // The broken file appears here because listing goes by the files present and does not open them,
  // so a listed path may still fail to load.
  EXPECT_EQ(*paths, (std::vector<std::string>{"images/broken", "images/face", "images/props/comb"}));
  EXPECT_EQ(Resources::Get().cachedCount(), 0u);
  // A folder that does not exist gives a null result, not an empty list, and logs nothing.
  EXPECT_FALSE(Resources::List<Sprite>("images/none"));
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// Pixels of file pictures stay while something draws them and go once nothing has for a while;
// they come back the same on their next use.
TEST_F(SpriteResources, UnusedPicturesLetTheirPixelsGoAndDecodeAgain) {
  const auto face = Resources::Load<Sprite>("images/face");
  const auto comb = Resources::Load<Sprite>("images/props/comb");
  const auto made = Sprite::FromImage(std::make_shared<Image>(Gradient(3, 3)), "made");
  ASSERT_TRUE(face && comb);
  // Asking for the images decodes both, so each has pixels to lose.
  ASSERT_TRUE(face->image() && comb->image());
  engine_->Service<RenderSystem>();  // its frames are the pictures' clock, with a backend or not
  // Runs 31 frames past the limit, so the test does not depend on the exact frame in which the
  // pixels are dropped. Only comb is asked for inside the loop, and each request restarts its
  // wait.
  for (int64_t frame = 0; frame <= Sprite::kUnusedFrames + 30; ++frame) {
    (void)comb->image();  // drawn every frame
    engine_->Step(1.0 / 60);
  }
  EXPECT_FALSE(face->decoded()) << "not drawn for longer than the limit";
  EXPECT_TRUE(comb->decoded());
  EXPECT_TRUE(made->decoded()) << "a picture made in memory has no file to come back from";
  EXPECT_EQ(face->image()->pixels(), Gradient(30, 20).pixels());

  // The line above has just decoded face again in the current frame. This step moves the clock on,
  // so that its last use lies in the past when the release is called.
  engine_->Step(1.0 / 60);
  // Does not wait for kUnusedFrames. The count is 2 and not 3 because the picture made in memory
  // has to be kept.
  EXPECT_EQ(Sprite::ReleaseAllUnusedPictures(), 2u) << "both were last asked for a frame ago";
  EXPECT_FALSE(face->decoded() || comb->decoded());
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(SpriteResources, DamagedPixelsBehindAGoodHeaderAreNamedOnceAtFirstUse) {
  const std::vector<uint8_t> good = Gradient(30, 20).EncodePng();
  // A PNG's signature and header chunk take 33 bytes, so 60 bytes still tell the size but cut the
  // pixel data short.
  WriteFile(assets_.path() / "images" / "cut.png", std::string(good.begin(), good.begin() + 60));
  const auto cut = Resources::Load<Sprite>("images/cut");
  ASSERT_TRUE(cut) << "the header is whole";
  EXPECT_EQ(cut->width(), 30);
  EXPECT_EQ(cut->image(), nullptr);
  // The second request fails just as the first did but must not log again; otherwise a sprite
  // drawn every frame would flood the log.
  EXPECT_EQ(cut->image(), nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "images/cut"));
}
