#include "platform/win32/win_dos_path.h"

#include <gtest/gtest.h>

namespace trovane::win32 {
namespace {

TEST(WindowsPathFromDos, HandsOverPreparedPaths) {
  EXPECT_EQ(WindowsPathFromDos("C:\\BBS\\MCMAIL1.INH"),
            u"C:\\BBS\\MCMAIL1.INH");
  EXPECT_EQ(WindowsPathFromDos("C:\\MCMAIL1.INH"), u"C:\\MCMAIL1.INH");
  // A space before the dot stays, as the name was given.
  EXPECT_EQ(WindowsPathFromDos("C:\\BBS\\MCMAIL .INH"),
            u"C:\\BBS\\MCMAIL .INH");
  // Code page 437 bytes become their characters.
  EXPECT_EQ(WindowsPathFromDos("C:\\\x8E"
                               "DER\\X"),
            u"C:\\\u00C4DER\\X");
  EXPECT_EQ(WindowsPathFromDos("C:\\"), u"C:\\");
}

TEST(WindowsPathFromDos, RefusesEmptyComponentsAsDosDoes) {
  // Windows would close up the doubled backslash and find the file; DOS
  // does not follow such a path.
  EXPECT_EQ(WindowsPathFromDos("C:\\BBS\\\\MCMAIL1.INH"), std::nullopt);
  EXPECT_EQ(WindowsPathFromDos("C:\\\\MCMAIL1.INH"), std::nullopt);
  EXPECT_EQ(WindowsPathFromDos("C:\\BBS\\"), std::nullopt);
  EXPECT_EQ(WindowsPathFromDos("C:\\BBS/\\X"), std::nullopt);
}

// A share's root and the "\\?\" ones stand where the drive's does; the
// names after them keep DOS's rule.
TEST(WindowsPathFromDos, HandsOverPathsOnANetworkRoot) {
  EXPECT_EQ(WindowsPathFromDos("\\\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH"),
            u"\\\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH");
  EXPECT_EQ(WindowsPathFromDos("\\\\SERVER\\SHARE\\X"),
            u"\\\\SERVER\\SHARE\\X");
  EXPECT_EQ(WindowsPathFromDos("\\\\?\\C:\\MCMAIL\\X"),
            u"\\\\?\\C:\\MCMAIL\\X");
  EXPECT_EQ(WindowsPathFromDos("\\\\?\\UNC\\SERVER\\SHARE\\X"),
            u"\\\\?\\UNC\\SERVER\\SHARE\\X");
  EXPECT_EQ(WindowsPathFromDos("\\\\SERVER\\SHARE\\"), u"\\\\SERVER\\SHARE\\");
  EXPECT_EQ(WindowsPathFromDos("\\\\SERVER\\SHARE\\A\\\\X"), std::nullopt);
  EXPECT_EQ(WindowsPathFromDos("\\\\?\\C:\\A\\"), std::nullopt);
  // No share: an empty name, as before.
  EXPECT_EQ(WindowsPathFromDos("\\\\SERVER"), std::nullopt);
}

TEST(DriveOfWindowsPath, ReadsTheLetter) {
  EXPECT_EQ(DriveOfWindowsPath(u"C:\\BBS"), 2);
  EXPECT_EQ(DriveOfWindowsPath(u"a:\\"), 0);
  EXPECT_EQ(DriveOfWindowsPath(u"Z:"), 25);
  EXPECT_EQ(DriveOfWindowsPath(u"\\\\server\\share"), std::nullopt);
  EXPECT_EQ(DriveOfWindowsPath(u""), std::nullopt);
  EXPECT_EQ(DriveOfWindowsPath(u"1:\\"), std::nullopt);
}

TEST(DosDirectoryFromWindows, DropsDriveAndRoot) {
  struct Case {
    std::u16string full;
    std::optional<Text> dos;
  };
  const Case cases[] = {
      {u"C:\\", Text()},
      {u"C:", Text()},
      {u"C:\\BBS", Text("BBS")},
      {u"C:\\BBS\\NODE1\\", Text("BBS\\NODE1")},
      {u"D:\\Fax In\\Logs", Text("Fax In\\Logs")},
      {u"C:/bbs/node", Text("bbs\\node")},
      {u"C:\\\u00C4rger", Text("\x8Erger")},
      // A character code page 437 lacks cannot be named in a DOS path.
      {u"C:\\\u20AC", Text("?")},
      {u"\\\\server\\share\\dir", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosDirectoryFromWindows(c.full), c.dos)
        << std::string(c.full.begin(), c.full.end());
  }
}

}  // namespace
}  // namespace trovane::win32
