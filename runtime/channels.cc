/*
 * Scans the slots upward from 1, leaving 0 to mean none open.
 */
#include "runtime/channels.h"

namespace trovane {

bool Channels::AnyOpen() const {
  return FirstOpen() != 0;
}

int Channels::FirstOpen() const {
  for (int n = 1; n <= kCount; ++n) {
    if (slots_[n]) return n;
  }
  return 0;
}

}  // namespace trovane
