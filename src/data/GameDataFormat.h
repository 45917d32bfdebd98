#pragma once
// "GameData.gd" in the remoting binary format that .NET's BinaryFormatter reads and writes.
//
// The writer lays the graph out as BinaryFormatter does: header, one library record, the root
// GameData record, then every referenced object breadth first (lists, their _items arrays,
// stages, steps), strings inline where met (an equal string met again while it is still among
// the recent ones is referenced instead), enumerations as inline one-member records
// ("value__"), message end. A stage listed twice is one object.
//
// The reader is bound to this game's records: it builds only GameData, List<StageData>,
// StageData, List<StageStepData>, StageStepData and their enumerations, in one pass that makes
// each record as its bytes go by and resolves references (which may point forwards) after the
// message end. Classes and members are matched by name (any library name, any member order;
// unknown members are skipped); a type name never turns into code. It never allocates more than
// the remaining bytes can hold, bounds nesting, refuses dangling references, ids defined twice
// and objects of the wrong kind, and stops at the first message end (older bytes after it are
// ignored).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/StageData.h"

namespace lumora {

class GameDataFormat {
 public:
  // The library the records are said to live in; .NET resolves the classes by this name.
  static constexpr std::string_view kLibraryName =
      "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

  static std::vector<uint8_t> Write(const GameData& data);
  // The first message in `bytes`; on failure nullopt, and `error` tells what and where. One
  // stage object listed twice comes back as one record; empty list slots are left out.
  static std::optional<GameData> Read(std::span<const uint8_t> bytes, std::string* error = nullptr);

  // The canonical JSON text of a save file's graph (one stage per line, keys in a fixed order,
  // no spaces), the same text the reference BinaryFormatter tool prints.
  static std::string ToCanonicalJson(const GameData& data);
  // The reverse, for people who hand-edit a save: accepts any JSON of that shape.
  static std::optional<GameData> FromJson(std::string_view text, std::string* error = nullptr);
};

}  // namespace lumora
