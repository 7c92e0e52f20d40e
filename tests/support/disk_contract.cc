/*
 * Checks what a Disk must do by playing short scenes against one and noting the answers that
 * differ. Each case is a plain function: it sets its scene through the bench, acts through
 * bench.disk(), and looks at the files through the bench again, so that the disk does not vouch
 * for itself. The Expect helpers add to verdict.failures and let the case go on, while a scene
 * that cannot be set goes to verdict.not_shown. DiskContract hands the cases to a runner as a
 * table, and VerdictLine turns a finished verdict into one line. File names such as NEW.DAT and
 * HELD.DAT recur between cases, so each case needs an empty directory to start from.
 */
#include "tests/support/disk_contract.h"

#include "platform/pc/sharing_retry.h"

namespace trovane::contract {
namespace {

// Writes a code the way DOS lists print it: capitals, at least two digits and a trailing h. 26
// gives 'A' and then '1' before it, so "1Ah"; 5 gives "05h".
Text Hex(unsigned value) {
  Text digits;
  // The loop runs once before its test, so that 0 still yields a digit and comes out as "00h".
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % 16]);
    value /= 16;
  } while (value != 0);
  if (digits.size() < 2) digits.insert(digits.begin(), '0');
  return digits + "h";
}

// Records a failure without ending the case, so one run can report several. A caller that cannot
// go on after a failed check has to return by itself. The text is built before the call even when
// the check holds, so it may use only values that can be read in either case.
void Expect(Verdict& verdict, bool held, const Text& what) {
  if (!held) verdict.failures.push_back(what);
}

void ExpectOk(Verdict& verdict, const DosError& error, const Text& what) {
  Expect(verdict, error.ok(),
         what + " failed with " + Hex(error.code) + "/" + Hex(error.extended));
}

// A plain DOS failure (not one at device level) with this code and, when
// `extended` is not 0, this extended error.
void ExpectCode(Verdict& verdict, const DosError& error, uint8_t code,
                uint8_t extended, const Text& what) {
  // The device-level mark is tested apart from the code, because a critical error may carry the
  // same code as a plain refusal and must not pass for one.
  bool held = error.code == code && error.critical < 0 &&
              (extended == 0 || error.extended == extended);
  // The extended code is named as wanted only when it was compared; the message still shows the
  // one that came.
  Text wanted = Hex(code) + (extended ? "/" + Hex(extended) : Text());
  Expect(verdict, held,
         what + " gave " + Hex(error.code) + "/" + Hex(error.extended) +
             (error.critical >= 0 ? " at device level" : "") + ", not " +
             wanted);
}

// A refusal with either code: where DOS implementations differ (DOSBox
// answers a delete of a directory, or in a missing one, with 02h).
void ExpectEither(Verdict& verdict, const DosError& error, uint8_t code,
                  uint8_t other, const Text& what) {
  // The extended error is not compared here; it only appears in the message.
  Expect(verdict,
         (error.code == code || error.code == other) && error.critical < 0,
         what + " gave " + Hex(error.code) + "/" + Hex(error.extended) +
             ", not " + Hex(code) + " or " + Hex(other));
}

// Compares a file's whole contents as the bench reads them. A missing file is reported as gone,
// apart from wrong bytes, so an expected "" is met only by a file that exists and is empty.
void ExpectContents(Verdict& verdict, DiskBench& bench, const Text& name,
                    const Text& bytes) {
  std::optional<Text> now = bench.Contents(name);
  if (!now) {
    verdict.failures.push_back(name + " is gone");
  } else {
    Expect(verdict, *now == bytes,
           name + " holds " + DecimalText(now->size()) + " bytes \"" + *now +
               "\", not \"" + bytes + "\"");
  }
}

// Turns a failed preparation into a "not shown" reason instead of a failure, since it says nothing
// about the disk. It hands `made` back so that a case can test and return in one line; going on
// after false would check a scene that is not there.
bool Made(Verdict& verdict, bool made, const Text& what) {
  if (!made) verdict.not_shown = "the bench could not make " + what;
  return made;
}

