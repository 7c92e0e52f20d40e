// The program on whichever machine the build chose.
#include "app/program.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  return trovane::RunOnHost(argc, argv, trovane::RunOnPlatform);
}
