#include "Gridloom/shell/startup_memory.h"

#include <cstddef>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define GRIDLOOM_LARGE_PAGE_HEAP 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace gridloom {

LargePageHeap reserveLargePageHeap() {
#ifdef GRIDLOOM_LARGE_PAGE_HEAP
  constexpr int largestFromHeap = 16 << 20;
  constexpr int reserve = 64 << 20;
  constexpr int usualTopPad = 128 << 10;  // glibc's own
  constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
  // The heap's free top goes back to the system once it passes the reserve and a large block; below that the heap
  // keeps it (pages never touched cost nothing).
  if (mallopt(M_MMAP_THRESHOLD, largestFromHeap) == 0 || mallopt(M_TRIM_THRESHOLD, reserve + largestFromHeap) == 0)
    return {};
  // One block past what the heap has free makes it grow, by the block and the pad: the reserve, in one piece.
  mallopt(M_TOP_PAD, reserve);
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile probe = std::malloc(mallinfo2().keepcost + (std::size_t(64) << 10));
  std::free(probe);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  mallopt(M_TOP_PAD, usualTopPad);
  const LargePageHeap heap{(before + hugePage - 1) & ~(hugePage - 1), after & ~(hugePage - 1)};
  if (heap.empty() || madvise(reinterpret_cast<void*>(heap.begin), heap.end - heap.begin, MADV_HUGEPAGE) != 0)
    return {};
  return heap;
#else
  return {};
#endif
}

}  // namespace gridloom
