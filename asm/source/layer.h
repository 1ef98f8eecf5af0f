// The source layer of a run: the reader (files, macro bodies, inserted
// text), the lexer and the conditional sections, on top of the symbols.
#pragma once

#include <string_view>

#include "source/cond.h"
#include "source/expand.h"
#include "source/lexer.h"
#include "source/source.h"
#include "symbols/layer.h"

namespace quarl {

struct SourceLayer : SymbolLayer {
  SourceState src;
  LexState lex;
  CondState cond;
  Expansion exp;

  // Messages name the current file and line, and -S shows the line.
  std::string_view placefile() const override;
  long placeline() const override;
  std::string_view placetext() const override;

  // Reading entered or left an include file (pass 2): the listing may
  // mark the place with the file's name.
  virtual void filebanner(std::string_view name) { (void)name; }
};

// What decides whether the line being read is listed, as the reader and
// the conditional sections see it.
struct ReadState {
  bool skipping = false;   // inside a false if section
  bool listoff = false;    // the list statement switched listing off
  bool expanding = false;  // the line comes from a macro body
};
ReadState readstate(const SourceLayer& a);

}  // namespace quarl
