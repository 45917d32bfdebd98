#pragma once
// UTF-8 for the table and the fonts: sequence checks, decoding and encoding.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Length of the valid UTF-8 sequence starting at text[i], 0 when it is not one (overlong forms,
// surrogates and values past U+10FFFF are refused, as a text editor would).
size_t Utf8SequenceLength(std::string_view text, size_t i);
// Code points of a UTF-8 text; a byte that starts no valid sequence reads as U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);
// One code point as UTF-8.
std::string EncodeUtf8(char32_t codePoint);

}  // namespace engine