// Makes `name` holding `bytes` and opens it: the handle, or -1 when the
// bench could not make it or the open failed (the verdict says which).
Handle MadeAndOpened(DiskBench& bench, Verdict& verdict, const Text& name,
                     const Text& bytes, Access access, Sharing sharing) {
  // The two ways to get -1 leave different marks: a file that could not be made sets not_shown, a
  // refused open adds a failure. Callers therefore just return on a negative handle. On success
  // the handle is the caller's to close.
  if (!Made(verdict, bench.MakeFile(name, bytes), name)) return -1;
  Handle handle = -1;
  DosError opened =
      bench.disk().Open(bench.PathOf(name), access, sharing, &handle);
  ExpectOk(verdict, opened, "the open");
  return opened.ok() ? handle : -1;
}

void OpenOfAMissingFile(DiskBench& bench, Verdict& verdict) {
  Handle handle = -1;
  Disk& disk = bench.disk();
  ExpectCode(verdict,
             disk.Open(bench.PathOf("NONE.DAT"), Access::kRead,
                       Sharing::kCompatibility, &handle),
             kDosFileNotFound, 0, "an open of a missing file");
  // The same answer is asked of a read-write open with a sharing mode, so a backend that treats
  // such opens separately is held to it too.
  ExpectCode(verdict,
             disk.Open(bench.PathOf("NONE.DAT"), Access::kReadWrite,
                       Sharing::kDenyWrite, &handle),
             kDosFileNotFound, 0, "a deny-write open of a missing file");
  // Here the directory is what is missing, and DOS tells that apart from a missing file with a
  // code of its own.
  ExpectCode(verdict,
             disk.Open(bench.PathOf("NODIR\\FILE.DAT"), Access::kRead,
                       Sharing::kCompatibility, &handle),
             kDosPathNotFound, 0, "an open in a missing directory");
  ExpectCode(verdict, disk.CreateNew(bench.PathOf("NODIR\\NEW.DAT"), &handle),
             kDosPathNotFound, 0, "a creation in a missing directory");
}

void CreateNewOnAnExistingFile(DiskBench& bench, Verdict& verdict) {
  if (!Made(verdict, bench.MakeFile("OLD.DAT", "abc"), "OLD.DAT")) return;
  Handle handle = -1;
  ExpectCode(verdict, bench.disk().CreateNew(bench.PathOf("OLD.DAT"), &handle),
             kDosFileExists, 0, "a creation of an existing file");
  // The refusal alone is not enough: a creation that emptied the file before it answered would
  // leave "" here instead of "abc".
  ExpectContents(verdict, bench, "OLD.DAT", "abc");
}

void CreateNewMakesAnEmptyFileToWriteAndRead(DiskBench& bench,
                                             Verdict& verdict) {
  Disk& disk = bench.disk();
  Handle handle = -1;
  DosError made = disk.CreateNew(bench.PathOf("NEW.DAT"), &handle);
  ExpectOk(verdict, made, "the creation");
  if (!made.ok()) return;
  // Read while the handle is still open, so the bench's own reading has to get in beside it. The
  // file must exist, empty, from the creation on and not only after the first write.
  ExpectContents(verdict, bench, "NEW.DAT", "");
  size_t written = 0;
  ExpectOk(verdict, disk.Write(handle, "xyz", 3, &written), "the write");
  Expect(verdict, written == 3, "the write took " + DecimalText(written));
  int64_t position = -1;
  // The write left the position at 3, the end of the file; without going back to 0 the read would
  // find no bytes.
  ExpectOk(verdict, disk.Seek(handle, 0, SeekFrom::kStart, &position),
           "the seek");
  char back[8] = {};
  size_t got = 0;
  // The buffer is larger than the file, so the read has to report the 3 bytes it got rather than
  // the 8 asked for. Only `got` bytes are then compared.
  ExpectOk(verdict, disk.Read(handle, back, sizeof back, &got), "the read");
  Expect(verdict, Text(back, got) == "xyz",
         "the read gave \"" + Text(back, got) + "\"");
  ExpectOk(verdict, disk.Close(handle), "the close");
  ExpectContents(verdict, bench, "NEW.DAT", "xyz");
}

