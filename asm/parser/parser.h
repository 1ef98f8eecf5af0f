// The statement parser: one call reads the whole source for one pass.
#pragma once

#include <array>
#include <cstdint>

namespace quarl {

struct Assembler;

constexpr int kCondLevels = 20;   // base level and 19 open ifs
constexpr int kIfRecords = 1024;  // if outcomes recorded in pass 1

struct CondState {
  std::array<std::uint8_t, kCondLevels> condstack{};  // non-zero: skipping
  int condtop = 0;
  int ifpos = 0;  // next outcome to record (pass 1) or replay (pass 2)
};

struct StatementState {
  std::uint16_t loccnt = 0;  // the value of '$'
  bool phaseon = false;
  bool fwdseen = false;  // an expression used an undefined symbol
};

void parsepass(Assembler& a);

}  // namespace quarl
