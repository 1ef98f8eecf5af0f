// Macro definitions and calls as the statements see them: storing a body
// with its parameters marked, and collecting a call's arguments for the
// reader's body frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "diagnostics/messages.h"
#include "source/expand.h"
#include "symbols/items.h"

namespace quarl {

struct MacroLayer;

constexpr std::size_t kBodyNameMax = 157;  // longest name a body may hold

struct MacroState {
  // The frame of the call whose arguments are being read: it joins the
  // reader's frames when the call line is complete. Kept apart, because the
  // argument reader may end the enclosing expansion meanwhile.
  std::unique_ptr<MacFrame> pending;
  std::int16_t argcount = 0;  // formals or arguments of the line being read
  // The names made formals since they were last forgotten, so that
  // forgetting them does not walk the whole item table: a rejected line
  // forgets them too, and bad input has many.
  std::vector<Item*> formals;
  // Wide enough that a pass may make far more calls than 32,767 and keep
  // its invented names unique.
  unsigned long callseq = 0;  // macro calls of this pass
};

// Start of a pass: no call or definition line in progress, calls counted
// from 0.
void macpassstart(MacroState& m);

// The macro statements, as the statement actions call them.
namespace macroactions {

// Right after the keyword macro of a new definition, before its formals.
void defstart(MacroLayer& a);
// A rejected statement: the parameters and argument count of its
// definition or call line are dropped, so its names are plain names again.
void droppending(MacroLayer& a);
// A formal parameter of the definition being read.
void parameter(MacroLayer& a, Item* name);
// The definition line has been read (its newline too): name is a macro
// whose body starts at the end of the store.
void defbegin(MacroLayer& a, Item* name);
// Once the definition line is listed: stores the body, up to its endm.
void defbody(MacroLayer& a);
// Right after the macro name of a call, before its arguments are read.
void callstart(MacroLayer& a);
// One argument of the call.
void argument(MacroLayer& a, const char* text);
// The call line has been read: the arguments are complete.
void callready(MacroLayer& a, Item* name);
// Once the call line is listed: the reader starts on the body.
void callenter(MacroLayer& a, Item* name);

}  // namespace macroactions

}  // namespace quarl
