// The instruction encoders: each instruction is one call of emit whose
// first byte is the instruction's first byte.
#pragma once

#include <cstdint>

#include "diagnostics/messages.h"
#include "parser/value.h"

namespace quarl {

struct ParseLayer;

enum Shape { opmem, oppair, opmemimm, opimm, opimm16 };

// A relative jump's displacement from the current instruction to target,
// and whether a jr can reach it.
std::int16_t reldisp(const ParseLayer& a, int target);
constexpr bool inreach(int d) { return d >= -128 && d <= 127; }

void emitop(ParseLayer& a, int opcode, int operand, int imm, Shape shape);
void emitadd(ParseLayer& a, int first, int second);
void emitrel(ParseLayer& a, int opcode, int target);
void emitjp(ParseLayer& a, int opcode, int target);

// What the grammar's instruction rules call; the grammar imports these.
namespace instructions {

// Opcodes the keyword table does not hold: jp cc, call cc and ret cc add the
// condition field to theirs, and jr without a condition has its own (the jr
// keyword holds the base of jr cc).
constexpr int kOpJpCond = 0xC2;
constexpr int kOpCallCond = 0xC4;
constexpr int kOpRetCond = 0xC0;
constexpr int kOpJr = 0x18;
// c as a condition: the keyword c is the register (1), the condition
// field of c is 18h.
constexpr int kCondC = 0x18;
// (hl), (ix+d) and (iy+d) as an 8-bit register operand.
constexpr int kRegMemHl = 6;

int memindex(ParseLayer& a, int indexreg, const Val* disp);

void noarg(ParseLayer& a, int v);
void call(ParseLayer& a, int opcode, int target);
void rst(ParseLayer& a, int t);
void aluimm(ParseLayer& a, int v, int n, bool nonstandard);
void alureg(ParseLayer& a, int v, int r, bool nonstandard);
void rotate(ParseLayer& a, int v, int r);
void incdec8(ParseLayer& a, int v, int r);
void adchl(ParseLayer& a, int v, int rr);
void add16(ParseLayer& a, int m, int e);
void addmarmar(ParseLayer& a, int m1, int m2);
void incdec16(ParseLayer& a, int v, int e);
void stack(ParseLayer& a, int v, int p);
void bitop(ParseLayer& a, int v, int b, int r);
void jpind(ParseLayer& a, int m);
void ret(ParseLayer& a, int opcode);
void ldregreg(ParseLayer& a, int r1, int r2);
void ldregimm(ParseLayer& a, int r, int n);
void ldregrp(ParseLayer& a, int r, int rp);
void ldregmem(ParseLayer& a, int r, int nn);
void ldrpa(ParseLayer& a, int rp);
void ldmema(ParseLayer& a, int nn);
void ldregmisc(ParseLayer& a, int r, int misc);
void ldmisca(ParseLayer& a, int misc);
void ldevenimm(ParseLayer& a, int e, int nn);
void ldevenmem(ParseLayer& a, int e, int nn);
void ldmemeven(ParseLayer& a, int nn, int e);
void ldevenmar(ParseLayer& a, int e, int m);
void exrphl(ParseLayer& a, int rp);
void exafaf(ParseLayer& a);
void exsp(ParseLayer& a, int m);
void inport(ParseLayer& a, int r, int port);
void inregc(ParseLayer& a, int r);
void infc(ParseLayer& a);
void outport(ParseLayer& a, int port);
void outcreg(ParseLayer& a, int r);
void im(ParseLayer& a, int mode);

}  // namespace instructions

}  // namespace quarl
