#pragma once
// How the application process asks the system for memory: large blocks from a heap set aside for large pages.
#include <cstdint>

namespace gridloom {

// The part of the heap marked for large pages, [begin, end); empty where nothing was marked.
struct LargePageHeap {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  bool empty() const { return end <= begin; }
};

// Called first thing in the application's process. A window's first frame writes about 10 MB of fresh memory (its
// 4.5 MB backing store, the pictures kept for redrawing), and the system hands fresh memory over a 4 KB page at a
// time unless a region asks for large pages. On the machines the start-up was measured on (virtual ones), touching
// 8 MB took 33 ms in 4 KB pages and under 1 ms in 2 MB pages. So blocks up to 16 MB come from the main heap rather
// than from a mapping each (glibc moves there by itself once the first large block is freed), and the heap's next
// 64 MB is reserved and marked for transparent huge pages, which the system grants where it offers them on request.
// Does nothing outside glibc or under a sanitizer, which bring their own allocator.
LargePageHeap reserveLargePageHeap();

}  // namespace gridloom
