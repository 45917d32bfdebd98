// Reading skeleton files: the shipped characters and tools load, and a broken file names the
// file and the exact place of the fault.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"
#include "platform/skeleton/TestSkeletons.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class SkeletonDataTest : public testing_support::EngineTest {
 protected:
  // Goes through the engine's asset service, as the game does, so these tests cover finding the
  // file by name as well as parsing it.
  std::shared_ptr<const SkeletonData> Asset(const std::string& name) {
    return engine().Service<SkeletonAssets>().Get(name);
  }
};

// Runs on the shipped file rather than a test skeleton, so renaming or dropping one of these
// slots, skins or animations in the data fails here.
TEST_F(SkeletonDataTest, ShippedCharacterHasTheSlotsSkinsAndAnimationsLevelsUse) {
  auto girl = Asset("girl");
  ASSERT_TRUE(girl);
  EXPECT_EQ(girl->name, "girl");
  for (const char* slot : {"face", "eye_l", "eye_r", "mouth", "hair_front", "cheek_l", "pimple_1", "foam", "lipstick"})
    EXPECT_NE(girl->FindSlot(slot), nullptr) << slot;
  for (const char* anim : {"idle", "happy", "sad", "intro", "ouch"}) {
    const Animation* a = girl->FindAnimation(anim);
    // ASSERT, not EXPECT: the next line reads through the pointer.
    ASSERT_NE(a, nullptr) << anim;
    EXPECT_GT(a->duration, 0) << anim;
  }
  EXPECT_NE(girl->FindSkin("blonde"), nullptr);
  // Treatment overlays start hidden or shown and have something to switch to.
  Skeleton s(girl);
  EXPECT_EQ(s.FindSlot("foam")->attachment, nullptr);
  EXPECT_EQ(s.FindSlot("lipstick")->attachment, nullptr);
  EXPECT_EQ(s.FindSlot("pimple_1")->attachment, nullptr) << "only a level that pops pimples shows them";
  // TrySetAttachment returns false for a name the slot does not have, so these lines prove that
  // each hidden overlay has something to show. The attachment's name need not match its slot's:
  // pimple_1 shows "pimple_popped".
  EXPECT_TRUE(s.TrySetAttachment("foam", "foam"));
  EXPECT_TRUE(s.TrySetAttachment("lipstick", "lipstick"));
  EXPECT_TRUE(s.TrySetAttachment("pimple_1", "pimple_popped"));
  // Every shape was tessellated (what the hint-and-drag levels put on her are pictures).
  for (const auto& skin : girl->skins)
    for (const auto& slot : skin->slots)
      for (const auto& [name, a] : slot)
        if (!a.isPicture()) {
          // Shapes are drawn from their fill, so an empty one would be invisible; pictures are
          // skipped because they need none.
          EXPECT_FALSE(a.fill.empty()) << skin->name << "/" << name;
        }

  // The idle loop blinks.
  AnimationState state(girl);
  // Update only moves the track's time and Apply writes the pose into the skeleton, so each check
  // needs both, in that order. The steps add up: the first looks at 1 s, the second at 1 + 1.65 =
  // 2.65 s, inside the blink, when the pupil is hidden too.
  state.SetAnimation(0, "idle", true);
  state.Update(1.0f);
  state.Apply(s);
  EXPECT_EQ(s.FindSlot("eye_l")->attachment->name, "eye_open");
  state.Update(1.65f);
  state.Apply(s);
  EXPECT_EQ(s.FindSlot("eye_l")->attachment->name, "eye_closed");
  EXPECT_EQ(s.FindSlot("pupil_l")->attachment, nullptr);
}

TEST_F(SkeletonDataTest, ShippedToolLoadsWithItsSkinAndAnimations) {
  auto bottle = Asset("spray_bottle");
  ASSERT_TRUE(bottle);
  EXPECT_NE(bottle->FindAnimation("idle"), nullptr);
  EXPECT_NE(bottle->FindAnimation("action"), nullptr);
  EXPECT_NE(bottle->FindSkin("pink"), nullptr);
  // Compares pointers: a second request must return the asset already loaded, not parse the file
  // again.
  EXPECT_EQ(Asset("spray_bottle"), bottle) << "one shared asset per name";
}

