#include "base/failure.h"

#include <cstdio>

namespace trovane {

std::string FormatCallSite(CallSite site) {
  char buffer[10];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", site.segment, site.offset);
  return buffer;
}

void Raise(int number, CallSite site) {
  throw Failure{number, site};
}

}  // namespace trovane
