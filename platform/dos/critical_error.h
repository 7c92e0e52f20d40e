// The program's own critical-error handler (INT 24h). DOS calls it when a
// device fails during a file operation; it keeps the critical-error code,
// whether a character device failed and the extended error, and leaves DOS
// for good: the program's failing INT 21h call returns with carry set
// (error 53h), after a first DOS call above 0Ch has put DOS back in order,
// and the backend puts what was kept into that call's DosError. While
// `ignoring` is set (the disk-buffer flush after a write-protected disk)
// it answers "ignore" and returns to DOS. critical_error.cc says each step
// and what DOS pushed.
#ifndef TROVANE_PLATFORM_DOS_CRITICAL_ERROR_H_
#define TROVANE_PLATFORM_DOS_CRITICAL_ERROR_H_

#include <cstdint>

namespace trovane::dos {

class CriticalErrorHandler {
 public:
  // Puts the handler into INT 24h, keeping the vector it replaces.
  void Install();
  // Gives INT 24h its old vector back; nothing when not installed.
  void Remove();
  bool installed() const { return installed_; }

  // Forgets what an earlier call reported.
  void Clear();
  // The code of the last device failure since Clear(), -1 when none.
  int code() const;
  // That failure struck a character device (attribute word bit 15).
  bool character_device() const;
  // The failure's extended error (function 59h, DOS 3.0 and later), read
  // as DOS was left; 0 when none.
  uint8_t extended() const;
  // Answers "ignore" and returns to DOS while on.
  void SetIgnoring(bool on);
  // DOS's disk buffers flushed (function 0Dh), every failure of the flush
  // ignored, and nothing of it recorded.
  void FlushBuffers();

 private:
  bool installed_ = false;
  uint16_t old_segment_ = 0;
  uint16_t old_offset_ = 0;
};

}  // namespace trovane::dos

#endif  // TROVANE_PLATFORM_DOS_CRITICAL_ERROR_H_
