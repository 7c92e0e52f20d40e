#include "runtime/file_in_hand.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "base/messages.h"
#include "console/console.h"
#include "runtime/runtime.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

// The sources the layers above name their paths by.
constexpr const char kFromBgfax[] = "BGFAX";
// The note keeps only the pointer to such a text, so it must outlive the note; these constants
// last for the whole run.
constexpr const char kFromMcmailAndTask[] = "MCMAIL and the task argument";

// It stays in the runtime across a failure: nothing in it may own memory
// that unwinding would have to give back.
static_assert(std::is_trivially_destructible_v<FileInHand>);
// Note cuts at the size of this buffer, so a prepared path of full length must fit. The length is
// kept in one byte, which limits the buffer to 255.
static_assert(sizeof(FileInHand::path) == kMaxPreparedPath);

TEST(FileInHandTest, ForgetLeavesNothingInHand) {
  FileInHand in_hand;
  EXPECT_TRUE(in_hand.empty());
  in_hand.Note(kFromBgfax, "C:\\FAXIN.LOG", true);
  EXPECT_FALSE(in_hand.empty());
  EXPECT_EQ(in_hand.Path(), "C:\\FAXIN.LOG");
  // Forgetting resets the length too, so the old path cannot be read back.
  in_hand.Forget();
  EXPECT_TRUE(in_hand.empty());
  EXPECT_EQ(in_hand.Path(), "");
}

class PrepareFileInHandTest : public ::testing::Test {
 protected:
  FakePlatform fake_;
  Console console_{fake_.platform};
  OpenFiles files_;
  Runtime runtime_{fake_.platform, console_, files_};
};

TEST_F(PrepareFileInHandTest, NotesThePreparedPath) {
  fake_.disk.current_directories[2] = "WORK";
  const DiskPath prepared =
      PrepareFileInHand(runtime_, kFromBgfax, "fax\\faxin.log", {1, 2});
  EXPECT_EQ(prepared.dos, "C:\\WORK\\FAX\\FAXIN.LOG");
  EXPECT_EQ(prepared.spelled, "C:\\WORK\\fax\\faxin.log");
  EXPECT_EQ(runtime_.in_hand.Path(), prepared.dos);
  // The spelling is kept with it, for the disk to name the file by.
  EXPECT_EQ(runtime_.in_hand.Prepared().spelled, prepared.spelled);
  EXPECT_TRUE(runtime_.in_hand.prepared);
  EXPECT_STREQ(runtime_.in_hand.source, kFromBgfax);
}

TEST_F(PrepareFileInHandTest, ARefusedPathStaysInHandAsGiven) {
  // The bar makes the preparation raise 64 after the path was noted as given and before the
  // prepared one could replace it. The note survives the raise, so the failure line can still name
  // the path.
  EXPECT_FAILURE(64, (CallSite{1, 2}), [&] {
    PrepareFileInHand(runtime_, kFromMcmailAndTask, "C:\\A|B\\MCMAIL1.INH",
                      {1, 2});
  });
  EXPECT_EQ(runtime_.in_hand.Path(), "C:\\A|B\\MCMAIL1.INH");
  EXPECT_FALSE(runtime_.in_hand.prepared);
  EXPECT_STREQ(runtime_.in_hand.source, kFromMcmailAndTask);
}

}  // namespace
}  // namespace trovane
