// What the disks share in answering Disk::CheckRoom: how many clusters a
// write needs beyond a file's last one, and the answer when they are not
// free.
#ifndef TROVANE_PLATFORM_PC_DISK_ROOM_H_
#define TROVANE_PLATFORM_PC_DISK_ROOM_H_

#include <cstdint>

#include "platform/platform.h"

namespace trovane {

// The clusters (or blocks) of `cluster` bytes that `bytes` more at the end
// of a file of `size` bytes take beyond those the file has: bytes that fit
// in the unused end of its last cluster take none. `N` is the disk's
// number: 32 bits on DOS, whose files end below 4 GiB, 64 elsewhere.
template <class N>
N ClustersBeyond(N size, N bytes, N cluster) {
  if (cluster == 0 || bytes == 0) return 0;
  return (size + bytes + cluster - 1) / cluster -
         (size + cluster - 1) / cluster;
}

// The answer for bytes that do not fit: the short count a write would meet
// (kDosInsufficientDiskSpace in `code` and `extended`, as a full disk's
// write is told), with the host's own number for it.
inline DosError NoRoom(uint32_t host = 0) {
  DosError full;
  full.code = kDosInsufficientDiskSpace;
  full.extended = kDosInsufficientDiskSpace;
  full.host = host;
  return full;
}

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_DISK_ROOM_H_
