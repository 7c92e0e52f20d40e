#include "app/task_designator.h"

namespace trovane {
namespace {

// The tail's bytes after the leading spaces, up to the first CR or NUL.
Text Argument(const Text& command_tail) {
  size_t start = command_tail.find_first_not_of(' ');
  if (start == Text::npos) return "";
  // The explicit length 2 keeps the NUL in the search set; as a plain C string the set would end
  // after the CR.
  size_t end = command_tail.find_first_of(Text("\r\0", 2), start);
  if (end == Text::npos) end = command_tail.size();
  return command_tail.substr(start, end - start);
}

// Whether the `size` bytes at `bytes` are `word`, all of it. (The tail's
// bytes hold no NUL: the argument ends at the first one.)
bool Is(const char* bytes, size_t size, const char* word) {
  while (size > 0 && *word == *bytes) {
    ++bytes;
    ++word;
    --size;
  }
  return size == 0 && *word == '\0';
}

// What a word means to the command line: the options taken before the
// task one bit each, so that a repeat and the combinations are told by one
// mask, and the requests that stand alone.
enum : unsigned {
  kDryRunBit = 1,
  kCatchUpBit = 2,
  kListBit = 4,
  kFromBit = 8,
  kDeviceBit = 16,
  kTakesValue = kFromBit | kDeviceBit,
  kHelp = 32,
  kVersion = 64,
};

// The words, each in exactly this spelling ("--HELP" and "-H" are none of
// them): four that ask for help, three for the version, the options in the
// order of their bits, then the receivers in FaxSource's order. One string,
// not a table of pointers: the DOS program keeps its constants in the data
// segment that its heap and stack share, under 48 KiB in all.
alignas(1) constexpr char kWords[] =
    "--help\0-h\0-?\0/?\0--version\0-v\0-V\0"
    "--dry-run\0--catch-up\0--list\0--from\0--device\0"
    "bgfax\0hylafax\0mgetty";
constexpr unsigned kFirstOption = 7;
constexpr unsigned kFirstSource = 12;
constexpr unsigned kWordCount = 15;

// The word of kWords at `index`.
const char* WordAt(unsigned index) {
  const char* word = kWords;
  while (index-- > 0) {
    while (*word++ != '\0') {
    }
  }
  return word;
}

// The index in kWords of the `size` bytes at `bytes`; kWordCount for what
// is none of them.
unsigned IndexOf(const char* bytes, size_t size) {
  unsigned i = 0;
  while (i < kWordCount && !Is(bytes, size, WordAt(i))) ++i;
  return i;
}

// What the `size` bytes at `bytes` mean to the command line; 0 for what is
// no request and no option.
unsigned Meaning(const char* bytes, size_t size) {
  const unsigned i = IndexOf(bytes, size);
  if (i < 4) return kHelp;
  if (i < kFirstOption) return kVersion;
  return i < kFirstSource ? 1u << (i - kFirstOption) : 0;
}

// The length of an option's name: the bytes before a "=" ("--from=x"
// names --from).
size_t NameSize(const char* word, size_t size) {
  size_t name = 0;
  while (name < size && word[name] != '=') ++name;
  return name;
}

// Every word that begins with '-' is an option, so that no spelling of an
// option a user tries ("-v", "-version", "-x") can name a task by its last
// letter and append a record there.
bool IsOption(const char* word, size_t size) {
  return size > 0 && word[0] == '-';
}

// One line: the `size` bytes at `word` between `before` and `after`.
CommandLine Refused(const char* before, const char* word, size_t size,
                    const char* after) {
  CommandLine line;
  line.request = Request::kRefused;
  line.refusal = before;
  line.refusal.append(word, size);
  line.refusal += after;
  line.refusal += " (trovane --help shows how to call it)";
  return line;
}

// What --from takes; its end, from kFromTakes + 19, is also what --device
// needs (one string in the DOS program's scarce data).
alignas(1) constexpr char kFromTakes[] =
    "--from takes bgfax, hylafax or mgetty";
constexpr const char* kHylafaxOrMgetty = kFromTakes + 19;

// An option the program does not take where it stands: a request that
// stands alone, an option taken elsewhere (`known`, what to say of it
// then), or none of the program's.
CommandLine RefusedOption(const char* word, size_t size, const char* known) {
  if (Meaning(word, size) >= kHelp) {
    return Refused("", word, size, " stands alone");
  }
  if (known != nullptr) return Refused("", word, size, known);
  return Refused("unknown option ", word, size, "");
}

// The word of `text` from `*at` on, spaces before it skipped: where it
// starts; `*at` is moved to its end. At the text's end it is empty.
size_t NextWord(const Text& text, size_t* at) {
  size_t start = *at;
  while (start < text.size() && text[start] == ' ') ++start;
  size_t end = start;
  while (end < text.size() && text[end] != ' ') ++end;
  *at = end;
  return start;
}

}  // namespace

const char* FaxSourceName(FaxSource source) {
  return WordAt(kFirstSource + unsigned(source));
}

Text TaskDesignator(const Text& command_tail) {
  Text designator = Argument(command_tail);
  for (char& c : designator) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return designator;
}

CommandLine ReadCommandLine(const Text& command_tail) {
  // Matched before upper-casing: "-H" stays task H.
  const Text argument = Argument(command_tail);
  const char* const bytes = argument.data();
  CommandLine line;
  const unsigned whole = Meaning(bytes, argument.size());
  if (argument.empty() || whole == kHelp) {
    line.asks_help = !argument.empty();
    return line;
  }
  if (whole == kVersion) {
    line.request = Request::kVersion;
    return line;
  }
  unsigned given = 0;
  // The last option's name, which the task should follow.
  const char* last = bytes;
  size_t last_size = 0;
  // The options, word by word, up to the first that is none: the task.
  size_t at = 0;
  for (;;) {
    size_t end = at;
    const char* const word = bytes + NextWord(argument, &end);
    const size_t size = bytes + end - word;
    if (!IsOption(word, size)) break;
    at = end;
    const size_t name = NameSize(word, size);
    const bool has_value = name < size;
    const unsigned bit = Meaning(word, name);
    if (bit == 0 || bit >= kHelp || (has_value && (bit & kTakesValue) == 0)) {
      return RefusedOption(word, size, nullptr);
    }
    given |= bit;
    last = word;
    last_size = name;
    if ((bit & kTakesValue) == 0) continue;
    // The rest of the word after its "=", or the next word.
    const char* value = word + name + 1;
    size_t value_size = size - name - 1;
    if (!has_value) {
      value = bytes + NextWord(argument, &at);
      value_size = bytes + at - value;
    }
    // No value begins with '-': "--from --dry-run" lacks its value.
    if (value_size == 0 || IsOption(value, value_size)) {
      return Refused("", word, name, " needs a value");
    }
    if (bit == kDeviceBit) {
      line.device.assign(value, value_size);
      continue;
    }
    const unsigned source = IndexOf(value, value_size) - kFirstSource;
    if (source > 2) return Refused(kFromTakes, "", 0, "");
    line.source = FaxSource(source);
  }
  // An option after the task is named as what it is, so that the line
  // says what to change.
  for (size_t end = at; end < argument.size();) {
    const char* const word = bytes + NextWord(argument, &end);
    const size_t size = bytes + end - word;
    if (IsOption(word, size)) {
      const unsigned bit = Meaning(word, NameSize(word, size));
      return RefusedOption(
          word, size,
          bit != 0 && bit < kHelp ? " goes before the task" : nullptr);
    }
  }
  if ((given & kListBit) != 0 && given != kListBit) {
    return Refused("", "--list", 6, " stands alone");
  }
  if (!line.device.empty() && line.source == FaxSource::kBgfax) {
    return Refused("--device needs --from", "", 0, kHylafaxOrMgetty);
  }
  line.designator = TaskDesignator(argument.substr(at));
  if (line.designator.empty()) {
    return Refused("", last, last_size, " needs a task");
  }
  line.request = given == kListBit ? Request::kList : Request::kTransfer;
  line.dry_run = (given & kDryRunBit) != 0;
  line.catch_up = (given & kCatchUpBit) != 0;
  return line;
}

Request RequestOf(const Text& command_tail) {
  return ReadCommandLine(command_tail).request;
}

}  // namespace trovane
