#include "faxlog/line_reader.h"

#include <cstring>
#include <type_traits>

namespace trovane {
namespace {

// The bytes that steer the splitting.
constexpr char kNul = 0x00;
constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kEndOfFileMark = 0x1A;  // CP/M and DOS text-file end (^Z)

}  // namespace

// A failure raised while the log is read leaves the reader behind without
// running anything for it: it owns no memory and no handle (its store is
// lent).
static_assert(std::is_trivially_destructible_v<LineReader>);

LineReader::LineReader(ByteSource& source, BlockBuffer block, char* store,
                       LineScans scans)
    : source_(source),
      block_(block.data),
      block_size_(block.size),
      scans_(scans),
      store_(store) {}

ReadStep LineReader::NextReadStep() const {
  // Inside a line (or right after its CR, whose LF belongs to it) and
  // before the second line has been read, the next byte is asked for by a
  // line read; between later lines by the end-of-file test.
  if (line_open_ || pending_cr_ || lines_ < 2) return ReadStep::kLineRead;
  return ReadStep::kEndOfFileTest;
}

void LineReader::BeginLine() {
  line_open_ = true;
  after_lf_ = false;
  stored_ = 0;
  last_in_block_ = false;
}

bool LineReader::Gather(const char* begin, const char* end) {
  size_t n = size_t(end - begin);
  if (stored_ + n >= kLineLimit) {
    too_long_ = true;
    return false;
  }
  std::memcpy(store_ + stored_, begin, n);
  stored_ += n;
  return true;
}

bool LineReader::EndLine(const char* segment, const char* end) {
  line_open_ = false;
  if (stored_ == 0) {
    // The usual case: the line lies in the block whole. It is copied only
    // if it is still the last one when the block is given up.
    if (size_t(end - segment) >= kLineLimit) {
      too_long_ = true;
      return false;
    }
    last_in_block_ = true;
    last_begin_ = segment;
    last_end_ = end;
  } else {
    // The store holds the line's beginning: it becomes the last line.
    if (!Gather(segment, end)) return false;
    last_in_block_ = false;
  }
  ++lines_;
  if (visitor_ != nullptr) {
    const int64_t next = consumed_ + (end - block_) + 1;
    if (last_in_block_) {
      visitor_->Line(last_begin_, size_t(last_end_ - last_begin_), next);
    } else {
      visitor_->Line(store_, stored_, next);
    }
  }
  return true;
}

void LineReader::TakeCleanRun(const CleanRun& run, const char* segment) {
  // Counted exactly only while below two, which is all the read loop asks.
  lines_ += run.lines;
  if (run.line_start != run.stop) {
    // The next line has begun inside the run: none of the lines the run
    // ended can be the last.
    stored_ = 0;
    last_in_block_ = false;
  } else if (stored_ != 0 && run.last_begin == segment) {
    // The only line that ended is the one begun in earlier blocks. The run
    // keeps every line below the limit, carried bytes counted.
    std::memcpy(store_ + stored_, run.last_begin,
                size_t(run.last_end - run.last_begin));
    stored_ += size_t(run.last_end - run.last_begin);
    last_in_block_ = false;
  } else {
    stored_ = 0;
    last_in_block_ = true;
    last_begin_ = run.last_begin;
    last_end_ = run.last_end;
  }
}

bool LineReader::KeepBlockTail(const char* segment, const char* end) {
  if (line_open_) return Gather(segment, end);
  if (last_in_block_) {
    // Completed lines are shorter than the limit, so this always fits.
    stored_ = size_t(last_end_ - last_begin_);
    std::memcpy(store_, last_begin_, stored_);
    last_in_block_ = false;
  }
  return true;
}

bool LineReader::Split(const char* p, const char* end) {
  if (pending_cr_) {
    // The LF of a CR LF that straddles two blocks.
    pending_cr_ = false;
    if (*p == kLf) ++p;
  }
  const char* segment = p;  // start of the open line's bytes in the block
  while (true) {
    if (!line_open_) {
      if (p == end) break;
      if (*p == kEndOfFileMark) return false;
      BeginLine();
      segment = p;
    }
    // Most of a log is plain lines ended by CR LF: through those whole.
    // The pass looks at the byte before `p` too, so it waits for the
    // block's first steering byte.
    if (!after_lf_ && p != block_ && scans_.skip_clean_lines != nullptr) {
      CleanRun run =
          scans_.skip_clean_lines(p, end, segment, stored_, kLineLimit);
      if (run.lines > 0) TakeCleanRun(run, segment);
      p = run.stop;
      if (run.lines > 0) {
        segment = run.line_start;
        if (segment == p) {
          line_open_ = false;
          continue;
        }
      }
    }
    const char* hit = scans_.find_special_byte(p, end);
    // Ordinary bytes stored since the last special one end After-LF.
    if (hit != p) after_lf_ = false;
    if (hit == end) break;
    p = hit + 1;
    switch (*hit) {
      case kNul:
        // Dropped: the bytes before it are kept, the line goes on after.
        // A run of them (a log's preallocated or crash-damaged stretch,
        // megabytes of 00h) goes in one step, not one search each.
        if (!Gather(segment, hit)) return false;
        while (p != end && *p == kNul) ++p;
        segment = p;
        after_lf_ = false;
        break;
      case kLf: after_lf_ = true; break;
      case kEndOfFileMark:
        // The data ends here; the line ends with what it has gathered.
        EndLine(segment, hit);
        return false;
      case kCr:
        if (after_lf_) {
          // LF CR: the CR is data.
          after_lf_ = false;
          break;
        }
        if (!EndLine(segment, hit)) return false;
        if (p == end) {
          pending_cr_ = true;
        } else if (*p == kLf) {
          ++p;
        }
        break;
    }
  }
  return KeepBlockTail(segment, end);
}

LastLineResult LineReader::Run() {
  LastLineResult result;
  while (true) {
    ReadStep step = NextReadStep();
    size_t got = 0;
    DosError error = source_.Read(block_, block_size_, &got);
    if (!error.ok()) {
      result.outcome = LastLineResult::Outcome::kReadError;
      result.error = error;
      result.step = step;
      return result;
    }
    if (got == 0) {
      // The end of the data: an open line ends with what it has gathered,
      // all of it already out of the block.
      if (line_open_) EndLine(block_, block_);
      break;
    }
    if (!Split(block_, block_ + got)) break;
    consumed_ += int64_t(got);
  }
  if (too_long_) {
    result.outcome = LastLineResult::Outcome::kLineTooLong;
    return result;
  }
  if (lines_ < 2) {
    // The first read, or the second, found nothing left.
    result.outcome = LastLineResult::Outcome::kPastEnd;
    return result;
  }
  return result;
}

LastLineResult LineReader::ReadLastLineInPlace(Text& line) {
  LastLineResult result = Run();
  if (result.outcome != LastLineResult::Outcome::kLastLine) {
    line.clear();
  } else if (last_in_block_) {
    // Within the store's size, so the store's memory takes it.
    line.assign(last_begin_, last_end_);
  } else {
    line.resize(stored_);
  }
  return result;
}

LastLineResult LineReader::ReadEveryLine(LineVisitor& visitor, bool after_cr) {
  visitor_ = &visitor;
  pending_cr_ = after_cr;
  // The clean-lines pass hands on only a run's last line: every line goes
  // through the special-byte search instead.
  scans_.skip_clean_lines = nullptr;
  return Run();
}

}  // namespace trovane
