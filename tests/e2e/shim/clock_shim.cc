// A stand-in for time(2), preloaded into the program by the end-to-end
// tests (LD_PRELOAD): with TROVANE_SHIM_NOW set, the clock reads that many
// seconds since 1970, so that a test runs the program on a day of its
// choosing (New Year, 29 February) without touching the machine's clock.
// Without it, the real time.
#include <cstdlib>
#include <ctime>

extern "C" std::time_t time(std::time_t* out) {
  std::time_t now;
  if (const char* fixed = std::getenv("TROVANE_SHIM_NOW")) {
    now = std::time_t(std::strtoll(fixed, nullptr, 10));
  } else {
    struct timespec real;
    clock_gettime(CLOCK_REALTIME, &real);
    now = real.tv_sec;
  }
  if (out != nullptr) *out = now;
  return now;
}
