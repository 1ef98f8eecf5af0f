// One run of the assembler: every piece of state that lives for one
// assembly, layer on layer (diagnostics, symbols, source, macros, parser,
// output), each layer's state its own, and the consumers each pass hands
// its lines and events to. Nothing of a run is global, so a test or the
// fuzzer can assemble many sources in one process.
#pragma once

#include <vector>

#include "driver/options.h"
#include "output/layer.h"

namespace quarl {

struct Assembler : OutputLayer {
  // Until the options are read, fatal messages list to standard output.
  Assembler() {
    setliststream(list, out);
    sink = &listingone;
  }

  // An embedding that runs untrusted sources (the fuzzer) switches this off
  // so that no wsym name can write a file.
  bool symfilewrites = true;
  // An embedding that only consumes the run (an editor, a test) switches
  // this off: no object, listing or make rule is created, though the run
  // is the same.
  bool outputs = true;
  // Consumers an embedding adds: each gets both passes' events, after the
  // run's own writers (pass tells which pass).
  std::vector<Sink*> consumers;

  // The run's own consumers.
  ListingSink listing{*this};
  ListingPassOne listingone{listing};
  ObjectSink object{*this};
  PassOneFlags passoneflags{*this};
  PassTwoFlags passtwoflags{*this};
};

}  // namespace quarl
