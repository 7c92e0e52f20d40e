#include "platform/pc/network_root.h"

#include <gtest/gtest.h>

#include <string>

namespace trovane {
namespace {

TEST(NetworkRootLength, FindsTheSharesAndTheLiteralPrefixes) {
  struct {
    std::string path;
    std::string root;  // the part NetworkRootLength takes
  } const cases[] = {
      // A share, with or without a path after it, either separator.
      {"\\\\server\\share\\mcmail", "\\\\server\\share"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\", "\\\\server\\share"},
      {"//server/share/mcmail", "//server/share"},
      {"\\\\localhost\\C$\\bbs", "\\\\localhost\\C$"},
      // Windows hands these to the file system as they stand.
      {"\\\\?\\C:\\mcmail", "\\\\?\\C:"},
      {"\\\\?\\c:", "\\\\?\\c:"},
      {"\\\\?\\UNC\\server\\share\\mcmail", "\\\\?\\UNC\\server\\share"},
      {"\\\\?\\unc\\server\\share", "\\\\?\\unc\\server\\share"},
      // No root: drive paths, a single separator, a server alone, the
      // device namespace, a "\\?\" that names neither a drive nor a share.
      {"C:\\bbs", ""},
      {"\\bbs\\mcmail", ""},
      {"bbs", ""},
      {"\\\\server", ""},
      {"\\\\server\\", ""},
      {"\\\\\\share", ""},
      {"\\\\.\\COM1", ""},
      {"\\\\?\\", ""},
      {"\\\\?\\C", ""},
      {"\\\\?\\C:x", ""},
      {"\\\\?\\UNC\\server", ""},
      {"\\\\?\\GLOBALROOT\\x", ""},
      {"//?/C:/x", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetworkRootLength(c.path), c.root.size()) << c.path;
  }
}

}  // namespace
}  // namespace trovane
