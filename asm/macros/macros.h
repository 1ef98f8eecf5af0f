// Macro expansion as the source reader and the lexer see it: the frames of
// the expansions in progress, the expansion input, and the argument reader.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "macros/mio.h"
#include "symbols/items.h"

namespace quarl {

struct Assembler;

constexpr int kMacParams = 25;  // formal parameters and argument slots
constexpr int kMacDepth = 25;   // nested expansions
constexpr std::size_t kInventLen = 24;  // "?", a letter and a call number
constexpr char kMsgBadMacroRead[] = "bad macro read";
constexpr char kMsgArgRunaway[] = "can't happen - in quarl:getarg(), infinite unquoted string!?";
constexpr char kMsgTooManyParams[] = "Too many parameters";
constexpr char kMsgExpansionLevel[] = "Macro expansion level";
constexpr std::size_t kBodyNameMax = 157;  // longest name a body may hold

// Parameter markers in a stored body: the marker, then 'A' + index.
constexpr int kMarkParam = 1;
constexpr int kMarkLocal = 2;  // a '?' parameter: invented name when no argument

struct MacFrame {
  std::array<std::unique_ptr<char[]>, kMacParams> args;  // absent: null
  std::uint16_t savedpos = 0;                            // readpos when the call started
  unsigned long seq = 0;                                 // callseq of the call
};

struct MacroState {
  Mio store;
  std::int16_t macbytes = 0;  // where the next body starts
  std::uint16_t readpos = 0;
  int macdepth = 0;
  std::array<std::unique_ptr<MacFrame>, kMacDepth> framestack;
  // The frame of the call whose arguments are being read: it joins the
  // framestack when the call line is complete. Kept apart, because the
  // argument reader may end the enclosing expansion meanwhile.
  std::unique_ptr<MacFrame> pending;
  std::int16_t argcount = 0;
  // Wide enough that a pass may make far more calls than 32,767 and keep
  // its invented names unique.
  unsigned long callseq = 0;  // macro calls of this pass
  unsigned long inventcount = 0;
  bool argmode = false;
  std::int16_t argseen = 0;
  char invented[kInventLen] = {};

  MacFrame* current() { return macdepth > 0 ? framestack[macdepth - 1].get() : nullptr; }
};

// What macinput returns after inserting text in the reader: it starts over.
constexpr int kStartOver = -2;

// One step of the expansion input, while macdepth > 0: the next body byte,
// or kStartOver once a parameter marker has installed its text.
int macinput(Assembler& a);

// Moves the store's single position to pos (origin 0), reporting a refusal.
void storeseek(Assembler& a, long pos);

// Appends n bytes of stored bodies (a symbol file's) after the bodies
// already stored. False when the store is full: the bytes that fitted stay.
bool storeappend(MacroState& m, const std::uint8_t* data, std::size_t n);

// Copies up to n bytes of the store from its position on (0 once it ends);
// returns how many.
std::size_t storeread(MacroState& m, std::uint8_t* dest, std::size_t n);

// Ends the innermost expansion.
void macpop(Assembler& a);

// Start of a pass: no expansion, call or argument in progress, calls
// counted from 0, the argument reader as at the start of the run.
void macpassreset(Assembler& a);

// In argument mode the lexer reads a call's arguments (getarg).
inline void setargmode(MacroState& m, bool on) { m.argmode = on; }

// The invented name for parameter index of call seq: "?" letter number.
const char* inventname(Assembler& a, int index, unsigned long seq);

// The lexer in argument mode: MACROARG with the text in the string buffer,
// ',' or the newline.
int getarg(Assembler& a);

// The macro statements, as the grammar's actions call them.
namespace macroactions {

// Right after the keyword macro of a new definition, before its formals.
void defstart(Assembler& a);
// A rejected statement: the parameters and argument count of its
// definition or call line are dropped, so its names are plain names again.
void droppending(Assembler& a);
// A formal parameter of the definition being read.
void parameter(Assembler& a, Item* name);
// The definition line has been read (its newline too): store the body.
void macdefine(Assembler& a, Item* name);
// A definition stored in pass 1, met again: skip and list its lines.
// Returns the first token after the definition, the parser's lookahead.
int macstored(Assembler& a, Item* name);
// Right after the macro name of a call, before its arguments are read.
void callstart(Assembler& a);
// One argument of the call.
void argument(Assembler& a, const char* text);
// The call line is complete: list it and start reading the body.
void maccall(Assembler& a, Item* name);

}  // namespace macroactions

}  // namespace quarl
