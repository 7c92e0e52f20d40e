// The program's own critical-error handler (INT 24h). DOS calls it when a
// device fails during a file operation; it answers "fail", so that the DOS
// call returns with carry set (error 53h), and keeps the critical-error
// code and whether a character device failed, for the backend to put into
// the failing call's DosError. While `ignoring` is set it answers
// "ignore" instead (the disk-buffer flush after a write-protected disk).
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
  // Answers "ignore" rather than "fail" while on.
  void SetIgnoring(bool on);

 private:
  bool installed_ = false;
  uint16_t old_segment_ = 0;
  uint16_t old_offset_ = 0;
};

}  // namespace trovane::dos

#endif  // TROVANE_PLATFORM_DOS_CRITICAL_ERROR_H_
