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
[[maybe_unused]] constexpr size_t kSmallPage = size_t{4} << 10;
// The mapping ends at the small page after the last byte asked for: the whole large pages in it
// are backed by large pages, its last part past them by small ones, so what is resident is what
// is touched (a large page at the end would make a file of 2.1 MB of records take 4 MB).
[[maybe_unused]] constexpr size_t MappedSize(size_t bytes) { return (bytes + kSmallPage - 1) / kSmallPage * kSmallPage; }

}  // namespace

void* LargeMemory::Allocate(size_t bytes) {
#ifdef LUMORA_LARGE_PAGES
  if (bytes >= kLargeBytes) {
    // Mapped one large page more than needed, so that the part kept starts on a large page.
    const size_t size = MappedSize(bytes);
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

void LargeMemory::Free(void* p, [[maybe_unused]] size_t bytes) noexcept {  // the size: mappings only
#ifdef LUMORA_LARGE_PAGES
  if (bytes >= kLargeBytes) {
    ::munmap(p, MappedSize(bytes));
    return;
  }
#endif
  ::operator delete(p);
}

}  // namespace lumora
