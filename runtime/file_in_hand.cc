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

Text PrepareFileInHand(FileInHand& in_hand, Disk& disk, const char* source,
                       const Text& path, CallSite site, size_t own_from) {
  in_hand.Note(source, path, /*is_prepared=*/false);
  PreparedPath prepared = PreparePathAndSpelling(disk, path, site, own_from);
  // The names as the variable spells them are the ones looked for first
  // on a host whose names are case-exact.
  disk.NoteSpelling(prepared.spelling);
  in_hand.Note(source, prepared.path, /*is_prepared=*/true);
  return std::move(prepared.path);
}

}  // namespace trovane