void ADirectoryIsNoFile(DiskBench& bench, Verdict& verdict) {
  if (!Made(verdict, bench.MakeDirectory("SUB"), "SUB")) return;
  Disk& disk = bench.disk();
  Handle handle = -1;
  ExpectCode(verdict,
             disk.Open(bench.PathOf("SUB"), Access::kRead,
                       Sharing::kCompatibility, &handle),
             kDosAccessDenied, 0, "an open of a directory for reading");
  ExpectCode(verdict,
             disk.Open(bench.PathOf("SUB"), Access::kReadWrite,
                       Sharing::kDenyWrite, &handle),
             kDosAccessDenied, 0, "a deny-write open of a directory");
  // The empty FileId stands for "no id known", so the refusal has to come from SUB being a
  // directory and not from an id that does not match.
  ExpectEither(verdict, disk.DeleteMadeFile(bench.PathOf("SUB"), FileId{}),
               kDosAccessDenied, kDosFileNotFound,
               "the removal of a directory as a made file");
}

void HeldDenyWriteIsRefusedAfterTheWait(DiskBench& bench, Verdict& verdict) {
  if (!Made(verdict, bench.MakeFile("HELD.DAT", "a"), "HELD.DAT")) return;
  // An empty answer means that the file is now held; any other text is the reason why this machine
  // cannot hold it.
  Text why = bench.HoldDenyWrite("HELD.DAT");
  if (!why.empty()) {
    verdict.not_shown = why;
    return;
  }
  Disk& disk = bench.disk();
  // Waited gives a running total, so it is read before and after the open and only the difference
  // is judged.
  std::optional<int64_t> before = bench.Waited();
  Handle handle = -1;
  DosError refused = disk.Open(bench.PathOf("HELD.DAT"), Access::kReadWrite,
                               Sharing::kDenyWrite, &handle);
  // An open that wrongly succeeds is closed, so that its handle does not get in the way of the
  // later open. The result is still judged below.
  if (refused.ok()) disk.Close(handle);
  ExpectCode(verdict, refused, kDosAccessDenied, kDosSharingViolation,
             "a deny-write open of a held file");
  std::optional<int64_t> after = bench.Waited();
  // A bench that cannot see the waiting gives nullopt, and then only the codes are checked.
  if (before && after) {
    int64_t waited = *after - *before;
    // The wait is made of pauses, so it may end up to one longest pause before or after the limit.
    // A refusal at once, or one that comes much later, falls outside this range.
    Expect(verdict,
           waited >= kSharingWaitLimit - kLongestRetryPause &&
               waited <= kSharingWaitLimit + kLongestRetryPause,
           "the refusal came after " + DecimalText(int64_t(waited)) +
               " us, not after about 2 s");
  }
  // The holder must be gone before the second open, which then has to succeed: the earlier refusal
  // may leave nothing behind that keeps the file shut.
  bench.LetGo();
  DosError had = disk.Open(bench.PathOf("HELD.DAT"), Access::kReadWrite,
                           Sharing::kDenyWrite, &handle);
  ExpectOk(verdict, had, "the open once the holder let go");
  if (had.ok()) disk.Close(handle);
}

void AFullDiskTakesAShortWrite(DiskBench& bench, Verdict& verdict) {
  Text path;
  Text why = bench.FullDiskFile(&path);
  if (!why.empty()) {
    verdict.not_shown = why;
    return;
  }
  Disk& disk = bench.disk();
  Handle handle = -1;
  DosError opened =
      disk.Open(path, Access::kWrite, Sharing::kCompatibility, &handle);
  ExpectOk(verdict, opened, "the open on the full disk");
  if (!opened.ok()) return;
  char record[600];
  for (char& byte : record) byte = 'r';
  // Starts at the full 600, so a Write that never sets the count fails the check below instead of
  // passing as a short one.
  size_t written = sizeof record;
  DosError error = disk.Write(handle, record, sizeof record, &written);
  // A full disk is not an error in DOS: the write answers ok and only its count, below 600, tells
  // that bytes are missing. Callers of Write therefore have to compare the count as well.
  ExpectOk(verdict, error, "the write on the full disk");
  Expect(
      verdict, written < sizeof record,
      "the write on the full disk took all " + DecimalText(written) + " bytes");
  disk.Close(handle);
}

