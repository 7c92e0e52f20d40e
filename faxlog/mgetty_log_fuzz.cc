// Fuzzing the reading of one mgetty log line: arbitrary lines, and
// arbitrary bytes put into a real fax line as its ID or its caller's name
// (both written raw). Whatever the line, a reception's fields must be ones
// the record can carry at BGFAX's widths; any ID must come out whole, and
// so must a real line's ID whatever name stands before it, unless the
// name itself holds "', id='".
//
// Input: one byte choosing the shape (a raw line, the bytes after a stamp
// and "##### fax dev=", the ID of a real line, its name), then the bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "faxlog/mgetty_log.h"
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
  Check(f.Field33.size() >= 8 && f.Field33.size() <= 12 && f.Field33[6] == '.',
        "name HHMMSS.PID");
  Check(f.Field46.size() <= 20, "ID at most 20 bytes");
  Check(!f.Field72.empty() && f.Field72.size() <= 8, "notes 1 to 8 bytes");
  Check(Printable(f.Field33) && Printable(f.Field46) && Printable(f.Field72),
        "only printable ASCII");
}

Text FaxLine(const Text& name, const Text& id) {
  return "01/02 02:44:00 ##### fax dev=ttyFMB, pid=28541, "
         "caller='12125550147', name='" +
         name + "', id='" + id + "', +FHNG=000, pages=1/0, time=00:00:21";
}

}  // namespace
}  // namespace trovane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trovane;
  FuzzedDataProvider input(data, size);
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  const Text bytes = input.ConsumeRemainingBytesAsString();
  Text line;
  switch (choice & 3) {
    case 0: line = bytes; break;
    case 1: line = "01/02 02:44:00 ##### fax dev=" + bytes; break;
    case 2: line = FaxLine("Spike Sender", bytes); break;
    case 3: line = FaxLine(bytes, "+1 212 555 0147"); break;
  }
  LogFields fields;
  bool malformed = false;
  const bool reception = MgettyReception(line, &fields, &malformed);
  if (reception) {
    Check(!malformed, "a reception is not malformed");
    CheckFields(fields);
  }
  if ((choice & 3) == 2) {
    Check(reception, "a real line with any ID is a reception");
    Check(fields.Field46 == PrintableField(bytes, 20),
          "the ID comes out whole");
    Check(fields.Field33 == "024400.28541" && fields.Field72 == "Finished",
          "the rest of a real line as it was");
  }
  // The name ends at the first "', id='": when that is the line's own.
  if ((choice & 3) == 3 &&
      (bytes + "', id='").find("', id='") == bytes.size()) {
    Check(reception, "a real line with any name is a reception");
    Check(fields.Field46 == "+1 212 555 0147", "the ID whatever the name");
  }
  return 0;
}
