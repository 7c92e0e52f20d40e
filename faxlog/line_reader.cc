#include "faxlog/line_reader.h"

#include <new>

#include "faxlog/clean_lines.h"
#include "faxlog/marker_search.h"

namespace trovane {
namespace {

// The bytes that steer the splitting.
constexpr char kNul = 0x00;
constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kEndOfFileMark = 0x1A;  // CP/M and DOS text-file end (^Z)

// A memory page.
constexpr size_t kPage = 4096;
constexpr std::align_val_t kBlockAlignment{kPage};
// The block is preceded by a page of its own, so that the byte before the
// block can always be looked at (the clean-line search compares every byte
// with the one before it). That byte is NUL, which belongs to no CR LF.
constexpr size_t kBlockLead = kPage;

char* NewBlock(size_t size) {
  char* base =
      static_cast<char*>(::operator new[](kBlockLead + size, kBlockAlignment));
  base[kBlockLead - 1] = 0x00;
  return base + kBlockLead;
}

}  // namespace

void LineReader::AlignedDelete::operator()(char* block) const {
  ::operator delete[](block - kBlockLead, kBlockAlignment);
}

LineReader::LineReader(ByteSource& source, size_t block_size)
    : source_(source),
      block_size_(block_size == 0 ? 1 : block_size),
      block_(NewBlock(block_size_)) {}

ReadStep LineReader::NextReadStep() const {
  // Inside a line (or right after its CR, whose LF belongs to it) and
  // before the second line has been read, the next byte is asked for by a
  // line read; between later lines by the end-of-file test.
  if (line_open_ || pending_cr_ || lines_ < 2) return ReadStep::kLineRead;
  return ReadStep::kEndOfFileTest;
}

bool LineReader::EndLine(const char* segment, const char* end) {
  line_open_ = false;
  if (gathered_.size() + size_t(end - segment) >= kLineLimit) {
    too_long_ = true;
    return false;
  }
  ++lines_;
  if (gathered_.empty()) {
    // The usual case: the line lies in the block whole. It is copied only
    // if it is still the last one when the block is given up.
    last_in_block_ = true;
    last_begin_ = segment;
    last_end_ = end;
  } else {
    gathered_.append(segment, end);
    last_.swap(gathered_);
    gathered_.clear();
    last_in_block_ = false;
  }
  return true;
}

void LineReader::TakeCleanRun(const CleanRun& run, const char* segment) {
  // Counted exactly only while below two, which is all the read loop asks.
  lines_ += run.lines;
  if (!gathered_.empty() && run.last_begin == segment) {
    // The only line that ended is the one carried over from earlier blocks.
    gathered_.append(run.last_begin, run.last_end);
    last_.swap(gathered_);
    last_in_block_ = false;
  } else {
    last_in_block_ = true;
    last_begin_ = run.last_begin;
    last_end_ = run.last_end;
  }
  gathered_.clear();
}

void LineReader::KeepBlockTail(const char* segment, const char* end) {
  if (last_in_block_) {
    last_.assign(last_begin_, last_end_);
    last_in_block_ = false;
  }
  if (line_open_) gathered_.append(segment, end);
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
      line_open_ = true;
      after_lf_ = false;
      segment = p;
    }
    if (!after_lf_) {
      // Most of a log is plain lines ended by CR LF: through those in
      // 64-byte strides.
      CleanRun run =
          SkipCleanLines(p, end, segment, gathered_.size(), kLineLimit);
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
    const char* hit = FindSpecialByte(p, end);
    // Ordinary bytes stored since the last special one end After-LF.
    if (hit != p) after_lf_ = false;
    if (hit == end) break;
    p = hit + 1;
    switch (*hit) {
      case kNul:
        // Dropped: the bytes before it are kept, the line goes on after.
        // A run of them (a log's preallocated or crash-damaged stretch,
        // megabytes of 00h) goes in one step, not one search each.
        gathered_.append(segment, hit);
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
  KeepBlockTail(segment, end);
  if (gathered_.size() >= kLineLimit) {
    too_long_ = true;
    return false;
  }
  return true;
}

LastLineResult LineReader::ReadLastLine() {
  LastLineResult result;
  while (true) {
    ReadStep step = NextReadStep();
    size_t got = 0;
    DosError error = source_.Read(block_.get(), block_size_, &got);
    if (!error.ok()) {
      result.outcome = LastLineResult::Outcome::kReadError;
      result.error = error;
      result.step = step;
      return result;
    }
    if (got == 0) {
      // The end of the data: an open line ends with what it has gathered,
      // all of it already out of the block.
      const char* none = block_.get();
      if (line_open_) EndLine(none, none);
      break;
    }
    if (!Split(block_.get(), block_.get() + got)) break;
  }
  if (too_long_) {
    result.outcome = LastLineResult::Outcome::kLineTooLong;
    return result;
  }
  if (last_in_block_) {
    last_.assign(last_begin_, last_end_);
    last_in_block_ = false;
  }
  if (lines_ < 2) {
    // The first read, or the second, found nothing left.
    result.outcome = LastLineResult::Outcome::kPastEnd;
    return result;
  }
  result.line = std::move(last_);
  return result;
}

}  // namespace trovane