// The room a write would find, asked without writing: a few bytes fit
// (the bench's disk is not full), nothing written needs none, and more
// than the disk holds does not fit, the answer a short write gives.
void CheckRoomAnswersAsTheWrite(DiskBench& bench, Verdict& verdict) {
  if (!Made(verdict, bench.MakeFile("ROOM.DAT", "0123456789"), "ROOM.DAT")) {
    return;
  }
  Disk& disk = bench.disk();
  const Text path = bench.PathOf("ROOM.DAT");
  const Text made = bench.PathOf("NEW.DAT");
  // The 10 matches the length of ROOM.DAT, and the last argument is true only in the calls for
  // NEW.DAT, which does not exist.
  ExpectOk(verdict, disk.CheckRoom(path, 10, 202, false), "room for 202 bytes");
  ExpectOk(verdict, disk.CheckRoom(path, 10, 0, false), "room for none");
  ExpectOk(verdict, disk.CheckRoom(made, 0, 202, true),
           "room for a new file of 202 bytes");
  const int64_t more = bench.MoreThanTheDiskHolds();
  // Both the code and the extended error are pinned here, unlike in most checks, which pass 0 and
  // leave the extended one open.
  ExpectCode(verdict, disk.CheckRoom(path, 10, more, false),
             kDosInsufficientDiskSpace, kDosInsufficientDiskSpace,
             "the room for more than the disk holds");
  ExpectCode(verdict, disk.CheckRoom(made, 0, more, true),
             kDosInsufficientDiskSpace, kDosInsufficientDiskSpace,
             "the room for a new file larger than the disk");
  ExpectContents(verdict, bench, "ROOM.DAT", "0123456789");
  // This tests whether the file exists, not whether it has bytes: an empty NEW.DAT left by the
  // check fails too.
  Expect(verdict, !bench.Contents("NEW.DAT"), "the check made NEW.DAT");
}

// Follows one position through seek, write and truncate. The write at 4 turns "0123456789" into
// "0123ab6789" and leaves the position at 6; one step back gives 5, and the cut there leaves
// "0123a".
void WritesAndTruncateAtThePosition(DiskBench& bench, Verdict& verdict) {
  Disk& disk = bench.disk();
  const Handle handle = MadeAndOpened(bench, verdict, "CUT.DAT", "0123456789",
                                      Access::kReadWrite, Sharing::kDenyWrite);
  if (handle < 0) return;
  int64_t position = -1;
  ExpectOk(verdict, disk.Seek(handle, 0, SeekFrom::kEnd, &position),
           "the seek to the end");
  Expect(verdict, position == 10, "the end is at " + DecimalText(position));
  ExpectOk(verdict, disk.Seek(handle, 4, SeekFrom::kStart, &position),
           "the seek from the start");
  size_t written = 0;
  ExpectOk(verdict, disk.Write(handle, "ab", 2, &written), "the write");
  Expect(verdict, written == 2, "the write took " + DecimalText(written));
  // A move relative to the current position shows that the write advanced it: 4 + 2 - 1 = 5. Had
  // the write left it at 4, this would reach 3.
  ExpectOk(verdict, disk.Seek(handle, -1, SeekFrom::kCurrent, &position),
           "the seek back");
  Expect(verdict, position == 5,
         "the seek back reached " + DecimalText(position));
  ExpectOk(verdict, disk.Truncate(handle), "the truncation");
  // A seek of 0 from the current position moves nothing and only asks where it is.
  ExpectOk(verdict, disk.Seek(handle, 0, SeekFrom::kCurrent, &position),
           "the seek after the truncation");
  Expect(verdict, position == 5,
         "the truncation moved the position to " + DecimalText(position));
  // The position was 5 before and after the cut, so the end is asked separately: a truncation that
  // did nothing would still answer 10 here.
  ExpectOk(verdict, disk.Seek(handle, 0, SeekFrom::kEnd, &position),
           "the seek to the new end");
  Expect(verdict, position == 5, "the new end is at " + DecimalText(position));
  ExpectOk(verdict, disk.Close(handle), "the close");
  ExpectContents(verdict, bench, "CUT.DAT", "0123a");
}

