// A second Windows process for the end-to-end runs: holds a file open for
// writing, letting others only read it (as a BBS node writing its Lastuser
// file would), until a release file appears or the time runs out.
//   hold_open.exe FILE RELEASE-FILE [SECONDS]
// Prints "ready" once the file is held; exits 0 after release, 1 when the
// file cannot be opened, 2 on a timeout.
#include <cstdio>
#include <cstdlib>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

constexpr DWORD kPollMs = 50;
constexpr long kDefaultSeconds = 30;

bool Exists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hold_open FILE RELEASE-FILE [SECONDS]\n");
    return 1;
  }
  long seconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : kDefaultSeconds;
  HANDLE held = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::printf("failed %lu\n", GetLastError());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  DWORD waited = 0;
  int result = 2;
  while (waited < static_cast<DWORD>(seconds) * 1000) {
    if (Exists(argv[2])) {
      result = 0;
      break;
    }
    Sleep(kPollMs);
    waited += kPollMs;
  }
  CloseHandle(held);
  return result;
}
