#include "data/LargeMemory.h"

#include <cstdint>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define LUMORA_LARGE_PAGES 1
#endif

namespace lumora {
namespace {

[[maybe_unused]] constexpr size_t kLargePage = size_t{2} << 20;
[[maybe_unused]] constexpr size_t LargeSize(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* LargeMemory::Allocate(size_t bytes) {
#ifdef LUMORA_LARGE_PAGES
  if (bytes >= kLargeBytes) {
    // Mapped one large page more than needed, so that the part kept starts on a large page.
    const size_t size = LargeSize(bytes);
    void* raw = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (at + kLargePage - 1) / kLargePage * kLargePage;
    if (start > at) ::munmap(raw, start - at);
    if (const size_t tail = at + size + kLargePage - (start + size))
      ::munmap(reinterpret_cast<void*>(start + size), tail);
    ::madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);  // a hint: without it, 4 KB pages
    return reinterpret_cast<void*>(start);
  }
#endif
  return ::operator new(bytes);
}

void LargeMemory::Free(void* p, size_t bytes) noexcept {
#ifdef LUMORA_LARGE_PAGES
  if (bytes >= kLargeBytes) {
    ::munmap(p, LargeSize(bytes));
    return;
  }
#endif
  ::operator delete(p);
}

}  // namespace lumora
