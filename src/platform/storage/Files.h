#pragma once
// Whole-file reads and crash-safe writes for the storage facility and anyone who keeps files
// in the data directory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Reads the whole file. false (and `error` says why, naming the file) when it cannot.
bool ReadFileBytes(const std::filesystem::path& file, std::vector<std::uint8_t>& out, std::string& error);
bool ReadFileText(const std::filesystem::path& file, std::string& out, std::string& error);

// Replaces `file` so that a crash at any moment leaves either the old content or the new one:
// writes "<file>.tmp" in the same folder, flushes it to disk (fsync), renames it over `file`
// and flushes the folder. Creates the folder when missing. On failure returns false, `error`
// names the file and the reason, the old file is untouched and no temporary file is left.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, std::string& error);

// Atomic writes completed so far by this process, on any thread. The browser build's disk is
// memory until it is flushed to the browser's storage; its backend flushes whenever this moves.
std::uint64_t AtomicWritesCompleted();
// Counts one atomic write made by other code (the save file's own writer).
void NoteAtomicWriteCompleted();

}  // namespace engine
