// RTCHECK: exercises the DOS build's own runtime (static constructors, the
// heap under operator new, the memory functions, 64-bit division) through
// the standard library the program uses, and writes what it computed to
// standard output. The same source is built natively; the DOSBox test
// compares the two outputs byte for byte, so any difference is a fault of
// the DOS runtime or code generation.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef TROVANE_DOS
#include "platform/dos/dos_calls.h"
#else
#include <unistd.h>
#endif

namespace {

void Emit(const std::string& text) {
#ifdef TROVANE_DOS
  trovane::dos::Registers r;
  r.ax = 0x4000;
  r.bx = 1;
  r.cx = static_cast<uint16_t>(text.size());
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text.data()));
  trovane::dos::Dos(r);
#else
  if (write(1, text.data(), text.size()) < 0) return;
#endif
}

std::string Hex(uint64_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % 16]);
    value /= 16;
  } while (value != 0);
  return digits;
}

std::string Decimal(int64_t value) {
  bool negative = value < 0;
  uint64_t magnitude = negative ? -uint64_t(value) : uint64_t(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

// Not a constant, so the compiler cannot fold the whole run away.
volatile uint32_t seed = 12345;

struct Lcg {
  uint64_t state;
  uint64_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state;
  }
  uint32_t Below(uint32_t n) {
    return static_cast<uint32_t>((Next() >> 33) % n);
  }
};

// Set by a dynamic initialiser: the start-up code must run it.
struct Greeting {
  std::string text;
  Greeting() : text(std::string("static ") + "constructor " + Decimal(seed)) {}
};
Greeting greeting;

void CheckHeap() {
  Lcg lcg{seed};
  std::vector<std::unique_ptr<std::string>> live(24);
  uint64_t sum = 0;
  int verified = 0;
  int corrupt = 0;
  for (int step = 0; step < 3000; ++step) {
    size_t slot = lcg.Below(live.size());
    if (live[slot]) {
      const std::string& s = *live[slot];
      char fill = static_cast<char>('A' + s.size() % 26);
      for (char c : s) {
        if (c != fill) ++corrupt;
        sum += static_cast<uint8_t>(c);
      }
      ++verified;
      live[slot].reset();
    } else {
      size_t size = 1 + lcg.Below(step % 7 == 0 ? 6000 : 300);
      live[slot] = std::make_unique<std::string>(
          size, static_cast<char>('A' + size % 26));
    }
  }
  for (auto& s : live) s.reset();
  Emit("heap: " + Decimal(verified) + " verified, " + Decimal(corrupt) +
       " corrupt, sum " + Hex(sum) + "\r\n");
  // Everything is free again: the pieces must join into one large block.
  std::vector<char> big(12000, 'x');
  std::string line(32767, 'y');
  line[32766] = 'z';
  Emit("large: " + Decimal(big.size() + line.size()) + " " +
       line.substr(32760) + "\r\n");
}

void CheckDivision() {
  Lcg lcg{seed * 7u};
  for (int i = 0; i < 24; ++i) {
    uint64_t n = lcg.Next() >> lcg.Below(40);
    uint64_t d = (lcg.Next() >> (20 + lcg.Below(44))) + 1;
    int64_t sn = static_cast<int64_t>(lcg.Next()) >> lcg.Below(50);
    int64_t sd = (static_cast<int64_t>(lcg.Next()) >> (30 + lcg.Below(33))) | 1;
    Emit(Hex(n) + "/" + Hex(d) + "=" + Hex(n / d) + "r" + Hex(n % d) + " " +
         Decimal(sn) + "/" + Decimal(sd) + "=" + Decimal(sn / sd) + "r" +
         Decimal(sn % sd) + "\r\n");
  }
}

void CheckMemory() {
  char buffer[64];
  for (int i = 0; i < 64; ++i) buffer[i] = static_cast<char>('a' + i % 26);
  std::memmove(buffer + 5, buffer, 20);        // upwards, overlapping
  std::memmove(buffer + 30, buffer + 33, 20);  // downwards, overlapping
  std::memset(buffer + 60, '#', 3);
  buffer[63] = 0;
  Emit(
      std::string("memory: ") + buffer + " " + Decimal(std::strlen(buffer)) +
      " " + Decimal(std::memcmp("abc", "abd", 3) < 0) + " " +
      Decimal(std::memcmp("\xF0", "\x10", 1) > 0) + " " +
      Decimal(static_cast<const char*>(std::memchr(buffer, '#', 63)) - buffer) +
      "\r\n");
}

void CheckStrings() {
  std::string text = "FAXIN.LOG";
  text.insert(0, "C:\\BGFAX\\");
  text.replace(text.find("LOG"), 3, "TXT");
  std::string grown;
  for (int i = 0; i < 500; ++i) grown += text;
  Emit("strings: " + text + " " + Decimal(grown.size()) + " " +
       Decimal(grown.rfind("C:\\")) + " " + grown.substr(4000, 12) + "\r\n");
}

}  // namespace

int main(int, char**) {
  Emit(greeting.text + "\r\n");
  CheckMemory();
  CheckStrings();
  CheckDivision();
  CheckHeap();
  Emit("end\r\n");
  return 0;
}
