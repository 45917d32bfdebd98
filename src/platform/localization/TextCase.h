#pragma once
// Capitals for the scripts the game's texts are written in: Latin (with the letters of French,
// German, Italian, Spanish and Vietnamese), Cyrillic and Greek. Scripts without case (Japanese,
// Korean, Chinese) and anything else pass through unchanged; "ß" stays, as German signs keep it.

#include <string>
#include <string_view>

namespace engine {

std::string ToUpper(std::string_view utf8);

}  // namespace engine
