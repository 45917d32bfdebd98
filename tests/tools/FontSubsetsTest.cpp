// The CJK fonts under assets/fonts are generated from the localization table
// (tools/make_font_subsets.py): the committed files are what the table needs now, and a stale
// or missing font is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/EngineFixture.h"
#include "support/Command.h"

namespace fs = std::filesystem;
using testing_support::RunCommand;
using RunResult = testing_support::CommandResult;

namespace {

std::string PythonWithFontTools() { return testing_support::PythonWith("fontTools"); }

std::string FontTool() { return testing_support::Quoted((testing_support::SourceDir() / "tools" / "make_font_subsets.py").string()); }

// Both weights of the source font must be installed, or the tests that run the tool are skipped.
bool HaveSource() {
  return fs::exists("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc") &&
         fs::exists("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc");
}

}  // namespace

TEST(FontSubsets, TheCommittedFontsHoldExactlyWhatTheTableNeeds) {
  const std::string python = PythonWithFontTools();
  // A machine without the tools skips the test and does not fail it.
  if (python.empty() || !HaveSource()) GTEST_SKIP() << "python3-fonttools or fonts-noto-cjk is not installed";
  const RunResult run = RunCommand(python + " " + FontTool() + " --check");
  // The tool's output goes with the failure, so the log says which font it complained about.
  EXPECT_EQ(run.status, 0) << run.output;
}

// Sets up one font in each state: the jp file is copied unchanged, the kr file is altered, and the
// sc file is left out. The check must name the last two and not the first.
TEST(FontSubsets, CheckNamesAStaleAndAMissingFont) {
  const std::string python = PythonWithFontTools();
  if (python.empty() || !HaveSource()) GTEST_SKIP() << "python3-fonttools or fonts-noto-cjk is not installed";
  testing_support::TempDir dir;
  const fs::path fonts = testing_support::AssetsDir() / "fonts";
  fs::copy_file(fonts / "NotoSansCJKjp-Lumora.ttf", dir.path() / "NotoSansCJKjp-Lumora.ttf");
  fs::copy_file(fonts / "NotoSansCJKkr-Lumora.ttf", dir.path() / "NotoSansCJKkr-Lumora.ttf");
  // One extra byte at the end is enough to make the copy differ. The stream closes with the
  // statement, before the tool runs, and the project's own font is not touched.
  std::ofstream(dir.path() / "NotoSansCJKkr-Lumora.ttf", std::ios::app | std::ios::binary) << "x";
  const RunResult run = RunCommand(python + " " + FontTool() + " --check --fonts " + testing_support::Quoted(dir.path().string()));
  EXPECT_EQ(run.status, 1);
  // This holds only while the committed jp font is up to date, which the test above checks.
  EXPECT_EQ(run.output.find("NotoSansCJKjp-Lumora.ttf"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("NotoSansCJKkr-Lumora.ttf"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("NotoSansCJKsc-Lumora.ttf (missing)"), std::string::npos) << run.output;
}
