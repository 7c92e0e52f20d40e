// Fuzzing the reading of the fax log: arbitrary log bytes, read through the
// line reader in blocks of every size and through ReadFaxLog on an in-memory
// disk whose reads come back in arbitrary pieces. Every reading must agree
// with the plain byte-at-a-time reading, and the last line must look like a
// line the DOS rules can produce.
//
// Input: one byte choosing the block size, one byte choosing how often the
// rest is repeated (to reach the line-length limit with short inputs), one
// byte seeding the read pieces, then the log bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "base/failure.h"
#include "base/messages.h"
#include "console/console.h"
#include "faxlog/fax_log.h"
#include "faxlog/line_reader.h"
#include "runtime/open_file.h"
#include "runtime/runtime.h"
#include "tests/support/fake_platform.h"
#include "tests/support/reference_line_reader.h"

namespace trovane {
namespace {

using Outcome = LastLineResult::Outcome;

constexpr char kNul = 0x00;
constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kEndOfFileMark = 0x1A;

// Block sizes small and odd, around powers of two, and the real one.
constexpr size_t kBlockSizes[] = {
    1,   2,   3,   5,   7,   16,  31,  63,   64,   65,
    127, 128, 129, 191, 255, 256, 257, 4096, 4097, kHostBlockSize};

// The log the prepared path \FAXIN.LOG names with BGFAX absent.
const Text kLogPath = "C:\\FAXIN.LOG";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// A line as the splitter stores it: no NUL, no 1Ah, every CR right after
// an LF (any other CR would have ended the line), shorter than the limit.
void CheckLineShape(const Text& line) {
  Check(line.size() < kLineLimit, "line shorter than the limit");
  for (size_t i = 0; i < line.size(); ++i) {
    Check(line[i] != kNul, "no NUL in a line");
    Check(line[i] != kEndOfFileMark, "no 1Ah in a line");
    if (line[i] == kCr) {
      Check(i > 0 && line[i - 1] == kLf, "a CR in a line follows an LF");
    }
  }
}

void CheckSame(const LastLineResult& got, const LastLineResult& want,
               const char* what) {
  if (got.outcome != want.outcome || got.line != want.line) {
    std::fprintf(stderr, "outcome %d, line of %zu; the reference: %d, %zu\n",
                 int(got.outcome), got.line.size(), int(want.outcome),
                 want.line.size());
    Fail(what);
  }
}

// The disk hands each read back in a piece of random size, as a pipe or a
// network file system may.
class ChoppyDisk : public testing::FakeDisk {
 public:
  explicit ChoppyDisk(uint32_t seed) : random_(seed) {}
  DosError Read(Handle handle, char* buffer, size_t n, size_t* got) override {
    std::uniform_int_distribution<size_t> piece(1, n < 700 ? n : 700);
    size_t ask = n == 0 ? 0 : (random_() % 4 == 0 ? n : piece(random_));
    return FakeDisk::Read(handle, buffer, ask, got);
  }

 private:
  std::mt19937 random_;
};

void CheckReadFaxLog(const Text& log, const LastLineResult& want, uint32_t seed,
                     size_t block_size) {
  testing::FakeSystem system;
  ChoppyDisk disk(seed);
  disk.block_size = block_size;
  testing::FakeScreen screen;
  testing::FakeKeyboard keyboard;
  Platform platform{system, disk, screen, keyboard};
  Console console(platform);
  OpenFiles files;
  Runtime runtime{platform, console, files};
  disk.AddFile(kLogPath, log);
  Text line;
  trovane::Outcome read =
      Attempt([&] { line = ReadFaxLog(runtime, kLogPath); });
  if (read.done()) {
    Check(want.outcome == Outcome::kLastLine, "ReadFaxLog succeeds alone");
    Check(line == want.line, "ReadFaxLog gives the reference's line");
    Check(disk.OpenHandles() == 0 && !files.AnyOpen(),
          "the log is closed after reading");
  } else {
    const trovane::Outcome& failure = read;
    Check(failure.failed(), "ReadFaxLog raises nothing but failures");
    int expected = want.outcome == Outcome::kPastEnd ? kInputPastEnd
                   : want.outcome == Outcome::kLineTooLong
                       ? kIllegalFunctionCall
                       : -1;
    Check(failure.number == expected, "ReadFaxLog fails with the number");
    Check(failure.site == kSiteReadLine, "ReadFaxLog fails at the line read");
  }
  Check(disk.files.at(kLogPath) == log, "the log is never changed");
}

}  // namespace
}  // namespace trovane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trovane;
  FuzzedDataProvider input(data, size);
  size_t block_size = input.PickValueInArray(kBlockSizes);
  uint8_t repeat_choice = input.ConsumeIntegral<uint8_t>();
  uint32_t seed = input.ConsumeIntegral<uint8_t>();
  Text piece = input.ConsumeRemainingBytesAsString();

  // Mostly the bytes as they came; sometimes repeated up to past the line
  // limit, so that long lines and lines around the limit are met.
  size_t repeat = 1;
  if (repeat_choice >= 0xF0 && !piece.empty()) {
    size_t target = kLineLimit - 64 + (repeat_choice - 0xF0) * 16;
    repeat = target / piece.size() + 1;
  }
  Text log;
  log.reserve(piece.size() * repeat);
  for (size_t i = 0; i < repeat; ++i) log += piece;

  LastLineResult want = testing::ReferenceReadLastLine(log);
  if (want.outcome == LastLineResult::Outcome::kLastLine) {
    CheckLineShape(want.line);
  }

  testing::MemorySource whole(log);
  if (std::getenv("TROVANE_FUZZ_VERBOSE")) {
    std::fprintf(stderr, "log of %zu bytes, blocks of %zu\n", log.size(),
                 block_size);
  }
  CheckSame(testing::ReadInBlocksOf(whole, block_size), want,
            "blocked reading agrees with the reference");

  std::mt19937 random(seed);
  testing::MemorySource pieces(log);
  pieces.random = &random;
  CheckSame(testing::ReadInBlocksOf(pieces, block_size), want,
            "reading in random pieces agrees with the reference");
  // Nothing behind the first 1Ah is ever asked for.
  size_t mark = log.find(kEndOfFileMark);
  if (mark != Text::npos) {
    Check(whole.position() <= mark + block_size,
          "reading stops within a block of the 1Ah");
  }

  CheckReadFaxLog(log, want, seed, block_size);
  return 0;
}
