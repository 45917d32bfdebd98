#pragma once
// Writes RGBA8 pictures as PNG while it compresses, row by row: what it holds is the
// compressor's 32 KB window, one row and one output chunk, never a copy of the picture. The
// screenshots of the headless runner are written straight from its frame buffer this way.
//
// Every row is filtered with "Up" (the row above subtracted) and compressed with LZ77 over
// the fixed Huffman codes: fast, and small for drawn pictures with large flat areas.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class PngWriter {
 public:
  // Receives the file's bytes in order; false stops the writing (a full disk).
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;
  // Row y of the picture: width * 4 bytes, RGBA.
  using RowSource = std::function<const uint8_t*(int y)>;

  // False with the reason in `error` when the size is not drawable or the sink refused.
  static bool Write(int width, int height, const RowSource& rows, const Sink& sink, std::string* error);
  // The same into a file (created or replaced); the error names the path.
  static bool WriteFile(const std::filesystem::path& path, int width, int height, const RowSource& rows,
                        std::string* error);
};

}  // namespace engine
