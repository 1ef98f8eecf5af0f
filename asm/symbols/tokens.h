// Token numbers: what the lexer returns, and the kinds stored in items and
// in symbol files. A character token is its own code; 0 ends the input.
//
// The numbered tokens are the %token lines of parser/grammar.y, through the
// header bison makes of them; there is no second list to keep in step.
#pragma once

#include "grammar.h"

namespace quarl {

using Token = yytokentype;
using enum yytokentype;

// The end of a line: a character token, not one of bison's.
inline constexpr int NL = '\n';

// The kinds a symbol file stores (see symbols/symfile.cpp): files written by
// an earlier build must read back as the same kinds.
static_assert(LABELSYM == 301 && EQUSYM == 302 && OLDEQUSYM == 303 && DEFLSYM == 304 &&
              MULTISYM == 305 && MACROSYM == 317 && OLDMACROSYM == 318);
// Every numbered token lies above the character tokens and bison's own.
static_assert(QSTRING == 258 && CHAR2 == 323);

}  // namespace quarl
