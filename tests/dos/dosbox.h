// Runs DOS programs in DOSBox, headless, one scratch directory per machine
// mounted as drive C:. Each machine has its own configuration file and its
// own HOME, so that many can run side by side; every run is under a
// host-side time limit, as a program waiting for a key (or one that has
// crashed) leaves DOSBox running.
//
// Typical use:
//
//   DosMachine dos;
//   dos.Install({"TROVANE.EXE"});
//   DosRun run = dos.Run({"SET BGFAX=C:\\LOG", "TROVANE 01 > OUT.TXT",
//                         ...ErrorLevelTo("EL.TXT")});
//   ASSERT_TRUE(run.finished);
//   std::string out = dos.Get("OUT.TXT");
//
// The batch file always starts with "@echo off"; names must fit 8.3. The
// exit code of a program is only visible to IF ERRORLEVEL, which
// ErrorLevelTo turns into a file.
#ifndef TROVANE_TESTS_DOS_DOSBOX_H_
#define TROVANE_TESTS_DOS_DOSBOX_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../e2e/tmux_harness.h"

namespace trovane::dos_test {

// Exit code a test gives ctest when it cannot run here.
inline constexpr int kSkipped = 77;

// Whether dosbox can be run and these programs of the DOS build are
// there; DosBoxMissing says why not ("" when all is there).
std::string DosBoxMissing(const std::vector<std::string>& programs);
bool DosBoxAvailable(const std::vector<std::string>& programs);
// The test tools, which every DOS test needs.
inline const std::vector<std::string> kTools{
    "SCRDUMP.EXE", "KEYIN.EXE", "RTCHECK.EXE", "CRITCHK.EXE", "DISKCHK.EXE"};

// A program of the DOS build directory (TROVANE.EXE, SCRDUMP.EXE, ...).
std::string DosProgram(const std::string& name);

struct DosRun {
  bool started = false;
  bool finished = false;  // DOSBox ended by itself within the time limit
  std::chrono::milliseconds elapsed{0};
};

// One cell of the text screen.
struct DosCell {
  uint8_t ch = 0;
  uint8_t attr = 0;
};

// The screen as SCRDUMP wrote it.
struct DosScreen {
  std::array<std::array<DosCell, 80>, 25> cells{};
  int cursor_row = 0;  // from 1, as the program counts
  int cursor_col = 0;
  bool cursor_hidden = false;
  int video_mode = 0;
  // The characters of one row (1-25) as bytes.
  std::string RowText(int row) const;
};

// Parses a SCRDUMP file; nullopt when it is not one.
std::optional<DosScreen> ParseScreenDump(const std::string& bytes);

// Batch lines that leave the exit code of the program run just before in
// `file` as decimal digits (IF ERRORLEVEL counts upwards; each line that
// holds sets the variable once more).
std::vector<std::string> ErrorLevelTo(const std::string& file);

// A DOS machine: a scratch directory as drive C:.
class DosMachine {
 public:
  DosMachine();
  DosMachine(const DosMachine&) = delete;
  DosMachine& operator=(const DosMachine&) = delete;

  // The host directory behind C:\.
  const std::string& drive_c() const { return dir_.path(); }
  // A file on C:, by its DOS path below C:\ ("LOG\FAXIN.LOG"); missing
  // directories are made.
  void Put(const std::string& dos_path, const std::string& bytes);
  void MakeDirectory(const std::string& dos_path);
  // A file's bytes; nullopt when there is none.
  std::optional<std::string> Get(const std::string& dos_path) const;
  // Copies programs of the DOS build to C:\.
  void Install(const std::vector<std::string>& programs);
  // Writes RUN.BAT from the lines (after "@echo off") and runs it in a
  // fresh DOSBox that exits after it.
  DosRun Run(const std::vector<std::string>& lines,
             std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  std::string HostPath(const std::string& dos_path) const;
  e2e::ScratchDir dir_;
  e2e::ScratchDir home_;
};

}  // namespace trovane::dos_test

#endif  // TROVANE_TESTS_DOS_DOSBOX_H_
