#include "lastuser/lastuser_file.h"

#include <algorithm>

#include "base/messages.h"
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

// What this run made: nothing, or the file it created, as the host tells
// files apart.
struct Made {
  bool here = false;
  FileId id;
};

// A file this run made, and could not open again, is removed before the
// failure is reported. The disk itself looks at the file, which it removes
// only when it is still empty and still the one this run made.
void RemoveMade(Runtime& runtime, const Text& path, const Made& made) {
  if (made.here) runtime.platform.disk.DeleteMadeFile(path, made.id);
}

// A step of the open failed: `choice` (runtime/file_errors.h) says what
// goes and what is raised. The file is still being opened, so there is no
// channel to release.
[[noreturn]] void FailOpen(Runtime& runtime, const Text& path, const Made& made,
                           const AppendChoice& choice, const DosError& error,
                           const DosError& refusal = {}) {
  if (choice.remove_made) RemoveMade(runtime, path, made);
  switch (choice.report) {
    case AppendReport::kStep:
      RaiseFileFailure(runtime, error, FileOperation::kOpen, kSite,
                       /*in_progress=*/0, choice.number);
    case AppendReport::kRefusal:
      RaiseFileFailure(runtime, refusal, FileOperation::kOpen, kSite,
                       /*in_progress=*/0, choice.number);
    case AppendReport::kNone: break;
  }
  Raise(choice.number, kSite);
}

// Reading and writing was refused (`refusal`): whether writing alone would
// be allowed (DOS open mode 21h) tells a file that cannot be read back,
// which the append search needs, from one the access rule names.
[[noreturn]] void TestWriteOnly(Runtime& runtime, const Text& path,
                                const DosError& refusal, const Made& made) {
  Disk& disk = runtime.platform.disk;
  Handle handle = -1;
  DosError error =
      disk.Open(path, Access::kWrite, Sharing::kDenyWrite, &handle);
  // The test handle is given back at once; the report that follows is the
  // one that matters, whatever this close says.
  if (error.ok()) disk.Close(handle);
  FailOpen(
      runtime, path, made,
      ChooseAppendOpen(AppendStep::kWriteOnly, error, refusal, runtime.version),
      error, refusal);
}

// Reading and writing, others may read but not write (DOS open mode 22h).
DosError OpenForAppend(Disk& disk, const Text& path, Handle* handle) {
  return disk.Open(path, Access::kReadWrite, Sharing::kDenyWrite, handle);
}

// The file was not there: make it, empty and with normal attributes. A file
// that another process made in the meantime is left as it is. Says whether
// this run made it, and which file it made.
Made CreateMissing(Runtime& runtime, const Text& path) {
  Disk& disk = runtime.platform.disk;
  Handle handle = -1;
  DosError error = disk.CreateNew(path, &handle);
  if (error.ok()) {
    Made made{true, disk.IdOf(handle)};
    // The creation's handle has no sharing mode; the file is opened again
    // with the right one.
    DosError closed = disk.Close(handle);
    if (!closed.ok()) {
      RemoveMade(runtime, path, made);
      RaiseFileFailure(runtime, closed, FileOperation::kClose, kSite,
                       /*in_progress=*/0);
    }
    return made;
  }
  AppendChoice choice =
      ChooseAppendOpen(AppendStep::kCreate, error, {}, runtime.version);
  if (choice.next != AppendNext::kOpenCreated) {
    FailOpen(runtime, path, {}, choice, error);
  }
  return {};
}

// Opens the file, making it when it is missing; `made` tells whether this
// run made it.
Handle OpenOrCreate(Runtime& runtime, const Text& path, Made* made) {
  Disk& disk = runtime.platform.disk;
  Handle handle = -1;
  DosError error = OpenForAppend(disk, path, &handle);
  if (error.ok()) return handle;
  AppendChoice choice =
      ChooseAppendOpen(AppendStep::kOpen, error, {}, runtime.version);
  if (choice.next == AppendNext::kCreate) {
    *made = CreateMissing(runtime, path);
    // The open after the creation, exactly as the first one.
    error = OpenForAppend(disk, path, &handle);
    if (error.ok()) return handle;
    choice =
        ChooseAppendOpen(AppendStep::kOpenCreated, error, {}, runtime.version);
  }
  if (choice.next == AppendNext::kTestWriteOnly) {
    TestWriteOnly(runtime, path, error, *made);
  }
  FailOpen(runtime, path, *made, choice, error);
}

