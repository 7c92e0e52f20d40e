#include "runtime/close.h"

#include "base/messages.h"
#include "runtime/file_errors.h"

namespace trovane {

namespace {

// The put-back failed before the file's length could be looked at: said
// on standard error with the report, where bytes of the run may be in it.
bool PutBackFailed(Diagnosis& diagnosis, const OpenFile& file,
                   int64_t old_size) {
  if (file.written) diagnosis.NoteUncut(-1, old_size);
  return false;
}

}  // namespace

bool RestoreOldContents(Runtime& runtime, OpenFile& file) {
  Disk& disk = runtime.platform.disk;
  const FixedBytes<kOldTailSize>& old_tail = file.append->old_tail;
  const int64_t expected =
      file.append_position + static_cast<int64_t>(old_tail.size());
  int64_t position = 0;
  if (!disk.Seek(file.handle, file.append_position, SeekFrom::kStart, &position)
           .ok()) {
    return PutBackFailed(runtime.diagnosis, file, expected);
  }
  size_t written = 0;
  if (!old_tail.empty()) {
    if (!disk.Write(file.handle, old_tail.data(), old_tail.size(), &written)
             .ok() ||
        written != old_tail.size()) {
      return PutBackFailed(runtime.diagnosis, file, expected);
    }
  }
  if (!disk.Truncate(file.handle).ok()) {
    return PutBackFailed(runtime.diagnosis, file, expected);
  }
  // The cut is a write of 0 bytes on DOS, which a disk may take without
  // shrinking the file (DOSBox's FAT drive does so): only the size tells.
  int64_t size = 0;
  if (disk.Seek(file.handle, 0, SeekFrom::kEnd, &size).ok() &&
      size != expected) {
    runtime.diagnosis.NoteUncut(size, expected);
    return false;
  }
  file.written = false;
  return true;
}

namespace {

// Hands the pending output to the disk and, for a close, commits it: one
// section that no signal of the host enters, so that a signal that would
// end the run (a shutdown's SIGTERM, a hang-up) can stop neither a write
// half-way (the kernel ends a write that crosses a page when one arrives)
// nor a put-back before it is done. The file is whole at the section's
// end, the output in or the file as it was; a signal that came meanwhile
// acts then, before anything is raised. A write that is refused or falls
// short, or a commit that is refused, puts the file back as it was when
// it was opened, then raises: a short write is "Disk full" with the file
// closed at once; a refusal goes by the file rules, releasing the file
// when it is `in_progress` (being closed).
void HandPendingToDisk(Runtime& runtime, OpenFile& file, CallSite site,
                       bool in_progress, bool commit) {
  System& system = runtime.platform.system;
  Disk& disk = runtime.platform.disk;
  FixedBytes<kWriteBufferSize>& pending = file.append->pending;
  const size_t size = pending.size();
  DosError error;
  FileOperation operation = FileOperation::kWrite;
  bool fell_short = false;
  system.HoldSignals();
  if (size > 0) {
    size_t written = 0;
    error = disk.Write(file.handle, pending.data(), size, &written);
    // Emptied before anything is raised: output whose writing failed is
    // never tried again.
    pending.clear();
    // Bytes of the run are in the file when the disk took any, and may be
    // when the write was refused; a full disk that took none left it as it
    // was, whether or not it can be cut back afterwards.
    if (!error.ok() || written > 0) file.written = true;
    fell_short = error.ok() && written < size;
  }
  if (commit && error.ok() && !fell_short) {
    // The record must survive a power cut once the run has said it is done.
    error = disk.Commit(file.handle);
    operation = FileOperation::kCommit;
  }
  if (fell_short || !error.ok()) RestoreOldContents(runtime, file);
  system.LetSignalsIn();
  if (fell_short) {
    // The disk took less than it was given: the disk is full. The file is
    // closed at once, so the close step has nothing more to do with it.
    file.Release(disk);
    Raise(kDiskFull, site);
  }
  if (!error.ok()) {
    if (in_progress) RaiseFileFailure(runtime, error, operation, site, file);
    RaiseFileFailure(runtime, error, operation, site);
  }
}

}  // namespace

void WritePending(Runtime& runtime, OpenFile& file, CallSite site,
                  bool in_progress) {
  if (file.append->pending.empty()) return;
  HandPendingToDisk(runtime, file, site, in_progress, /*commit=*/false);
}

void CloseFile(Runtime& runtime, OpenFile& file, CallSite site) {
  Disk& disk = runtime.platform.disk;
  if (file.output) {
    HandPendingToDisk(runtime, file, site, /*in_progress=*/true,
                      /*commit=*/true);
  }
  // Written and committed: the record is in, whatever the close says.
  runtime.diagnosis.NoteRecordIn(file.output && file.written);
  DosError error = disk.Close(file.handle);
  if (!error.ok()) {
    RaiseFileFailure(runtime, error, FileOperation::kClose, site, file);
  }
  runtime.diagnosis.NoteRecordIn(false);
  // A file the run made and closes with nothing written to it (the fatal
  // stop's close step, after a failure before the record) goes again; at
  // the normal end the record is in it. The file is forgotten first, so
  // that whatever the removal meets, it is not closed twice.
  const bool remove = file.MadeAndEmpty();
  file.Forget();
  if (remove) RemoveIfMadeEmpty(disk, file.append->made);
}

void CloseAll(Runtime& runtime, CallSite site) {
  for (int i = 0; i < OpenFiles::kCount; ++i) {
    OpenFile& file = *runtime.files.InClosingOrder(i);
    if (file.open) CloseFile(runtime, file, site);
  }
  // Every file is done with: a failure from here on is none of theirs.
  runtime.in_hand.Forget();
}

void WriteBytes(Runtime& runtime, OpenFile& file, const Text& bytes,
                CallSite site) {
  size_t at = 0;
  while (at < bytes.size()) {
    auto& pending = file.append->pending;
    at += pending.Append(bytes.data() + at, bytes.size() - at);
    // A write in the middle of the run is not part of a close, so the file
    // is not in progress if it fails.
    if (pending.full()) {
      WritePending(runtime, file, site, /*in_progress=*/false);
    }
  }
}

}  // namespace trovane
