#pragma once
// "GameData.gd" in the remoting binary format that .NET's BinaryFormatter reads and writes, and
// the same graph as JSON. One entry point per direction, each a pure function of its input
// (no engine, no files), so tools, tests and fuzz targets call them directly:
//
//   Write(graph)       -> bytes          GameDataWriter.cpp
//   Read(bytes)        -> graph | error  GameDataReader.cpp
//   ToCanonicalJson(graph) -> text       GameDataJson.cpp
//   FromJson(text)     -> graph | error  GameDataJson.cpp
//
// Each of those files starts with what it guarantees. Files on disk (atomic replacement, the
// backup, damaged files set aside) are FileExtend's business.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/LargeMemory.h"
#include "data/StageData.h"

namespace lumora {

class GameDataFormat {
 public:
  // Bytes of a save file being made. Growing it leaves the new bytes as they are instead of
  // zeroing them first: the writer fills every one, and zeroing a large file's buffer costs
  // as much as a quarter of writing it. A large buffer gets a mapping of its own on large pages
  // (LargeMemory): the 23 MB of a 100,000-stage file are then a dozen page faults instead of
  // 5,600; a real save (a few hundred stages) stays on the heap.
  template <class T>
  struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}  // NOLINT: as std::allocator
    T* allocate(size_t n) { return static_cast<T*>(LargeMemory::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { LargeMemory::Free(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  using Bytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

  // The library the records are said to live in; .NET resolves the classes by this name.
  static constexpr std::string_view kLibraryName =
      "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

  // The largest save file anyone reads (about 270,000 stages; a real one holds a few hundred):
  // files and streams are refused past it before they are read whole.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;
  // The serialization header every save file starts with.
  static constexpr size_t kHeaderBytes = 17;
  // Whether `bytes` (at least the first kHeaderBytes of a file) start as a save file does, so
  // that a file that is none is refused before it is read; `error` says why not.
  static bool CheckHeader(std::span<const uint8_t> bytes, std::string* error = nullptr);

  static Bytes Write(const GameData& data);
  // The first message in `bytes`; on failure nullopt, and `error` tells what and where. One
  // stage object listed twice comes back as one record; empty list slots are left out.
  static std::optional<GameData> Read(std::span<const uint8_t> bytes, std::string* error = nullptr);

  // The canonical JSON text of a save file's graph (one stage per line, keys in a fixed order,
  // no spaces), the same text the reference BinaryFormatter tool prints.
  static std::string ToCanonicalJson(const GameData& data);
  // The largest JSON text `save write` reads (a save file of kMaxFileBytes prints as less).
  static constexpr size_t kMaxJsonBytes = size_t{128} << 20;
  // The reverse, for people who hand-edit a save: accepts any JSON of that shape.
  // One pass over the text, no document tree. `readable`: how many bytes from text.data() may be
  // read (at least text.size()); with kJsonPadding beyond the text the parser reads it in
  // place, else it works on a copy.
  static std::optional<GameData> FromJson(std::string_view text, std::string* error = nullptr, size_t readable = 0);
  static constexpr size_t kJsonPadding = 64;
};

}  // namespace lumora
