// Fuzzing the way from the last log line to the Lastuser file: the six
// fields cut and cleaned, the record written to a Lastuser file that already
// holds arbitrary bytes, on a disk that may fill up during the write.
//
// Input: two bytes of year, one byte of old file length (times 3), one byte
// choosing where a 1Ah stands in the old file, one byte choosing the room
// left on the disk, then the line. The line never holds 1Ah, as the log
// reader never yields one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/failure.h"
#include "base/messages.h"
#include "console/console.h"
#include "faxlog/log_fields.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_record.h"
#include "runtime/close.h"
#include "runtime/open_file.h"
#include "runtime/runtime.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

constexpr char kEndOfFileMark = 0x1A;
const Text kPath = "C:\\BBS\\Mcmail1.Inh";
const Text kPrepared = "C:\\BBS\\MCMAIL1.INH";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// The cut of columns start..start+length-1 (from 1), written the plain way.
Text Cut(const Text& line, size_t start, size_t length) {
  Text cut;
  for (size_t column = start; column < start + length; ++column) {
    if (column > line.size()) break;
    cut += line[column - 1];
  }
  return cut;
}

Text Clean(Text field) {
  int removed = 0;
  while (removed < 3 && !field.empty() && field[0] == ' ') {
    field.erase(0, 1);
    ++removed;
  }
  return field;
}

void CheckFields(const Text& line, const LogFields& fields) {
  Check(fields.Field33 == Clean(Cut(line, 33, 12)), "Field33");
  Check(fields.Field46 == Clean(Cut(line, 46, 20)), "Field46");
  Check(fields.Field72 == Clean(Cut(line, 72, 8)), "Field72");
  Check(fields.Field18 == Clean(Cut(line, 18, 8)), "Field18");
  Check(fields.Field1 == Clean(Cut(line, 1, 5)), "Field1");
  Check(fields.Field7 == Clean(Cut(line, 7, 5)), "Field7");
}

void CheckSlot(const Text& record, size_t at, const Text& field) {
  Check(static_cast<unsigned char>(record[at]) == field.size(),
        "a slot's length byte is its field's length");
  Check(record.compare(at + 1, field.size(), field) == 0,
        "a slot holds its field");
  for (size_t i = at + 1 + field.size(); i < at + 41; ++i) {
    Check(record[i] == ' ', "a slot is filled with spaces");
  }
}

void CheckRecord(const Text& record, const LogFields& fields, int year) {
  const size_t l7 = fields.Field7.size();
  const size_t l1 = fields.Field1.size();
  Check(record.size() == 192 + l7 + l1, "record length is 192 + L7 + L1");
  Check(record.size() >= 192 && record.size() <= 202,
        "record of 192 to 202 bytes");
  Check(record.find(kEndOfFileMark) == Text::npos, "no 1Ah in a record");
  Check(record[0] == 0x13, "lead byte 13h");
  for (size_t i = 1; i < 14; ++i) Check(record[i] == 0, "thirteen 00h");
  CheckSlot(record, 14, fields.Field46);
  CheckSlot(record, 55, fields.Field72);
  CheckSlot(record, 96, fields.Field18);
  CheckSlot(record, 137, fields.Field33);
  Check(record[178] == 0x05, "05h before Field7");
  Check(record.compare(179, l7, fields.Field7) == 0, "Field7");
  for (size_t i = 179 + l7; i < 185 + l7; ++i) {
    Check(record[i] == 0, "six 00h after Field7");
  }
  Check(record[185 + l7] == 0x0B, "0Bh before Field1");
  Check(record.compare(186 + l7, l1, fields.Field1) == 0, "Field1");
  const size_t digits = 186 + l7 + l1;
  for (size_t i = digits; i < digits + 4; ++i) {
    Check(record[i] >= '0' && record[i] <= '9', "four year digits");
  }
  if (year >= 1980 && year <= 2099) {
    Check(std::stoi(record.substr(digits, 4)) == year, "the year itself");
  }
  Check(record.compare(record.size() - 2, 2, "  ") == 0, "two spaces last");
}

// Where the record goes: the first 1Ah among the last 128 bytes, else the
// end.
size_t AppendPosition(const Text& old) {
  size_t from = old.size() > 128 ? old.size() - 128 : 0;
  size_t mark = old.find(kEndOfFileMark, from);
  return mark == Text::npos ? old.size() : mark;
}

}  // namespace
}  // namespace trovane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trovane;
  FuzzedDataProvider input(data, size);
  int year = 1980 + input.ConsumeIntegral<int16_t>();
  size_t old_size = size_t(input.ConsumeIntegral<uint8_t>()) * 3;
  uint8_t mark_choice = input.ConsumeIntegral<uint8_t>();
  uint8_t room_choice = input.ConsumeIntegral<uint8_t>();
  Text line = input.ConsumeRemainingBytesAsString();
  std::erase(line, kEndOfFileMark);

  LogFields fields = ExtractLogFields(line);
  CheckFields(line, fields);
  Text record = LastuserRecord(fields, year);
  CheckRecord(record, fields, year);

  // The same record written through the open file to a file with old bytes.
  testing::FakePlatform fake;
  fake.system.year = year;
  fake.disk.AddDirectory("C:\\BBS");
  Text old;
  for (size_t i = 0; i < old_size; ++i) old += char('A' + i % 26);
  if (mark_choice < 0x80 && !old.empty()) {
    old[mark_choice * old.size() / 0x80] = kEndOfFileMark;
  }
  if (old_size > 0 || mark_choice & 1) fake.disk.AddFile(kPrepared, old);
  std::optional<size_t> room;
  if (room_choice < 0xC0) room = room_choice;  // falls short below 192
  fake.disk.write_room = room;

  Console console(fake.platform);
  OpenFiles files;
  Runtime runtime{fake.platform, console, files};
  bool short_write = room && *room < record.size();
  Outcome failure = Attempt([&] {
    OpenLastuserFile(runtime, kPath);
    WriteLastuserRecord(runtime, fields);
    CloseAll(runtime, kSiteCloseAll);
  });
  if (failure.done()) {
    Check(!short_write, "a short write fails");
    Text expected = old.substr(0, AppendPosition(old)) + record;
    Check(fake.disk.files.at(kPrepared) == expected,
          "the file holds the old bytes up to the append position and the "
          "record");
  } else {
    Check(short_write, "only a short write fails");
    Check(failure.number == kDiskFull, "a short write is Disk full");
    Check(fake.disk.files.at(kPrepared) == old,
          "a failed write leaves the file as it was");
    Check(!files.AnyOpen(), "the full file is closed at once");
  }
  Check(fake.disk.OpenHandles() == 0, "no handle is left open");
  return 0;
}
