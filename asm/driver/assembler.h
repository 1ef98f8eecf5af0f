// One run of the assembler: every piece of state that lives for one
// assembly, layer on layer (diagnostics, symbols, source, macros, parser,
// output), each layer's state its own. Nothing of a run is global, so a
// test or the fuzzer can assemble many sources in one process.
#pragma once

#include "driver/options.h"
#include "output/layer.h"

namespace quarl {

struct Assembler : OutputLayer {
  // Until the options are read, fatal messages list to standard output.
  Assembler() { setliststream(list, out); }

  // An embedding that runs untrusted sources (the fuzzer) switches this off
  // so that no wsym name can write a file.
  bool symfilewrites = true;
};

}  // namespace quarl
