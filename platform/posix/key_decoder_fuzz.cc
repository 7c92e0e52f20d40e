// Fuzzing the terminal key decoder with arbitrary terminal input.
//
// Whatever arrives, every decoding takes at least one byte and no more than
// it was given, never waits once the input is idle, and never yields a key
// with both codes 00h (the BIOS has no such key; the program would take it
// for "no key"). A decision taken on the bytes at hand holds whatever bytes
// follow and whether or not the input has gone idle, so keys typed in one
// burst decode as they would one by one.
//
// Input: the bytes the terminal sends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/key_decoder.h"

namespace trovane::posix {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

bool Same(const DecodedKey& a, const DecodedKey& b) {
  return a.status == b.status && a.length == b.length &&
         (a.status != DecodedKey::kKey || a.key == b.key);
}

DecodedKey CheckedDecode(std::string_view pending, bool idle) {
  DecodedKey d = DecodeKey(pending, idle);
  switch (d.status) {
    case DecodedKey::kKey:
      Check(!(d.key.ch == 0 && d.key.scan == 0), "no key 00h/00h");
      [[fallthrough]];
    case DecodedKey::kDiscard:
      Check(d.length >= 1, "a decoding takes a byte at least");
      Check(d.length <= pending.size(), "a decoding takes what it was given");
      break;
    case DecodedKey::kIncomplete:
      Check(!idle, "idle input never waits");
      Check(pending.size() <= 64, "a sequence is not waited on for ever");
      break;
    default: Fail("a known status");
  }
  // An ordinary byte is the key of that byte.
  uint8_t first = static_cast<uint8_t>(pending[0]);
  if (first != 0x1B && first < 0x80) {
    Check(d.status == DecodedKey::kKey && d.length == 1,
          "an ordinary byte is one key");
    if (first >= 0x20 && first < 0x7F) {
      Check(d.key.ch == first, "a printable byte keeps its code");
    }
  }
  return d;
}

// A decision on the bytes at hand is final.
void CheckStable(std::string_view pending, std::string_view more) {
  DecodedKey now = CheckedDecode(pending, false);
  if (now.status == DecodedKey::kIncomplete) return;
  Check(Same(now, CheckedDecode(pending, true)),
        "going idle changes no decision");
  std::string longer(pending);
  longer += more;
  Check(Same(now, CheckedDecode(longer, false)),
        "later bytes change no decision");
}

}  // namespace
}  // namespace trovane::posix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trovane::posix;
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);

  // Every suffix and prefix decides as the rules say.
  for (size_t start = 0; start < size && start < 64; ++start) {
    for (size_t end = start + 1; end <= size && end - start <= 48; ++end) {
      CheckStable(all.substr(start, end - start), all.substr(end, 8));
    }
  }

  // The whole input fed as the keyboard does: decode while keys are
  // complete; wait on an unfinished sequence, then take it as idle.
  std::string pending(all);
  size_t rounds = 0;
  while (!pending.empty()) {
    Check(++rounds <= size, "every round takes a byte");
    DecodedKey d = CheckedDecode(pending, false);
    if (d.status == DecodedKey::kIncomplete) d = CheckedDecode(pending, true);
    pending.erase(0, d.length);
  }
  return 0;
}
