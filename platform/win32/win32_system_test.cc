// The Win32 process services (run under Wine in the cross build).
#include "platform/win32/win32_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win32/windows_api.h"

namespace trovane::win32 {
namespace {

// The tail is built from the test runner's own command line, whose arguments vary, so the checks
// cover its form and not its text.
TEST(Win32System, CommandTailIsClosedByCr) {
  Win32System system;
  Text tail = system.CommandTail();
  // Stops the test here on an empty tail, since back() on an empty string is undefined.
  ASSERT_FALSE(tail.empty());
  // At most 126 bytes of arguments plus the closing CR.
  EXPECT_LE(tail.size(), 127u);
  EXPECT_EQ(tail.back(), '\r');
  EXPECT_EQ(std::count(tail.begin(), tail.end(), '\r'), 1);
}

TEST(Win32System, EnvironmentHasTheProcessVariablesNamedInUpperCase) {
  // Set before Environment() runs, which reads the live process block. The mixed-case name must
  // come back in upper case, while the value keeps its case and its closing blank.
  ASSERT_TRUE(SetEnvironmentVariableW(L"Trovane_Probe", L"C:\\Fax In\\ "));
  Win32System system;
  std::vector<Text> entries = system.Environment();
  EXPECT_NE(std::find(entries.begin(), entries.end(),
                      Text("TROVANE_PROBE=C:\\Fax In\\ ")),
            entries.end());
  for (const Text& entry : entries) {
    EXPECT_NE(entry.front(), '=') << entry;
  }
  SetEnvironmentVariableW(L"Trovane_Probe", nullptr);
}

TEST(Win32System, VersionAndDate) {
  Win32System system;
  EXPECT_EQ(system.Version().Packed(), 0x0500);
  SYSTEMTIME before;
  GetLocalTime(&before);
  // The rule hands back a single int, so the date travels packed in decimal: 9 March 2024 becomes
  // 20240309, and the divisions below take it apart into 2024, 3 and 9.
  const int number = system.ByToday(
      [](const Text&, const CalendarDate& date) {
        return date.year * 10000 + date.month * 100 + date.day;
      },
      "");
  const CalendarDate today{number / 10000, number / 100 % 100, number % 100};
  SYSTEMTIME after;
  GetLocalTime(&after);
  // Taken again when midnight came between.
  const SYSTEMTIME& now = today.day == before.wDay ? before : after;
  EXPECT_EQ(today.year, now.wYear);
  EXPECT_EQ(today.month, now.wMonth);
  EXPECT_EQ(today.day, now.wDay);
}

TEST(Win32System, BreakCheckingIsOnUntilSwitchedOff) {
  Win32System system;
  EXPECT_TRUE(system.BreakChecking());
  system.SetBreakChecking(false);
  EXPECT_FALSE(system.BreakChecking());
  system.SetBreakChecking(true);
  EXPECT_TRUE(system.BreakChecking());
}

TEST(Win32System, InterceptionSetsAndPutsBackTheErrorMode) {
  // SetErrorMode returns the mode it replaces. The critical-error bit is cleared first, so that
  // finding it set later can be put down to InterceptDeviceErrors.
  UINT before = SetErrorMode(0);
  SetErrorMode(before & ~SEM_FAILCRITICALERRORS);
  {
    Win32System system;
    system.InterceptDeviceErrors(true);
    // Reading the mode this way overwrites it with 0, so the next call puts it straight back.
    UINT during = SetErrorMode(0);
    SetErrorMode(during);
    EXPECT_TRUE(during & SEM_FAILCRITICALERRORS);
    system.InterceptDeviceErrors(false);
    UINT after = SetErrorMode(0);
    SetErrorMode(after);
    EXPECT_FALSE(after & SEM_FAILCRITICALERRORS);
  }
  SetErrorMode(before);
}

// Standard handles swapped for the test's own, put back afterwards.
class RedirectedStdHandles : public ::testing::Test {
 protected:
  // The standard handles belong to the whole process, and Win32System fetches them once, in its
  // constructor. Each test must therefore swap its handle in before it creates the system.
  void SetUp() override {
    saved_in_ = GetStdHandle(STD_INPUT_HANDLE);
    saved_out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    saved_err_ = GetStdHandle(STD_ERROR_HANDLE);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The temporary path already ends in a backslash. The process id keeps test processes running
    // side by side off each other's file.
    path_ = std::wstring(temp) + L"trv_std_" +
            std::to_wstring(GetCurrentProcessId()) + L".txt";
  }
  void TearDown() override {
    SetStdHandle(STD_INPUT_HANDLE, saved_in_);
    SetStdHandle(STD_OUTPUT_HANDLE, saved_out_);
    SetStdHandle(STD_ERROR_HANDLE, saved_err_);
    // The tests open the file without sharing, so it can be deleted once they have closed their
    // handle. Where a test made no file, the call merely fails.
    DeleteFileW(path_.c_str());
  }
  HANDLE saved_in_;
  HANDLE saved_out_;
  HANDLE saved_err_;
  std::wstring path_;
};

TEST_F(RedirectedStdHandles, ErrorToAFileIsNotTheScreenAndGoesOutUnchanged) {
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_ERROR_HANDLE, file);
  const std::string line = "trovane: C:\\FAXIN.LOG (from BGFAX): x\r\n";
  {
    Win32System system;
    EXPECT_FALSE(system.StderrIsScreen());
    EXPECT_STREQ(system.HostLineEnd(), "\r\n");
    system.WriteStderr(line.data(), line.size());
  }
  // Writing left the file pointer at the end, where a read would return nothing.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  // Larger than the 39 bytes written, so an added byte, such as a second CR, would show in the
  // comparison.
  char buffer[64];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  EXPECT_EQ(std::string(buffer, got), line);
  CloseHandle(file);
}

TEST_F(RedirectedStdHandles, OutputToAFileGoesOutUnchanged) {
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  {
    Win32System system;
    EXPECT_FALSE(system.StdoutIsConsole());
    // The length is passed because the text holds a NUL: 2 bytes of CR LF, 14 of words, the NUL
    // and 0xC4 make 18.
    system.WriteStdout("\r\nFile not found\x00\xC4", 18);
  }
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[64];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  EXPECT_EQ(std::string(buffer, got),
            std::string("\r\nFile not found\x00\xC4", 18));
  CloseHandle(file);
}

TEST_F(RedirectedStdHandles, InputFromAFileEnds) {
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  // As a signed char 0xFF would be -1, the same as the end of input; ReadStdin must return it as
  // 255.
  WriteFile(file, "a\xFF", 2, &done, nullptr);
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  SetStdHandle(STD_INPUT_HANDLE, file);
  Win32System system;
  EXPECT_FALSE(system.StdinIsConsole());
  EXPECT_EQ(system.ReadStdin(), 'a');
  EXPECT_EQ(system.ReadStdin(), 0xFF);
  // The first call buffered both bytes, so this one goes back to the file, gets 0 bytes and marks
  // the input ended. The next call answers from that mark without reading.
  EXPECT_EQ(system.ReadStdin(), -1);
  EXPECT_EQ(system.ReadStdin(), -1);
  CloseHandle(file);
}

TEST_F(RedirectedStdHandles, TheNulDeviceIsNotTheConsole) {
  // NUL is a character device like the console, so the file type alone cannot tell them apart;
  // GetConsoleMode failing on it does.
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_INPUT_HANDLE, nul);
  SetStdHandle(STD_OUTPUT_HANDLE, nul);
  Win32System system;
  EXPECT_FALSE(system.StdinIsConsole());
  EXPECT_FALSE(system.StdoutIsConsole());
  EXPECT_EQ(system.ReadStdin(), -1);
  CloseHandle(nul);
}

}  // namespace
}  // namespace trovane::win32
