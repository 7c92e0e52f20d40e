// The disk contract (disk_contract.h) as GoogleTest cases, one test per
// case of the table:
//
//   class MyDiskContract : public DiskContractTest {};
//   TEST_P(MyDiskContract, Holds) { MyBench bench; ExpectDiskCase(bench); }
//   TROVANE_DISK_CONTRACT(MyDiskContract);
//
// A case the machine cannot show is reported skipped, with the reason.
#ifndef TROVANE_TESTS_SUPPORT_DISK_CONTRACT_TEST_H_
#define TROVANE_TESTS_SUPPORT_DISK_CONTRACT_TEST_H_

#include <gtest/gtest.h>

#include <string>

#include "tests/support/disk_contract.h"

namespace trovane::contract {

class DiskContractTest : public ::testing::TestWithParam<size_t> {
 protected:
  // Runs this test's case on a fresh bench.
  void ExpectDiskCase(DiskBench& bench) {
    const DiskCase& which = DiskContract()[GetParam()];
    Verdict verdict;
    which.run(bench, verdict);
    for (const Text& failure : verdict.failures) ADD_FAILURE() << failure;
    if (verdict.failures.empty() && !verdict.not_shown.empty()) {
      GTEST_SKIP() << verdict.not_shown;
    }
  }
};

inline std::string DiskCaseName(const ::testing::TestParamInfo<size_t>& info) {
  return DiskContract()[info.param].name;
}

}  // namespace trovane::contract

#define TROVANE_DISK_CONTRACT(fixture)                                         \
  INSTANTIATE_TEST_SUITE_P(                                                    \
      Disk, fixture,                                                           \
      ::testing::Range<size_t>(0, ::trovane::contract::DiskContract().size()), \
      ::trovane::contract::DiskCaseName)

#endif  // TROVANE_TESTS_SUPPORT_DISK_CONTRACT_TEST_H_
