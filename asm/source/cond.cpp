#include "source/cond.h"

#include "source/layer.h"

namespace quarl {

namespace {

void checklevel(SourceLayer& a) {
  checklimit(a, a.cond.condtop + 1, kCondLevels, kMsgTooManyIfs);
}

// Opens a level, skipped when skip is not 0, and remembers where its if
// stands.
void openlevel(SourceLayer& a, std::uint8_t skip) {
  CondState& c = a.cond;
  checklevel(a);
  c.condstack[++c.condtop] = skip;
  IfPlace& p = c.ifplace[c.condtop];
  p.file = a.src.current().name;
  p.line = curline(a.src);
}

}  // namespace

bool condif(SourceLayer& a, bool value) {
  CondState& c = a.cond;
  // The level is checked first: past both limits, the nesting is named.
  checklevel(a);
  std::uint8_t outcome = value ? 0 : 1;
  if (!a.pass2) {
    checklimit(a, c.ifcount, kIfRecords, kMsgTooManyIfsRecord);
    c.ifrecord[c.ifcount++] = outcome;
    openlevel(a, outcome);
    return true;
  }
  bool known = c.ifpos < c.ifcount;
  std::uint8_t recorded = known ? c.ifrecord[c.ifpos++] : outcome;
  openlevel(a, recorded);
  return known && recorded == outcome;
}

void pushskip(SourceLayer& a) { openlevel(a, 1); }

void condelse(CondState& c) {
  c.condstack[c.condtop] = c.condstack[c.condtop] ? 0 : 1;
  if (c.condtop == 0) c.baseelse.reset();
}

void condelse(SourceLayer& a) {
  CondState& c = a.cond;
  condelse(c);
  if (c.condtop == 0 && skipping(c)) c.baseelse = IfPlace{a.src.current().name, curline(a.src)};
}

bool condendif(CondState& c) {
  if (c.condtop == 0) return false;
  --c.condtop;
  return true;
}

bool outerassembled(const CondState& c) {
  for (int i = 0; i < c.condtop; ++i)
    if (c.condstack[i] != 0) return false;
  return true;
}

std::optional<IfPlace> condend(CondState& c) {
  std::optional<IfPlace> open;
  if (c.condtop != 0)
    open = c.ifplace[c.condtop];
  else if (skipping(c))
    open = c.baseelse;
  c.condtop = 0;
  c.condstack[0] = 0;
  c.baseelse.reset();
  return open;
}

void condpassstart(CondState& c) {
  c.condtop = 0;
  c.condstack[0] = 0;
  c.baseelse.reset();
  c.ifpos = 0;
}

}  // namespace quarl
