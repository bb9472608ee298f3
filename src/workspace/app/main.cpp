// vidmoor: the windowed converter. It reads no arguments.
#include "workspace/app/program.h"

int main(int argc, char** argv) {
  return vm::RunVidmoor(argc, argv);
}
