#pragma once
// The save files .NET's BinaryFormatter wrote for the scenarios of tests/data/dotnet, kept in
// tests/data/vectors with the canonical JSON of each (tests/data/dotnet/make-vectors.sh).

#include <filesystem>

namespace testing_support {

inline std::filesystem::path SaveVectors() { return std::filesystem::path(LUMORA_SOURCE_DIR) / "tests/data/vectors"; }
inline constexpr const char* kSaveScenarios[] = {"empty",   "typical", "shared-strings", "capacity",
                                                 "unicode", "shorter-overwrite"};

}  // namespace testing_support