void CommitPutsTheBytesOnTheDisk(DiskBench& bench, Verdict& verdict) {
  Disk& disk = bench.disk();
  const Handle handle = MadeAndOpened(bench, verdict, "LOG.DAT", "old",
                                      Access::kReadWrite, Sharing::kDenyWrite);
  if (handle < 0) return;
  int64_t position = -1;
  // Without this seek the four bytes would be written from the start, over "old", and the file
  // would hold only " new".
  ExpectOk(verdict, disk.Seek(handle, 0, SeekFrom::kEnd, &position),
           "the seek to the end");
  size_t written = 0;
  ExpectOk(verdict, disk.Write(handle, " new", 4, &written), "the write");
  ExpectOk(verdict, disk.Commit(handle), "the commit");
  // Before the close: the commit alone puts the bytes and the length out.
  ExpectContents(verdict, bench, "LOG.DAT", "old new");
  ExpectOk(verdict, disk.Close(handle), "the close");
}

void ReadBlockIsOneBufferForTheDisksLife(DiskBench& bench, Verdict& verdict) {
  Disk& disk = bench.disk();
  BlockBuffer block = disk.ReadBlock();
  Expect(verdict, block.data != nullptr, "the block has no memory");
  // The checks below read and write through the pointer, so they need memory behind it.
  if (block.data == nullptr) return;
  Expect(verdict, block.size == bench.BlockSize(),
         "the block is " + DecimalText(block.size) + " bytes, not " +
             DecimalText(bench.BlockSize()));
  Expect(verdict,
         reinterpret_cast<uintptr_t>(block.data) % bench.BlockAlignment() == 0,
         "the block does not start on a " +
             DecimalText(bench.BlockAlignment()) + "-byte boundary");
  // Every byte can be written and read back.
  for (size_t i = 0; i < block.size; ++i) block.data[i] = char(i % 251);
  // The pattern repeats every 251 bytes and not at a power of two, so bytes that share memory 256
  // apart show up: index 0 should hold 0 and index 256 should hold 5. The whole block is written
  // before the first compare, otherwise a later write could not spoil an earlier byte unseen.
  size_t wrong = 0;
  for (size_t i = 0; i < block.size; ++i)
    wrong += block.data[i] != char(i % 251);
  Expect(verdict, wrong == 0,
         DecimalText(wrong) + " bytes of the block changed");
  // Callers may keep the pointer between calls, so a second call has to give the same start and
  // size.
  BlockBuffer again = disk.ReadBlock();
  Expect(verdict, again.data == block.data && again.size == block.size,
         "the second call gave another block");
  // A bench may have no second disk to give; the overlap is then not checked.
  std::unique_ptr<Disk> other = bench.AnotherDisk();
  if (other) {
    BlockBuffer others = other->ReadBlock();
    // Two blocks are apart when one ends at or before the start of the other, so blocks that only
    // touch pass. A second disk without memory for a block passes as well.
    Expect(verdict,
           others.data == nullptr || others.data + others.size <= block.data ||
               block.data + block.size <= others.data,
           "another disk's block overlaps this one");
  }
}

void ReadGivesTheBytesThenNone(DiskBench& bench, Verdict& verdict) {
  Disk& disk = bench.disk();
  const Handle handle = MadeAndOpened(bench, verdict, "FAXIN.LOG", "A\r\nB\r\n",
                                      Access::kRead, Sharing::kCompatibility);
  if (handle < 0) return;
  BlockBuffer block = disk.ReadBlock();
  if (block.data == nullptr) return;
  size_t got = 0;
  // Asks for a whole block from a file of six bytes. They must come back as they are, with each
  // \r\n kept as two bytes.
  ExpectOk(verdict, disk.Read(handle, block.data, block.size, &got),
           "the read");
  Expect(verdict, Text(block.data, got) == "A\r\nB\r\n",
         "the read gave " + DecimalText(got) + " bytes");
  // The end of the file is an ok answer with a count of 0, not an error, so a reading loop stops
  // on the count.
  ExpectOk(verdict, disk.Read(handle, block.data, block.size, &got),
           "the read at the end");
  Expect(verdict, got == 0, "the read at the end gave " + DecimalText(got));
  size_t written = 0;
  // Either an error or an ok answer with nothing written counts as a refusal. The Write runs
  // before `written` is read, because || evaluates its left side first.
  Expect(verdict, !disk.Write(handle, "x", 1, &written).ok() || written == 0,
         "a file open for reading took a write");
  ExpectOk(verdict, disk.Close(handle), "the close");
  ExpectContents(verdict, bench, "FAXIN.LOG", "A\r\nB\r\n");
}

