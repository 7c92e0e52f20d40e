#include "lastuser/lastuser_file.h"

#include <algorithm>

#include "base/messages.h"
#include "lastuser/catch_up_match.h"
#include "lastuser/lastuser_path.h"
#include "runtime/close.h"
#include "runtime/file_errors.h"
#include "runtime/file_in_hand.h"
#include "runtime/path_preparation.h"

namespace trovane {
namespace {

constexpr CallSite kSite = kSiteOpenLastuser;

// The end-of-file byte (Ctrl-Z) that DOS editors and the COPY command leave
// at the end of a text file. The new record replaces it and whatever
// follows it.
constexpr char kEndOfFileByte = 0x1A;
// Only the file's last 128 bytes (one CP/M record, where the custom comes
// from) are searched for it.
constexpr int64_t kEndOfFileSearch = kOldTailSize;

// A step of the open failed: `choice` (ChooseAppendOpen) says what goes
// and what is raised. The file is still being opened, so there is no open
// file to release. A file this run made, and could not open again, is
// removed before the failure is reported; the disk itself looks at the
// file, which it removes only when it is still empty and still the one
// this run made.
[[noreturn]] void FailOpen(Runtime& runtime, const MadeFile& made,
                           const AppendChoice& choice) {
  if (choice.remove_made) RemoveIfMadeEmpty(runtime.platform.disk, made);
  RaiseFileNumber(runtime.platform.disk, runtime.diagnosis, choice.number,
                  choice.cause, kSite);
}

// Reading and writing was refused (`refusal`): whether writing alone would
// be allowed (DOS open mode 21h) tells a file that cannot be read back,
// which the append search needs, from one the access rule names.
[[noreturn]] void TestWriteOnly(Runtime& runtime, const DiskPath& path,
                                const DosError& refusal, const MadeFile& made) {
  Disk& disk = runtime.platform.disk;
  Handle handle = -1;
  DosError error =
      disk.Open(path, Access::kWrite, Sharing::kDenyWrite, &handle);
  // The test handle is given back at once; the report that follows is the
  // one that matters, whatever this close says.
  if (error.ok()) disk.Close(handle);
  FailOpen(runtime, made,
           ChooseAppendOpen(AppendStep::kWriteOnly, error, refusal,
                            runtime.version));
}

// Reading and writing, others may read but not write (DOS open mode 22h).
DosError OpenForAppend(Disk& disk, const DiskPath& path, Handle* handle) {
  return disk.Open(path, Access::kReadWrite, Sharing::kDenyWrite, handle);
}

// The file was not there: make it, empty and with normal attributes. A file
// that another process made in the meantime is left as it is. Says whether
// this run made it (`made`), and which file it made.
void CreateMissing(Runtime& runtime, const DiskPath& path, MadeFile& made) {
  Disk& disk = runtime.platform.disk;
  Handle handle = -1;
  DosError error = disk.CreateNew(path, &handle);
  if (error.ok()) {
    made.here = true;
    made.id = disk.IdOf(handle);
    made.path.Assign(path.Spelled());
    // The creation's handle has no sharing mode; the file is opened again
    // with the right one.
    DosError closed = disk.Close(handle);
    if (!closed.ok()) {
      RemoveIfMadeEmpty(disk, made);
      RaiseFileFailure(runtime, closed, FileOperation::kClose, kSite);
    }
    return;
  }
  AppendChoice choice =
      ChooseAppendOpen(AppendStep::kCreate, error, {}, runtime.version);
  if (choice.next != AppendNext::kOpenCreated) {
    FailOpen(runtime, made, choice);
  }
}

// Opens the file, making it when it is missing; `made` tells whether this
// run made it.
Handle OpenOrCreate(Runtime& runtime, const DiskPath& path, MadeFile& made) {
  Disk& disk = runtime.platform.disk;
  Handle handle = -1;
  DosError error = OpenForAppend(disk, path, &handle);
  if (error.ok()) return handle;
  AppendChoice choice =
      ChooseAppendOpen(AppendStep::kOpen, error, {}, runtime.version);
  if (choice.next == AppendNext::kCreate) {
    CreateMissing(runtime, path, made);
    // The open after the creation, exactly as the first one.
    error = OpenForAppend(disk, path, &handle);
    if (error.ok()) return handle;
    choice =
        ChooseAppendOpen(AppendStep::kOpenCreated, error, {}, runtime.version);
  }
  if (choice.next == AppendNext::kTestWriteOnly) {
    TestWriteOnly(runtime, path, error, made);
  }
  FailOpen(runtime, made, choice);
}

// A positioning or reading failure while the append position is sought: the
// file is open and in progress.
[[noreturn]] void FailPositioning(Runtime& runtime, const DosError& error,
                                  FileOperation operation) {
  RaiseFileFailure(runtime, error, operation, kSite, runtime.files.lastuser);
}

int64_t SeekTo(Runtime& runtime, Handle handle, int64_t offset, SeekFrom from) {
  int64_t position = 0;
  DosError error = runtime.platform.disk.Seek(handle, offset, from, &position);
  if (!error.ok()) FailPositioning(runtime, error, FileOperation::kSeek);
  return position;
}

// Reads from the current position to the end of the file, at most `n` bytes.
Text ReadUpTo(Runtime& runtime, Handle handle, size_t n) {
  Text bytes(n, '\0');
  size_t have = 0;
  while (have < n) {
    size_t got = 0;
    DosError error =
        runtime.platform.disk.Read(handle, bytes.data() + have, n - have, &got);
    if (!error.ok()) FailPositioning(runtime, error, FileOperation::kRead);
    if (got == 0) break;
    have += got;
  }
  bytes.resize(have);
  return bytes;
}

// Where the append starts, and what the file holds from there to its end.
struct AppendPlace {
  int64_t position = 0;
  Text tail;
};

AppendPlace FindAppendPosition(Runtime& runtime, Handle handle) {
  AppendPlace place;
  int64_t size = SeekTo(runtime, handle, 0, SeekFrom::kEnd);
  if (size > 0) {
    int64_t from = std::max<int64_t>(0, size - kEndOfFileSearch);
    SeekTo(runtime, handle, from, SeekFrom::kStart);
    Text last = ReadUpTo(runtime, handle, size_t(size - from));
    // The end as read: the same as `size` unless the file shrank meanwhile.
    size = from + int64_t(last.size());
    size_t mark = last.find(kEndOfFileByte);
    if (mark == Text::npos) {
      place.position = size;
    } else {
      place.position = from + int64_t(mark);
      place.tail = last.substr(mark);
    }
  }
  return place;
}

// Finds the append position, keeps what the file holds from there to its
// end (so that a failed write can put it back), and places the file there.
void PrepareForAppend(Runtime& runtime, OpenFile& file) {
  AppendPlace place = FindAppendPosition(runtime, file.handle);
  const int64_t append = place.position;
  const Text& tail = place.tail;
  SeekTo(runtime, file.handle, append, SeekFrom::kStart);
  file.append_position = append;
  // The tail lies within the last kEndOfFileSearch bytes, so it fits.
  file.append->old_tail.Assign(tail);
  file.append->pending.clear();
  // Only now is the file open for appending: the close writes and commits
  // it, and a failed write puts back what was found above.
  file.output = true;
}

// The Lastuser path prepared and noted as the file in hand; the same for the
// append, the dry run and the listing. The deny-write sharing mode came
// with DOS 3.0; without it the file cannot be kept from other writers.
DiskPath PrepareLastuserPath(Runtime& runtime, const Text& path) {
  if (runtime.version.major < 3) Raise(kAdvancedFeature, kSite);
  return PrepareFileInHand(runtime, kFromMcmailAndTask, path, kSite,
                           LastuserNameStart(path));
}

// How often the look and the open that reads are tried again when another
// file was put in the looked-at one's place between them.
constexpr int kLookTries = 3;

// Looks at the file, then reads it: the place where a transfer would
// append is found in a brief open that reads and denies writing (waiting
// for a busy file as the append's open waits), and the file is read
// through a second open that denies nothing, made while the first still
// holds it. A writer appends, and puts back what a failed write struck,
// only while it holds the file deny-write, so what lies before that place
// stays as it is once the look is over, however long the reading takes;
// no writer waits for the reading, and it announces no write to anyone
// watching the file. Where the host tells files apart, the file read is
// the one looked at. Leaves the reading open as the Lastuser file; answers the
// failure of either open, with nothing open then.
DosError LookAndOpen(Runtime& runtime, const DiskPath& prepared,
                     int64_t* position) {
  Disk& disk = runtime.platform.disk;
  for (int tries = 1;; ++tries) {
    Handle look = -1;
    DosError error =
        disk.Open(prepared, Access::kRead, Sharing::kDenyWrite, &look);
    if (!error.ok()) return error;
    // Taken up as the open file, so that a failing seek or read gives the
    // handle up.
    OpenFile& file = runtime.files.lastuser;
    file.Take(look);
    *position = FindAppendPosition(runtime, look).position;
    Handle read = -1;
    error = disk.Open(prepared, Access::kRead, Sharing::kDenyNone, &read);
    if (error.ok() && !(disk.IdOf(read) == disk.IdOf(look))) {
      // Another file was put in its place meanwhile: the place found
      // means nothing there. Looked at again; in the end it is a file
      // another program keeps busy.
      disk.Close(read);
      error = DosError{kDosAccessDenied, kDosSharingViolation};
      if (tries < kLookTries) {
        CloseFile(runtime, file, kSiteCloseAll);
        continue;
      }
    }
    if (!error.ok()) {
      CloseFile(runtime, file, kSiteCloseAll);
      return error;
    }
    // The look is over: from here on the file is read holding nobody up.
    // A read-only handle has nothing to write back at its close.
    disk.Close(look);
    file.handle = read;
    return {};
  }
}

// Whether the disk has room for `bytes` more at the end of the file,
// which holds `size` (Disk::CheckRoom), once the file is closed again. No
// room is raised as the transfer's write meets it, at the close at the end
// of the run.
void CheckRoom(Runtime& runtime, const AppendCheck& check, int64_t size,
               int64_t bytes) {
  if (!runtime.platform.disk
           .CheckRoom(check.prepared, size, bytes, !check.exists)
           .ok()) {
    Raise(kDiskFull, kSiteCloseAll);
  }
}

AppendChoice Next(AppendNext next) {
  return {next, 0, false, {}};
}

AppendChoice Fail(int number, const DosError& cause, bool remove_made = false) {
  return {AppendNext::kFail, number, remove_made, cause};
}

}  // namespace

AppendChoice ChooseAppendOpen(AppendStep step, const DosError& error,
                              const DosError& refusal, DosVersion version) {
  // A failed open's number: the rules every open keeps (device level, no
  // handle, no memory), then `number`.
  auto open_number = [&](const DosError& failure, int number) {
    return ChooseFileFailure(failure, FileOperation::kOpen, version, number)
        .number;
  };
  bool device_level = error.critical >= 0;
  switch (step) {
    case AppendStep::kOpen:
      if (device_level) return Fail(open_number(error, kPathFileAccess), error);
      switch (error.code) {
        case kDosPathNotFound:
          return Fail(open_number(error, kPathNotFound), error);
        case kDosAccessDenied: return Next(AppendNext::kTestWriteOnly);
        case kDosFileNotFound: return Next(AppendNext::kCreate);
        default: return Fail(open_number(error, kPathFileAccess), error);
      }
    case AppendStep::kCreate:
    case AppendStep::kCheckCreate:
      if (device_level) return Fail(open_number(error, kPathFileAccess), error);
      if (error.code == kDosFileExists) {
        return Next(AppendNext::kOpenCreated);
      }
      if (error.extended == kDosCannotMakeDirEntry) {
        return Fail(open_number(error, kTooManyFiles), error);
      }
      if (error.code == kDosFileNotFound) {
        return Fail(open_number(error, kFileNotFound), error);
      }
      return Fail(open_number(error, kPathFileAccess), error);
    case AppendStep::kOpenCreated: {
      if (error.code == kDosAccessDenied) {
        return Next(AppendNext::kTestWriteOnly);
      }
      bool remove = !IsSharingRefusal(error);
      if (!device_level && error.code == kDosFileNotFound) {
        return Fail(open_number(error, kFileNotFound), error, remove);
      }
      return Fail(open_number(error, kPathFileAccess), error, remove);
    }
    case AppendStep::kWriteOnly:
      if (error.ok()) {
        // Writing alone is allowed. A refusal that named another holder,
        // who has let the file go in between (another run of this program
        // finishing, say), says the file was busy; any other says it
        // cannot be read back, which the append search needs.
        if (IsSharingRefusal(refusal)) {
          return Fail(open_number(refusal, AccessRuleNumber(refusal, version)),
                      refusal);
        }
        return Fail(kPathFileAccess, {}, true);
      }
      // The file that another holder kept is gone now: its holder deleted
      // it while the run waited. That holder's refusal is what stands, not
      // the missing name it left.
      if (IsSharingRefusal(refusal) && !device_level &&
          (error.code == kDosFileNotFound || error.code == kDosPathNotFound)) {
        return Fail(open_number(refusal, AccessRuleNumber(refusal, version)),
                    refusal);
      }
      // Writing alone is refused too: the access rule names the cause.
      return Fail(open_number(error, AccessRuleNumber(error, version)), error,
                  !IsSharingRefusal(refusal) && !IsSharingRefusal(error));
  }
  return Fail(kPathFileAccess, error);
}

AppendCheck CheckLastuserFile(Runtime& runtime, const Text& path, int64_t bytes,
                              RecordVisitor* visitor) {
  AppendCheck check;
  check.prepared = PrepareLastuserPath(runtime, path);
  const DiskPath& prepared = check.prepared;
  Disk& disk = runtime.platform.disk;
  const DosVersion version = runtime.version;
  // The append's open for reading and writing, in two questions: whether
  // it could write (asked first, as that open meets a read-only file
  // before any other holder), and the look and the open that reads.
  DosError error = disk.CheckWriteAccess(prepared);
  bool writable = error.ok();
  // A missing file or directory: the open's own answer tells which (the
  // attributes' call of DOSBox answers 02h for both).
  if (writable || error.code == kDosFileNotFound ||
      error.code == kDosPathNotFound) {
    error = LookAndOpen(runtime, prepared, &check.position);
  }
  AppendStep step = AppendStep::kOpen;
  if (!error.ok() &&
      ChooseAppendOpen(step, error, {}, version).next == AppendNext::kCreate) {
    // Missing: what the creation would meet, without making anything.
    const DosError created = disk.CheckNewFile(prepared);
    if (created.ok()) {
      CheckRoomFor(runtime, check, bytes);
      return check;
    }
    const AppendChoice choice =
        ChooseAppendOpen(AppendStep::kCheckCreate, created, {}, version);
    if (choice.next != AppendNext::kOpenCreated) {
      FailOpen(runtime, {}, choice);
    }
    // A name is there already (a link that leads nowhere, a name in
    // another case): the creation would fail, and the append open it
    // again. Whether it could write there the write check has said.
    step = AppendStep::kOpenCreated;
    error = LookAndOpen(runtime, prepared, &check.position);
  }
  if (!error.ok()) {
    AppendChoice choice = ChooseAppendOpen(step, error, {}, version);
    DosError test = error;
    if (choice.next == AppendNext::kTestWriteOnly) {
      // The append's write-only test is answered by the write check:
      // passed, or refused as the open for reading and writing was.
      if (writable) test = {};
      choice = ChooseAppendOpen(AppendStep::kWriteOnly, test, error, version);
    }
    FailOpen(runtime, {}, choice);
  }
  check.exists = true;
  check.walk =
      WalkRecords(runtime, check.position, visitor, {}, visitor != nullptr);
  // The append writes from its position on, over the end-of-file mark and
  // what follows it: only what goes past the file's end needs room. (The
  // walk has read up to the position; a failing seek leaves it there.)
  check.size = check.position;
  disk.Seek(runtime.files.lastuser.handle, 0, SeekFrom::kEnd, &check.size);
  CloseFile(runtime, runtime.files.lastuser, kSiteCloseAll);
  CheckRoomFor(runtime, check, bytes);
  return check;
}

void CheckRoomFor(Runtime& runtime, const AppendCheck& check, int64_t bytes) {
  CheckRoom(runtime, check, check.size,
            std::max<int64_t>(0, check.position + bytes - check.size));
}

RecordWalk ListLastuserFile(Runtime& runtime, const Text& path,
                            RecordSink& sink) {
  const DiskPath prepared = PrepareLastuserPath(runtime, path);
  int64_t end = 0;
  DosError error = LookAndOpen(runtime, prepared, &end);
  if (!error.ok()) {
    RaiseFileFailure(runtime, error, FileOperation::kOpenForInput, kSite);
  }
  RecordWalk walk = WalkRecords(runtime, end, &sink);
  CloseFile(runtime, runtime.files.lastuser, kSiteCloseAll);
  sink.Flush();
  return walk;
}

RecordWalk WalkLastuserFileAhead(Runtime& runtime, const Text& path,
                                 RecordVisitor& visitor) {
  const DiskPath prepared = PrepareLastuserPath(runtime, path);
  int64_t end = 0;
  // Whatever keeps the file from being read here, the append's own open
  // meets again and answers.
  if (!LookAndOpen(runtime, prepared, &end).ok()) return {};
  RecordWalk walk = WalkRecords(runtime, end, &visitor, {}, true);
  CloseFile(runtime, runtime.files.lastuser, kSiteCloseAll);
  return walk;
}

RecordWalk WalkHeldRecords(Runtime& runtime, RecentRecords& records,
                           const RecordWalk& ahead) {
  OpenFile& file = runtime.files.lastuser;
  RecordWalk from = ahead;
  if (ahead.whole_end > file.append_position) {
    // The file was cut or replaced since the look: read from its start.
    records.Clear();
    from = {};
  }
  RecordWalk walk =
      WalkRecords(runtime, file.append_position, &records, from, true);
  SeekTo(runtime, file.handle, file.append_position, SeekFrom::kStart);
  return walk;
}

void OpenLastuserFile(Runtime& runtime, const Text& path) {
  const DiskPath prepared = PrepareLastuserPath(runtime, path);
  OpenFile& file = runtime.files.lastuser;
  MadeFile& made = file.append->made;
  made.here = false;
  Handle handle = OpenOrCreate(runtime, prepared, made);
  // Until the append position is known the file is a plain one: a failure
  // now closes the handle and writes nothing (and removes the file again
  // when this run made it).
  file.Take(handle, made.here);
  PrepareForAppend(runtime, file);
}
}  // namespace trovane
