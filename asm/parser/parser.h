// The statement parser: one call reads the whole source for one pass.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace quarl {

struct Assembler;

constexpr int kCondLevels = 20;   // base level and 19 open ifs
constexpr int kIfRecords = 1024;  // if outcomes recorded in pass 1
constexpr std::int64_t kAddressSpace = 0x10000;

// Where an if stands, as messages name a line: inside a macro expansion
// that is the call's line.
struct IfPlace {
  std::string file;
  long line = 0;
};

struct CondState {
  std::array<std::uint8_t, kCondLevels> condstack{};  // non-zero: skipping
  int condtop = 0;
  // The if that opened each level, for the one still open when a pass ends.
  std::array<IfPlace, kCondLevels> ifplace{};
  std::array<std::uint8_t, kIfRecords> ifrecord{};  // pass 1's outcomes, 1: false
  int ifcount = 0;                                  // outcomes recorded in pass 1
  int ifpos = 0;                                    // next outcome to replay in pass 2
};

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

// Start of every pass: '$' at 0, unwrapped, outside any phase. What the
// run keeps (the first org, the start address, the symbol file to write)
// stays.
void stmtpassstart(StatementState& s);

// No undefined symbol seen yet in the expression to come (an equ's).
inline void forgetforward(StatementState& s) { s.fwdseen = false; }

// A statement's n bytes are done: '$' moves past them, its wraps kept.
inline void advanceloc(StatementState& s, std::int64_t n) { setfullloc(s, fullloc(s) + n); }

void parsepass(Assembler& a);

}  // namespace quarl