TEST_F(SkeletonDataTest, MissingOrUnreadableFileLogsOneErrorNamingItAndGivesNothing) {
  EXPECT_EQ(Asset("no_such_character"), nullptr);
  // Exactly one error: the layers a failed load passes through must not each log it again.
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "no_such_character.json"));

  log_.Clear();
  const auto path = data_.path() / "broken.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadFile opens it.
  std::ofstream(path) << "{ \"bones\": [ { \"name\": \"root\", \"x\": true } ] }";
  EXPECT_EQ(SkeletonData::LoadFile(path), nullptr);
  ASSERT_EQ(log_.Count(LogLevel::Error), 1u);
  // The message starts with the full path, then gives a JSON pointer to the value: bone 0, key x.
  EXPECT_TRUE(log_.Contains(LogLevel::Error, path.string() + ": /bones/0/x: expected a number, found true"));
}

// Parses the example straight out of the README, so a change of format that leaves the guide
// behind fails here. The example must stay the first json block in that file.
TEST_F(SkeletonDataTest, TheFormatGuidesExampleLoadsAndBlinks) {
  std::ifstream in(testing_support::SourceDir() / "src/platform/skeleton/README.md");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t start = text.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  // 8 is the length of the opening fence with its newline (3 + 4 + 1). Searching from start + 8
  // skips that fence, which would otherwise match as the closing one; the same 8 comes off the
  // length below.
  const size_t end = text.find("```", start + 8);
  std::string error;
  auto data = SkeletonData::Parse(text.substr(start + 8, end - start - 8), "README example", error);
  ASSERT_TRUE(data) << error;
  Skeleton s(data);
  AnimationState state(data);
  state.SetAnimation(0, "idle", true);
  // 1.85 s falls within the time the example's idle loop keeps the eye shut.
  state.Update(1.85f);
  state.Apply(s);
  EXPECT_EQ(s.FindSlot("eye")->attachment->name, "shut");
}

// One bad file and the message it must give. The members are plain pointers, so the text they
// point to has to outlive the test run.
struct Malformed {
  const char* label;
  const char* json;
  const char* where;  // expected "<pointer>: " or position
  const char* what;   // part of the reason
};

// A valid skeleton around the piece under test keeps each case to the one fault it shows.
std::string With(const std::string& slots, const std::string& skins, const std::string& animations = "{}") {
  // Each argument is a complete JSON value pasted in as it stands. With("[]", "{}") gives one bone
  // named root, no slots, no skins and no animations.
  return R"({"bones": [{"name": "root"}], "slots": )" + slots + R"(, "skins": )" + skins + R"(, "animations": )" +
         animations + "}";
}

// The slot asks for attachment "a" at setup, which kSkin supplies. Cases that pair it with a
// faulty skin expect the skin's fault, so that must be reported before the missing "a".
const std::string kSlot = R"([{"name": "s", "bone": "root", "attachment": "a"}])";
const std::string kSkin = R"({"default": {"s": {"a": {"type": "ellipse", "width": 1, "height": 1}}}})";

class MalformedSkeleton : public testing::TestWithParam<Malformed> {};

// where is matched directly after the file name, which fixes its position in the message; what may
// come anywhere, so the wording around it can change.
TEST_P(MalformedSkeleton, NamesTheFileThePlaceAndTheFault) {
  const Malformed& c = GetParam();
  std::string error;
  EXPECT_EQ(SkeletonData::Parse(c.json, "skeletons/bad.json", error), nullptr);
  EXPECT_NE(error.find(std::string("skeletons/bad.json: ") + c.where), std::string::npos) << error;
  EXPECT_NE(error.find(c.what), std::string::npos) << error;
}

