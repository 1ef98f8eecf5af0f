#include "driver/assembler.h"
#include "driver/run.h"
#include "platform/hostfile.h"

int main(int argc, char** argv) {
  // Before anything is opened: a file given the number of a closed
  // standard stream would take the messages or the listing meant for it.
  if (!quarl::openstdstreams()) return 1;
  quarl::Assembler a;
  return quarl::quarlmain(a, argc, argv);
}
