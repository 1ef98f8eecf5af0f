// The statement parser: one call reads the whole source for one pass.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "diagnostics/messages.h"
#include "parser/value.h"

namespace quarl {

struct ParseLayer;

constexpr std::int64_t kAddressSpace = 0x10000;
constexpr std::size_t kEmitMax = 200;  // bytes of one statement

struct StatementState {
  std::uint16_t loccnt = 0;  // the value of '$'
  // How many times loccnt has run past FFFFh since it was last set: its
  // 16 bits wrap, but code there has no address the Z80 can reach.
  std::int32_t locwrap = 0;
  bool phaseon = false;
  std::uint16_t phasebase = 0;  // the phased address the section started at
  std::uint16_t phasesave = 0;  // the real address when the phase opened
  std::int32_t phasewrap = 0;   // and how far that had run past FFFFh
  bool firstorg = true;         // no org assembled yet in the run
  std::uint16_t loadaddr = 0;   // the first org's operand
  bool startset = false;        // an end with an operand was assembled
  std::uint16_t startaddr = 0;
  std::string wsymname;     // symbol file to write after pass 2
  bool fwdseen = false;     // an expression used an undefined symbol
  std::int16_t ixdisp = 0;  // displacement of the last (ix+d) or (iy+d)
  // The real location counter has left its pass-start 0 (by code, org or
  // defs) in this pass; a wrap back to 0 does not undo it.
  bool begun = false;
};

// The parser's own state for one pass (each pass starts it anew). A
// recovery that would drop a line's end ends the parse instead; the pass
// then ends that line with the statement error and parses on from the
// next line.
struct RecoveryState {
  bool linesbegun = false;  // a line has been parsed: an error is no longer the first line's
  bool lastnl = false;      // the last token read was a line end
  bool eoldropped = false;  // the recovery dropped a line end
  bool resume = false;      // the next parse goes on after lines already parsed
};

// The parser's stacks once they outgrow the first size a parse keeps on
// its own frame. They belong to the run, not to the parse: a fatal end
// leaves the parser by an exception, and its stacks go with the run.
struct ParseStacks {
  std::vector<std::int16_t> states;
  std::vector<Val> values;
};

// The bytes of the statement being assembled.
struct EmitBuffer {
  std::array<std::uint8_t, kEmitMax> bytes{};
  std::size_t len = 0;
};

// The address the next byte really goes to: inside a phase, loccnt is the
// phased address.
inline std::uint16_t realaddr(const StatementState& s) {
  return s.phaseon ? static_cast<std::uint16_t>(s.phasesave + (s.loccnt - s.phasebase)) : s.loccnt;
}

// The location counter with the wraps it has made: the address the next
// byte is assembled for, and (inside a phase) the one it really goes to.
inline std::int64_t fullloc(const StatementState& s) {
  return s.loccnt + kAddressSpace * s.locwrap;
}
inline std::int64_t fullreal(const StatementState& s) {
  if (!s.phaseon) return fullloc(s);
  return s.phasesave + kAddressSpace * s.phasewrap + (fullloc(s) - s.phasebase);
}

// True when n bytes from the location counter on would pass FFFFh, at the
// address they are assembled for or at the one they really go to.
inline bool passestop(const StatementState& s, std::int64_t n) {
  return n > 0 && (fullloc(s) + n > kAddressSpace || fullreal(s) + n > kAddressSpace);
}

// Sets the location counter to a full address. Below 0 it wraps to the
// top, as a 16-bit counter does; above FFFFh the wraps are kept.
inline void setfullloc(StatementState& s, std::int64_t v) {
  s.loccnt = static_cast<std::uint16_t>(v);
  const std::int64_t wraps = v < 0 ? 0 : std::min<std::int64_t>(v / kAddressSpace, INT32_MAX);
  s.locwrap = static_cast<std::int32_t>(wraps);
}

// Start of every pass: '$' at 0, unwrapped, outside any phase, no image
// begun. What the run keeps (the first org, the start address, the symbol
// file to write) stays.
void stmtpassstart(StatementState& s);

// Start of every pass: no statement bytes.
inline void emitpassstart(EmitBuffer& e) { e.len = 0; }

// After loccnt changed: the real image has begun once its address is not 0.
inline void noteloc(StatementState& s) {
  if (realaddr(s) != 0) s.begun = true;
}

// No undefined symbol seen yet in the expression to come (an equ's), or
// one seen.
inline void forgetforward(StatementState& s) { s.fwdseen = false; }
inline void noteforward(StatementState& s) { s.fwdseen = true; }

// The symbol file the wsym statement names, written after pass 2.
inline void setwsym(StatementState& s, const char* name) { s.wsymname = name; }

// A statement's n bytes are done: '$' moves past them, its wraps kept.
inline void advanceloc(StatementState& s, std::int64_t n) { setfullloc(s, fullloc(s) + n); }

// One instruction: its bytes (1 to 4, low 8 bits of each) into the emit
// buffer, with the 8080 check on the first byte under -z.
void emit(ParseLayer& a, std::initializer_list<int> bytes);
// Data bytes: the same without the 8080 check.
void emitdata(ParseLayer& a, std::initializer_list<int> bytes);

// End of a statement that has an address: the line with addr and the
// statement's bytes handed on (pass 2) or its flags reported (pass 1);
// loccnt advanced past the bytes, the emit buffer and line emptied.
void listcode(ParseLayer& a, std::uint16_t addr, bool forced = false);
// End of a statement listed without address or bytes.
void listline(ParseLayer& a, bool forced = false);

// A line's record to the sink, then each of its raised flags, then its end.
void handline(ParseLayer& a, const LineRecord& r);

// An error that belongs to a line already ended (an if left open when a
// pass ends): raised, and handed on under the file name and line number
// given, as that line's flag of kind k would have been.
void errorat(ParseLayer& a, ErrKind k, std::string_view file, long line);

// End of a pass: flags still raised (the input ended inside a statement)
// handed on under no line, then an if still open: a Balance error at the
// innermost one.
void passend(ParseLayer& a);

// Reads the whole source for one pass.
void parsepass(ParseLayer& a);

}  // namespace quarl