// Holds the text that the Malformed entries below point into, by index: a case put in the middle
// shifts all the later ones, so add new ones at the end. kSlot and kSkin must stay above it,
// because objects at namespace scope in one file are initialised in the order they are defined.
const std::string kCases[] = {
    R"({"bones": []})",
    R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
    R"({"bones": [{"name": "root", "rotaton": 3}]})",
    R"({"bones": [{"name": "root"}, {"name": "root"}]})",
    With(R"([{"name": "s", "bone": "hed"}])", "{}"),
    With(R"([{"name": "s", "bone": "root", "color": "red"}])", "{}"),
    With(R"([{"name": "s", "bone": "root", "attachment": "gone"}])", "{}"),
    With(kSlot, R"({"default": {"s": {"a": {"type": "circle"}}}})"),
    With(kSlot, R"({"default": {"s": {"a": {"type": "ellipse", "width": 0, "height": 1}}}})"),
    With(kSlot, R"({"default": {"s": {"a": {"type": "polygon", "points": [[0, 0], [1, 1]]}}}})"),
    With(kSlot, R"({"default": {"s": {"a": {"type": "polygon", "points": [[0, 0], [1, 1], [2, 2]]}}}})"),
    With(kSlot, R"({"default": {"a/b": {}}})"),
    With(kSlot, kSkin, R"({"x": {"bones": {"root": {"rotate": [{"time": 1}, {"time": 0.5}]}}}})"),
    With(kSlot, kSkin, R"({"x": {"bones": {"root": {"rotate": [{"time": 0, "curve": [0, 0, 2, 1]}]}}}})"),
    With(kSlot, kSkin, R"({"x": {"bones": {"root": {"rotate": [{"time": 0, "curve": "bouncy"}]}}}})"),
    With(kSlot, kSkin, R"({"x": {"slots": {"s": {"attachment": [{"time": 0, "name": "b"}]}}}})"),
    With(kSlot, kSkin, R"({"x": {"duration": 0.5, "bones": {"root": {"translate": [{"time": 1}]}}}})"),
    With(kSlot, kSkin, R"({"x": {"bones": {"nobody": {}}}})"),
    "[1, 2]",
    "{\n  \"bones\": [\n    { \"name\": \"root\" },,\n  ]\n}",
    R"({"bones": [{"name": "root", "x": 1, "x": 2}]})",
};

INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedSkeleton,
    testing::Values(
        Malformed{"no bones", kCases[0].c_str(), "/bones: ", "at least one bone"},
        Malformed{"parent after child", kCases[1].c_str(), "/bones/0/parent: ", "unknown bone \"b\""},
        Malformed{"typo in a key", kCases[2].c_str(), "/bones/0/rotaton: ", "unknown key \"rotaton\""},
        Malformed{"bone twice", kCases[3].c_str(), "/bones/1/name: ", "a second bone named \"root\""},
        Malformed{"slot on unknown bone", kCases[4].c_str(), "/slots/0/bone: ", "unknown bone \"hed\""},
        Malformed{"bad colour", kCases[5].c_str(), "/slots/0/color: ", "expected a colour"},
        Malformed{"setup attachment nowhere", kCases[6].c_str(), "/slots/0/attachment: ", "\"gone\""},
        Malformed{"unknown shape", kCases[7].c_str(),
                  "/skins/default/s/a/type: ", "unknown attachment type \"circle\""},
        Malformed{"zero size", kCases[8].c_str(), "/skins/default/s/a/width: ", "greater than 0"},
        Malformed{"too few points", kCases[9].c_str(), "/skins/default/s/a/points: ", "at least 3 points"},
        Malformed{"points on a line", kCases[10].c_str(), "/skins/default/s/a: ", "no area"},
        Malformed{"escaped unknown slot", kCases[11].c_str(), "/skins/default/a~1b: ", "unknown slot \"a/b\""},
        Malformed{"keys out of order", kCases[12].c_str(), "/animations/x/bones/root/rotate/1/time: ", "comes before"},
        Malformed{"bezier out of range", kCases[13].c_str(), "/animations/x/bones/root/rotate/0/curve: ", "0..1"},
        Malformed{"unknown curve", kCases[14].c_str(), "/animations/x/bones/root/rotate/0/curve: ", "\"bouncy\""},
        Malformed{"keyed attachment nowhere", kCases[15].c_str(), "/animations/x/slots/s/attachment/0/name: ", "\"b\""},
        Malformed{"duration too short", kCases[16].c_str(), "/animations/x/duration: ", "ends before the last key"},
        Malformed{"timeline of unknown bone", kCases[17].c_str(), "/animations/x/bones/nobody: ", "unknown bone"},
        Malformed{"not an object", kCases[18].c_str(), "/: ", "expected an object, found an array"},
        Malformed{"not JSON", kCases[19].c_str(), "line 3, column 24: ", "not valid JSON"},
        Malformed{"key twice", kCases[20].c_str(), "/bones/0/x: ", "the key \"x\" comes twice"}),
    [](const testing::TestParamInfo<Malformed>& param) {
      // gtest accepts only letters, digits and underscores in a test name, so "typo in a key"
      // becomes typo_in_a_key. Labels must still differ after this, since names within a suite
      // must be unique.
      std::string name = param.param.label;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Hostile or damaged files: each used to end the program (the parser's range error for 1e400
// escaped), hang it (a linear bone search per bone made 100,000 bones quadratic) or run it out
// of stack.
TEST(SkeletonDataParse, HostileFilesGetOneErrorQuickly) {
  // Chained, each bone hangs from the one before; otherwise they all hang from b0. bones(3, true)
  // gives b1 under b0 and b2 under b1, while bones(3, false) puts both under b0.
  auto bones = [](int count, bool chained) {
    std::string text = R"({"bones": [{"name": "b0"})";
    for (int i = 1; i < count; ++i)
      text += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(chained ? i - 1 : 0) +
              R"("})";
    return text + "]}";
  };
  std::string polygon = R"({"type": "polygon", "points": [)";
  // 600 points are over the limit of 500. The i % 7 keeps them off a single line, so having no
  // area cannot be the fault reported instead.
  for (int i = 0; i < 600; ++i) polygon += std::string(i ? ", " : "") + "[" + std::to_string(i) + ", " + std::to_string(i % 7) + "]";
  polygon += "]}";
  struct Case {
    std::string json;
    std::string what;
  };
  // 1e400 overflows even a double, so the parser itself stops, at the number's last character;
  // 1e300 fits a double but not a float, so the reader refuses it and can name the bone. In the
  // nested case three levels are open before the first '[' at column 38, so the 254th, at column
  // 38 + 253 = 291, makes level 257. Notes are skipped as data, yet their nesting still counts.
  const Case cases[] = {
      {R"({"bones": [{"name": "root", "x": 1e400}]})", "line 1, column 38: not valid JSON (number overflow"},
      {R"({"bones": [{"name": "root", "x": 1e300}]})", "/bones/0/x: 1.0000000000000001e+300 is too large for a float"},
      {R"({"bones": [{"name": "root", "_note": )" + std::string(1000, '[') + std::string(1000, ']') + "}]}",
       "line 1, column 291: nested deeper than 256 levels"},
      {bones(100000, false), "/bones: 100000 bones is more than a skeleton may have (10000)"},
      {With(kSlot, R"({"default": {"s": {"a": )" + polygon + "}}}"), "/skins/default/s/a/points: takes at most 500"},
  };
  for (const Case& c : cases) {
    // Every case parses under the same file name, so the trace tells which one failed.
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(SkeletonData::Parse(c.json, "skeletons/bad.json", error), nullptr);
    EXPECT_NE(error.find("skeletons/bad.json: " + c.what), std::string::npos) << error;
  }

  // At the limit, a chain of bones, each naming the one before as its parent, still loads.
  std::string error;
  // 10000 bones are exactly the limit, which is therefore inclusive. Bones keep the file's order,
  // so the last is b9999 at index 9999 and its parent is index 9998.
  auto many = SkeletonData::Parse(bones(10000, true), "skeletons/many.json", error);
  ASSERT_TRUE(many) << error;
  EXPECT_EQ(many->bones.back().parent, 9998);
  EXPECT_EQ(many->BoneIndex("b5000"), 5000);
  Skeleton posed(many);
  EXPECT_NE(posed.FindBone("b9999"), nullptr);
}

