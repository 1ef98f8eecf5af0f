// Conditional assembly as the lexer sees it: whether lines are skipped.
#pragma once

#include "parser/parser.h"

namespace quarl {

struct Assembler;

constexpr char kMsgTooManyIfs[] = "Too many ifs";

// Lines are skipped while the top of the condition stack is non-zero.
inline bool skipping(const CondState& c) { return c.condstack[c.condtop] != 0; }

// An if met while skipping opens a skipped level of its own.
void pushskip(Assembler& a);

// True when every level below the top is assembled: only then does an else
// met while skipping belong to the section being skipped.
bool outerassembled(const CondState& c);

}  // namespace quarl
