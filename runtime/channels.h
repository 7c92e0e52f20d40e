// The numbered file channels: the files the program has open.
//
// The table lives outside every attempt, so a failure never closes a file
// behind the fatal stop's back; files are closed only by CloseAll and by the
// release of a file in progress. It holds its bytes in fixed buffers: a
// raise may leave it without running any destructor.
#ifndef TROVANE_RUNTIME_CHANNELS_H_
#define TROVANE_RUNTIME_CHANNELS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "base/fixed_bytes.h"
#include "platform/platform.h"
#include "runtime/path_preparation.h"

namespace trovane {

// The program has one file open at a time, always on channel 1: the fax
// log while it is read, then the Lastuser file.
inline constexpr int kFileChannel = 1;

// The size of the write buffer of the file open for output.
inline constexpr size_t kChannelBufferSize = 512;
// The most a file's end can hold after the append position: the append
// position is never further than this from the end.
inline constexpr size_t kOldTailSize = 128;

// One open file.
struct Channel {
  Handle handle = -1;
  // Opened for appending; its output not yet handed to the disk waits in
  // the table's write buffer (Channels::Pending).
  bool output = false;
  // What the file held from the append position to its end when it was
  // opened (Channels::OldTail), so that a write that fails can put the file
  // back as it was.
  int64_t append_position = 0;
  // The run made the file, which was missing, at the prepared path kept in
  // Channels::MadePath. Until the run's bytes are in it, a failure removes
  // it again: the file is left as it was, absent.
  bool created = false;
  // The file the run made, as the host tells files apart: a file found at
  // its path later is removed only when it is still this one.
  FileId made_id;
  // Bytes of this run may be in the file: a write was handed to the disk
  // and has not been taken back.
  bool written = false;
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
  const Channel& Get(int number) const { return *slots_[number]; }
  void Attach(int number, const Channel& channel) { slots_[number] = channel; }
  // Forgets the channel; its handle is no longer the program's.
  void Forget(int number) { slots_[number].reset(); }

  // The bytes of the one file the run opens for appending (the Lastuser
  // file, on channel 1), which only that file has: its output not yet
  // handed to the disk, its old tail, and the path it was made at when the
  // run made it. The table keeps them once rather than in every channel:
  // fifteen unused sets would take 11.5 KiB of the DOS build's data
  // segment. Whoever opens a file for appending sets all three.
  FixedBytes<kChannelBufferSize>& Pending() { return pending_; }
  FixedBytes<kOldTailSize>& OldTail() { return old_tail_; }
  FixedBytes<kMaxPreparedPath>& MadePath() { return made_path_; }
  const FixedBytes<kMaxPreparedPath>& MadePath() const { return made_path_; }

 private:
  std::array<std::optional<Channel>, kCount + 1> slots_;
  FixedBytes<kChannelBufferSize> pending_;
  FixedBytes<kOldTailSize> old_tail_;
  FixedBytes<kMaxPreparedPath> made_path_;
};

static_assert(std::is_trivially_destructible_v<Channels>,
              "a raise may leave the channel table without a destructor");

}  // namespace trovane

#endif  // TROVANE_RUNTIME_CHANNELS_H_
