// WAV decoding: what is read back, which files are refused and how a refusal is reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/WavDecoder.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Low byte first whatever the host's byte order, as RIFF stores its numbers: 22050 (0x5622)
// becomes 22 56.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so a shorter tag must be padded by the caller,
// as "fmt " is with its space.
void PutTag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

// The defaults describe a valid mono 16-bit PCM file, so a test changes just the field it is
// about. Samples are written as 16-bit values whatever bits says; a different width alters the
// header alone.
struct WavLayout {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  std::vector<int16_t> samples = {0, 1000, -1000, 32767};
  bool withFormat = true;
  bool withData = true;
  bool extraChunkFirst = false;  // an odd-sized LIST chunk before "fmt "
};

// Builds everything after the RIFF size field first, because that size is known only once the
// optional chunks are in. The default layout gives a 44-byte body: 4 for WAVE, 24 for the format
// chunk and 16 for four samples with their chunk header.
std::vector<uint8_t> MakeWav(const WavLayout& s) {
  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  if (s.extraChunkFirst) {
    PutTag(body, "LIST");
    // The declared size leaves out the pad byte, so a reader that skips 3 bytes instead of 4
    // misses the start of "fmt ".
    Put32(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});  // three bytes and the pad byte
  }
  if (s.withFormat) {
    PutTag(body, "fmt ");
    Put32(body, 16);
    Put16(body, s.format);
    Put16(body, s.channels);
    Put32(body, s.rate);
    // Bytes per second: 22050 * 1 * 16 / 8 = 44100 for the defaults.
    Put32(body, s.rate * s.channels * s.bits / 8);
    Put16(body, static_cast<uint16_t>(s.channels * s.bits / 8));
    Put16(body, s.bits);
  }
  if (s.withData) {
    PutTag(body, "data");
    Put32(body, static_cast<uint32_t>(s.samples.size() * 2));
    // The cast keeps the two's-complement bits: -1000 is written as 0xFC18.
    for (int16_t v : s.samples) Put16(body, static_cast<uint16_t>(v));
  }
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

TEST(WavDecoder, ReadsMonoAndStereoFramesThroughUnknownChunks) {
  WavLayout mono;
  mono.extraChunkFirst = true;
  std::string error;
  auto clip = WavDecoder::Decode(MakeWav(mono), "mono", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name, "mono");
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_EQ(clip->samples(), 4);
  EXPECT_FLOAT_EQ(clip->Sample(1, 0), 1000.0f / 32768.0f);
  EXPECT_FLOAT_EQ(clip->Sample(2, 0), -1000.0f / 32768.0f);
  EXPECT_FLOAT_EQ(clip->Sample(9, 0), 0.0f);  // past the end reads as silence

  WavLayout stereo;
  stereo.channels = 2;
  stereo.rate = 8000;
  // Seven samples are 14 bytes; at 4 bytes a frame that makes 3 frames with 2 bytes left over.
  stereo.samples = {100, -100, 200, -200, 300, -300, 400};  // a dangling half frame is dropped
  clip = WavDecoder::Decode(MakeWav(stereo), "stereo", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->samples(), 3);
  EXPECT_FLOAT_EQ(clip->length(), 3.0f / 8000.0f);
  // Frame 2, channel 1 is interleaved sample 2 * 2 + 1 = 5, which is -300.
  EXPECT_FLOAT_EQ(clip->Sample(2, 1), -300.0f / 32768.0f);
}

TEST(WavDecoder, RefusesWhatItCannotPlayWithTheReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  WavLayout eightBit;
  eightBit.bits = 8;
  WavLayout surround;
  surround.channels = 6;
  WavLayout floats;
  floats.format = 3;
  floats.bits = 32;
  WavLayout noData;
  noData.withData = false;
  WavLayout noFormat;
  noFormat.withFormat = false;
  std::vector<uint8_t> cut = MakeWav({});
  // The RIFF header takes 12 bytes and the chunk header 8, so 10 of the format chunk's 16 bytes
  // remain.
  cut.resize(30);  // inside the format chunk
  const std::vector<Case> cases = {
      {"empty", {}, "not a RIFF/WAVE"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a RIFF/WAVE"},
      {"8-bit", MakeWav(eightBit), "8-bit"},
      {"6 channels", MakeWav(surround), "6 channels"},
      {"float", MakeWav(floats), "not integer PCM"},
      {"no data", MakeWav(noData), "no data chunk"},
      {"data first", MakeWav(noFormat), "before the format"},
      {"cut", cut, "cut short"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a reason left by an earlier refusal cannot satisfy this one.
    std::string error;
    EXPECT_FALSE(WavDecoder::Decode(c.bytes, "x", &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(WavDecoder, LoadLogsOneErrorNamingThePathAndTheReason) {
  testing_support::TempDir dir;
  Log::Capture log;
  const auto bad = dir.path() / "broken.wav";
  WavLayout eightBit;
  eightBit.bits = 8;
  const auto bytes = MakeWav(eightBit);
  // The temporary stream closes at the end of this statement, so the bytes are on disk before Load
  // opens the file.
  std::ofstream(bad, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_FALSE(WavDecoder::Load(bad));
  EXPECT_FALSE(WavDecoder::Load(dir.path() / "missing.wav"));
  // One error for each failed load; a second report of the same failure would break the count.
  ASSERT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, bad.string() + ": 8-bit"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, (dir.path() / "missing.wav").string()));
}

TEST(WavDecoder, WriteThenLoadGivesTheSameSamples) {
  testing_support::TempDir dir;
  // Three stereo frames, with both ends of the 16-bit range to show clipping or a lost sign.
  const std::vector<int16_t> samples = {1, -2, 3, -4, 32767, -32768};
  ASSERT_TRUE(WavDecoder::Write(dir.path() / "Click.wav", samples, 2, 44100));
  auto clip = WavDecoder::Load(dir.path() / "Click.wav");
  ASSERT_TRUE(clip);
  // The clip takes the file's name without its extension, capital letter kept.
  EXPECT_EQ(clip->name, "Click");
  EXPECT_EQ(clip->int16Data(), samples);
  EXPECT_EQ(clip->frequency(), 44100);
}
