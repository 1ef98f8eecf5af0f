// The statement parser: one call reads the whole source for one pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarl {

struct Assembler;

constexpr int kCondLevels = 20;   // base level and 19 open ifs
constexpr int kIfRecords = 1024;  // if outcomes recorded in pass 1

struct CondState {
  std::array<std::uint8_t, kCondLevels> condstack{};  // non-zero: skipping
  int condtop = 0;
  std::array<std::uint8_t, kIfRecords> ifrecord{};  // pass 1's outcomes, 1: false
  int ifcount = 0;                                  // outcomes recorded in pass 1
  int ifpos = 0;                                    // next outcome to replay in pass 2
};

struct StatementState {
  std::uint16_t loccnt = 0;  // the value of '$'
  bool phaseon = false;
  std::uint16_t phasebase = 0;  // the phased address the section started at
  std::uint16_t phasesave = 0;  // the real address when the phase opened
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

void parsepass(Assembler& a);

}  // namespace quarl
