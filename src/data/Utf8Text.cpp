#include "data/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace lumora {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The range the byte after `lead` must fall in (the rest are 0x80..0xBF).
void SecondRange(uint8_t lead, uint8_t& lo, uint8_t& hi) {
  lo = 0x80;
  hi = 0xBF;
  if (lead == 0xE0) lo = 0xA0;       // shorter forms are overlong
  else if (lead == 0xED) hi = 0x9F;  // surrogates
  else if (lead == 0xF0) lo = 0x90;  // overlong
  else if (lead == 0xF4) hi = 0x8F;  // past U+10FFFF
}

// Bytes of the valid character at s[i], or 0 when none starts there. `bad` tells how many bytes
// one U+FFFD replaces when none does.
size_t CharAt(std::string_view s, size_t i, size_t& bad) {
  const auto lead = static_cast<uint8_t>(s[i]);
  bad = 1;
  if (lead < 0x80) return 1;
  size_t need;
  if (lead >= 0xC2 && lead <= 0xDF) need = 1;
  else if (lead >= 0xE0 && lead <= 0xEF) need = 2;
  else if (lead >= 0xF0 && lead <= 0xF4) need = 3;
  else return 0;  // a continuation byte, C0, C1, F5..FF: one replacement each
  if (i + 1 >= s.size()) return 0;
  const auto second = static_cast<uint8_t>(s[i + 1]);
  if (!IsContinuation(second)) return 0;
  uint8_t lo, hi;
  SecondRange(lead, lo, hi);
  if (second < lo || second > hi) {
    bad = 2;
    return 0;
  }
  size_t j = i + 2;
  for (size_t k = 1; k < need; ++k, ++j) {
    if (j >= s.size() || !IsContinuation(static_cast<uint8_t>(s[j]))) {
      bad = j - i;  // the sequence so far, cut short
      return 0;
    }
  }
  return need + 1;
}

// The length of the valid prefix of `s`.
size_t ValidPrefix(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Plain ASCII eight bytes at a time: nearly every name in a save file.
    while (i + 8 <= s.size()) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    while (i < s.size() && static_cast<uint8_t>(s[i]) < 0x80) ++i;  // the short tail
    if (i >= s.size()) break;
    size_t bad;
    const size_t n = CharAt(s, i, bad);
    if (n == 0) return i;
    i += n;
  }
  return s.size();
}

void Decode(std::string& out, std::string_view s, size_t from) {
  size_t i = from;
  while (i < s.size()) {
    size_t bad;
    const size_t n = CharAt(s, i, bad);
    if (n) {
      out.append(s.data() + i, n);
      i += n;
    } else {
      out += kReplacement;
      i += bad;
    }
  }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) { return ValidPrefix(bytes) == bytes.size(); }

void AssignUtf8AsDotNet(std::string& out, std::string_view bytes) {
  const size_t valid = ValidPrefix(bytes);
  out.assign(bytes.data(), valid);
  if (valid < bytes.size()) Decode(out, bytes, valid);
}

std::string DecodeUtf8AsDotNet(std::string_view bytes) {
  std::string out;
  AssignUtf8AsDotNet(out, bytes);
  return out;
}

}  // namespace lumora
