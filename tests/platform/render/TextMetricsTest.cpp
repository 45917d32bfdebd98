#include "platform/render/TextMetrics.h"

#include <gtest/gtest.h>

using engine::TextMetrics;
using engine::Vector2;

TEST(TextMetrics, EstimateCountsCharactersLinesAndWrapsAtSpaces) {
  TextMetrics::Install(nullptr);
  struct Case {
    const char* text;
    float wrap;
    float width, height;  // in em at size 10: 5.5 px per character, 12 px per line
  };
  const Case cases[] = {
      {"abcd", 0, 22, 12},
      {"ab\nabcdef", 0, 33, 24},
      {"h\xC3\xA9llo", 0, 27.5f, 12},   // "héllo": five characters, six bytes
      {"aaa bbb ccc", 40, 38.5f, 24},   // "aaa bbb" fits in 40, "ccc" goes below
      {"aaaaaaaaaa", 20, 55, 12},       // one long word stays on its line
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Vector2 got = TextMetrics::Measure(c.text, "", 10, c.wrap);
    EXPECT_FLOAT_EQ(got.x, c.width) << c.text;
    EXPECT_FLOAT_EQ(got.y, c.height) << c.text;
  }
}

TEST(TextMetrics, AnInstalledMeasurerWinsUntilRemoved) {
  TextMetrics::Install([](std::string_view, std::string_view font, float size, float) {
    return Vector2{font == "Big" ? 100.0f : 1.0f, size};
  });
  EXPECT_EQ(TextMetrics::Measure("x", "Big", 7), (Vector2{100, 7}));
  TextMetrics::Install(nullptr);
  EXPECT_FLOAT_EQ(TextMetrics::Measure("x", "Big", 10).x, 5.5f);
}
