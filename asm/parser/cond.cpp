#include "parser/cond.h"

#include "driver/assembler.h"

namespace quarl {

void pushskip(Assembler& a) {
  CondState& c = a.cond;
  if (c.condtop == kCondLevels - 1) fatal(a, kMsgTooManyIfs);
  c.condstack[++c.condtop] = 1;
}

bool outerassembled(const CondState& c) {
  for (int i = 0; i < c.condtop; ++i)
    if (c.condstack[i] != 0) return false;
  return true;
}

}  // namespace quarl
