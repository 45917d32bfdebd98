#pragma once
// Text from save files as .NET reads it. BinaryFormatter's strings are UTF-8 bytes; the game's
// original runtime (Mono, as .NET Framework) decodes them with replacement, never refusing: a
// byte that cannot start a character, and a sequence cut short, each become U+FFFD; a lead byte
// followed by a continuation byte outside the lead's range (an overlong form, a surrogate, a
// code point past U+10FFFF) becomes one U+FFFD for the two of them. What comes out is always
// valid UTF-8, so whatever the reader hands out prints as valid JSON.

#include <string>
#include <string_view>

namespace lumora {

// `bytes` as .NET decodes them, in UTF-8; `bytes` itself when it is valid already.
std::string DecodeUtf8AsDotNet(std::string_view bytes);
// The same into `out` (replacing its content), without a temporary for valid text.
void AssignUtf8AsDotNet(std::string& out, std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

}  // namespace lumora
