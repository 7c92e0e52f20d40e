#include "runtime/file_in_hand.h"

#include <algorithm>
#include <cstring>

namespace trovane {
void FileInHand::Note(const char* from, const Text& text, bool is_prepared) {
  source = from;
  prepared = is_prepared;
  cut = text.size() > sizeof path;
  length = static_cast<uint8_t>(std::min(text.size(), sizeof path));
  std::memcpy(path, text.data(), length);
}

DiskPath PrepareFileInHand(FileInHand& in_hand, Disk& disk, const char* source,
                           const Text& path, CallSite site, size_t own_from) {
  in_hand.Note(source, path, /*is_prepared=*/false);
  DiskPath prepared = PreparePathAndSpelling(disk, path, site, own_from);
  // The spelling is kept: a host whose names are case-exact names the
  // file as the variable spells it.
  in_hand.Note(source, prepared.spelled, /*is_prepared=*/true);
  return prepared;
}

}  // namespace trovane
