// The DOS tests' main: without dosbox or the DOS build a test ends with
// 77, which ctest reports as skipped (listing the tests always works, so
// that ctest can find them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "dosbox.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  }
  if (!listing && !testing::GTEST_FLAG(list_tests) &&
      !trovane::dos_test::DosBoxAvailable(trovane::dos_test::kTools)) {
    std::printf(
        "DOS build tests skipped: %s\n",
        trovane::dos_test::DosBoxMissing(trovane::dos_test::kTools).c_str());
    return trovane::dos_test::kSkipped;
  }
  return RUN_ALL_TESTS();
}
