#include "runtime/file_in_hand.h"

#include <algorithm>
#include <cstring>

namespace trovane {
namespace {

constexpr char kProgramName[] = "trovane: ";

// Control bytes would act on the terminal or split the line in a log.
void AppendShown(Text& line, const Text& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      line += '<';
      line += kHex[byte >> 4];
      line += kHex[byte & 0x0F];
      line += '>';
    } else {
      line += c;
    }
  }
}

}  // namespace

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

Text FailureLine(const FileInHand& in_hand, Disk& disk, const Text& message,
                 const char* line_end, std::string_view task) {
  Text line = kProgramName;
  if (!task.empty()) {
    line += "task ";
    AppendShown(line, Text(task));
    line += ": ";
  }
  if (!in_hand.empty()) {
    const Text path = in_hand.Path();
    AppendShown(line, path);
    if (in_hand.cut) line += "...";
    line += " (";
    if (in_hand.prepared) {
      const Text host = disk.HostPathOf(path);
      if (host != path) {
        AppendShown(line, host);
        line += ", ";
      }
    }
    line += "from ";
    line += in_hand.source;
    line += "): ";
  }
  line += message;
  line += line_end;
  return line;
}

}  // namespace trovane
