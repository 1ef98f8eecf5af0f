// One run of the assembler: every piece of state that lives for one
// assembly, one member per subsystem. Nothing of a run is global, so a test
// or the fuzzer can assemble many sources in one process.
#pragma once

#include <cstdio>

#include "driver/options.h"
#include "macros/macros.h"
#include "output/errors.h"
#include "output/listing.h"
#include "output/object.h"
#include "parser/parser.h"
#include "source/lexer.h"
#include "source/source.h"
#include "symbols/items.h"
#include "symbols/symfile.h"

namespace quarl {

struct Assembler {
  // Until the options are read, fatal messages list to standard output.
  Assembler() { list.stream = out; }

  std::FILE* out = stdout;     // standard output
  std::FILE* errout = stderr;  // standard error
  // An embedding that runs untrusted sources (the fuzzer) switches this off
  // so that no wsym name can write a file.
  bool symfilewrites = true;
  int pass2 = 0;

  Options opt;
  SourceState src;
  LexState lex;
  ItemTable items;
  SymfileState sym;
  StatementState stmt;
  CondState cond;
  MacroState mac;
  ObjectState obj;
  ListingState list;
  ErrorState err;
};

}  // namespace quarl
