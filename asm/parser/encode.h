// The instruction encoders: each instruction is one call of emit whose
// first byte is the instruction's first byte.
#pragma once

#include <cstdint>

#include "parser/value.h"

namespace quarl {

struct Assembler;

enum Shape { opmem, oppair, opmemimm, opimm, opimm16 };

// Refused operand combinations, reported through refusal (with F).
constexpr char kMsgAddMarMar[] = "ADD mar, mar error";
constexpr char kMsgLdRegReg[] = "LD reg, reg error";
constexpr char kMsgLdRegRp[] = "LD reg, (RP) error";
constexpr char kMsgLdRegExpr[] = "LD reg, (expr) error";
constexpr char kMsgLdRegMisc[] = "LD reg, MISCREG error";
constexpr char kMsgLdEvenreg[] = "LD evenreg error";
constexpr char kMsgExRpHl[] = "EX RP, HL error";
constexpr char kMsgInRegExpr[] = "IN reg, (expr) error";

// A relative jump's displacement from the current instruction to target,
// and whether a jr can reach it.
std::int16_t reldisp(const Assembler& a, int target);
constexpr bool inreach(int d) { return d >= -128 && d <= 127; }

void emitop(Assembler& a, int opcode, int operand, int imm, Shape shape);
void emitadd(Assembler& a, int first, int second);
void emitrel(Assembler& a, int opcode, int target);
void emitjp(Assembler& a, int opcode, int target);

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

int memindex(Assembler& a, int indexreg, const Val* disp);

void noarg(Assembler& a, int v);
void call(Assembler& a, int opcode, int target);
void rst(Assembler& a, int t);
void aluimm(Assembler& a, int v, int n, bool nonstandard);
void alureg(Assembler& a, int v, int r, bool nonstandard);
void rotate(Assembler& a, int v, int r);
void incdec8(Assembler& a, int v, int r);
void adchl(Assembler& a, int v, int rr);
void add16(Assembler& a, int m, int e);
void addmarmar(Assembler& a, int m1, int m2);
void incdec16(Assembler& a, int v, int e);
void stack(Assembler& a, int v, int p);
void bitop(Assembler& a, int v, int b, int r);
void jpind(Assembler& a, int m);
void ret(Assembler& a, int opcode);
void ldregreg(Assembler& a, int r1, int r2);
void ldregimm(Assembler& a, int r, int n);
void ldregrp(Assembler& a, int r, int rp);
void ldregmem(Assembler& a, int r, int nn);
void ldrpa(Assembler& a, int rp);
void ldmema(Assembler& a, int nn);
void ldregmisc(Assembler& a, int r, int misc);
void ldmisca(Assembler& a, int misc);
void ldevenimm(Assembler& a, int e, int nn);
void ldevenmem(Assembler& a, int e, int nn);
void ldmemeven(Assembler& a, int nn, int e);
void ldevenmar(Assembler& a, int e, int m);
void exrphl(Assembler& a, int rp);
void exafaf(Assembler& a);
void exsp(Assembler& a, int m);
void inport(Assembler& a, int r, int port);
void inregc(Assembler& a, int r);
void infc(Assembler& a);
void outport(Assembler& a, int port);
void outcreg(Assembler& a, int r);
void im(Assembler& a, int mode);

}  // namespace instructions

}  // namespace quarl
