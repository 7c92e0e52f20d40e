// The System of the DOS backend: the PSP's command tail and environment,
// the DOS version, date and Ctrl-Break state, the standard handles, and the
// INT 24h handler that the device-error interception puts in place.
#ifndef TROVANE_PLATFORM_DOS_DOS_SYSTEM_H_
#define TROVANE_PLATFORM_DOS_DOS_SYSTEM_H_

#include "platform/dos/critical_error.h"
#include "platform/platform.h"

namespace trovane::dos {

class DosSystem : public System {
 public:
  explicit DosSystem(CriticalErrorHandler& critical) : critical_(critical) {}

  Text CommandTail() override;
  std::vector<Text> Environment() override;
  DosVersion Version() override;
  int ByToday(DateRule rule, const Text& text) override;
  bool BreakChecking() override;
  void SetBreakChecking(bool on) override;
  void InterceptDeviceErrors(bool on) override;
  bool StdinIsConsole() override;
  bool StdoutIsConsole() override;
  DosError WriteStdout(const char* bytes, size_t n) override;
  // INT 21h AH=06h for each byte; FFh, which 06h would take as a request
  // for input, goes out through AH=02h.
  bool HasCharacterOutput() override { return true; }
  void CharacterOutput(const char* bytes, size_t n) override;
  int ReadStdin() override;
  // DOS's files and pipes hold code page 437 as it is.
  Text HostText(const Text& cp437) override { return cp437; }
  // Five ticks of the BIOS clock (about a quarter of a second), waited out
  // with HLT between the timer's interrupts rather than in a busy loop.
  void ShortPause() override;
  // DOS's text files and its console end a line with CR LF.
  const char* HostLineEnd() override { return "\r\n"; }
  // Handle 2 is the screen when it is the console's output device, as
  // COMMAND.COM leaves it; a parent that made it a file or another device
  // gets the failure line there.
  bool StderrIsScreen() override;
  void WriteStderr(const char* bytes, size_t n) override;
  // DOS sends a program no signals: Ctrl-Break is the only one, and with
  // extended checking off a file's write never looks for it.
  void HoldSignals() override {}
  void LetSignalsIn() override {}
  // DOS has no signal for a reader that has gone.
  void EndRunOnClosedOutput() override {}

 private:
  CriticalErrorHandler& critical_;
};

// Bytes to a handle, all of them unless DOS refuses (INT 21h AH=40h).
DosError WriteHandle(uint16_t handle, const char* bytes, size_t n);

}  // namespace trovane::dos

#endif  // TROVANE_PLATFORM_DOS_DOS_SYSTEM_H_
