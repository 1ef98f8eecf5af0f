#include <cstdio>

#include "driver/assembler.h"
#include "macros/macros.h"

namespace quarl {

namespace {

// The next stored byte; a read past the stored data ends the expansion as
// the body's final 0 would, and the run fails: the rest of that body is
// lost. The read starts from readpos, so a body stored meanwhile (a
// definition inside the expansion) does not move it.
int fetchbyte(Assembler& a) {
  MacroState& m = a.mac;
  storeseek(a, m.readpos);
  ++m.readpos;
  int b = m.store.mget();
  if (b == -1) {
    plainmsg(a, kMsgBadMacroRead);
    return 0;
  }
  return b;
}

}  // namespace

void storeseek(Assembler& a, long pos) {
  if (a.mac.store.mseek(pos, 0) < 0) baremsg(a, kMsgMioSeek);
}

bool storeappend(MacroState& m, const std::uint8_t* data, std::size_t n) {
  std::uint16_t before = m.store.end();
  long written = m.store.mblkwrite(data, 1, n);
  m.macbytes = static_cast<std::int16_t>(m.macbytes + (m.store.end() - before));
  return written >= 0;
}

std::size_t storeread(MacroState& m, std::uint8_t* dest, std::size_t n) {
  return m.store.mblkread(dest, 1, n);
}

int macinput(Assembler& a) {
  int b = fetchbyte(a);
  if (b != kMarkParam && b != kMarkLocal) return b;
  int index = fetchbyte(a) - 'A';
  // A marker that no capture wrote (symbol-file data may hold any byte
  // after it) names no parameter and inserts nothing.
  if (index < 0 || index >= kMacParams) return kStartOver;
  MacFrame* frame = a.mac.current();
  if (const char* arg = frame->args[index].get())
    inserttext(a.src, arg);
  else if (b == kMarkLocal)
    inserttext(a.src, inventname(a, index, frame->seq));
  return kStartOver;
}

void macpop(Assembler& a) {
  MacroState& m = a.mac;
  std::unique_ptr<MacFrame>& frame = m.framestack[m.macdepth - 1];
  m.readpos = frame->savedpos;
  frame.reset();
  --m.macdepth;
  storeseek(a, m.readpos);
  // The 0 that ended the body went into the line buffer; it is no text.
  droplastchar(a.src);
}

void macpassreset(Assembler& a) {
  MacroState& m = a.mac;
  // A pass may end inside an expansion (a NUL or an end statement in a
  // file that a body included): its frames, and the argument text being
  // inserted from them, go.
  for (auto& frame : m.framestack) frame.reset();
  m.macdepth = 0;
  dropinsert(a.src);
  m.pending.reset();
  m.readpos = 0;
  m.argcount = 0;
  m.argmode = false;
  // Left as the previous pass ended it, a leading comma of the first call
  // would be a separator in one pass and an empty argument in the other.
  m.argseen = 0;
  m.callseq = 0;
}

const char* inventname(Assembler& a, int index, unsigned long seq) {
  MacroState& m = a.mac;
  ++m.inventcount;
  std::snprintf(m.invented, sizeof m.invented, "?%c%04lu", 'a' + index, seq);
  return m.invented;
}

}  // namespace quarl
