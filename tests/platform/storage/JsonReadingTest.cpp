#include "platform/storage/JsonReading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using engine::JsonToInteger;
using Json = nlohmann::json;

TEST(JsonReading, IntegersFitTheirTypeOrAreRefusedNeverWrapped) {
  EXPECT_EQ(JsonToInteger<int8_t>(Json(127)), 127);
  EXPECT_EQ(JsonToInteger<int8_t>(Json(-128)), -128);
  EXPECT_FALSE(JsonToInteger<int8_t>(Json(128)));
  EXPECT_FALSE(JsonToInteger<int8_t>(Json(-129)));
  EXPECT_FALSE(JsonToInteger<uint32_t>(Json(-1)));
  EXPECT_EQ(JsonToInteger<uint32_t>(Json(4294967295u)), 4294967295u);
  EXPECT_FALSE(JsonToInteger<uint32_t>(Json(4294967296u)));
  // The parser keeps numbers past INT64_MAX unsigned; read as signed they would come out -1.
  const Json big = Json::parse("18446744073709551615");
  EXPECT_FALSE(JsonToInteger<int64_t>(big));
  EXPECT_FALSE(JsonToInteger<int>(big));
  EXPECT_EQ(JsonToInteger<uint64_t>(big), UINT64_MAX);
  EXPECT_EQ(JsonToInteger<int64_t>(Json::parse("-9223372036854775808")), INT64_MIN);
  EXPECT_FALSE(JsonToInteger<int>(Json(2.0))) << "a fraction token is no whole number";
  EXPECT_FALSE(JsonToInteger<int>(Json("3")));
}

TEST(JsonReading, EveryFailureOfAReadBecomesOneMessage) {
  struct Case {
    std::string text;
    std::string error;  // exactly
  };
  const Case cases[] = {
      {"{\"a\": 1e400}", "line 1, column 11: not valid JSON (number overflow parsing '1e400')"},
      {"[\n  1,\n  x]", "line 3, column 3: not valid JSON (syntax error while parsing value - invalid literal; last "
                        "read: '1,<U+000A>  x')"},
      {std::string(257, '['), "line 1, column 257: nested deeper than 256 levels"},
      {"{\"a\": true}", "/a: expected a whole number from -2147483648 to 2147483647, found true"},  // our fault
      {"{\"b\": 1}", "type must be string, but is number"},                                         // the library's
      {"{\"c\": 3e38}", ""},
      {"{\"c\": 4e38}", "/c: 3.9999999999999999e+38 is too large for a float (at most about 3.4e38)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string error;
    const bool ok = engine::ReadJson(c.text, error, [](const Json& doc) {
      if (doc.contains("a")) engine::JsonInteger<int>(doc["a"], "/a");
      if (doc.contains("b")) (void)doc["b"].get<std::string>();
      if (doc.contains("c")) engine::JsonFloat(doc["c"], "/c");
    });
    EXPECT_EQ(ok, c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  // 256 levels are within the limit.
  std::string error;
  EXPECT_TRUE(engine::ParseJson(std::string(256, '[') + std::string(256, ']'), error)) << error;
}

}  // namespace
