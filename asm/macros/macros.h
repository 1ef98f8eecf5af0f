// Macro definitions and calls as the statements see them: storing a body
// with its parameters marked, and collecting a call's arguments for the
// reader's body frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "diagnostics/messages.h"
#include "source/expand.h"
#include "symbols/items.h"

namespace quarl {

struct MacroLayer;

constexpr std::size_t kBodyNameMax = 157;  // longest name a body may hold

// Where the reading of a body ended, counted from the line after its
// definition line.
struct BodyEnd {
  long lines = 0;     // newlines read before the line that held its endm
  bool endm = false;  // false: the end of the input ended it, with no endm
};

// The macro statements (declared in full below), friends of MacroState.
namespace macroactions {
void droppending(MacroLayer& a);
bool takedefline(MacroLayer& a);
bool defstart(MacroLayer& a, const Item* name);
void parameter(MacroLayer& a, Item* name);
void defbegin(MacroLayer& a, Item* name);
void defbody(MacroLayer& a);
void callstart(MacroLayer& a, bool atstart);
void callrefused(MacroLayer& a);
void argument(MacroLayer& a, const char* text);
void callready(MacroLayer& a, Item* name);
void callenter(MacroLayer& a, Item* name, const StatementAt& at = {});
}  // namespace macroactions

class MacroState {
 public:
  // Formals or arguments of the line being read.
  std::int16_t argcount() const { return argcount_; }
  // Macro calls of this pass.
  unsigned long callseq() const { return callseq_; }
  // The frame of the call whose arguments are being read, or null.
  const MacFrame* pending() const { return pending_.get(); }

  // The formal parameters of a definition go back to plain names.
  void forgetformals();
  // A body has been read: pass 1 notes where it ended, pass 2 steps past
  // the note, which has served.
  void bodyread(bool pass2, const BodyEnd& end);

  friend void macpassstart(MacroState& m);
  friend std::optional<BodyEnd> replaybody(MacroState& m);
  friend void macroactions::droppending(MacroLayer& a);
  friend bool macroactions::takedefline(MacroLayer& a);
  friend bool macroactions::defstart(MacroLayer& a, const Item* name);
  friend void macroactions::parameter(MacroLayer& a, Item* name);
  friend void macroactions::defbegin(MacroLayer& a, Item* name);
  friend void macroactions::defbody(MacroLayer& a);
  friend void macroactions::callstart(MacroLayer& a, bool atstart);
  friend void macroactions::callrefused(MacroLayer& a);
  friend void macroactions::argument(MacroLayer& a, const char* text);
  friend void macroactions::callready(MacroLayer& a, Item* name);
  friend void macroactions::callenter(MacroLayer& a, Item* name, const StatementAt& at);

 private:
  friend struct TestPeer;
  // The frame of the call whose arguments are being read: it joins the
  // reader's frames when the call line is complete. Kept apart, because the
  // argument reader may end the enclosing expansion meanwhile.
  std::unique_ptr<MacFrame> pending_;
  std::int16_t argcount_ = 0;  // formals or arguments of the line being read
  // The names made formals since they were last forgotten, so that
  // forgetting them does not walk the whole item table: a rejected line
  // forgets them too, and bad input has many.
  std::vector<Item*> formals_;
  // Wide enough that a pass may make far more calls than 32,767 and keep
  // its invented names unique.
  unsigned long callseq_ = 0;  // macro calls of this pass
  // The line being read began as a definition (a name, then macro): a body
  // follows it even when the line is refused.
  bool defline_ = false;
  // Pass 1 reads every body up to the word endm wherever it stands; pass 2
  // reads bodies with the lexer, which does not see that word in a comment
  // or spelt with '$'. So pass 1 notes where each body ended, in the order
  // the definition lines came, and pass 2 ends each on the same line.
  std::vector<BodyEnd> bodyends_;
  std::size_t bodynext_ = 0;  // pass 2: the next of them
  // Where each body stored in this run was defined, by its place in the
  // store (a macro's value); the frames of its calls point here.
  std::unordered_map<std::uint16_t, BodySource> sources_;
};

// Start of a pass: no call or definition line in progress, calls counted
// from 0, pass 2 back at the first body's end.
void macpassstart(MacroState& m);

// Pass 2, a body about to be read: where pass 1 ended it; none when pass 1
// met fewer bodies.
std::optional<BodyEnd> replaybody(MacroState& m);

// Pass 1, a definition line refused (or met as a stored one) that a body
// follows: the body is read as a definition's would be, up to its endm,
// and neither stored nor assembled. Its end is noted for pass 2, and a
// body that the input ends is a Balance error of the definition line.
void skipbody(MacroLayer& a);

// The macro statements, as the statement actions call them.
namespace macroactions {

// Right after the keyword macro of a definition line, before its formals:
// false when name may not be defined (it is already defined), which the
// statement refuses like any line it cannot read. Either way a body
// follows the line.
bool defstart(MacroLayer& a, const Item* name);
// A rejected statement: the parameters and argument count of its
// definition or call line are dropped, so its names are plain names again.
void droppending(MacroLayer& a);
// A rejected statement: true when it was a definition line (a body follows
// it); it is no longer being read.
bool takedefline(MacroLayer& a);
// A formal parameter of the definition being read.
void parameter(MacroLayer& a, Item* name);
// The definition line has been read (its newline too): name is a macro
// whose body starts at the end of the store.
void defbegin(MacroLayer& a, Item* name);
// Once the definition line is listed: stores the body, up to its endm.
void defbody(MacroLayer& a);
// Right after the macro name of a call, before its arguments are read.
// atstart: the name began the line, so that a first argument that is the
// word macro makes the line a second definition of the name.
void callstart(MacroLayer& a, bool atstart = false);
// A call line that is a definition of the name once more: no call; the
// arguments read so far are dropped and the line is read as text again.
void callrefused(MacroLayer& a);
// One argument of the call.
void argument(MacroLayer& a, const char* text);
// The call line has been read: the arguments are complete.
void callready(MacroLayer& a, Item* name);
// Once the call line is listed: the reader starts on the body.
void callenter(MacroLayer& a, Item* name, const StatementAt& at);

}  // namespace macroactions

}  // namespace quarl
