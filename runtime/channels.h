// The numbered file channels: the files the program has open.
//
// The table lives in `main`, outside the `try`, so unwinding never closes a
// file behind the fatal stop's back; files are closed only by CloseAll and
// by the release of a file in progress.
#ifndef TROVANE_RUNTIME_CHANNELS_H_
#define TROVANE_RUNTIME_CHANNELS_H_

#include <array>
#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace trovane {

// One open file.
struct Channel {
  Handle handle = -1;
  // Opened for appending: `pending` holds output not yet handed to the disk.
  bool output = false;
  Text pending;
  // What the file held from the append position to its end when it was
  // opened, so that a write that fails can put the file back as it was.
  int64_t append_position = 0;
  int64_t old_size = 0;
  Text old_tail;
};

class Channels {
 public:
  // Channel numbers run from 1 to kCount.
  static constexpr int kCount = 15;

  bool IsOpen(int number) const { return slots_[number].has_value(); }
  bool AnyOpen() const;
  // The lowest open channel, 0 when none is open.
  int FirstOpen() const;
  Channel& Get(int number) { return *slots_[number]; }
  void Attach(int number, Channel channel) {
    slots_[number] = std::move(channel);
  }
  // Forgets the channel; its handle is no longer the program's.
  void Forget(int number) { slots_[number].reset(); }

  // Set when the fatal stop begins to close the open files: a failure met
  // from then on is a nested failure.
  bool stopping() const { return stopping_; }
  void set_stopping() { stopping_ = true; }

 private:
  std::array<std::optional<Channel>, kCount + 1> slots_;
  bool stopping_ = false;
};

}  // namespace trovane

#endif  // TROVANE_RUNTIME_CHANNELS_H_
