#pragma once
// Memory for the save file reader's large tables and the stage records of a big file.
//
// A request of kLargeBytes or more gets a mapping of its own, asked to be backed by 2 MB pages
// where the system has them (Linux): made of 4 KB pages, the 40 MB a 100,000-stage file is read
// into take some 10,000 page faults, which cost more than reading it. Smaller requests (every
// real save file: a few hundred stages) come from the ordinary heap, so a small load keeps its
// small footprint. The memory goes back to the system as soon as it is freed. (The writer's
// buffer stays on the heap: it is one block the allocator keeps for the next save, where a
// mapping of its own would be new, and zeroed, every time. Even a first save into a fresh heap
// is slower on large pages: each 2 MB page is zeroed whole before the writer reaches it, where
// a small page is zeroed just before it is filled, while it is still in the cache.)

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
