/*
 * Works out expected values for transfer runs and checks real output against them. ReadLogPlainly
 * turns a log's bytes into a LogReading; ExitCodeFor maps its outcome to an exit code, and
 * RecordFor cuts a last line into fields and packs them into a record. CopiesOf, Reports and
 * IsOneFailureLine judge what a run left behind, and StampOf captures a file for comparison.
 * Nothing is shared between calls except constants, but RecordFor depends on today's date through
 * YearFor.
 */
#include "transfer_files.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>

namespace trovane::e2e {
namespace {

// Bytes the DOS way of reading text gives a meaning.
constexpr char kNul = 0x00;
constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kEndOfData = 0x1A;
// A line of this many bytes or more is refused.
constexpr size_t kLineLimit = 32767;

std::string Cut(const std::string& line, size_t column, size_t length) {
  // Columns count from 1. This test keeps substr's start within the line, where it would otherwise
  // throw; a field that runs past the end is just cut short.
  if (line.size() < column) return "";
  return line.substr(column - 1, length);
}

// At most three leading spaces go.
std::string Clean(std::string field) {
  // "  176203" becomes "176203", while four leading spaces leave one.
  for (int pass = 0; pass < 3 && !field.empty() && field[0] == ' '; ++pass) {
    field.erase(0, 1);
  }
  return field;
}

// A length byte, the text, spaces up to 40.
std::string Slot(const std::string& field) {
  // The length byte counts the text without its padding, so a slot takes 41 bytes whatever the
  // field. A field over 40 bytes would wrap the unsigned subtraction; RecordFor cuts at most 20.
  return std::string(1, char(field.size())) + field +
         std::string(40 - field.size(), ' ');
}

// A reception entry as BGFAX writes it: date, time, elapsed time, bytes
// received, rate, the fax file, the remote fax ID, pages, notes.
std::string MakeSampleLine() {
  std::string line = std::string("12-21") + " " +  // Field1 (date), 6
                     "14:05" + " " + "02:49" +     // Field7 (time), 12-17
                     "  176203" + " 14400 " +      // Field18 (bytes), 26-32
                     "FAX0236.FAX " + " " +        // Field33 (file), 45
                     "ACME TELEFAX GMBH 01" +      // Field46 (remote ID)
                     "   6  " + "Finished";        // 66-71, Field72 (notes)
  return line;
}

}  // namespace

const std::string kSampleLine = MakeSampleLine();

std::string SampleLog() {
  // This entry names a different fax file from kSampleLine, so reading the wrong line shows up in
  // the record.
  return "12-21 09:40 02:03   88450  7200 FAX0235.FAX  +61 2 5550 4411        "
         "3  Finished\r\n" +
         kSampleLine + "\r\n";
}

LogReading ReadLogPlainly(const std::string& log) {
  size_t at = 0;
  bool ended = false;
  // The next byte, or -1 once the data has ended (at its end or a 1Ah).
  auto peek = [&]() -> int {
    // Once set, ended stays set, so nothing after a 1Ah is read.
    if (ended || at >= log.size() || log[at] == kEndOfData) {
      ended = true;
      return -1;
    }
    // The cast keeps byte FFh at 255, apart from the -1 that means the end.
    return static_cast<unsigned char>(log[at]);
  };
  std::string last;
  size_t lines = 0;
  while (true) {
    // The test is skipped before the first line, so an empty log ends in kPastEnd below and not as
    // a normal finish.
    if (lines >= 1 && peek() < 0) break;  // the end-of-file test
    if (peek() < 0) return {LogReading::kPastEnd, ""};
    std::string line;
    size_t kept = 0;
    bool after_lf = false;
    for (int byte = peek(); byte >= 0; byte = peek()) {
      ++at;
      char c = char(byte);
      // A CR right after an LF is data: "a\n\rb\r\n" gives the line "a\n\rb". A NUL between the
      // two clears after_lf, and the CR then ends the line.
      if (!after_lf && c == kCr) {
        if (peek() == kLf) ++at;
        break;
      }
      if (c == kNul) {
        after_lf = false;
        continue;
      }
      after_lf = c == kLf;
      line += c;
      ++kept;
    }
    // Checked before the single-line case below, so a lone overlong line gives kLineTooLong.
    // Dropped NULs don't count towards the limit.
    if (kept >= kLineLimit) return {LogReading::kLineTooLong, ""};
    last = line;
    ++lines;
    // A second line must follow the first: "a\r\n" alone is kPastEnd, "a\r\nb\r\n" gives "b".
    if (lines == 1 && peek() < 0) return {LogReading::kPastEnd, ""};
  }
  return {LogReading::kLastLine, last};
}

int ExitCodeFor(const LogReading& reading) {
  switch (reading.outcome) {
    case LogReading::kLastLine: return 0;
    case LogReading::kPastEnd: return 62;     // Input past end of file
    case LogReading::kLineTooLong: return 5;  // Illegal function call
  }
  return -1;
}

int YearFor(const std::string& field1) {
  using namespace std::chrono;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const year_month_day today{year(local.tm_year + 1900),
                             month(unsigned(local.tm_mon + 1)),
                             day(unsigned(local.tm_mday))};
  const std::regex date("([0-9]{2})-([0-9]{2})");
  std::smatch parts;
  if (!std::regex_match(field1, parts, date)) return int(today.year());
  const month m(unsigned(std::stoi(parts[1])));
  const day d(unsigned(std::stoi(parts[2])));
  // A day of its month in some year (2000 was a leap year).
  if (!year_month_day(year(2000), m, d).ok()) return int(today.year());
  // Steps back from this year: in March 2023, "12-21" gives 2022 and "02-29" gives 2020, the years
  // between having no such day.
  for (year y = today.year();; --y) {
    const year_month_day candidate(y, m, d);
    if (candidate.ok() && sys_days(candidate) <= sys_days(today)) {
      return int(y);
    }
  }
}

std::string RecordFor(const std::string& line) {
  const std::string field1 = Clean(Cut(line, 1, 5));
  const std::string field7 = Clean(Cut(line, 7, 5));
  const std::string field18 = Clean(Cut(line, 18, 8));
  const std::string field33 = Clean(Cut(line, 33, 12));
  const std::string field46 = Clean(Cut(line, 46, 20));
  const std::string field72 = Clean(Cut(line, 72, 8));
  // With five-byte date and time fields the record is 202 bytes: 14 of header, four slots of 41,
  // then two parts of 12, each a length byte and 11 bytes.
  std::string record(1, '\x13');
  record += std::string(13, '\0');
  record += Slot(field46) + Slot(field72) + Slot(field18) + Slot(field33);
  record += '\x05' + field7 + std::string(6, '\0');
  record += '\x0B' + field1 + std::to_string(YearFor(field1)) + "  ";
  return record;
}

std::string FailureLineFor(const std::string& host_path,
                           const std::string& source,
                           const std::string& message,
                           const std::string& task) {
  std::string dos = DosPath(host_path);
  for (char& c : dos) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return "trovane: task " + task + ": " + dos + " (" + host_path + ", from " +
         source + "): " + message + "\n";
}

bool IsOneFailureLine(const std::string& err, const std::string& message) {
  const std::string tail = ": " + message + "\n";
  // The size test comes first so that the subtraction can't wrap. The first LF must also be the
  // last byte, which rules out a second line.
  return err.rfind("trovane: ", 0) == 0 && err.size() > tail.size() &&
         err.compare(err.size() - tail.size(), tail.size(), tail) == 0 &&
         err.find('\n') == err.size() - 1;
}

std::vector<std::string> Reports(const std::string& out) {
  static const std::regex kReport(
      "\r\n([^\r\n]*) in module TROVANE  at address [0-9A-F]{4}:[0-9A-F]{4}"
      "\r\n");
  std::vector<std::string> messages;
  // Matches don't overlap, and each takes its closing CR LF, so a report that follows needs a CR
  // LF of its own in front.
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kReport);
       it != std::sregex_iterator(); ++it) {
    messages.push_back((*it)[1].str());
  }
  return messages;
}

