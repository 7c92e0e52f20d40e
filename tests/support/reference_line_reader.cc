/*
 * Reads the last line of some data one byte at a time, as a plain model to compare with
 * LineReader, which works through a block buffer. Reference peeks at a byte before taking it, and
 * any failure leaves the nested calls as a thrown Stop that Run turns into a result.
 * ReadInBlocksOf runs the real reader with a chosen block size, and MemorySource can feed it short
 * reads and a failure at a chosen offset.
 */
#include "tests/support/reference_line_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace trovane::testing {
namespace {

struct Stop {
  LastLineResult result;
};

class Reference {
 public:
  Reference(const Text& data, std::optional<size_t> fail_at, DosError error)
      : data_(data), fail_at_(fail_at), error_(error) {}

  LastLineResult Run() {
    try {
      // The first line is read and dropped, and the second is read without asking whether data
      // remains. "A", CR, LF alone therefore ends as kPastEnd, while three lines give the third.
      Text slot = ReadLine();
      do {
        slot = ReadLine();
      } while (MoreData());
      LastLineResult result;
      result.line = slot;
      return result;
    } catch (const Stop& stop) {
      return stop.result;
    }
  }

 private:
  [[noreturn]] void Fail(LastLineResult::Outcome outcome, ReadStep step) {
    Stop stop;
    stop.result.outcome = outcome;
    stop.result.step = step;
    if (outcome == LastLineResult::Outcome::kReadError) {
      stop.result.error = error_;
    }
    throw stop;
  }

  // The next byte without taking it; -1 once the data has ended.
  int Peek(ReadStep step) {
    if (!may_remain_) return -1;
    // Tested before the end of the data, so a fail_at equal to the data's size gives a read error
    // rather than a normal end.
    if (fail_at_ && position_ == *fail_at_) {
      Fail(LastLineResult::Outcome::kReadError, step);
    }
    if (position_ >= data_.size()) {
      may_remain_ = false;
      return -1;
    }
    int byte = static_cast<unsigned char>(data_[position_]);
    // Ends the data even when bytes follow, and may_remain_ keeps it ended for later peeks.
    if (byte == 0x1A) {
      may_remain_ = false;
      return -1;
    }
    return byte;
  }

  void Take() { ++position_; }

  Text ReadLine() {
    int byte = Peek(ReadStep::kLineRead);
    if (byte < 0) Fail(LastLineResult::Outcome::kPastEnd, ReadStep::kLineRead);
    Text line;
    bool after_lf = false;
    while (byte >= 0) {
      Take();
      if (!after_lf) {
        if (byte == 0x0D) {
          if (Peek(ReadStep::kLineRead) == 0x0A) Take();
          return line;
        }
        if (byte == 0x0A) {
          line += '\n';
          after_lf = true;
        } else if (byte != 0x00) {
          line += char(byte);
        }
      } else {
        // Directly after an LF, a CR is an ordinary character: A, LF, CR, B, CR gives one line of
        // four characters, ended by the second CR.
        if (byte == 0x0A) {
          line += '\n';
        } else {
          after_lf = false;
          if (byte != 0x00) line += char(byte);
        }
      }
      if (line.size() >= kLineLimit) {
        Fail(LastLineResult::Outcome::kLineTooLong, ReadStep::kLineRead);
      }
      byte = Peek(ReadStep::kLineRead);
    }
    return line;
  }

  bool MoreData() { return Peek(ReadStep::kEndOfFileTest) >= 0; }

  const Text& data_;
  std::optional<size_t> fail_at_;
  DosError error_;
  size_t position_ = 0;
  bool may_remain_ = true;
};

}  // namespace

LastLineResult ReferenceReadLastLine(const Text& data,
                                     std::optional<size_t> fail_at,
                                     DosError error) {
  return Reference(data, fail_at, error).Run();
}

LastLineResult ReadInBlocksOf(ByteSource& source, size_t block_size,
                              LineScans scans) {
  std::vector<char> block(block_size);
  BlockBuffer buffer{block.data(), block.size()};
  // Sized before the reader gets its pointer, since growing the string later could move the
  // storage.
  Text line(kLineStoreSize, '\0');
  LineReader reader(source, buffer, line.data(), scans);
  LastLineResult result = reader.ReadLastLineInPlace(line);
  result.line = std::move(line);
  return result;
}

DosError MemorySource::Read(char* buffer, size_t n, size_t* got) {
  ++reads_;
  if (fail_at && position_ == *fail_at) return error;
  size_t room = std::min(n, data_.size() - std::min(position_, data_.size()));
  // Stops short of the failing offset, so the bytes before it still arrive: with fail_at 10 and
  // position 4, a read of 8 gives 6, and the next one fails.
  if (fail_at && *fail_at > position_) {
    room = std::min(room, *fail_at - position_);
  }
  room = std::min(room, most);
  // Picks a length from 1 to room, so a random short read is never an empty one.
  if (random != nullptr && room > 1) room = 1 + (*random)() % room;
  std::memcpy(buffer, data_.data() + position_, room);
  position_ += room;
  *got = room;
  return {};
}

}  // namespace trovane::testing