// An empty file goes, whichever file it is when no id is known; a missing
// one is answered as DOS answers it.
void DeleteMadeFileRemovesAnEmptyFile(DiskBench& bench, Verdict& verdict) {
  if (!Made(verdict, bench.MakeFile("GONE.DAT", ""), "GONE.DAT")) return;
  Disk& disk = bench.disk();
  ExpectOk(verdict, disk.DeleteMadeFile(bench.PathOf("GONE.DAT"), FileId{}),
           "the removal");
  // An empty file and a missing one differ only in has_value, which is why the contents are not
  // compared here.
  Expect(verdict, !bench.Contents("GONE.DAT").has_value(),
         "GONE.DAT is still there");
  ExpectCode(verdict, disk.DeleteMadeFile(bench.PathOf("GONE.DAT"), FileId{}),
             kDosFileNotFound, 0, "the removal of a missing file");
  ExpectEither(
      verdict, disk.DeleteMadeFile(bench.PathOf("NODIR\\GONE.DAT"), FileId{}),
      kDosPathNotFound, kDosFileNotFound, "the removal in a missing directory");
}

// A file made by CreateNew goes through DeleteMadeFile only while it is
// empty: bytes another program put in it are kept.
void DeleteMadeFileRemovesOnlyAnEmptyFile(DiskBench& bench, Verdict& verdict) {
  Disk& disk = bench.disk();
  Handle handle = -1;
  DosError made = disk.CreateNew(bench.PathOf("MADE.DAT"), &handle);
  ExpectOk(verdict, made, "the creation");
  if (!made.ok()) return;
  // The id is asked of the open handle, so this has to come before the close.
  const FileId id = disk.IdOf(handle);
  disk.Close(handle);
  if (!Made(verdict, bench.MakeFile("MADE.DAT", "record"), "the record")) {
    return;
  }
  // Any refusal will do; which code it carries is left to the backend. The contents below show
  // that the record survived.
  Expect(verdict, !disk.DeleteMadeFile(bench.PathOf("MADE.DAT"), id).ok(),
         "a made file holding a record was not refused");
  ExpectContents(verdict, bench, "MADE.DAT", "record");
  if (!Made(verdict, bench.MakeFile("MADE.DAT", ""), "MADE.DAT empty")) return;
  // The same name and id as in the refused try, so the emptiness of the file is what makes the
  // difference.
  ExpectOk(verdict, disk.DeleteMadeFile(bench.PathOf("MADE.DAT"), id),
           "the removal of the empty made file");
  Expect(verdict, !bench.Contents("MADE.DAT").has_value(),
         "MADE.DAT is still there");
}

// Another holder is about to write its record: the empty file stays.
void DeleteMadeFileKeepsAHeldFile(DiskBench& bench, Verdict& verdict) {
  if (!Made(verdict, bench.MakeFile("HELD.DAT", ""), "HELD.DAT")) return;
  Text why = bench.HoldDenyWrite("HELD.DAT");
  if (!why.empty()) {
    verdict.not_shown = why;
    return;
  }
  // The file is empty and no id is given, so the other holder is the only reason left to refuse
  // the removal.
  Expect(verdict,
         !bench.disk().DeleteMadeFile(bench.PathOf("HELD.DAT"), FileId{}).ok(),
         "the removal of a held file was not refused");
  bench.LetGo();
  ExpectContents(verdict, bench, "HELD.DAT", "");
}

