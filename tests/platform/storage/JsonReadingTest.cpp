/*
 * Pins down how JSON text becomes values, and the exact message when it cannot. JsonToInteger
 * gives no value for a number outside its type, and ReadJson turns both parse errors and errors
 * raised while the document is being read into one string. JsonTape::Parse is a second route over
 * the same text, giving a flat run of entries in file order. It is held to the same messages as
 * ParseJson, and also refuses a key that is repeated within an object.
 */
#include "platform/storage/JsonReading.h"

#include "platform/storage/JsonTape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using engine::JsonToInteger;
using Json = nlohmann::json;

TEST(JsonReading, IntegersFitTheirTypeOrAreRefusedNeverWrapped) {
  EXPECT_EQ(JsonToInteger<int8_t>(Json(127)), 127);
  EXPECT_EQ(JsonToInteger<int8_t>(Json(-128)), -128);
  // One past either end of int8_t: wrapping would turn 128 into -128 and -129 into 127.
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
    // Cut to 40 characters, which keeps the row of 257 brackets from flooding the trace.
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string error;
    // The key in the row's text picks the reader: "a" is read as an int, "b" through the library's
    // own get, "c" as a float. Rows that do not parse end with the parser's message or the nesting
    // limit's instead.
    const bool ok = engine::ReadJson(c.text, error, [](const Json& doc) {
      if (doc.contains("a")) engine::JsonInteger<int>(doc["a"], "/a");
      if (doc.contains("b")) (void)doc["b"].get<std::string>();
      if (doc.contains("c")) engine::JsonFloat(doc["c"], "/c");
    });
    // An empty error in the row means the read must succeed, as for 3e38, which still fits a
    // float.
    EXPECT_EQ(ok, c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  // 256 levels are within the limit.
  std::string error;
  EXPECT_TRUE(engine::ParseJson(std::string(256, '[') + std::string(256, ']'), error)) << error;
}

// The tape holds the document in the file's order: each container's members follow it, every
// value knows where its subtree ends, keys and texts come back unescaped.
TEST(JsonTape, KeepsTheFilesOrderAndEveryValue) {
  std::string error;
  const auto tape = engine::JsonTape::Parse(
      R"({"z": [1, -2, 18446744073709551615, 2.5], "a": {"k\"ey": "t\u00e9xt", "n": null}, "m": true})", error);
  ASSERT_TRUE(tape) << error;
  using Type = engine::JsonTape::Type;
  const auto& root = (*tape)[0];
  ASSERT_EQ(root.type, Type::Object);
  EXPECT_EQ(root.count, 3u);
  EXPECT_EQ(root.end, tape->size());
  std::vector<std::string> keys;
  // An entry's end is the index just past its subtree, so jumping there skips nested values. Here
  // z is at 1 with its items at 2 to 5, so its end is 6, where a starts; a's members are at 7 and
  // 8, and m is at 9. The next jump gives 10, which is root.end, and the loop stops.
  for (uint32_t i = 1; i < root.end; i = (*tape)[i].end) keys.emplace_back(tape->Key((*tape)[i]));
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"})) << "the file's order, not sorted";

  const auto& z = (*tape)[1];
  ASSERT_EQ(z.type, Type::Array);
  EXPECT_EQ(z.count, 4u);
  EXPECT_EQ((*tape)[2].integer, 1);
  EXPECT_EQ((*tape)[3].integer, -2);
  EXPECT_EQ((*tape)[4].type, Type::Unsigned);
  EXPECT_EQ((*tape)[4].whole, UINT64_MAX);
  EXPECT_EQ((*tape)[5].real, 2.5);
  const auto& a = (*tape)[z.end];
  ASSERT_EQ(a.type, Type::Object);
  // A member's key and value share one entry, so Key and Text are both asked of index 7.
  EXPECT_EQ(tape->Key((*tape)[z.end + 1]), "k\"ey");
  EXPECT_EQ(tape->Text((*tape)[z.end + 1]), "t\xc3\xa9xt");
  EXPECT_EQ((*tape)[z.end + 2].type, Type::Null);
  EXPECT_EQ((*tape)[a.end].boolean, true);

  // What a value is, as a document's reader says it.
  EXPECT_EQ(tape->Kind(0), "an object");
  EXPECT_EQ(tape->Kind(3), "-2");
  EXPECT_EQ(tape->Kind(4), "18446744073709551615");
  EXPECT_EQ(tape->Kind(z.end + 1), engine::JsonKind(Json("t\u00e9xt")));
}

TEST(JsonTape, RefusesWhatTheDocumentReaderRefusesAndKeysNamedTwice) {
  const std::string refused[] = {"{\"a\": 1e400}", "[\n  1,\n  x]", std::string(257, '['), "", "[1] 2"};
  for (const std::string& text : refused) {
    SCOPED_TRACE(text.substr(0, 40));
    std::string tapeError, treeError;
    EXPECT_FALSE(engine::JsonTape::Parse(text, tapeError));
    EXPECT_FALSE(engine::ParseJson(text, treeError));
    EXPECT_EQ(tapeError, treeError) << "the same message either way";
  }
  // A document tree would keep one of the two silently; the tape names the place. Large
  // objects are checked as well as small ones.
  std::string wide = R"({"list": [0, {"x": {)";
  // Writes k0 to k39, and the line below then repeats k7. The object is the value of x in the
  // list's second item, hence the path /list/1/x/k7 in the message.
  for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  wide += R"("k7": 0}}]})";
  const std::pair<std::string, std::string> twice[] = {
      {R"({"a": 1, "b": 2, "a": 3})", "/a: the key \"a\" comes twice in one object"},
      {wide, "/list/1/x/k7: the key \"k7\" comes twice in one object"},
  };
  for (const auto& [text, message] : twice) {
    std::string error;
    EXPECT_FALSE(engine::JsonTape::Parse(text, error));
    EXPECT_EQ(error, message);
  }
}

}  // namespace
