// Reading the fax log to its last line.
//
// Text files are read the DOS way: lines end with CR or CR LF, an LF alone
// is part of the line (and so is a CR right after such an LF), NUL bytes
// vanish, and the first 1Ah ends the data. The read loop takes one line,
// then goes on taking a line and asking whether more data remains, so a
// log must hold at least two lines.
//
// Logs grow for years, so the reader works in memory fixed in advance: the
// block it reads into, which the backend lends, and one line store that
// holds at most one line. It looks only at the few bytes that steer the
// splitting; memory does not grow with the log. Every line is still held
// to the line-length limit.
#ifndef TROVANE_FAXLOG_LINE_READER_H_
#define TROVANE_FAXLOG_LINE_READER_H_

#include <cstddef>
#include <cstdint>

#include "faxlog/clean_lines.h"
#include "faxlog/marker_search.h"
#include "platform/platform.h"

namespace trovane {

// A line holds fewer bytes than this; a line of this many bytes or more
// (dropped NULs not counted) is refused.
inline constexpr size_t kLineLimit = 32767;

// Where the log's bytes come from.
class ByteSource {
 public:
  // Up to `n` bytes into `buffer`; a short count is not the end, *got == 0
  // is.
  virtual DosError Read(char* buffer, size_t n, size_t* got) = 0;

 protected:
  // Never deleted through this interface, so a source can be as trivially
  // destructible as its own members allow.
  ~ByteSource() = default;
};

// Every line of a log, in order.
class LineVisitor {
 public:
  // One line, its `n` bytes (NULs dropped) valid only during the call.
  // `next` is where a reading may start again after it: the offset, from
  // where this reading began, of the byte after the line's ending CR (an
  // LF there still belongs to the line).
  virtual void Line(const char* bytes, size_t n, int64_t next) = 0;
  // The reading is over: `whole` when every line up to the end was read,
  // else a failure is raised next.
  virtual void Ended(bool whole) { (void)whole; }

 protected:
  ~LineVisitor() = default;
};

// Which step of the read loop met an outcome: a line read or the
// end-of-file test between two line reads.
enum class ReadStep { kLineRead, kEndOfFileTest };

struct LastLineResult {
  enum class Outcome {
    kLastLine,     // `line` is the last line of the log
    kPastEnd,      // a line read found no data left
    kLineTooLong,  // a line reached kLineLimit bytes
    kReadError,    // the source refused a read; see `error`
  };
  Outcome outcome = Outcome::kLastLine;
  Text line;
  DosError error;
  ReadStep step = ReadStep::kLineRead;
};

// The two scans the splitter runs: the build's choice, or any variant a
// test names.
struct LineScans {
  // Null: no clean-lines pass, every line through the special-byte search.
  CleanRun (*skip_clean_lines)(const char* p, const char* end,
                               const char* line_start, size_t carried,
                               size_t limit) = SkipCleanLines;
  const char* (*find_special_byte)(const char* begin,
                                   const char* end) = FindSpecialByte;
};

// The line store's size. A line of kLineLimit bytes is refused before it
// is stored, so one byte less is all the store ever holds.
inline constexpr size_t kLineStoreSize = kLineLimit - 1;

// Reads the whole log from `source` through `block`, a read at a time of
// up to block.size bytes (at least 1). The line store is memory the caller
// lends, kLineStoreSize bytes at `store`: the reader itself stays small, so
// that it fits a stack frame on a small machine.
class LineReader {
 public:
  LineReader(ByteSource& source, BlockBuffer block, char* store,
             LineScans scans = {});

  // Runs the read loop to the end of the data and reports its outcome;
  // once per reader. Nothing behind the first 1Ah is ever asked of the
  // source. The reader's store must be the bytes of `line` (made
  // kLineStoreSize bytes long before the reader was): the last line is
  // left in `line` itself and `line` of the result stays empty. A line is
  // then held once, never twice, which is what lets a line near the limit
  // be read in a 64 KiB data segment. `line` is emptied on every other
  // outcome.
  LastLineResult ReadLastLineInPlace(Text& line);

  // Runs the read loop to the end of the data as ReadLastLineInPlace does,
  // every line handed to `visitor` as it ends; once per reader, instead of
  // that. `after_cr`: the source begins right after a line-ending CR, so
  // that an LF first belongs to the line before. The outcome's line stays
  // empty; kPastEnd says fewer than two lines were read, which a reader
  // of every line may take.
  LastLineResult ReadEveryLine(LineVisitor& visitor, bool after_cr);

 private:
  // Splits one block; false once the data has ended (1Ah) or a line is
  // too long.
  bool Split(const char* begin, const char* end);
  // A line takes its first byte: the last completed line is not needed any
  // more, as some later line will end and be the last, or reading fails.
  void BeginLine();
  // Adds the open line's bytes [begin, end) to the store; false when the
  // line would be too long.
  bool Gather(const char* begin, const char* end);
  // The open line ends with its bytes up to `end`; false when too long.
  bool EndLine(const char* segment, const char* end);
  // Takes in the lines that a clean-lines run ended; `segment` is
  // where the open line began in the block.
  void TakeCleanRun(const CleanRun& run, const char* segment);
  // Copies what the block still holds for later before it is reused;
  // false when the open line has grown too long.
  bool KeepBlockTail(const char* segment, const char* end);
  ReadStep NextReadStep() const;
  // The read loop; the outcome without the line.
  LastLineResult Run();

  ByteSource& source_;
  char* block_;
  size_t block_size_;
  LineScans scans_;

  // Splitter state.
  bool line_open_ = false;   // the current line has taken its first byte
  bool after_lf_ = false;    // state After-LF: the last byte stored was LF
  bool pending_cr_ = false;  // a line-ending CR closed the last block
  bool too_long_ = false;
  size_t lines_ = 0;
  // Reading every line: who is handed each, and the bytes of the blocks
  // before the current one.
  LineVisitor* visitor_ = nullptr;
  int64_t consumed_ = 0;  // lines completed, counted exactly while below two

  // The line store, kLineStoreSize bytes. While a line is open it holds
  // that line's bytes that are not in the block (from earlier blocks, or
  // before a dropped NUL); otherwise the last completed line, unless that
  // still lies in the block (below).
  char* store_;
  size_t stored_ = 0;
  // While set, the last completed line is this range of the current block
  // rather than the store; it is copied over before the block is reused.
  bool last_in_block_ = false;
  const char* last_begin_ = nullptr;
  const char* last_end_ = nullptr;
};

}  // namespace trovane

#endif  // TROVANE_FAXLOG_LINE_READER_H_
