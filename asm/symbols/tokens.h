// Token numbers: what the lexer returns, and the kinds stored in items and
// in symbol files. A character token is its own code; 0 ends the input.
//
// The numbered tokens are listed once, in symbols/tokens.def. The grammar
// (parser/grammar.y) follows that list: its %token lines give the same
// names the same numbers, which it checks when it is compiled.
#pragma once

namespace quarl {

enum Token : int {
#define TOKEN(name, number) name = number,
#include "symbols/tokens.def"
#undef TOKEN
};

// The end of a line: a character token.
inline constexpr int NL = '\n';

// The kinds a symbol file stores (see symbols/symfile.cpp): files written by
// an earlier build must read back as the same kinds.
static_assert(LABELSYM == 301 && EQUSYM == 302 && OLDEQUSYM == 303 && DEFLSYM == 304 &&
              MULTISYM == 305 && MACROSYM == 317 && OLDMACROSYM == 318);

// Every numbered token lies above the character tokens and bison's own, and
// the numbers run without a gap: a token the grammar declares beside them
// cannot take one of them unseen.
inline constexpr int kTokenCount = 0
#define TOKEN(name, number) +1
#include "symbols/tokens.def"
#undef TOKEN
    ;
static_assert(QSTRING == 258 && CHAR2 == 323 && kTokenCount == CHAR2 - QSTRING + 1);

}  // namespace quarl
