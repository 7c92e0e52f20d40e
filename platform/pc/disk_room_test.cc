#include "platform/pc/disk_room.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

TEST(ClustersBeyond, CountsOnlyTheClustersPastTheFilesLastOne) {
  struct {
    uint64_t size, bytes, cluster, want;
  } const cases[] = {
      // A new file: every cluster its bytes take.
      {0, 202, 512, 1},
      {0, 512, 512, 1},
      {0, 513, 512, 2},
      {0, 202, 4096, 1},
      // Bytes that fit in the unused end of the last cluster take none.
      {1000, 24, 1024, 0},
      {822, 202, 1024, 0},
      {823, 202, 1024, 1},
      // A file that ends on a cluster's end begins a new one.
      {1024, 1, 1024, 1},
      {1024, 202, 1024, 1},
      // Several records at once.
      {1000, 4 * 202, 512, 2},
      {4000, 20200, 4096, 5},
      // Nothing written takes nothing, even from an empty file.
      {0, 0, 512, 0},
      {1024, 0, 1024, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClustersBeyond(c.size, c.bytes, c.cluster), c.want)
        << c.size << " + " << c.bytes << " in clusters of " << c.cluster;
  }
  // The DOS build's 32-bit numbers give the same.
  EXPECT_EQ(ClustersBeyond<uint32_t>(1000, 202, 1024), 1u);
  EXPECT_EQ(ClustersBeyond<uint32_t>(500, 202, 1024), 0u);
  // A disk that tells no cluster size asks for none.
  EXPECT_EQ(ClustersBeyond<uint64_t>(0, 202, 0), 0u);
}

TEST(NoRoom, IsTheShortCountOfAFullDisk) {
  const DosError full = NoRoom(28);
  EXPECT_FALSE(full.ok());
  EXPECT_EQ(full.code, kDosInsufficientDiskSpace);
  EXPECT_EQ(full.extended, kDosInsufficientDiskSpace);
  EXPECT_EQ(full.critical, -1);
  EXPECT_EQ(full.host, 28u);
}

}  // namespace
}  // namespace trovane
