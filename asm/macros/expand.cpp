#include <cstdio>

#include "driver/assembler.h"
#include "macros/macros.h"

namespace quarl {

namespace {

// The next stored byte; a read past the stored data ends the expansion as
// the body's final 0 would. The read starts from readpos, so a body stored
// meanwhile (a definition inside the expansion) does not move it.
int fetchbyte(Assembler& a) {
  MacroState& m = a.mac;
  m.store.mseek(m.readpos, 0, a.errout);
  ++m.readpos;
  int b = m.store.mget();
  if (b == -1) {
    std::fputs(kMsgBadMacroRead, a.errout);
    return 0;
  }
  return b;
}

}  // namespace

int macinput(Assembler& a) {
  int b = fetchbyte(a);
  if (b != kMarkParam && b != kMarkLocal) return b;
  int index = fetchbyte(a) - 'A';
  MacFrame* frame = a.mac.current();
  const char* arg = index >= 0 && index < kMacParams ? frame->args[index].get() : nullptr;
  if (arg)
    a.src.pendtext = arg;
  else if (b == kMarkLocal)
    a.src.pendtext = inventname(a, index, frame->seq);
  return kStartOver;
}

void macpop(Assembler& a) {
  MacroState& m = a.mac;
  std::unique_ptr<MacFrame>& frame = m.framestack[m.macdepth - 1];
  m.readpos = frame->savedpos;
  frame.reset();
  --m.macdepth;
  m.store.mseek(m.readpos, 0, a.errout);
  // The 0 that ended the body went into the line buffer; it is no text.
  if (a.src.linelen > 0) --a.src.linelen;
}

const char* inventname(Assembler& a, int index, int seq) {
  MacroState& m = a.mac;
  ++m.inventcount;
  std::snprintf(m.invented, sizeof m.invented, "?%c%04d", 'a' + index, seq);
  return m.invented;
}

}  // namespace quarl