// What a dry run asks before it would create a file: for a file that an
// open has just found missing in its directory, the creation would be
// tried, and nothing is made by asking.
void CheckNewFileMakesNothing(DiskBench& bench, Verdict& verdict) {
  Disk& disk = bench.disk();
  Handle handle = -1;
  // The open comes first because CheckNewFile is asked about a file already found missing, and
  // this shows that NEW.DAT is.
  DosError missing = disk.Open(bench.PathOf("NEW.DAT"), Access::kReadWrite,
                               Sharing::kDenyWrite, &handle);
  if (missing.ok()) disk.Close(handle);
  ExpectCode(verdict, missing, kDosFileNotFound, 0, "the open of NEW.DAT");
  ExpectOk(verdict, disk.CheckNewFile(bench.PathOf("NEW.DAT")),
           "the check of NEW.DAT");
  Expect(verdict, !bench.Contents("NEW.DAT").has_value(),
         "the check made NEW.DAT");
}

// What a dry run asks instead of opening the file for writing: the open's
// answers for a missing file, a missing directory and a directory, ok for a
// file that may be written, even while another program holds it (only the
// open meets that), and nothing changed by asking.
void CheckWriteAccessAnswersAsTheOpen(DiskBench& bench, Verdict& verdict) {
  // The || stops at the first thing that cannot be made, so not_shown names that one.
  if (!Made(verdict, bench.MakeFile("HERE.DAT", "here"), "HERE.DAT") ||
      !Made(verdict, bench.MakeDirectory("DIR"), "DIR")) {
    return;
  }
  Disk& disk = bench.disk();
  ExpectCode(verdict, disk.CheckWriteAccess(bench.PathOf("GONE.DAT")),
             kDosFileNotFound, 0, "the check of a missing file");
  // DOSBox answers 02h for a missing directory, as in its delete.
  ExpectEither(verdict, disk.CheckWriteAccess(bench.PathOf("NODIR\\A.DAT")),
               kDosPathNotFound, kDosFileNotFound,
               "the check in a missing directory");
  ExpectCode(verdict, disk.CheckWriteAccess(bench.PathOf("DIR")),
             kDosAccessDenied, 0, "the check of a directory");
  // This file can be written and nobody holds it yet; the same question is asked again below while
  // it is held, and the answer must not change.
  ExpectOk(verdict, disk.CheckWriteAccess(bench.PathOf("HERE.DAT")),
           "the check of a file");
  ExpectContents(verdict, bench, "HERE.DAT", "here");
  Expect(verdict, !bench.Contents("GONE.DAT").has_value(),
         "the check made GONE.DAT");
  // Unlike in the other cases, a holder that cannot be had is not put in not_shown: the checks
  // above have already been made, and only this last one is left out.
  Text why = bench.HoldDenyWrite("HERE.DAT");
  if (why.empty()) {
    ExpectOk(verdict, disk.CheckWriteAccess(bench.PathOf("HERE.DAT")),
             "the check of a held file");
    bench.LetGo();
  }
}

