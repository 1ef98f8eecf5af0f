#include "driver/assembler.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  quarl::Assembler a;
  return quarl::quarlmain(a, argc, argv);
}
