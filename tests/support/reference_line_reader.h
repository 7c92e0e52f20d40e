// A plain, byte-at-a-time reading of a text file the DOS way, written
// straight from the rules and kept for tests: the fast line reader must
// agree with it on every log.
#ifndef TROVANE_TESTS_SUPPORT_REFERENCE_LINE_READER_H_
#define TROVANE_TESTS_SUPPORT_REFERENCE_LINE_READER_H_

#include <optional>
#include <random>

#include "faxlog/line_reader.h"

namespace trovane::testing {

// Runs the read loop over `data`: one line read, then line reads and
// end-of-file tests in turn. Reading the byte at offset `fail_at` fails
// with `error`.
LastLineResult ReferenceReadLastLine(const Text& data,
                                     std::optional<size_t> fail_at = {},
                                     DosError error = {});

// The line reader over `source` through a block of exactly `block_size`
// bytes of its own, so that a sanitizer sees any access outside it; with
// the build's scans or the ones given. The line store is the memory of the
// line that ReadLastLineInPlace hands back, as the program reads.
LastLineResult ReadInBlocksOf(ByteSource& source, size_t block_size,
                              LineScans scans = {});

// The portable scans, which the build leaves unused where it has tuned
// ones: the line reader's tests run both.
inline constexpr LineScans kPortableScans{SkipCleanLinesPortable,
                                          FindSpecialByteGeneric};
// A 386's, with string instructions; and the special-byte search alone.
inline constexpr LineScans kStringScans{SkipCleanLinesStrings,
                                        FindSpecialByteStrings};
inline constexpr LineScans kSearchOnly{nullptr, FindSpecialByteStrings};

// Each set of scans a reading is tried with, and its name.
struct NamedScans {
  const char* name;
  LineScans scans;
};
inline const NamedScans kEveryScans[] = {
    {"the build's scans", {}},
    {"the portable scans", kPortableScans},
    {"the string scans", kStringScans},
    {"the special-byte search alone", kSearchOnly}};

// A log in memory. Reads hand over at most `most` bytes, or a random count
// when `random` is given; the bytes before `fail_at` arrive, and the read
// that would start at `fail_at` fails with `error`.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(Text data) : data_(std::move(data)) {}

  std::optional<size_t> fail_at;
  DosError error;
  size_t most = SIZE_MAX;
  std::mt19937* random = nullptr;

  DosError Read(char* buffer, size_t n, size_t* got) override;

  // How far reading went and how many reads there were.
  size_t position() const { return position_; }
  int reads() const { return reads_; }

 private:
  Text data_;
  size_t position_ = 0;
  int reads_ = 0;
};

}  // namespace trovane::testing

#endif  // TROVANE_TESTS_SUPPORT_REFERENCE_LINE_READER_H_
