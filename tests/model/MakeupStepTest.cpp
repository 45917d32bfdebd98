// The step model's enumerations as level content writes them: by name or by number.
#include <gtest/gtest.h>

#include "model/GameState.h"
#include "model/MakeupStep.h"
#include "model/MakeupStepType.h"

using namespace lumora;

namespace {

// Walks every value from first to last through its name and its number. The value after last must
// have no name and fail to parse, so the bounds fix the end of the enumeration: adding a value at
// the end means raising the bound.
template <class E>
void ExpectRoundTrip(int32_t first, int32_t last) {
  for (int32_t v = first; v <= last; ++v) {
    const E value = static_cast<E>(v);
    const std::string_view name = ToString(value);
    ASSERT_FALSE(name.empty()) << v;
    E parsed{};
    ASSERT_TRUE(TryParse(name, parsed)) << name;
    EXPECT_EQ(parsed, value) << name << " reads back as another value";
    E byNumber{};
    ASSERT_TRUE(TryParse(std::to_string(v), byNumber));
    EXPECT_EQ(byNumber, value);
  }
  E untouched = static_cast<E>(first);
  EXPECT_TRUE(ToString(static_cast<E>(last + 1)).empty());
  EXPECT_FALSE(TryParse(std::to_string(last + 1), untouched));
  EXPECT_FALSE(TryParse("", untouched));
  EXPECT_FALSE(TryParse("3x", untouched));
  // None of the failed parses may have written to the output, so a caller's default survives bad
  // content.
  EXPECT_EQ(untouched, static_cast<E>(first));
}

TEST(MakeupStepModel, EveryValueHasOneNameThatReadsBack) {
  ExpectRoundTrip<MakeupStep>(-1, 33);
  ExpectRoundTrip<MakeupStepType>(0, 4);
  ExpectRoundTrip<GameState>(0, 5);
}

// Content refers to these spellings and numbers, so correcting a name would stop existing entries
// from being read.
TEST(MakeupStepModel, OddlySpelledTreatmentsKeepTheirContentNames) {
  MakeupStep step{};
  ASSERT_TRUE(TryParse("SHAMPPOO", step));
  EXPECT_EQ(static_cast<int32_t>(step), 20);
  ASSERT_TRUE(TryParse("EYE_BROWN_LINER", step));
  EXPECT_EQ(static_cast<int32_t>(step), 7);
  EXPECT_EQ(ToString(MakeupStep::NONE), "NONE");
  EXPECT_FALSE(TryParse("SHAMPOO", step));
}

}  // namespace
