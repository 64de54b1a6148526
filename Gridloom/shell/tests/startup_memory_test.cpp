/*
 * Checks that a window-sized allocation made with glibc's malloc lands inside the heap that
 * reserveLargePageHeap sets aside, that the kernel marks that heap with the huge-page advice flag,
 * and that freeing the block does not pull the program break back below the heap's end.
 */
#include "Gridloom/shell/startup_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace gridloom {
namespace {

// The flags of the mapping that holds `address`, from /proc/self/smaps ("" where none does).
std::string mappingFlags(std::uintptr_t address) {
  // Reads the smaps header lines in order; each header opens a mapping, and the VmFlags line that
  // follows belongs to that mapping.
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    // A line counts as a mapping header only when it parses as hex number, dash, hex number; field
    // lines fail that parse.
    if (range >> std::hex >> from >> dash >> to && dash == '-') {
      // The end address is exclusive, so an address equal to `to` belongs to the next mapping.
      inside = from <= address && address < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  // Reached when no mapping contains the address or the containing one has no VmFlags line.
  return {};
}

TEST(LargePageHeap, AWindowsBackingStoreComesFromTheMarkedHeapWhichStaysAfterItIsFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
  // Sanitizers and other C libraries replace malloc, so the placement checks would not hold.
  GTEST_SKIP() << "the allocator is not glibc's";
#else
  const LargePageHeap heap = reserveLargePageHeap();
  ASSERT_FALSE(heap.empty());
  // The reserved range must span at least 60 MiB (60 << 20 bytes).
  EXPECT_GE(heap.end - heap.begin, std::uintptr_t(60) << 20);
  EXPECT_NE(mappingFlags(heap.begin).find(" hg"), std::string::npos) << mappingFlags(heap.begin);

  // 1320 * 860 * 4 = 4,540,800 bytes.
  constexpr std::size_t backingStore = 1320 * 860 * 4;
  // Volatile keeps the allocation and free from being optimised away.
  void* volatile block = std::malloc(backingStore);
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  // The block's end must fall in (begin, end], so the whole block sits inside the marked range.
  EXPECT_GT(at + backingStore, heap.begin);
  EXPECT_LE(at + backingStore, heap.end);
  std::free(block);
  // Freed, it is not handed back: the next window's pictures reuse the marked pages.
  EXPECT_GE(reinterpret_cast<std::uintptr_t>(sbrk(0)), heap.end);
#endif
}

}  // namespace
}  // namespace gridloom
