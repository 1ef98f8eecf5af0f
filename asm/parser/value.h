// The value the parser keeps with each grammar symbol.
#pragma once

#include <cstdint>

#include "symbols/items.h"

namespace quarl {

struct Val {
  std::int16_t num;  // an expression, a keyword's value, a number token
  bool undef;        // the expression used an undefined symbol
  Item* item;        // a symbol; the label of a labelfield (null: none)
  const char* str;   // a string or argument token's text
};

}  // namespace quarl
