// What the seam asks of every backend: the services whose answer differs
// from host to host have no default, so a new backend must decide each;
// and the DOS vocabulary's one sharing check.
#include <gtest/gtest.h>

#include <optional>
#include <type_traits>
#include <vector>

#include "platform/platform.h"

namespace trovane::testing {
namespace {

// A System that decides every service but the one named: it must stay
// abstract, as a backend that forgets that service would not build.
#define TROVANE_SYSTEM_WITHOUT(Name, skipped)                         \
  struct Name : System {                                              \
    Text CommandTail() override { return {}; }                        \
    std::vector<Text> Environment() override { return {}; }           \
    DosVersion Version() override { return {}; }                      \
    int ByToday(DateRule, const Text&) override { return 0; }         \
    bool BreakChecking() override { return false; }                   \
    void SetBreakChecking(bool) override {}                           \
    void InterceptDeviceErrors(bool) override {}                      \
    bool StdinIsConsole() override { return true; }                   \
    bool StdoutIsConsole() override { return true; }                  \
    DosError WriteStdout(const char*, size_t) override { return {}; } \
    int ReadStdin() override { return -1; }                           \
    void ShortPause() override {}                                     \
    skipped                                                           \
  };

// The services whose answer differs from host to host, one macro each.
#define TROVANE_LINE_END               \
  const char* HostLineEnd() override { \
    return "\n";                       \
  }
// Each of these macros expands to whole override definitions, so a list of them fits in the
// `skipped` slot as ordinary member text. `override` ties them to System: if a signature there
// changes, the macro stops compiling instead of adding an unrelated method that leaves the service
// undecided.
#define TROVANE_STDERR_IS_SCREEN   \
  bool StderrIsScreen() override { \
    return true;                   \
  }
#define TROVANE_WRITE_STDERR \
  void WriteStderr(const char*, size_t) override {}
// Asked apart from CharacterOutput below: a backend that answers false here must still define the
// output call.
#define TROVANE_HAS_CHARACTER_OUTPUT   \
  bool HasCharacterOutput() override { \
    return false;                      \
  }
#define TROVANE_CHARACTER_OUTPUT \
  void CharacterOutput(const char*, size_t) override {}
#define TROVANE_HOST_TEXT                    \
  Text HostText(const Text& text) override { \
    return text;                             \
  }
#define TROVANE_END_RUN_ON_CLOSED_OUTPUT \
  void EndRunOnClosedOutput() override {}
// The two calls go in or out as a pair. WithoutHoldSignals therefore stays abstract if either one
// is pure, and the test treats them as a single service.
#define TROVANE_HOLD_SIGNALS     \
  void HoldSignals() override {} \
  void LetSignalsIn() override {}

// The second argument holds the overrides that are supplied; the service left out shows only in
// the type's name. Each Without type takes seven of the eight macros above and WithAll takes all
// eight. A new host-dependent service needs its own macro, a place in every other list, a Without
// type that lacks it, and a check in the test below.
TROVANE_SYSTEM_WITHOUT(
    WithoutLineEnd,
    TROVANE_STDERR_IS_SCREEN TROVANE_WRITE_STDERR TROVANE_HAS_CHARACTER_OUTPUT
        TROVANE_CHARACTER_OUTPUT TROVANE_HOST_TEXT
            TROVANE_END_RUN_ON_CLOSED_OUTPUT TROVANE_HOLD_SIGNALS)
TROVANE_SYSTEM_WITHOUT(
    WithoutStderrIsScreen,
    TROVANE_LINE_END TROVANE_WRITE_STDERR TROVANE_HAS_CHARACTER_OUTPUT
        TROVANE_CHARACTER_OUTPUT TROVANE_HOST_TEXT
            TROVANE_END_RUN_ON_CLOSED_OUTPUT TROVANE_HOLD_SIGNALS)
TROVANE_SYSTEM_WITHOUT(
    WithoutWriteStderr,
    TROVANE_LINE_END TROVANE_STDERR_IS_SCREEN TROVANE_HAS_CHARACTER_OUTPUT
        TROVANE_CHARACTER_OUTPUT TROVANE_HOST_TEXT
            TROVANE_END_RUN_ON_CLOSED_OUTPUT TROVANE_HOLD_SIGNALS)
TROVANE_SYSTEM_WITHOUT(
    WithoutHasCharacterOutput,
    TROVANE_LINE_END TROVANE_STDERR_IS_SCREEN TROVANE_WRITE_STDERR
        TROVANE_CHARACTER_OUTPUT TROVANE_HOST_TEXT
            TROVANE_END_RUN_ON_CLOSED_OUTPUT TROVANE_HOLD_SIGNALS)
TROVANE_SYSTEM_WITHOUT(
    WithoutCharacterOutput,
    TROVANE_LINE_END TROVANE_STDERR_IS_SCREEN TROVANE_WRITE_STDERR
        TROVANE_HAS_CHARACTER_OUTPUT TROVANE_HOST_TEXT
            TROVANE_END_RUN_ON_CLOSED_OUTPUT TROVANE_HOLD_SIGNALS)
TROVANE_SYSTEM_WITHOUT(
    WithoutHostText,
    TROVANE_LINE_END TROVANE_STDERR_IS_SCREEN TROVANE_WRITE_STDERR
        TROVANE_HAS_CHARACTER_OUTPUT TROVANE_CHARACTER_OUTPUT
            TROVANE_END_RUN_ON_CLOSED_OUTPUT TROVANE_HOLD_SIGNALS)
TROVANE_SYSTEM_WITHOUT(WithoutEndRunOnClosedOutput,
                       TROVANE_LINE_END TROVANE_STDERR_IS_SCREEN
                           TROVANE_WRITE_STDERR TROVANE_HAS_CHARACTER_OUTPUT
                               TROVANE_CHARACTER_OUTPUT TROVANE_HOST_TEXT
                                   TROVANE_HOLD_SIGNALS)
TROVANE_SYSTEM_WITHOUT(
    WithAll,
    TROVANE_LINE_END TROVANE_STDERR_IS_SCREEN TROVANE_WRITE_STDERR
        TROVANE_HAS_CHARACTER_OUTPUT TROVANE_CHARACTER_OUTPUT TROVANE_HOST_TEXT
            TROVANE_END_RUN_ON_CLOSED_OUTPUT TROVANE_HOLD_SIGNALS)
TROVANE_SYSTEM_WITHOUT(WithoutHoldSignals,
                       TROVANE_LINE_END TROVANE_STDERR_IS_SCREEN
                           TROVANE_WRITE_STDERR TROVANE_HAS_CHARACTER_OUTPUT
                               TROVANE_CHARACTER_OUTPUT TROVANE_HOST_TEXT
                                   TROVANE_END_RUN_ON_CLOSED_OUTPUT)

TEST(Seam, EveryHostDependentSystemServiceIsTheBackendsToDecide) {
  // A class is abstract while at least one pure virtual function has no override. If System gave
  // HostLineEnd a default body, WithoutLineEnd would have nothing left undecided, the trait would
  // turn false and this line would fail.
  EXPECT_TRUE(std::is_abstract_v<WithoutLineEnd>);
  EXPECT_TRUE(std::is_abstract_v<WithoutStderrIsScreen>);
  EXPECT_TRUE(std::is_abstract_v<WithoutWriteStderr>);
  EXPECT_TRUE(std::is_abstract_v<WithoutHasCharacterOutput>);
  EXPECT_TRUE(std::is_abstract_v<WithoutCharacterOutput>);
  EXPECT_TRUE(std::is_abstract_v<WithoutHostText>);
  EXPECT_TRUE(std::is_abstract_v<WithoutEndRunOnClosedOutput>);
  EXPECT_TRUE(std::is_abstract_v<WithoutHoldSignals>);
  // The control for the checks above. Were System to gain a pure service that no macro supplies,
  // every type here would be abstract and the lines above would pass whatever the named service
  // did; this one would fail.
  EXPECT_FALSE(std::is_abstract_v<WithAll>);
}

// A Disk that decides every service but the one named.
#define TROVANE_DISK_WITHOUT(Name, skipped)                                    \
  struct Name : Disk {                                                         \
    int CurrentDrive() override { return 2; }                                  \
    std::optional<Text> CurrentDirectory(int) override { return Text(); }      \
    size_t NetworkRoot(const Text&) override { return 0; }                     \
    DosError Open(const DiskPath&, Access, Sharing, Handle*) override {        \
      return {};                                                               \
    }                                                                          \
    DosError CreateNew(const DiskPath&, Handle*) override { return {}; }       \
    DosError Read(Handle, char*, size_t, size_t*) override { return {}; }      \
    DosError Write(Handle, const char*, size_t, size_t*) override {            \
      return {};                                                               \
    }                                                                          \
    DosError Seek(Handle, int64_t, SeekFrom, int64_t*) override { return {}; } \
    DosError Truncate(Handle) override { return {}; }                          \
    DosError Commit(Handle) override { return {}; }                            \
    DosError Close(Handle) override { return {}; }                             \
    void FlushBuffers() override {}                                            \
    BlockBuffer ReadBlock() override { return {}; }                            \
    DosError DeleteMadeFile(const DiskPath&, const FileId&) override {         \
      return {};                                                               \
    }                                                                          \
    DosError CheckNewFile(const DiskPath&) override { return {}; }             \
    skipped                                                                    \
  };

#define TROVANE_HOST_PATH                          \
  Text HostPathOf(const DiskPath& path) override { \
    return path.dos;                               \
  }
#define TROVANE_ID_OF            \
  FileId IdOf(Handle) override { \
    return {};                   \
  }
#define TROVANE_HOST_REASON                   \
  Text HostReason(const DosError&) override { \
    return Text();                            \
  }
// CheckNewFile, by contrast, sits in the fixed part of TROVANE_DISK_WITHOUT. Services there are
// overridden in every type, so these tests say nothing about whether Disk gives them a default. To
// hold a service to the rule, move it out into a macro like this one.
#define TROVANE_CHECK_WRITE_ACCESS                      \
  DosError CheckWriteAccess(const DiskPath&) override { \
    return {};                                          \
  }

#define TROVANE_CHECK_ROOM                                               \
  DosError CheckRoom(const DiskPath&, int64_t, int64_t, bool) override { \
    return {};                                                           \
  }

// The same scheme as for System: each Without type takes four of the five macros, and DiskWithAll
// takes all five.
TROVANE_DISK_WITHOUT(DiskWithoutHostPath,
                     TROVANE_ID_OF TROVANE_HOST_REASON
                         TROVANE_CHECK_WRITE_ACCESS TROVANE_CHECK_ROOM)
TROVANE_DISK_WITHOUT(DiskWithoutIdOf,
                     TROVANE_HOST_PATH TROVANE_HOST_REASON
                         TROVANE_CHECK_WRITE_ACCESS TROVANE_CHECK_ROOM)
TROVANE_DISK_WITHOUT(DiskWithoutHostReason,
                     TROVANE_HOST_PATH TROVANE_ID_OF TROVANE_CHECK_WRITE_ACCESS
                         TROVANE_CHECK_ROOM)
TROVANE_DISK_WITHOUT(DiskWithoutCheckWriteAccess,
                     TROVANE_HOST_PATH TROVANE_ID_OF TROVANE_HOST_REASON
                         TROVANE_CHECK_ROOM)
TROVANE_DISK_WITHOUT(DiskWithoutCheckRoom,
                     TROVANE_HOST_PATH TROVANE_ID_OF TROVANE_HOST_REASON
                         TROVANE_CHECK_WRITE_ACCESS)
TROVANE_DISK_WITHOUT(DiskWithAll,
                     TROVANE_HOST_PATH TROVANE_ID_OF TROVANE_HOST_REASON
                         TROVANE_CHECK_WRITE_ACCESS TROVANE_CHECK_ROOM)

TEST(Seam, EveryHostDependentDiskServiceIsTheBackendsToDecide) {
  // These are EXPECTs rather than static_asserts, so a service that gains a default fails its own
  // line while the rest are still checked.
  EXPECT_TRUE(std::is_abstract_v<DiskWithoutHostPath>);
  EXPECT_TRUE(std::is_abstract_v<DiskWithoutIdOf>);
  EXPECT_TRUE(std::is_abstract_v<DiskWithoutHostReason>);
  EXPECT_TRUE(std::is_abstract_v<DiskWithoutCheckWriteAccess>);
  EXPECT_TRUE(std::is_abstract_v<DiskWithoutCheckRoom>);
  // Shows that the five macros and the fixed part together cover every pure function of Disk, so
  // each type above is abstract only through the service it lacks.
  EXPECT_FALSE(std::is_abstract_v<DiskWithAll>);
}

// Feeds IsSharingRefusal one error per row. In this table the answer follows the extended code
// alone: a sharing or lock violation there gives true, whatever the other two fields hold.
TEST(Seam, TheSharingCheckNamesAnotherHolder) {
  struct Case {
    uint8_t code;
    // The field that separates rows with the same `code`; 0 is the row where a denial comes with
    // no further reason.
    uint8_t extended;
    // -1 in the rows that are not device-level failures, which is why the field is a signed int.
    int critical;
    bool sharing;
  };
  // Read the rows in pairs. The first and fourth both have access denied and -1, and differ only
  // in the extended code, sharing violation against 0, so the plain code cannot be enough. The
  // third and the last are both device-level, yet only the one with a sharing violation counts, so
  // device level neither makes nor rules out a refusal.
  const Case cases[] = {
      {kDosAccessDenied, kDosSharingViolation, -1, true},
      {kDosAccessDenied, kDosLockViolation, -1, true},
      // At device level too: the rules, not the check, decide what a
      // device-level failure means.
      {kDosFailOnInt24, kDosSharingViolation, kCriticalNotReady, true},
      {kDosAccessDenied, 0, -1, false},
      {kDosAccessDenied, kDosAccessDenied, -1, false},
      {kDosFileNotFound, kDosFileNotFound, -1, false},
      {kDosAccessDenied, kDosCannotMakeDirEntry, -1, false},
      {kDosFailOnInt24, kDosGeneralFailure, kCriticalGeneralFailure, false},
  };
  for (const Case& c : cases) {
    // Made anew for each row, so nothing carries over from the row before.
    DosError error;
    error.code = c.code;
    error.extended = c.extended;
    error.critical = c.critical;
    // The message names the failing row by its three inputs. The casts matter because a uint8_t
    // streams as a character: 65 would print as "A" rather than as a number.
    EXPECT_EQ(IsSharingRefusal(error), c.sharing)
        << int(c.code) << "/" << int(c.extended) << " " << c.critical;
  }
}

}  // namespace
}  // namespace trovane::testing
