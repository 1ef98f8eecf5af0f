#include "parser/cond.h"

#include "driver/assembler.h"

namespace quarl {

void pushif(Assembler& a, std::uint8_t skip) {
  CondState& c = a.cond;
  if (c.condtop == kCondLevels - 1) fatal(a, kMsgTooManyIfs);
  c.condstack[++c.condtop] = skip;
  IfPlace& p = c.ifplace[c.condtop];
  p.file = a.src.current().name;
  p.line = curline(a.src);
}

void pushskip(Assembler& a) { pushif(a, 1); }

bool outerassembled(const CondState& c) {
  for (int i = 0; i < c.condtop; ++i)
    if (c.condstack[i] != 0) return false;
  return true;
}

void condend(Assembler& a) {
  CondState& c = a.cond;
  if (c.condtop == 0) return;
  // Only the innermost is reported: one missing endif leaves every if
  // around it open too.
  const IfPlace& open = c.ifplace[c.condtop];
  c.condtop = 0;
  errorat(a, ErrB, open.file, open.line);
}

void condpassstart(CondState& c) {
  c.condtop = 0;
  c.condstack[0] = 0;
  c.ifpos = 0;
}

}  // namespace quarl
