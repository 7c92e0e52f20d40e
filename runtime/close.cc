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
  // The put-back changes the file too: the close commits it.
  file.committed = false;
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

// A write in a section held from signals. Bytes of the run are in the
// file when the disk took any, and may be when the write was refused; a
// full disk that took none left it as it was, whether or not it can be
// cut back afterwards.
DosError WriteWithin(Disk& disk, OpenFile& file, const char* bytes, size_t size,
                     bool* fell_short) {
  size_t written = 0;
  DosError error = disk.Write(file.handle, bytes, size, &written);
  if (!error.ok() || written > 0) file.written = true;
  file.committed = false;
  *fell_short = error.ok() && written < size;
  return error;
}

// The end of a held section: after a failure the file is put back before
// the signals are let in, so that it is whole whatever a signal then does;
// then the failure is raised. A short write is "Disk full" with the file
// closed at once, so the close step has nothing more to do with it; a
// refusal goes by the file rules, releasing the file when it is
// `in_progress` (being closed).
void EndSection(Runtime& runtime, OpenFile& file, const DosError& error,
                FileOperation operation, bool fell_short, CallSite site,
                bool in_progress) {
  if (fell_short || !error.ok()) RestoreOldContents(runtime, file);
  runtime.platform.system.LetSignalsIn();
  if (fell_short) {
    file.Release(runtime.platform.disk);
    Raise(kDiskFull, site);
  }
  if (!error.ok()) {
    if (in_progress) RaiseFileFailure(runtime, error, operation, site, file);
    RaiseFileFailure(runtime, error, operation, site);
  }
}

// Hands the pending output to the disk and, for a close, commits it: one
// section that no signal of the host enters, so that a signal that would
// end the run (a shutdown's SIGTERM, a hang-up) can stop neither a write
// half-way (the kernel ends a write that crosses a page when one arrives)
// nor a put-back before it is done. The file is whole at the section's
// end, the output in or the file as it was; a signal that came meanwhile
// acts then, before anything is raised. A write that is refused or falls
// short, or a commit that is refused, puts the file back as it was when
// it was opened, then raises (EndSection). The buffer is emptied first
// (its bytes stay where they are for the write): output whose writing
// failed is never tried again.
void HandPendingToDisk(Runtime& runtime, OpenFile& file, CallSite site,
                       bool in_progress, bool commit) {
  Disk& disk = runtime.platform.disk;
  FixedBytes<kWriteBufferSize>& pending = file.append->pending;
  const size_t size = pending.size();
  pending.clear();
  DosError error;
  FileOperation operation = FileOperation::kWrite;
  bool fell_short = false;
  // Nothing to write and nothing to commit: no section.
  if (size == 0 && (!commit || file.committed)) return;
  runtime.platform.system.HoldSignals();
  if (size > 0)
    error = WriteWithin(disk, file, pending.data(), size, &fell_short);
  if (commit && error.ok() && !fell_short && !file.committed) {
    // The record must survive a power cut once the run has said it is done.
    error = disk.Commit(file.handle);
    operation = FileOperation::kCommit;
  }
  EndSection(runtime, file, error, operation, fell_short, site, in_progress);
}

}  // namespace

void WritePending(Runtime& runtime, OpenFile& file, CallSite site,
                  bool in_progress) {
  if (file.append->pending.empty()) return;
  HandPendingToDisk(runtime, file, site, in_progress, /*commit=*/false);
}

void WriteHeld(Runtime& runtime, OpenFile& file, const Text& bytes,
               CallSite site) {
  if (!file.in_block) {
    runtime.platform.system.HoldSignals();
    file.in_block = true;
  }
  bool fell_short = false;
  const DosError error = WriteWithin(runtime.platform.disk, file, bytes.data(),
                                     bytes.size(), &fell_short);
  file.block_bytes += int64_t(bytes.size());
  if (!error.ok() || fell_short) {
    file.in_block = false;
    EndSection(runtime, file, error, FileOperation::kWrite, fell_short, site,
               /*in_progress=*/false);
  }
}

void EndBlock(Runtime& runtime, OpenFile& file, bool keep, CallSite site) {
  if (!file.in_block) return;
  file.in_block = false;
  const int64_t block_bytes = file.block_bytes;
  file.block_bytes = 0;
  DosError error;
  if (keep) {
    error = runtime.platform.disk.Commit(file.handle);
    if (error.ok()) {
      // In and committed: a failure from here on puts back only what
      // follows, and the file the run made is one that holds records now.
      file.append_position += block_bytes;
      file.append->old_tail.clear();
      file.append->made.here = false;
      file.committed = true;
    }
  } else {
    RestoreOldContents(runtime, file);
  }
  EndSection(runtime, file, error, FileOperation::kCommit, false, site, false);
}

void CloseFile(Runtime& runtime, OpenFile& file, CallSite site) {
  Disk& disk = runtime.platform.disk;
  // A block cut short by a failure elsewhere goes again.
  EndBlock(runtime, file, /*keep=*/false, site);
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
