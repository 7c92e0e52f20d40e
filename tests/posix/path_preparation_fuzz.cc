// Fuzzing the preparation of paths and their resolution to host files on a
// scratch directory tree, with the real POSIX disk (the process works in
// that tree, so relative paths land in it).
//
// A prepared path must agree with a plain model of the rules, be a full
// upper-case DOS path of at most 129 characters without "." or ".."
// components, and prepare to itself again. Within the tree, the host file
// it resolves to must match it ignoring case, and a new file's name must be
// free in every spelling.
//
// Input: one byte choosing how the path starts (as it is, from the tree's
// root, from the root of C:), then the path.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/messages.h"
#include "platform/posix/host_path.h"
#include "platform/posix/posix_disk.h"
#include "runtime/path_preparation.h"

namespace trovane {
namespace {

constexpr CallSite kSite{0x1234, 0x5678};

std::string g_root;  // host path of the tree
int g_tree = -1;     // the tree, and where the fuzzer works, opened
int g_home = -1;
std::string g_dos_root;  // its prepared DOS form, "C:\TMP\TROVANE-FUZZ-1"

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitOn(const std::string& text, const char* seps) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (std::string(seps).find(c) != std::string::npos) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The rules, written plainly: nullopt with `*number` set when refused.
std::optional<std::string> Model(const std::string& path,
                                 const std::optional<std::string>& cwd,
                                 int* number) {
  std::string rest = path;
  bool drive_c = true;
  if (path.size() >= 2 && path[1] == ':') {
    drive_c = Upper(path[0]) == 'C';  // the POSIX disk has C: alone
    rest = path.substr(2);
  }
  if (!drive_c || !cwd) {
    *number = kDeviceUnavailable;
    return std::nullopt;
  }
  std::vector<std::string> input;
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (absolute) {
    if (rest.size() > 1) input = SplitOn(rest.substr(1), "\\/");
  } else {
    if (!cwd->empty()) input = SplitOn(*cwd, "\\/");
    if (!rest.empty()) {
      for (auto& part : SplitOn(rest, "\\/")) input.push_back(part);
    }
  }
  std::vector<std::string> kept;
  for (const std::string& part : input) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    std::string upper;
    for (char c : part) upper += Upper(c);
    kept.push_back(upper);
  }
  std::string full = "C:\\";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) full += '\\';
    full += kept[i];
  }
  *number = kBadFileName;
  if (full.size() > 129) return std::nullopt;
  for (size_t i = 3; i < full.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(full[i]);
    if (byte < 0x20 || byte >= 0x7F) return std::nullopt;
    if (std::string("+,:;<=>[]|\"").find(full[i]) != std::string::npos) {
      return std::nullopt;
    }
  }
  for (const std::string& part : kept) {
    if (std::count(part.begin(), part.end(), '.') > 1) return std::nullopt;
  }
  if (!kept.empty() && kept.back().find_first_of("*?") != std::string::npos) {
    return std::nullopt;
  }
  return full;
}

void CheckPrepared(const std::string& prepared) {
  Check(prepared.size() <= kMaxPreparedPath, "at most 129 characters");
  Check(prepared.size() >= 3 && prepared[0] >= 'A' && prepared[0] <= 'Z' &&
            prepared[1] == ':' && prepared[2] == '\\',
        "a drive and the root first");
  for (char c : prepared) Check(!(c >= 'a' && c <= 'z'), "upper case");
  Check(prepared.find('/') == std::string::npos, "backslashes only");
  for (const std::string& part : SplitOn(prepared.substr(3), "\\")) {
    Check(part != "." && part != "..", "no . or .. component");
  }
}

bool IsDirectory(const std::string& host) {
  struct stat info;
  return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& host) {
  struct stat info;
  return lstat(host.c_str(), &info) == 0;
}

