#include "platform/win32/win32_system.h"

#include <string>

#include "platform/win32/win_command_line.h"
#include "platform/win32/win_error_map.h"
#include "platform/win32/windows_api.h"

namespace trovane::win32 {
namespace {

// The pause before the failure report's key wait, a quarter second.
constexpr DWORD kShortPauseMs = 250;

// Swallows Ctrl+C and Ctrl+Break while extended Ctrl-Break checking is off;
// closing the console window or logging off still ends the process.
BOOL WINAPI IgnoreBreak(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// Signalled while no section of the record runs (Win32System::HoldSignals).
HANDLE g_section_over = nullptr;
// Windows ends a process whose console is closed five seconds after the
// event, handlers or not; a section (a write, a commit) takes far less.
constexpr DWORD kSectionWaitMs = 4000;

// Called first for every console event, on a thread of its own: the event
// waits for the section to end, then goes on to the next handler, which
// swallows a break or lets the default one end the process.
BOOL WINAPI WaitOutSection(DWORD) {
  if (g_section_over != nullptr) {
    WaitForSingleObject(g_section_over, kSectionWaitMs);
  }
  return FALSE;
}

// A handle is the console when it is a character device that answers to
// the console's own calls: the NUL device and serial ports do not.
bool IsConsole(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(handle) != FILE_TYPE_CHAR) return false;
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

Win32System::Win32System()
    : stdin_(GetStdHandle(STD_INPUT_HANDLE)),
      stdout_(GetStdHandle(STD_OUTPUT_HANDLE)),
      stderr_(GetStdHandle(STD_ERROR_HANDLE)) {}

Win32System::~Win32System() {
  if (g_section_over != nullptr) {
    SetConsoleCtrlHandler(WaitOutSection, FALSE);
    CloseHandle(g_section_over);
    g_section_over = nullptr;
  }
  if (!break_checking_) SetConsoleCtrlHandler(IgnoreBreak, FALSE);
  if (intercepting_) SetErrorMode(saved_error_mode_);
}

Text Win32System::CommandTail() {
  const wchar_t* line = GetCommandLineW();
  if (line == nullptr) return DosCommandTail(u"");
  std::wstring_view wide(line);
  return DosCommandTail(std::u16string(wide.begin(), wide.end()));
}

std::vector<Text> Win32System::Environment() {
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return {};
  // wchar_t is UTF-16 on Windows, the same units as char16_t.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  std::vector<Text> entries =
      DosEnvironment(reinterpret_cast<const char16_t*>(block));
  FreeEnvironmentStringsW(block);
  return entries;
}

DosVersion Win32System::Version() {
  // DOS 5.00: it has sharing and the extended error information, as
  // Windows does.
  return DosVersion{5, 0};
}

int Win32System::ByToday(DateRule rule, const Text& text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return rule(text, CalendarDate{now.wYear, now.wMonth, now.wDay});
}

bool Win32System::BreakChecking() {
  return break_checking_;
}

void Win32System::SetBreakChecking(bool on) {
  if (on == break_checking_) return;
  SetConsoleCtrlHandler(IgnoreBreak, on ? FALSE : TRUE);
  break_checking_ = on;
}

void Win32System::InterceptDeviceErrors(bool on) {
  if (on == intercepting_) return;
  if (on) {
    // The "not ready" and "write protected" message boxes are the Windows
    // form of the Abort, Retry, Ignore question: the call fails instead.
    saved_error_mode_ =
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  } else {
    SetErrorMode(saved_error_mode_);
  }
  intercepting_ = on;
}

void Win32System::HoldSignals() {
  if (signals_held_++ > 0) return;
  if (g_section_over == nullptr) {
    // Manual reset, signalled: no section runs yet.
    g_section_over = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (g_section_over == nullptr) return;
    SetConsoleCtrlHandler(WaitOutSection, TRUE);
  }
  ResetEvent(g_section_over);
}

void Win32System::LetSignalsIn() {
  if (signals_held_ == 0 || --signals_held_ > 0) return;
  if (g_section_over != nullptr) SetEvent(g_section_over);
}

bool Win32System::StdinIsConsole() {
  return IsConsole(stdin_);
}

bool Win32System::StdoutIsConsole() {
  return IsConsole(stdout_);
}

namespace {

// A short count: the disk is full.
DosError FullDisk(uint32_t host) {
  DosError full;
  full.code = kDosInsufficientDiskSpace;
  full.extended = kDosInsufficientDiskSpace;
  full.host = host;
  return full;
}

DosError WriteAll(HANDLE handle, const char* bytes, size_t n) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  while (n > 0) {
    DWORD done = 0;
    DWORD chunk = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n);
    // Output nobody can take (a closed pipe) is dropped, as DOS drops
    // output to a device that fails; the caller hears why.
    if (!WriteFile(handle, bytes, chunk, &done, nullptr)) {
      const DWORD error = GetLastError();
      if (error == kWinDiskFull || error == kWinHandleDiskFull) {
        return FullDisk(error);
      }
      return DosErrorFromWin32(error);
    }
    if (done == 0) return FullDisk(kWinDiskFull);
    bytes += done;
    n -= done;
  }
  return {};
}

}  // namespace

DosError Win32System::WriteStdout(const char* bytes, size_t n) {
  return WriteAll(stdout_, bytes, n);
}

bool Win32System::StderrIsScreen() {
  return IsConsole(stderr_);
}

void Win32System::WriteStderr(const char* bytes, size_t n) {
  WriteAll(stderr_, bytes, n);
}

int Win32System::ReadStdin() {
  if (input_next_ == input_end_) {
    if (input_ended_ || stdin_ == nullptr || stdin_ == INVALID_HANDLE_VALUE) {
      return -1;
    }
    DWORD got = 0;
    // End of a file, a pipe whose writer has gone, or any failure: the
    // input has ended.
    if (!ReadFile(stdin_, input_.data(), static_cast<DWORD>(input_.size()),
                  &got, nullptr) ||
        got == 0) {
      input_ended_ = true;
      return -1;
    }
    input_next_ = 0;
    input_end_ = got;
  }
  return static_cast<unsigned char>(input_[input_next_++]);
}

void Win32System::ShortPause() {
  Sleep(kShortPauseMs);
}

}  // namespace trovane::win32
