// A scratch directory tree under /tmp for tests of the POSIX backend, with
// the DOS spelling of its paths. Its own name holds no letters, so its
// upper-cased DOS form finds it whatever else /tmp holds.
#ifndef TROVANE_TESTS_SUPPORT_TEMP_TREE_H_
#define TROVANE_TESTS_SUPPORT_TEMP_TREE_H_

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace trovane::testing {

class TempTree {
 public:
  TempTree() {
    static int count = 0;
    root_ = "/tmp/trovane-" + std::to_string(getpid()) + "-" +
            std::to_string(++count);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }

  // The host path of `relative` ("a/b").
  std::string Host(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }

  // The prepared DOS path of `relative` given in DOS form ("A\B"): drive
  // C:, upper case.
  std::string Dos(const std::string& relative) const {
    std::string dos = "C:" + root_;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    if (!relative.empty()) dos += "\\" + relative;
    std::transform(dos.begin(), dos.end(), dos.begin(), [](char c) {
      return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    });
    return dos;
  }

  void MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(Host(relative));
  }

  void MakeFile(const std::string& relative,
                const std::string& contents = "") const {
    std::filesystem::path path = Host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }

  std::string Contents(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool Exists(const std::string& relative) const {
    struct stat info;
    return lstat(Host(relative).c_str(), &info) == 0;
  }

 private:
  std::string root_;
};

}  // namespace trovane::testing

#endif  // TROVANE_TESTS_SUPPORT_TEMP_TREE_H_
