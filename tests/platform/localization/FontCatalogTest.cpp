// Which font a label draws with: its own when that has every glyph, else the current
// language's CJK face, else the first fallback that has them all.
#include <gtest/gtest.h>

#include "platform/localization/DeviceLocale.h"
#include "platform/localization/FontCatalog.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

using engine::FontCatalog;

namespace {
class FontCatalogTest : public testing_support::EngineTest {};
}  // namespace

TEST_F(FontCatalogTest, LabelsPickTheFontThatHasTheirGlyphs) {
  struct Case {
    const char* requested;
    const char* text;
    const char* font;
  };
  const std::vector<Case> cases = {
      {"", "Play / Tiếng Việt / Русский", ""},           // DejaVu has Latin, Vietnamese, Cyrillic
      {"DejaVuSans-Bold", "Paramètres", "DejaVuSans-Bold"},
      // No language set: the fallback order. Each CJK face holds every CJK character of the
      // table, so the first of them serves.
      {"", "中文", "NotoSansCJKsc-Lumora"},
      {"", "プレイ", "NotoSansCJKsc-Lumora"},
      {"", "한국어", "NotoSansCJKsc-Lumora"},
      {"", "\u0E01", ""},                                  // Thai: nobody has it, keep the label's own
      {"DejaVuSans-Bold", "レベル 7", "NotoSansCJKsc-Bold-Lumora"},  // a bold label keeps to bold faces
  };
  for (const Case& c : cases) EXPECT_EQ(FontCatalog::Resolve(c.requested, c.text), c.font) << c.text;
}

TEST_F(FontCatalogTest, TheCurrentLanguageFontsComeFirstAndLabelsFollowAChange) {
  ASSERT_TRUE(engine::Localization::Load());
  engine::Text label;
  label.text = "日本語";
  EXPECT_EQ(label.drawnFont(), "NotoSansCJKsc-Lumora");
  engine::Localization::SetCurrentLanguage("Japanese");
  EXPECT_EQ(label.drawnFont(), "NotoSansCJKjp-Lumora");  // the Japanese forms of the kanji
  label.font = "DejaVuSans-Bold";
  EXPECT_EQ(label.drawnFont(), "NotoSansCJKjp-Bold-Lumora");
  label.text = "Play";
  EXPECT_EQ(label.drawnFont(), "DejaVuSans-Bold");
}

TEST_F(FontCatalogTest, CoverageNamesTheMissingCharacters) {
  std::vector<char32_t> missing;
  EXPECT_FALSE(FontCatalog::Covers("", "Aレ\nレベ", &missing));
  EXPECT_EQ(missing, (std::vector<char32_t>{U'レ', U'ベ'}));
  EXPECT_TRUE(FontCatalog::Covers("NotoSansCJKjp-Lumora", "レベル 7\n"));
  EXPECT_FALSE(FontCatalog::HasGlyph("NoSuchFont", U'A'));
  EXPECT_EQ(engine::DescribeCodePoint(U'レ'), "U+30EC 'レ'");
}

TEST(DeviceLocale, ParsesThePlatformsLocaleNames) {
  using engine::DeviceLocale;
  using engine::Locale;
  EXPECT_EQ(DeviceLocale::Parse("de_DE.UTF-8"), (Locale{"de", "DE"}));
  EXPECT_EQ(DeviceLocale::Parse("pt-BR"), (Locale{"pt", "BR"}));
  EXPECT_EQ(DeviceLocale::Parse("zh_Hans_CN@stroke"), (Locale{"zh", "CN"}));
  EXPECT_EQ(DeviceLocale::Parse("FR"), (Locale{"fr", ""}));
  EXPECT_EQ(DeviceLocale::Parse("C.UTF-8"), Locale{});
  EXPECT_EQ(DeviceLocale::Parse("POSIX"), Locale{});
  EXPECT_EQ(DeviceLocale::Parse(""), Locale{});
}
