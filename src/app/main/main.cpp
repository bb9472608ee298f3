// vidmoor: the windowed converter. Files named on its command line go to the list (to the
// running copy's list when one runs).
#include "app/main/program.h"

int main(int argc, char** argv) {
  return vm::RunVidmoor(argc, argv);
}
