// label: external (runs the picture generator on python3 with NumPy)
// The committed pictures under assets/images and the generator that draws them
// (tools/make_pictures.py): every picture loads and shows something, the names the game looks
// up exist, the sources reproduce the committed bytes, and the generator draws where its
// sources say and names the file and line of a broken source.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "support/Command.h"
#include "support/EngineFixture.h"

namespace fs = std::filesystem;
using engine::Image;
using testing_support::TempDir;

namespace {

fs::path ImagesDir() { return testing_support::AssetsDir() / "images"; }
fs::path Tool() { return testing_support::SourceDir() / "tools" / "make_pictures.py"; }

using RunResult = testing_support::CommandResult;
using testing_support::RunCommand;

std::string Quoted(const fs::path& path) { return testing_support::Quoted(path.string()); }

// The generator draws with NumPy (Debian's python3-numpy).
std::string PythonWithNumPy() { return testing_support::PythonWith("numpy"); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<fs::path> CommittedPictures() {
  std::vector<fs::path> out;
  if (!fs::is_directory(ImagesDir())) return out;
  for (const auto& entry : fs::recursive_directory_iterator(ImagesDir())) {
    if (entry.is_regular_file() && entry.path().extension() == ".png") out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool AnyVisiblePixel(const Image& image) {
  const auto& px = image.pixels();
  for (size_t i = 3; i < px.size(); i += 4) {
    if (px[i] != 0) return true;
  }
  return false;
}

bool EveryPixelOpaque(const Image& image) {
  const auto& px = image.pixels();
  for (size_t i = 3; i < px.size(); i += 4) {
    if (px[i] != 255) return false;
  }
  return true;
}

}  // namespace

// --- the committed pictures ------------------------------------------------------------------

TEST(Pictures, EveryCommittedPictureDecodesAndShowsSomething) {
  const auto pictures = CommittedPictures();
  ASSERT_FALSE(pictures.empty()) << "no pictures under " << ImagesDir();
  for (const auto& path : pictures) {
    std::string error;
    const auto image = Image::LoadPng(path, &error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_FALSE(image->empty()) << path;
    EXPECT_TRUE(AnyVisiblePixel(*image)) << path << " is fully transparent";
  }
}

// The picture catalogue finds backgrounds, before pictures and thumbnails by these names; a
// missing one would silently show the list's first picture instead.
TEST(Pictures, TheNamesTheGameLooksUpExist) {
  std::vector<std::string> names = {"backgrounds/bg_ingame", "ui/before_card"};
  for (int i = 1; i <= 8; ++i) names.push_back("backgrounds/bg_0" + std::to_string(i) + "_bg");
  for (int level = 1; level <= 40; ++level) {
    names.push_back("thumbnails/Level_" + std::to_string(level));
    names.push_back("before/Level_" + std::to_string(level));
  }
  for (const auto& name : names) {
    EXPECT_TRUE(fs::is_regular_file(ImagesDir() / (name + ".png"))) << name << ".png is missing";
  }
}

// A full-screen background with a hole would show the clear colour through it. They are held
// at the game's 540 x 960 (drawn at twice that and averaged), the size they are shown at.
TEST(Pictures, FullScreenBackgroundsFillThePortraitScreen) {
  std::vector<fs::path> screens = {ImagesDir() / "backgrounds" / "bg_ingame.png", ImagesDir() / "ui" / "splash_bg.png"};
  for (int i = 1; i <= 8; ++i) screens.push_back(ImagesDir() / "backgrounds" / ("bg_0" + std::to_string(i) + "_bg.png"));
  for (const auto& path : screens) {
    std::string error;
    const auto image = Image::LoadPng(path, &error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(image->width(), 540) << path;
    EXPECT_EQ(image->height(), 960) << path;
    EXPECT_TRUE(EveryPixelOpaque(*image)) << path << " has see-through pixels";
  }
}

TEST(Pictures, SourcesReproduceTheCommittedFiles) {
  const std::string python = PythonWithNumPy();
  if (python.empty()) GTEST_SKIP() << "python3 with NumPy (python3-numpy) is not installed";
  const RunResult run = RunCommand(python + " " + Quoted(Tool()) + " --check");
  EXPECT_EQ(run.status, 0) << run.output;
}

// --- the generator ---------------------------------------------------------------------------

class PictureTool : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = PythonWithNumPy();
    if (python_.empty()) GTEST_SKIP() << "python3 with NumPy (python3-numpy) is not installed";
  }
  fs::path Sources() const { return dir_.path() / "src"; }
  fs::path Out() const { return dir_.path() / "out"; }
  RunResult Draw(const std::string& extra = {}) const {
    return RunCommand(python_ + " " + Quoted(Tool()) + " --jobs 1 --sources " + Quoted(Sources()) + " --out " + Quoted(Out()) +
               " " + extra);
  }
  std::shared_ptr<Image> Load(const std::string& name) const {
    std::string error;
    auto image = Image::LoadPng(Out() / (name + ".png"), &error);
    EXPECT_NE(image, nullptr) << error;
    return image;
  }
  static const uint8_t* At(const Image& image, int x, int y) { return image.PixelAt(x, y); }

  TempDir dir_;
  std::string python_;
};

// Pixel pictures grow downwards from the top-left corner; world pictures (world=cx,cy,ppu)
// are centred on a world point and grow upwards, as the scene does. Edges are anti-aliased by
// the share of the pixel they cover.
TEST_F(PictureTool, DrawsWhereTheSourceSays) {
  WriteFile(Sources() / "a.txt",
            "picture t/pixels 40 20\n"
            "  rect 10.25 10 20.5 20 fill=#ff0000\n"
            "end\n"
            "picture t/world 20 40 world=0,0,10\n"
            "  rect 0 1 2 2 fill=#00ff00 alpha=0.5\n"
            "  circle 0 -1 0.5 fill=#0000ff mode=erase\n"
            "end\n");
  const RunResult run = Draw();
  ASSERT_EQ(run.status, 0) << run.output;

  const auto px = Load("t/pixels");
  ASSERT_NE(px, nullptr);
  ASSERT_EQ(px->width(), 40);
  ASSERT_EQ(px->height(), 20);
  EXPECT_EQ(At(*px, 5, 10)[0], 255);
  EXPECT_EQ(At(*px, 5, 10)[3], 255);
  EXPECT_NEAR(At(*px, 20, 10)[3], 128, 2) << "the edge pixel is half covered";
  EXPECT_EQ(At(*px, 20, 10)[0], 255) << "stored with straight alpha";
  EXPECT_EQ(At(*px, 30, 10)[3], 0);

  const auto world = Load("t/world");
  ASSERT_NE(world, nullptr);
  // world y = 1 (rect centre) is 10 pixels above the picture's middle
  EXPECT_EQ(At(*world, 10, 10)[1], 255);
  EXPECT_NEAR(At(*world, 10, 10)[3], 128, 1);
  EXPECT_EQ(At(*world, 10, 30)[3], 0) << "the lower half stays empty";
}

// shrink=N: drawn at the stated size, written N times smaller, each pixel the mean of N x N
// drawn ones, averaged with their alpha so a half-covered pixel keeps its colour.
TEST_F(PictureTool, ShrinkAveragesWhatWasDrawnLarger) {
  WriteFile(Sources() / "a.txt",
            "picture t/small 8 4 shrink=2\n"
            "  rect 2 2 4 4 fill=#ff0000\n"
            "  rect 4.5 2 1 4 fill=#0000ff\n"
            "end\n");
  const RunResult run = Draw();
  ASSERT_EQ(run.status, 0) << run.output;
  const auto small = Load("t/small");
  ASSERT_NE(small, nullptr);
  ASSERT_EQ(small->width(), 4);
  ASSERT_EQ(small->height(), 2);
  EXPECT_EQ(At(*small, 0, 0)[0], 255);
  EXPECT_EQ(At(*small, 0, 0)[3], 255);
  EXPECT_EQ(At(*small, 2, 1)[2], 255) << "half covered, still pure blue";
  EXPECT_NEAR(At(*small, 2, 1)[3], 128, 1);
  EXPECT_EQ(At(*small, 3, 0)[3], 0);
}

TEST_F(PictureTool, SameSourcesGiveTheSameBytesAndCheckNamesADifferentFile) {
  WriteFile(Sources() / "a.txt",
            "symbol dot col=#ff7aa8\n"
            "  circle 0 0 6 fill=glow(0.3,0.3,#ffffff,$col) stroke=#c2185b width=2\n"
            "end\n"
            "picture t/scatter 96 64 background=#fff4f8\n"
            "  scatter 12 seed=5 in=rect(48,32,80,48) spacing=12 scale=0.6,1.2 colors=#ff7aa8|#7cc8f2\n"
            "    use dot col=$color\n"
            "  end\n"
            "  star 48 32 20 9 corner=2 fill=vertical(#ffd54f,#f5a623) shadow=0,2,3,#00000060\n"
            "end\n");
  ASSERT_EQ(Draw().status, 0);
  const std::string first = ReadFile(Out() / "t" / "scatter.png");
  ASSERT_FALSE(first.empty());

  const RunResult check = Draw("--check");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(ReadFile(Out() / "t" / "scatter.png"), first) << "a second drawing changed the bytes";

  std::string changed = first;
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x55);
  WriteFile(Out() / "t" / "scatter.png", changed);
  WriteFile(Out() / "t" / "stray.png", first);
  const RunResult stale = Draw("--check");
  EXPECT_NE(stale.status, 0);
  EXPECT_NE(stale.output.find("t/scatter.png"), std::string::npos) << stale.output;
  EXPECT_NE(stale.output.find("t/stray.png: no source makes it"), std::string::npos) << stale.output;
  EXPECT_EQ(ReadFile(Out() / "t" / "scatter.png"), changed) << "--check must not write";
}

TEST_F(PictureTool, BrokenSourcesNameTheFileAndLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"picture t/a 10 10\n  circle 5 5 3 fill=#ff00zz\nend\n", "bad.txt:2: '#ff00zz' is not a colour"},
      {"picture t/a 10 10\n  blorp 1 2 3\nend\n", "bad.txt:2: unknown statement 'blorp'"},
      {"picture t/a 10 10\n  circle 5 5 fill=#fff\nend\n", "bad.txt:2: circle takes 3 numbers, got 2"},
      {"picture t/a 10 10\n  group\n    circle 5 5 3 fill=#fff\nend\n", "bad.txt:1: 'picture' without a matching 'end'"},
      {"picture t/a 10 10\n  use missing\nend\n", "bad.txt:2: use of an unknown symbol 'missing'"},
      {"picture t/a 10 10\n  circle 5 5 $r fill=#fff\nend\n", "bad.txt:2: unknown name $r"},
      {"picture t/a 10 10\n  rect 5 5 4 4\nend\n", "bad.txt:2: rect needs fill= or stroke="},
      {"symbol s\nend\nsymbol s\nend\n", "bad.txt:3: symbol 's' is defined twice"},
      {"picture t/a 10 10 shrink=3\n  circle 5 5 3 fill=#fff\nend\n", "bad.txt:1: shrink is a whole number"},
  };
  for (const auto& c : cases) {
    WriteFile(Sources() / "bad.txt", c.source);
    const RunResult run = Draw();
    EXPECT_NE(run.status, 0) << c.source;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << "expected '" << c.message << "' in:\n" << run.output;
    EXPECT_FALSE(fs::exists(Out() / "t" / "a.png")) << "nothing is written from a broken source";
  }
}
