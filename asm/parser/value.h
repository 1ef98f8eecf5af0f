// The value the parser keeps with each grammar symbol.
#pragma once

#include <cstdint>

#include "symbols/items.h"
#include "symbols/tokens.h"

namespace quarl {

// 16 bytes: the parser copies one at every shift and reduction.
struct Val {
  std::int16_t num;  // an expression, a keyword's value, a number token
  bool undef;        // the expression used an undefined symbol
  union {
    Item* item;       // a symbol; the label of a labelfield (null: none)
    const char* str;  // the text of a QSTRING or MACROARG token
  };
};
static_assert(sizeof(Val) == 16);

// The value that comes with token t from the lexer.
inline Val tokenval(int t, std::int16_t num, Item* item, const char* str) {
  Val v{num, false, {item}};
  if (t == QSTRING || t == MACROARG) v.str = str;
  return v;
}

}  // namespace quarl
