// Handing free heap pages back: memory freed under a block still in use stays resident until it is released.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Memory.h"

namespace {

double ResidentMB() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

TEST(Memory, FreedPagesUnderALiveBlockLeaveTheResidentSet) {
#ifndef __GLIBC__
  GTEST_SKIP() << "only the GNU C library can hand free pages back";
#endif
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer keeps freed memory in its own quarantine";
#endif
  if (ResidentMB() < 0) GTEST_SKIP() << "no /proc/self/statm";
  // 64 MB in small blocks (below the size malloc maps on its own), each written so its pages are resident,
  // then all freed but the last, which keeps the top of the heap in place.
  std::vector<char*> blocks;
  for (int i = 0; i < 64 * 1024; ++i) {
    char* b = static_cast<char*>(std::malloc(1000));
    for (int k = 0; k < 1000; k += 64) b[k] = static_cast<char>(k);
    blocks.push_back(b);
  }
  for (size_t i = 0; i + 1 < blocks.size(); ++i) std::free(blocks[i]);
  const double before = ResidentMB();
  eng::ReleaseFreeHeap();
  const double after = ResidentMB();
  std::free(blocks.back());
  EXPECT_LT(after, before - 30.0) << "resident " << before << " MB before, " << after << " MB after";
}

}  // namespace
