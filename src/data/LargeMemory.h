#pragma once
// Memory for the save file's large blocks: the reader's tables and the stage records of a big
// file, the writer's output and its table of saved steps.
//
// A request of kLargeBytes or more gets a mapping of its own, asked to be backed by 2 MB pages
// where the system has them (Linux): made of 4 KB pages, the 40 MB a 100,000-stage file is read
// into take some 10,000 page faults, which cost more than reading it (and the 23 MB such a file
// is written into 5,600, which cost more than writing it). Smaller requests (every real save
// file: a few hundred stages) come from the ordinary heap, so a small load or save keeps its
// small footprint. The memory goes back to the system as soon as it is freed.

#include <cstddef>

namespace lumora {

class LargeMemory {
 public:
  static constexpr size_t kLargeBytes = size_t{2} << 20;

  // Never null; throws std::bad_alloc.
  static void* Allocate(size_t bytes);
  // `bytes` as given to Allocate.
  static void Free(void* p, size_t bytes) noexcept;

  // For containers of such buffers.
  template <class T>
  struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}  // NOLINT: as std::allocator
    T* allocate(size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
      return true;
    }
  };
};

}  // namespace lumora
