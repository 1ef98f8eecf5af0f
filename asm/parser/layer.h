// The parser layer of a run: the statements, on top of the macros. What a
// statement hands on to the writers above it (the listing and the object)
// goes through the virtual operations here.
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

  // Pass 2: a statement's line, to be listed and its bytes written.
  virtual void writeline(const LineRecord& r) { (void)r; }
  // Every statement's end, in both passes: an embedding may count them
  // (the fuzzer bounds the work of one input so).
  virtual void statementend() {}
  // org from the current address (loccnt not yet moved, with the wraps it
  // made: one past FFFFh is 10000h) to to.
  virtual void writeorg(std::int64_t from, std::uint16_t to) { (void)from, (void)to; }
  // defs of n bytes, after its line went to writeline.
  virtual void writedefs(std::int16_t n) { (void)n; }
  // A listing control (list, eject, space, and the list switches) with its
  // operand, in pass 2.
  virtual void listcontrol(int op, int n) { (void)op, (void)n; }
  // The title page headers carry from the next header on.
  virtual void listtitle(std::string_view title) { (void)title; }
};

}  // namespace quarl
