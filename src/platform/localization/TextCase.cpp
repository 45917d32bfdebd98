#include "platform/localization/TextCase.h"

#include "platform/localization/Utf8.h"

namespace engine {

namespace {

char32_t Upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c < 0x80) return c;
  // Latin-1: à..þ except ÷; ÿ -> Ÿ.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A: pairs of capital and small letter; the pairs start on an even code
  // point except in U+0139..U+0148 and U+0179..U+017E. ı, ĸ, ŉ and ſ have no pair here.
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return oddPairs ? (c % 2 == 0 ? c - 1 : c) : (c % 2 == 1 ? c - 1 : c);
  }
  // Vietnamese ơ, ư.
  if (c == 0x1A1 || c == 0x1B0) return c - 1;
  // Latin Extended Additional (the Vietnamese letters with two marks): even capital, odd small.
  if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F)) return c % 2 == 1 ? c - 1 : c;
  // Greek and Cyrillic.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

}  // namespace

std::string ToUpper(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : DecodeUtf8(utf8)) out += EncodeUtf8(Upper(c));
  return out;
}

}  // namespace engine