// The resolution of a prepared path inside the tree.
void CheckResolution(const std::string& prepared) {
  posix::HostPath existing = posix::ResolveExisting(prepared);
  posix::HostPath fresh = posix::ResolveNew(prepared);
  std::vector<std::string> dos = SplitOn(prepared.substr(3), "\\");
  if (existing.error.ok()) {
    Check(Exists(existing.path), "a resolved file exists");
    std::vector<std::string> host = SplitOn(existing.path.substr(1), "/");
    Check(host.size() == dos.size(), "one host name per DOS name");
    std::string walked;
    for (size_t i = 0; i < dos.size(); ++i) {
      Check(SameIgnoringCase(host[i], dos[i]),
            "host names match ignoring case");
      walked += "/" + host[i];
      if (i + 1 < dos.size()) {
        Check(IsDirectory(walked), "every name before the last is a folder");
      }
    }
    Check(fresh.error.code == kDosFileExists,
          "no new file beside an existing one");
    posix::PosixDisk disk;
    Handle handle = -1;
    DosError opened =
        disk.Open(prepared, Access::kRead, Sharing::kCompatibility, &handle);
    if (opened.ok()) {
      Check(!IsDirectory(existing.path), "a folder never opens as a file");
      disk.Close(handle);
    }
  } else if (existing.error.code == kDosFileNotFound) {
    Check(fresh.error.ok(), "a missing file can be made");
  }
  if (fresh.error.ok()) {
    Check(existing.error.code == kDosFileNotFound, "a new file's name is free");
    Check(!Exists(fresh.path), "a new file's name is free on the host");
    size_t slash = fresh.path.rfind('/');
    Check(fresh.path.substr(slash + 1) == dos.back(),
          "a new file takes its DOS spelling");
    Check(IsDirectory(fresh.path.substr(0, slash == 0 ? 1 : slash)),
          "a new file goes into a folder");
  }
}

void MakeTree() {
  namespace fs = std::filesystem;
  g_root = "/tmp/trovane-fuzz-" + std::to_string(getpid());
  fs::remove_all(g_root);
  for (const char* dir : {"BBS", "bbs", "Bgfax", "a b", "x.y", "1/2/3/4",
                          "Mixed/Case", "mixed"}) {
    fs::create_directories(g_root + "/" + dir);
  }
  for (const char* file :
       {"BBS/MCMAIL1.INH", "bbs/mcmail1.inh", "bbs/Mcmail2.Inh",
        "Bgfax/FAXIN.LOG", "Bgfax/faxin.log", "plain", "x.y/FILE.TXT",
        "1/2/3/4/DEEP", "Mixed/Case/F"}) {
    std::ofstream(g_root + "/" + file) << "x";
  }
  fs::create_symlink("loop", g_root + "/loop");
  fs::create_symlink("..", g_root + "/up");
  fs::create_symlink("plain", g_root + "/link");
  g_dos_root = "C:" + g_root;
  for (char& c : g_dos_root) c = c == '/' ? '\\' : Upper(c);
  // The fuzzer's own files (corpus, crashes) stay relative to where it was
  // started; each run steps into the tree and back out.
  g_tree = open(g_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  g_home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_tree < 0 || g_home < 0) Fail("open the tree");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
  });
}

}  // namespace
}  // namespace trovane

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  trovane::MakeTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trovane;
  FuzzedDataProvider input(data, size);
  uint8_t start = input.ConsumeIntegral<uint8_t>();
  std::string path = input.ConsumeRemainingBytesAsString();
  if (start % 3 == 1) path = g_dos_root + "\\" + path;
  if (start % 3 == 2) path = "\\" + path;

  if (fchdir(g_tree) != 0) Fail("step into the tree");
  struct StepOut {
    ~StepOut() {
      if (fchdir(g_home) != 0) Fail("step out of the tree");
    }
  } step_out;
  posix::PosixDisk disk;
  std::optional<std::string> cwd = disk.CurrentDirectory(disk.CurrentDrive());
  int want_number = 0;
  std::optional<std::string> want = Model(path, cwd, &want_number);
  std::string prepared;
  Outcome failure = Attempt([&] { prepared = PreparePath(disk, path, kSite); });
  if (!failure.done()) {
    Check(failure.site == kSite, "the failure names the call site");
    Check(!want, "refused only where the rules refuse");
    Check(failure.number == want_number, "refused with the rules' number");
    return 0;
  }
  Check(want.has_value(), "accepted only where the rules accept");
  Check(prepared == *want, "prepared as the rules say");
  CheckPrepared(prepared);
  Check(PreparePath(disk, prepared, kSite) == prepared,
        "a prepared path prepares to itself");
  if (prepared.compare(0, g_dos_root.size(), g_dos_root) == 0) {
    CheckResolution(prepared);
  }
  return 0;
}