// A listing's reading: a read-only open that denies nothing is had at once
// beside a holder that denies writing, reads the bytes, and keeps no writer
// out while it is open.
void AReadThatDeniesNothingIsHadBesideAWriter(DiskBench& bench,
                                              Verdict& verdict) {
  if (!Made(verdict, bench.MakeFile("HELD.DAT", "abc"), "HELD.DAT")) return;
  Disk& disk = bench.disk();
  Handle reading = -1;
  ExpectOk(verdict,
           disk.Open(bench.PathOf("HELD.DAT"), Access::kRead,
                     Sharing::kDenyNone, &reading),
           "the open that reads");
  if (reading < 0) return;
  // The sharing modes, and the locks that stand for them, hold between
  // the handles of one program as between programs.
  Handle writing = -1;
  // The deny-write open has to succeed while `reading` is still open, so the order of these opens
  // and closes is what the check rests on.
  DosError had = disk.Open(bench.PathOf("HELD.DAT"), Access::kReadWrite,
                           Sharing::kDenyWrite, &writing);
  ExpectOk(verdict, had, "a deny-write open beside the reading one");
  if (had.ok()) disk.Close(writing);
  // Both handles are closed before the bench takes its hold, so that the second half meets the
  // other holder alone.
  disk.Close(reading);
  Text why = bench.HoldDenyWrite("HELD.DAT");
  if (!why.empty()) {
    verdict.not_shown = why;
    return;
  }
  std::optional<int64_t> before = bench.Waited();
  DosError opened = disk.Open(bench.PathOf("HELD.DAT"), Access::kRead,
                              Sharing::kDenyNone, &reading);
  ExpectOk(verdict, opened, "the open that reads beside a holder");
  std::optional<int64_t> after = bench.Waited();
  if (before && after) {
    // The totals must be equal, with no tolerance: one pause, however short, already means that
    // the open met the holder and waited.
    Expect(verdict, *after == *before, "the open that reads waited");
  }
  if (opened.ok()) {
    char bytes[8];
    size_t got = 0;
    ExpectOk(verdict, disk.Read(reading, bytes, sizeof bytes, &got),
             "the read beside a holder");
    Expect(verdict, Text(bytes, got) == "abc", "the read got other bytes");
    disk.Close(reading);
  }
  bench.LetGo();
}

}  // namespace

// The table is built on the first call and kept, so the reference stays good for the whole run. A
// case runs only if it is listed here. GoogleTest picks cases by index and uses `name` in the
// test's name, so names must be unique and made of letters and digits.
const std::vector<DiskCase>& DiskContract() {
  static const std::vector<DiskCase> cases = {
      {"OpenOfAMissingFile", OpenOfAMissingFile},
      {"CreateNewOnAnExistingFile", CreateNewOnAnExistingFile},
      {"CreateNewMakesAnEmptyFileToWriteAndRead",
       CreateNewMakesAnEmptyFileToWriteAndRead},
      {"ADirectoryIsNoFile", ADirectoryIsNoFile},
      {"HeldDenyWriteIsRefusedAfterTheWait",
       HeldDenyWriteIsRefusedAfterTheWait},
      {"AFullDiskTakesAShortWrite", AFullDiskTakesAShortWrite},
      {"CheckRoomAnswersAsTheWrite", CheckRoomAnswersAsTheWrite},
      {"WritesAndTruncateAtThePosition", WritesAndTruncateAtThePosition},
      {"CommitPutsTheBytesOnTheDisk", CommitPutsTheBytesOnTheDisk},
      {"ReadBlockIsOneBufferForTheDisksLife",
       ReadBlockIsOneBufferForTheDisksLife},
      {"ReadGivesTheBytesThenNone", ReadGivesTheBytesThenNone},
      {"DeleteMadeFileRemovesAnEmptyFile", DeleteMadeFileRemovesAnEmptyFile},
      {"DeleteMadeFileRemovesOnlyAnEmptyFile",
       DeleteMadeFileRemovesOnlyAnEmptyFile},
      {"DeleteMadeFileKeepsAHeldFile", DeleteMadeFileKeepsAHeldFile},
      {"CheckNewFileMakesNothing", CheckNewFileMakesNothing},
      {"CheckWriteAccessAnswersAsTheOpen", CheckWriteAccessAnswersAsTheOpen},
      {"AReadThatDeniesNothingIsHadBesideAWriter",
       AReadThatDeniesNothingIsHadBesideAWriter},
  };
  return cases;
}

// A failure outranks a reason in not_shown: a case that found something wrong and then could not
// set its next scene is reported as failed, and the reason is dropped. "held" needs both to be
// empty. Two failures a and b of a case X read "failed X: a; b".
Text VerdictLine(const DiskCase& which, const Verdict& verdict) {
  if (!verdict.failures.empty()) {
    Text line = Text("failed ") + which.name + ": ";
    for (size_t i = 0; i < verdict.failures.size(); ++i) {
      if (i > 0) line += "; ";
      line += verdict.failures[i];
    }
    return line;
  }
  if (!verdict.not_shown.empty()) {
    return Text("not shown ") + which.name + ": " + verdict.not_shown;
  }
  return Text("held ") + which.name;
}

}  // namespace trovane::contract
