/*
 * Prepares a drive directory on the host, starts DOSBox on it as a child process and waits for it
 * under a deadline. Files go in through Put and Install before Run, which writes the batch and the
 * configuration; results come back as files through Get. Exit codes and screens travel the same
 * way, by ErrorLevelTo and ParseScreenDump. Both scratch directories live as long as the machine,
 * so a later run finds what an earlier one left on C:, but none of the variables its batch set.
 */
#include "dosbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace trovane::dos_test {
namespace {

std::string DosBuildDir() {
  if (const char* dir = std::getenv("TROVANE_DOS_BUILD")) return dir;
  return TROVANE_DOS_BUILD_DIR;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  // <= lets the part after the last colon be tried too: with "/usr/bin:/bin" (13 characters) at
  // goes 0, 9, 14 and the loop ends.
  while (at <= rest.size()) {
    size_t end = rest.find(':', at);
    if (end == std::string::npos) end = rest.size();
    std::string candidate = rest.substr(at, end - at) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The configuration of every machine: a 386 at a fixed speed (cycles=max
// ramps up slowly and makes run times wander), no sound, no serial ports,
// a colour VGA text screen.
std::string Configuration(const std::string& drive_c) {
  // RUN.BAT is started with call so that control comes back to the exit line; without it DOSBox
  // would stay open until the time limit.
  return "[sdl]\nfullscreen=false\noutput=surface\n"
         "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
         "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 100000\n"
         "[mixer]\nnosound=true\n"
         "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
         "[serial]\nserial1=disabled\nserial2=disabled\n"
         "[dos]\nxms=true\nems=false\numb=false\nkeyboardlayout=none\n"
         "[autoexec]\n"
         "mount c \"" +
         drive_c +
         "\"\n"
         "c:\n"
         "call RUN.BAT\n"
         "exit\n";
}

}  // namespace

std::string DosBoxMissing(const std::vector<std::string>& programs) {
  if (!OnPath("dosbox")) return "dosbox is not installed";
  for (const std::string& name : programs) {
    if (access(DosProgram(name).c_str(), R_OK) != 0) {
      return DosProgram(name) + " is missing (make dos)";
    }
  }
  return "";
}

bool DosBoxAvailable(const std::vector<std::string>& programs) {
  return DosBoxMissing(programs).empty();
}

std::string DosProgram(const std::string& name) {
  return DosBuildDir() + "/" + name;
}

// row must be 1 to 25, as it is not checked; the result is always 80 bytes, trailing blanks
// included.
std::string DosScreen::RowText(int row) const {
  std::string text;
  for (const DosCell& cell : cells[row - 1]) text += static_cast<char>(cell.ch);
  return text;
}

std::optional<DosScreen> ParseScreenDump(const std::string& bytes) {
  constexpr size_t kCellBytes = 80 * 25 * 2;
  // 4000 bytes of cells and 5 of trailer: any size but 4005 is refused, so the indexing below
  // stays in range. Row 1, column 2, counted from 0, is at (80 + 2) * 2 = 164, its attribute at
  // 165.
  if (bytes.size() != kCellBytes + 5) return std::nullopt;
  DosScreen screen;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      size_t at = (row * 80 + col) * 2;
      screen.cells[row][col] = DosCell{static_cast<uint8_t>(bytes[at]),
                                       static_cast<uint8_t>(bytes[at + 1])};
    }
  }
  // The trailer counts row and column from 0, hence the + 1 below; the cast keeps bytes from 80h
  // up from turning negative.
  auto byte = [&](size_t i) {
    return static_cast<uint8_t>(bytes[kCellBytes + i]);
  };
  screen.cursor_row = byte(0) + 1;
  screen.cursor_col = byte(1) + 1;
  screen.cursor_hidden = (byte(2) & 0x20) != 0;
  screen.video_mode = byte(4);
  return screen;
}

std::vector<std::string> ErrorLevelTo(const std::string& file) {
  // With exit code 76 the lines for 1 to 76 hold and the last leaves EL at 76; with 0 none holds
  // and this first value stays.
  std::vector<std::string> lines{"SET EL=0"};
  for (int level = 1; level <= 255; ++level) {
    lines.push_back("IF ERRORLEVEL " + std::to_string(level) +
                    " SET EL=" + std::to_string(level));
  }
  // No blank before the >, as ECHO would write it into the file after the digits.
  lines.push_back("ECHO %EL%> " + file);
  return lines;
}

DosMachine::DosMachine() = default;

// Takes a path without a drive letter: "LOG\FAXIN.LOG" becomes LOG/FAXIN.LOG below the scratch
// directory. Case is kept, which matters on a case-sensitive host.
std::string DosMachine::HostPath(const std::string& dos_path) const {
  std::string path = dos_path;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return dir_.path() + "/" + path;
}

void DosMachine::Put(const std::string& dos_path, const std::string& bytes) {
  std::string host = HostPath(dos_path);
  std::filesystem::create_directories(
      std::filesystem::path(host).parent_path());
  e2e::WriteFile(host, bytes);
}

void DosMachine::MakeDirectory(const std::string& dos_path) {
  std::filesystem::create_directories(HostPath(dos_path));
}

std::optional<std::string> DosMachine::Get(const std::string& dos_path) const {
  std::string host = HostPath(dos_path);
  // Tells a missing file from an empty one, which gives an empty string.
  if (access(host.c_str(), R_OK) != 0) return std::nullopt;
  return e2e::ReadFile(host);
}

void DosMachine::Install(const std::vector<std::string>& programs) {
  for (const std::string& name : programs) {
    Put(name, e2e::ReadFile(DosProgram(name)));
  }
}

DosRun DosMachine::Run(const std::vector<std::string>& lines,
                       std::chrono::milliseconds timeout) {
  std::string batch = "@echo off\r\n";
  for (const std::string& line : lines) batch += line + "\r\n";
  Put("RUN.BAT", batch);
  // Kept in the home directory, not on C:, so DOS programs never see it or the log.
  std::string conf = home_.File("dosbox.conf");
  e2e::WriteFile(conf, Configuration(dir_.path()));

  std::vector<std::string> env_strings{
      "HOME=" + home_.path(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
      "PATH=/usr/local/bin:/usr/bin:/bin"};
  std::vector<char*> env;
  // Pointers are taken once the list is complete, and env_strings must outlive the spawn, as env
  // only borrows its bytes.
  for (std::string& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  std::string program = "dosbox";
  std::string conf_flag = "-conf";
  std::string noconsole = "-noconsole";
  std::vector<char*> argv{program.data(), conf_flag.data(), conf.data(),
                          noconsole.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string log = home_.File("dosbox.log");
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of handle 1, so that errors land in the same log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, home_.path().c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, so that a hung machine goes as a whole.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means the child's own pid becomes the group id, which kill(-pid) below relies on.
  posix_spawnattr_setpgroup(&attributes, 0);

  DosRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attributes,
                             argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return run;
  run.started = true;
  int status = 0;
  while (true) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // True for any exit status; death by a signal leaves it false.
      run.finished = WIFEXITED(status);
      break;
    }
    if (std::chrono::steady_clock::now() - start > timeout) {
      kill(-pid, SIGKILL);
      // Blocks until the killed child is reaped, so no zombie is left.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return run;
}

}  // namespace trovane::dos_test
