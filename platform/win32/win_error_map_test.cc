#include "platform/win32/win_error_map.h"

#include <gtest/gtest.h>

namespace trovane::win32 {
namespace {

struct ErrorCase {
  uint32_t win32;
  uint8_t code;
  uint8_t extended;
  int critical;
  bool character_device;
};

class DosErrorFromWin32Test : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DosErrorFromWin32Test, GivesTheDosPicture) {
  const ErrorCase& c = GetParam();
  DosError error = DosErrorFromWin32(c.win32);
  EXPECT_EQ(error.code, c.code) << "Win32 error " << c.win32;
  EXPECT_EQ(error.extended, c.extended) << "Win32 error " << c.win32;
  EXPECT_EQ(error.critical, c.critical) << "Win32 error " << c.win32;
  EXPECT_EQ(error.character_device, c.character_device)
      << "Win32 error " << c.win32;
  EXPECT_FALSE(error.ok()) << "Win32 error " << c.win32;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosErrorFromWin32Test,
    ::testing::Values(
        // The DOS codes Windows kept.
        ErrorCase{2, 0x02, 0x02, -1, false},   // file not found
        ErrorCase{3, 0x03, 0x03, -1, false},   // path not found
        ErrorCase{4, 0x04, 0x04, -1, false},   // too many open files
        ErrorCase{5, 0x05, 0x05, -1, false},   // access denied
        ErrorCase{6, 0x06, 0x06, -1, false},   // invalid handle
        ErrorCase{8, 0x08, 0x08, -1, false},   // not enough memory
        ErrorCase{15, 0x0F, 0x0F, -1, false},  // invalid drive
        // Sharing and lock violations: access denied, named by 59h.
        ErrorCase{32, 0x05, 0x20, -1, false},
        ErrorCase{33, 0x05, 0x21, -1, false},
        // INT 24h codes 00h-0Ch are Win32 19-31.
        ErrorCase{19, 0x53, 0x13, 0x00, false},  // write protected
        ErrorCase{20, 0x53, 0x14, 0x01, false},  // unknown unit
        ErrorCase{21, 0x53, 0x15, 0x02, false},  // not ready
        ErrorCase{26, 0x53, 0x1A, 0x07, false},  // unknown media
        ErrorCase{28, 0x53, 0x1C, 0x09, true},   // printer out of paper
        ErrorCase{29, 0x53, 0x1D, 0x0A, false},  // write fault
        ErrorCase{30, 0x53, 0x1E, 0x0B, false},  // read fault
        ErrorCase{31, 0x53, 0x1F, 0x0C, false},  // general failure
        // A file that exists.
        ErrorCase{80, 0x50, 0x50, -1, false},
        ErrorCase{183, 0x50, 0x50, -1, false},
        // Full disk outside a write.
        ErrorCase{39, 0x05, 0x27, -1, false},
        ErrorCase{112, 0x05, 0x27, -1, false},
        // Names DOS could not follow.
        ErrorCase{123, 0x03, 0x03, -1, false},   // invalid name
        ErrorCase{161, 0x03, 0x03, -1, false},   // bad path name
        ErrorCase{206, 0x03, 0x03, -1, false},   // name too long
        ErrorCase{53, 0x03, 0x03, -1, false},    // bad network path
        ErrorCase{1921, 0x03, 0x03, -1, false},  // link loop
        // Devices and shares that went away, media trouble.
        ErrorCase{55, 0x53, 0x15, 0x02, false},
        ErrorCase{1167, 0x53, 0x15, 0x02, false},
        ErrorCase{1005, 0x53, 0x1A, 0x07, false},
        ErrorCase{1117, 0x53, 0x1F, 0x0C, false},
        ErrorCase{1392, 0x53, 0x1F, 0x0C, false},
        // Anything else: access denied with nothing more specific.
        ErrorCase{87, 0x05, 0x00, -1, false},    // invalid parameter
        ErrorCase{131, 0x05, 0x00, -1, false},   // negative seek
        ErrorCase{1224, 0x05, 0x00, -1, false},  // user-mapped file
        ErrorCase{0xFFFFFFFF, 0x05, 0x00, -1, false}));

TEST(DosErrorFromWin32, ACriticalErrorIsNeverTakenForASharingViolation) {
  // The fatal stop looks at the extended error before the critical code;
  // the extended error of a device-level failure must not read as 20h/21h.
  for (uint32_t code = 19; code <= 31; ++code) {
    DosError error = DosErrorFromWin32(code);
    EXPECT_GE(error.critical, 0) << code;
    EXPECT_NE(error.extended, kDosSharingViolation) << code;
    EXPECT_NE(error.extended, kDosLockViolation) << code;
  }
}

TEST(IsDiskFull, OnlyTheTwoFullDiskCodes) {
  EXPECT_TRUE(IsDiskFull(112));
  EXPECT_TRUE(IsDiskFull(39));
  EXPECT_FALSE(IsDiskFull(5));
  EXPECT_FALSE(IsDiskFull(29));
  EXPECT_FALSE(IsDiskFull(0));
}

TEST(DosErrorForFullDiskOnCreate, IsAccessDeniedWithNoDirectoryEntry) {
  DosError error = DosErrorForFullDiskOnCreate();
  EXPECT_EQ(error.code, kDosAccessDenied);
  EXPECT_EQ(error.extended, kDosCannotMakeDirEntry);
  EXPECT_EQ(error.critical, -1);
}

}  // namespace
}  // namespace trovane::win32
