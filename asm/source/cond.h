// Conditional assembly: the stack of open if sections, which decides
// whether the lexer skips lines, and pass 1's outcomes that pass 2 replays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics/messages.h"

namespace quarl {

struct SourceLayer;

constexpr int kCondLevels = 20;   // base level and 19 open ifs
constexpr int kIfRecords = 1024;  // if outcomes recorded in pass 1

// Where an if stands, as messages name a line: inside a macro expansion
// that is the call's line.
struct IfPlace {
  std::string file;
  long line = 0;
  // While the run locates: the host name of the file, and the line's text
  // as far as it was read (none inside an expansion, whose text is not
  // the file's).
  std::string path;
  std::string text;
};

class CondState {
 public:
  // The number of open if levels above the base.
  int condtop() const { return condtop_; }

  friend bool skipping(const CondState& c);
  friend bool condif(SourceLayer& a, bool value);
  friend void pushskip(SourceLayer& a);
  friend void condelse(CondState& c);
  friend void condelse(SourceLayer& a);
  friend bool condendif(CondState& c);
  friend bool outerassembled(const CondState& c);
  friend std::optional<IfPlace> condend(CondState& c);
  friend void condpassstart(CondState& c);

 private:
  // Opens a level, skipped when skip is not 0, for the if at place.
  void open(std::uint8_t skip, IfPlace place);

  std::array<std::uint8_t, kCondLevels> condstack_{};  // non-zero: skipping
  int condtop_ = 0;
  // The if that opened each level, for the one still open when a pass ends.
  std::array<IfPlace, kCondLevels> ifplace_{};
  std::array<std::uint8_t, kIfRecords> ifrecord_{};  // pass 1's outcomes, 1: false
  int ifcount_ = 0;                                  // outcomes recorded in pass 1
  int ifpos_ = 0;                                    // next outcome to replay in pass 2
  // The else statement that left the base level skipping, while it does:
  // with no if of its own, it skips to the end of the input unless another
  // else comes.
  std::optional<IfPlace> baseelse_;
};

// Lines are skipped while the top of the condition stack is non-zero.
inline bool skipping(const CondState& c) { return c.condstack_[c.condtop_] != 0; }

// An if statement whose expression is value: pass 1 records the outcome
// and opens its level; pass 2 opens the level pass 1 recorded, so both
// passes skip the same lines. False when the passes disagree (or pass 1
// never met this if).
bool condif(SourceLayer& a, bool value);

// An if met while skipping opens a skipped level of its own.
void pushskip(SourceLayer& a);

// else: the section flips.
void condelse(CondState& c);
// The else statement: the section flips, and where an else without if
// leaves the base level skipping, the place of that else is kept for the
// end of the pass.
void condelse(SourceLayer& a);

// endif: the innermost level closes; false when none is open.
bool condendif(CondState& c);

// True when every level below the top is assembled: only then does an else
// met while skipping belong to the section being skipped.
bool outerassembled(const CondState& c);

// End of a pass: the innermost if still open, if any (one missing endif
// leaves every if around it open too), else the else statement that left
// the base level skipping, if it still is. The stack returns to its base,
// so what the run writes after the pass is not taken for skipped lines.
std::optional<IfPlace> condend(CondState& c);

// Start of every pass: the base level assembled and no if open; pass 2
// replays pass 1's outcomes from the first. The recorded outcomes stay.
void condpassstart(CondState& c);

}  // namespace quarl
