/*
 * Checks how errno values become DOS errors, one table row at a time. Each row pairs an errno
 * value with the operation that met it and the DOS fields expected back, and a single
 * parameterised test body passes it through DosErrorFromErrno and compares the result. Where the
 * translation depends on the operation, the same errno appears in several rows, so a new branch
 * there needs a row of its own.
 */
#include "platform/posix/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace trovane::posix {
namespace {

using Op = HostOperation;

// The rows fill these fields by position, so swapping two of the same type, such as code and
// extended, would still compile and change what each row means.
struct ErrnoCase {
  // Free text, spaces included: it is only printed, as the suite passes no name generator and
  // gtest numbers the tests.
  const char* name;
  int error;
  Op operation;
  uint8_t code;
  uint8_t extended;
  // Zero can't mark absence, since the EROFS rows expect it as a real critical code.
  int critical;  // -1: not device level
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ErrnoCase.
// The first row prints as "ENOENT on operation 1".
void PrintTo(const ErrnoCase& c, std::ostream* os) {
  *os << c.name << " on operation " << int(c.operation);
}

class ErrnoMapTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapTest, Translates) {
  const ErrnoCase& c = GetParam();
  DosError got = DosErrorFromErrno(c.error, c.operation);
  EXPECT_FALSE(got.ok());
  // Widened to int because streams treat uint8_t as a character.
  EXPECT_EQ(int(got.code), int(c.code));
  EXPECT_EQ(int(got.extended), int(c.extended));
  EXPECT_EQ(got.critical, c.critical);
  // Every device-level failure here strikes a disk.
  EXPECT_FALSE(got.character_device);
}

constexpr uint8_t kInt24 = kDosFailOnInt24;

// EIO shows the order of the checks: a commit counts as a write and gives 0x0A, a read gives 0x0B,
// and a seek is neither, so it falls through to 0x0C. EPROTO has no case and reaches the default.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoMapTest,
    ::testing::Values(
        ErrnoCase{"ENOENT", ENOENT, Op::kOpen, 0x02, 0, -1},
        ErrnoCase{"ENOTDIR", ENOTDIR, Op::kOpen, 0x03, 0, -1},
        ErrnoCase{"ENAMETOOLONG", ENAMETOOLONG, Op::kResolve, 0x03, 0, -1},
        ErrnoCase{"ELOOP", ELOOP, Op::kOpen, 0x03, 0, -1},
        ErrnoCase{"EMFILE", EMFILE, Op::kOpen, 0x04, 0, -1},
        ErrnoCase{"ENFILE", ENFILE, Op::kCreate, 0x04, 0, -1},
        ErrnoCase{"EACCES", EACCES, Op::kOpen, 0x05, 0, -1},
        ErrnoCase{"EPERM", EPERM, Op::kWrite, 0x05, 0, -1},
        ErrnoCase{"EISDIR", EISDIR, Op::kOpen, 0x05, 0, -1},
        ErrnoCase{"ETXTBSY", ETXTBSY, Op::kOpen, 0x05, 0x20, -1},
        ErrnoCase{"EAGAIN on a lock", EAGAIN, Op::kLock, 0x05, 0x20, -1},
        // An open that meets a lease being broken.
        ErrnoCase{"EAGAIN on an open", EAGAIN, Op::kOpen, 0x05, 0x20, -1},
        ErrnoCase{"EWOULDBLOCK on an open", EWOULDBLOCK, Op::kOpen, 0x05, 0x20,
                  -1},
        ErrnoCase{"EAGAIN on a read", EAGAIN, Op::kRead, 0x1F, 0, -1},
        ErrnoCase{"EACCES on a lock", EACCES, Op::kLock, 0x05, 0x20, -1},
        ErrnoCase{"ENOSPC on create", ENOSPC, Op::kCreate, 0x05, 0x52, -1},
        ErrnoCase{"EDQUOT on create", EDQUOT, Op::kCreate, 0x05, 0x52, -1},
        ErrnoCase{"ENOSPC on commit", ENOSPC, Op::kCommit, kInt24, 0, 0x0A},
        ErrnoCase{"EDQUOT on close", EDQUOT, Op::kClose, kInt24, 0, 0x0A},
        ErrnoCase{"EEXIST", EEXIST, Op::kCreate, 0x50, 0, -1},
        ErrnoCase{"EROFS", EROFS, Op::kOpen, kInt24, 0, 0x00},
        ErrnoCase{"EROFS on create", EROFS, Op::kCreate, kInt24, 0, 0x00},
        ErrnoCase{"ENXIO", ENXIO, Op::kOpen, kInt24, 0, 0x02},
        ErrnoCase{"ENODEV", ENODEV, Op::kOpen, kInt24, 0, 0x02},
        ErrnoCase{"ENOMEDIUM", ENOMEDIUM, Op::kRead, kInt24, 0, 0x02},
        ErrnoCase{"ETIMEDOUT", ETIMEDOUT, Op::kRead, kInt24, 0, 0x02},
        ErrnoCase{"ESTALE", ESTALE, Op::kWrite, kInt24, 0, 0x02},
        ErrnoCase{"ENOTCONN", ENOTCONN, Op::kOpen, kInt24, 0, 0x02},
        ErrnoCase{"EMEDIUMTYPE", EMEDIUMTYPE, Op::kOpen, kInt24, 0, 0x07},
        ErrnoCase{"EIO on write", EIO, Op::kWrite, kInt24, 0, 0x0A},
        ErrnoCase{"EIO on commit", EIO, Op::kCommit, kInt24, 0, 0x0A},
        ErrnoCase{"EIO on close", EIO, Op::kClose, kInt24, 0, 0x0A},
        ErrnoCase{"EIO on truncate", EIO, Op::kTruncate, kInt24, 0, 0x0A},
        ErrnoCase{"EIO on read", EIO, Op::kRead, kInt24, 0, 0x0B},
        ErrnoCase{"EIO on open", EIO, Op::kOpen, kInt24, 0, 0x0C},
        ErrnoCase{"EIO on seek", EIO, Op::kSeek, kInt24, 0, 0x0C},
        ErrnoCase{"EBADF", EBADF, Op::kRead, 0x06, 0, -1},
        ErrnoCase{"ESPIPE on seek", ESPIPE, Op::kSeek, 0x19, 0, -1},
        ErrnoCase{"EINVAL on seek", EINVAL, Op::kSeek, 0x19, 0, -1},
        ErrnoCase{"ENOMEM", ENOMEM, Op::kOpen, 0x08, 0, -1},
        ErrnoCase{"anything else", EPROTO, Op::kOpen, 0x1F, 0, -1}));

}  // namespace
}  // namespace trovane::posix