std::optional<size_t> CopiesOf(const std::string& bytes,
                               const std::string& record) {
  // The empty record is ruled out before the remainder, which would divide by zero. An empty file
  // counts as 0 copies, not nullopt.
  if (record.empty() || bytes.size() % record.size() != 0) return std::nullopt;
  for (size_t at = 0; at < bytes.size(); at += record.size()) {
    if (bytes.compare(at, record.size(), record) != 0) return std::nullopt;
  }
  return bytes.size() / record.size();
}

bool FileStamp::operator==(const FileStamp& other) const {
  // Nanoseconds count too, so a rewrite with the same bytes within one second can still be
  // noticed.
  return exists == other.exists && bytes == other.bytes &&
         modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat info;
  // A failed stat leaves the default stamp, so two stamps of a missing file compare equal.
  if (stat(path.c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.modified = info.st_mtim;
  stamp.bytes = ReadFile(path);
  return stamp;
}

TransferDirs::TransferDirs() {
  // scratch_ is already constructed here, so root() is usable. The log itself doesn't exist until
  // WriteLog is called.
  std::filesystem::create_directories(bgfax());
  std::filesystem::create_directories(mcmail());
}

void TransferDirs::WriteLog(const std::string& bytes) const {
  WriteFile(log(), bytes);
}

RunOptions TransferDirs::Options() const {
  RunOptions options;
  // The task's last character, 1, goes with the MCMAIL1.INH that lastuser() names, so change both
  // together.
  options.args = {"01"};
  options.env = {"BGFAX=" + DosPath(bgfax()), "MCMAIL=" + DosPath(mcmail())};
  return options;
}

}  // namespace trovane::e2e