// A positioning or reading failure while the append position is sought: the
// file is open on the channel and in progress.
[[noreturn]] void FailPositioning(Runtime& runtime, const DosError& error,
                                  FileOperation operation) {
  RaiseFileFailure(runtime, error, operation, kSite, kFileChannel);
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
void PrepareForAppend(Runtime& runtime, Channel& channel) {
  AppendPlace place = FindAppendPosition(runtime, channel.handle);
  const int64_t append = place.position;
  const Text& tail = place.tail;
  SeekTo(runtime, channel.handle, append, SeekFrom::kStart);
  channel.append_position = append;
  // The tail lies within the last kEndOfFileSearch bytes, so it fits.
  runtime.channels.OldTail().Assign(tail);
  runtime.channels.Pending().clear();
  // Only now is the channel an output channel: the close writes and commits
  // it, and a failed write puts back what was found above.
  channel.output = true;
}

// The file open on `handle` as channel 1, a plain channel (not an output
// one): a failure, or the close, closes the handle and writes nothing.
void AttachPlainChannel(Runtime& runtime, Handle handle) {
  Channel channel;
  channel.handle = handle;
  runtime.channels.Attach(kFileChannel, channel);
}

// The Lastuser path prepared and noted as the file in hand; the same for the
// append, the dry run and the listing. The deny-write sharing mode came
// with DOS 3.0; without it the file cannot be kept from other writers.
Text PrepareLastuserPath(Runtime& runtime, const Text& path) {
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
// the one looked at. Leaves the reading open on channel 1; answers the
// failure of either open, with nothing open then.
DosError LookAndOpen(Runtime& runtime, const Text& prepared,
                     int64_t* position) {
  Disk& disk = runtime.platform.disk;
  for (int tries = 1;; ++tries) {
    Handle look = -1;
    DosError error =
        disk.Open(prepared, Access::kRead, Sharing::kDenyWrite, &look);
    if (!error.ok()) return error;
    // On the channel, so that a failing seek or read gives the handle up.
    AttachPlainChannel(runtime, look);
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
        CloseChannel(runtime, kFileChannel, kSiteCloseAll);
        continue;
      }
    }
    if (!error.ok()) {
      CloseChannel(runtime, kFileChannel, kSiteCloseAll);
      return error;
    }
    // The look is over: from here on the file is read holding nobody up.
    // A read-only handle has nothing to write back at its close.
    disk.Close(look);
    runtime.channels.Get(kFileChannel).handle = read;
    return {};
  }
}

}  // namespace

AppendCheck CheckLastuserFile(Runtime& runtime, const Text& path) {
  AppendCheck check;
  check.prepared = PrepareLastuserPath(runtime, path);
  const Text& prepared = check.prepared;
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
    if (created.ok()) return check;
    const AppendChoice choice =
        ChooseAppendOpen(AppendStep::kCheckCreate, created, {}, version);
    if (choice.next != AppendNext::kOpenCreated) {
      FailOpen(runtime, prepared, {}, choice, created);
    }
    // A name is there already (a link that leads nowhere, a name in
    // another case): the creation would fail, and the append open it
    // again.
    step = AppendStep::kOpenCreated;
    writable = disk.CheckWriteAccess(prepared).ok();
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
    FailOpen(runtime, prepared, {}, choice, test, error);
  }
  check.exists = true;
  check.walk = WalkRecords(runtime, check.position, nullptr);
  CloseChannel(runtime, kFileChannel, kSiteCloseAll);
  return check;
}

RecordWalk ListLastuserFile(Runtime& runtime, const Text& path,
                            RecordSink& sink) {
  const Text prepared = PrepareLastuserPath(runtime, path);
  int64_t end = 0;
  DosError error = LookAndOpen(runtime, prepared, &end);
  if (!error.ok()) {
    RaiseFileFailure(runtime, error, FileOperation::kOpenForInput, kSite,
                     /*in_progress=*/0);
  }
  RecordWalk walk = WalkRecords(runtime, end, &sink);
  CloseChannel(runtime, kFileChannel, kSiteCloseAll);
  sink.Flush();
  return walk;
}

void OpenLastuserFile(Runtime& runtime, const Text& path) {
  const Text prepared = PrepareLastuserPath(runtime, path);
  Made made_here;
  Handle handle = OpenOrCreate(runtime, prepared, &made_here);
  // Until the append position is known the channel is a plain one: a
  // failure now closes the handle and writes nothing (and removes the file
  // again when this run made it).
  Channel channel;
  channel.handle = handle;
  channel.created = made_here.here;
  if (made_here.here) channel.made_id = made_here.id;
  runtime.channels.Attach(kFileChannel, channel);
  runtime.channels.MadePath().Assign(made_here.here ? prepared : Text());
  PrepareForAppend(runtime, runtime.channels.Get(kFileChannel));
}
}  // namespace trovane