// The arm skeleton opens with a "_note" key and must load, while the misspelt "rotaton" above is
// an error: only the leading underscore excuses an unknown key.
TEST(SkeletonDataParse, ReadsSetupPoseSkinsAndDefaultsAndSkipsNotes) {
  auto data = testing_support::ArmSkeleton();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->name, "arm");
  ASSERT_EQ(data->bones.size(), 3u);
  // Parents are stored as indexes into bones: the hand's is 1, the arm.
  EXPECT_EQ(data->bones[2].parent, 1);
  EXPECT_FLOAT_EQ(data->bones[1].rotation, 90);
  EXPECT_FLOAT_EQ(data->bones[2].scaleX, 2);
  // The file gives the hand only a scaleX; the missing scaleY must default to 1, not follow
  // scaleX.
  EXPECT_FLOAT_EQ(data->bones[2].scaleY, 1);
  EXPECT_EQ(data->slots[1].color, Color(1, 0, 0, 1));
  EXPECT_EQ(data->skins.front()->name, "default");
  EXPECT_NE(data->FindSkin("red"), nullptr);
  EXPECT_FLOAT_EQ(data->FindAnimation("move")->duration, 2) << "without a duration, the last key ends it";
  // A stated duration wins over the keys: the last key of "turn" is at 0.5 s, yet it lasts 1 s.
  EXPECT_FLOAT_EQ(data->FindAnimation("turn")->duration, 1);
}

}  // namespace
