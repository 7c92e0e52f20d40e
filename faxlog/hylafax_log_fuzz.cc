// Fuzzing the reading of one HylaFAX xferfaxlog line: arbitrary lines, and
// arbitrary bytes put into a real RECV line as its TSI or its reason
// (where HylaFAX writes the remote's bytes raw). Whatever the line, a
// reception's fields must be ones the record can carry at BGFAX's widths;
// a TSI or reason that cannot be taken for its own end must come out
// whole.
//
// Input: one byte choosing the shape (a raw line, the bytes after a date
// and RECV, the TSI of a real line, its reason) and the modem asked for,
// then the bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "faxlog/hylafax_log.h"
#include "faxlog/receiver_fields.h"

namespace trovane {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

bool Printable(const Text& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

void CheckFields(const LogFields& f) {
  Check(f.Field1.size() == 5 && Digit(f.Field1[0]) && Digit(f.Field1[1]) &&
            f.Field1[2] == '-' && Digit(f.Field1[3]) && Digit(f.Field1[4]),
        "date is MM-DD");
  Check(f.Field7.size() == 5 && Digit(f.Field7[0]) && Digit(f.Field7[1]) &&
            f.Field7[2] == ':' && Digit(f.Field7[3]) && Digit(f.Field7[4]),
        "time is HH:MM");
  Check(f.Field18.empty(), "no byte count");
  Check(f.Field33.size() <= 12, "name at most 12 bytes");
  Check(f.Field46.size() <= 20, "TSI at most 20 bytes");
  Check(!f.Field72.empty() && f.Field72.size() <= 8, "notes 1 to 8 bytes");
  Check(Printable(f.Field33) && Printable(f.Field46) && Printable(f.Field72),
        "only printable ASCII");
}

const char* const kDevices[] = {"", "ttyS0", "ttyFSB", "/dev/ttyFSB"};

Text RecvLine(const Text& tsi, const Text& reason) {
  return "01/02/27 02:39\tRECV\t000000001\tttyFSB\trecvq/fax000000001.tif\t"
         "\"\"\tfax\t\"+1.212.555.0100\"\t\"" +
         tsi + "\"\t2105385\t1\t0:00:20\t0:00:20\t\"" + reason +
         "\"\t\"Spike Sender\"\t\"12125550147\"\t\"<NONE>::5551234\"\t\"\"\t"
         "\"00 46 1E\"";
}

}  // namespace
}  // namespace trovane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trovane;
  FuzzedDataProvider input(data, size);
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  const Text device = kDevices[(choice >> 2) % 4];
  const Text bytes = input.ConsumeRemainingBytesAsString();
  Text line;
  switch (choice & 3) {
    case 0: line = bytes; break;
    case 1: line = "01/02/27 02:39\tRECV\t" + bytes; break;
    case 2: line = RecvLine(bytes, ""); break;
    case 3: line = RecvLine("+1 212 555 0147", bytes); break;
  }
  LogFields fields;
  bool malformed = false;
  const bool reception = HylafaxReception(line, device, &fields, &malformed);
  if (reception) {
    Check(!malformed, "a reception is not malformed");
    CheckFields(fields);
  }
  // The modem asked for only narrows: a reception on one is a reception,
  // with the same fields, when any modem is asked for.
  LogFields any;
  bool any_malformed = true;
  const bool any_reception = HylafaxReception(line, "", &any, &any_malformed);
  Check(any_malformed == malformed, "the modem asked for leaves malformed");
  if (reception) {
    Check(any_reception, "a reception on a modem is one on any");
    Check(any.Field33 == fields.Field33 && any.Field46 == fields.Field46 &&
              any.Field72 == fields.Field72 && any.Field1 == fields.Field1 &&
              any.Field7 == fields.Field7,
          "the same fields on any modem");
  }
  // Only the real closing quote may end the field: with the line's own
  // bytes after it, the first place a quote and a tab (for the TSI), or a
  // quote, a tab and a quote (for the reason) stand is right behind it.
  const bool tsi_whole = (bytes + "\"\t").find("\"\t") == bytes.size();
  const bool reason_whole = (bytes + "\"\t\"").find("\"\t\"") == bytes.size();
  if ((choice & 3) == 2 && tsi_whole) {
    Check(any_reception, "a real line with any TSI is a reception");
    Check(any.Field46 == PrintableField(bytes, 20), "the TSI comes out whole");
  }
  if ((choice & 3) == 3 && reason_whole) {
    Check(any_reception, "a real line with any reason is a reception");
    const Text notes = PrintableField(bytes, 8);
    Check(any.Field72 == (notes.empty() ? Text("Finished") : notes),
          "the reason comes out whole");
  }
  return 0;
}
