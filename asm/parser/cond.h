// Conditional assembly as the lexer sees it: whether lines are skipped.
#pragma once

#include <cstdint>

#include "parser/parser.h"

namespace quarl {

struct Assembler;

constexpr char kMsgTooManyIfs[] = "Too many ifs";

// Lines are skipped while the top of the condition stack is non-zero.
inline bool skipping(const CondState& c) { return c.condstack[c.condtop] != 0; }

// Opens a level for an if on the current line, skipped when skip is not 0,
// and remembers where that if stands.
void pushif(Assembler& a, std::uint8_t skip);

// An if met while skipping opens a skipped level of its own.
void pushskip(Assembler& a);

// True when every level below the top is assembled: only then does an else
// met while skipping belong to the section being skipped.
bool outerassembled(const CondState& c);

// End of a pass: an if still open is a Balance error, reported at the
// innermost open if's own file and line. The stack returns to its base, so
// what the run writes after the pass is not taken for skipped lines.
void condend(Assembler& a);

// Start of every pass: the base level assembled and no if open; pass 2
// replays pass 1's outcomes from the first. The recorded outcomes stay.
void condpassstart(CondState& c);

}  // namespace quarl
