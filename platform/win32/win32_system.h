// The process-level services on Win32: command tail and environment from
// the process, DOS 5.00, the local date, Ctrl-Break through the console's
// control handler, device errors without the system's message boxes, and
// the standard handles.
#ifndef TROVANE_PLATFORM_WIN32_WIN32_SYSTEM_H_
#define TROVANE_PLATFORM_WIN32_WIN32_SYSTEM_H_

#include <array>

#include "platform/platform.h"

namespace trovane::win32 {

class Win32System : public System {
 public:
  Win32System();
  // Puts back the error mode and the control handler if the program left
  // them changed.
  ~Win32System() override;
  Win32System(const Win32System&) = delete;
  Win32System& operator=(const Win32System&) = delete;

  Text CommandTail() override;
  std::vector<Text> Environment() override;
  DosVersion Version() override;
  int ByToday(DateRule rule, const Text& text) override;
  // On at start: Ctrl+C and Ctrl+Break end a Windows console program until
  // it says otherwise. Off: both are ignored for the rest of the run.
  bool BreakChecking() override;
  void SetBreakChecking(bool on) override;
  void InterceptDeviceErrors(bool on) override;
  bool StdinIsConsole() override;
  bool StdoutIsConsole() override;
  DosError WriteStdout(const char* bytes, size_t n) override;
  // No DOS character output: the console writes the report itself.
  bool HasCharacterOutput() override { return false; }
  void CharacterOutput(const char* bytes, size_t n) override {
    (void)bytes;
    (void)n;
  }
  // The console and the files of a US Windows hold code page 437 (its OEM
  // code page) as it is.
  Text HostText(const Text& cp437) override { return cp437; }
  int ReadStdin() override;
  void ShortPause() override;
  // Windows' text files and its console end a line with CR LF.
  const char* HostLineEnd() override { return "\r\n"; }
  // The console window is the screen: handle 2 is the screen's when it is
  // that console.
  bool StderrIsScreen() override;
  void WriteStderr(const char* bytes, size_t n) override;
  // Closing the console window, logging off or shutting down ends the
  // process once its control handlers return: from the first HoldSignals
  // to the last LetSignalsIn, a handler of the run's keeps such an event
  // waiting (within the few seconds Windows allows it) until the section
  // is over. TerminateProcess cannot be held.
  void HoldSignals() override;
  void LetSignalsIn() override;
  // A closed pipe fails the write, which the program reports.
  void EndRunOnClosedOutput() override {}

 private:
  void* stdin_;  // HANDLEs of the standard input, output and error
  void* stdout_;
  void* stderr_;
  bool break_checking_ = true;
  bool intercepting_ = false;
  unsigned saved_error_mode_ = 0;
  int signals_held_ = 0;
  // What ReadStdin has read ahead from a redirected standard input.
  std::array<char, 4096> input_{};
  size_t input_next_ = 0;
  size_t input_end_ = 0;
  bool input_ended_ = false;
};

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN32_SYSTEM_H_
