// The parser layer of a run: the statements, on top of the macros. What a
// statement hands on (its line record, an org, a defs, a listing control)
// goes to the run's sink, which the driver composes for each pass.
#pragma once

#include <cstdint>
#include <string_view>

#include "macros/layer.h"
#include "parser/parser.h"

namespace quarl {

struct ParseLayer : MacroLayer {
  StatementState stmt;
  EmitBuffer emit;
  RecoveryState recovery;
  ParseStacks stacks;
};

}  // namespace quarl
