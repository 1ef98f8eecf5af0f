/*
 * Keeps a flag for each nesting level of conditional assembly, 0 to assemble and 1 to skip, with
 * the place of each if. The first pass records each if's outcome in ifrecord_. The second pass
 * replays those outcomes in order, so both passes skip the same lines.
 */
#include "source/cond.h"

#include "source/layer.h"

namespace quarl {

namespace {

void checklevel(SourceLayer& a) {
  checklimit(a, a.cond.condtop() + 1, kCondLevels, kMsgTooManyIfs);
}

// Where the if being read stands.
IfPlace here(SourceLayer& a) {
  IfPlace place{std::string(a.src.current().name), curline(a.src), {}, {}};
  if (a.locate) {
    place.path = a.src.current().path;
    if (!expanding(a)) place.text = linetext(a.src);
  }
  return place;
}

}  // namespace

void CondState::open(std::uint8_t skip, IfPlace place) {
  condstack_[++condtop_] = skip;
  ifplace_[condtop_] = std::move(place);
}

bool condif(SourceLayer& a, bool value) {
  CondState& c = a.cond;
  // The level is checked first: past both limits, the nesting is named.
  checklevel(a);
  std::uint8_t outcome = value ? 0 : 1;
  if (!a.pass2) {
    checklimit(a, c.ifcount_, kIfRecords, kMsgTooManyIfsRecord);
    c.ifrecord_[c.ifcount_++] = outcome;
    c.open(outcome, here(a));
    return true;
  }
  bool known = c.ifpos_ < c.ifcount_;
  // An if beyond the record takes this pass's outcome and returns false. A recorded outcome is
  // kept even when value now differs: recorded 0 with value false opens the level assembling and
  // returns false.
  std::uint8_t recorded = known ? c.ifrecord_[c.ifpos_++] : outcome;
  c.open(recorded, here(a));
  return known && recorded == outcome;
}

void pushskip(SourceLayer& a) {
  checklevel(a);
  a.cond.open(1, here(a));
}

void condelse(CondState& c) {
  c.condstack_[c.condtop_] = c.condstack_[c.condtop_] ? 0 : 1;
  if (c.condtop_ == 0) c.baseelse_.reset();
}

void condelse(SourceLayer& a) {
  CondState& c = a.cond;
  condelse(c);
  if (c.condtop_ == 0 && skipping(c)) c.baseelse_ = here(a);
}

bool condendif(CondState& c) {
  // An endif with no open if returns false and leaves condtop_ at 0.
  if (c.condtop_ == 0) return false;
  --c.condtop_;
  return true;
}

bool outerassembled(const CondState& c) {
  // Only the enclosing levels are checked, so the innermost level's own flag is ignored.
  for (int i = 0; i < c.condtop_; ++i)
    if (c.condstack_[i] != 0) return false;
  return true;
}

std::optional<IfPlace> condend(CondState& c) {
  std::optional<IfPlace> open;
  if (c.condtop_ != 0)
    open = c.ifplace_[c.condtop_];
  else if (skipping(c))
    open = c.baseelse_;
  c.condtop_ = 0;
  c.condstack_[0] = 0;
  c.baseelse_.reset();
  return open;
}

void condpassstart(CondState& c) {
  c.condtop_ = 0;
  c.condstack_[0] = 0;
  c.baseelse_.reset();
  c.ifpos_ = 0;
}

}  // namespace quarl
