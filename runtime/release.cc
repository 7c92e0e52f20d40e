/*
 * Releases a channel and has its file deleted if the run created it and wrote nothing to it,
 * working from a copy taken while the channel was still known.
 */
#include "runtime/release.h"

namespace trovane {

MadeFile MadeFileOf(const Channels& channels, int number) {
  const Channel& channel = channels.Get(number);
  MadeFile file;
  file.empty = channel.created && !channel.written;
  if (file.empty) {
    file.path = channels.MadePath();
    file.id = channel.made_id;
  }
  return file;
}

void RemoveIfMadeEmpty(Runtime& runtime, const MadeFile& file) {
  if (file.empty) {
    runtime.platform.disk.DeleteMadeFile(Text(file.path.view()), file.id);
  }
}

void ReleaseChannel(Runtime& runtime, int channel, bool close_handle) {
  if (channel <= 0 || !runtime.channels.IsOpen(channel)) return;
  // Forget ends the channel's record, so what the close and the removal need is copied out first.
  Handle handle = runtime.channels.Get(channel).handle;
  MadeFile made = MadeFileOf(runtime.channels, channel);
  runtime.channels.Forget(channel);
  if (close_handle) runtime.platform.disk.Close(handle);
  // Closed first: DOS deletes no file that is open.
  RemoveIfMadeEmpty(runtime, made);
}

}  // namespace trovane
