/*
 * Turns parsed Z80 instructions into bytes in the emit buffer. Most encoders add register and
 * operation fields to a base opcode and pass it to emitop. emitop reads bit 15 of the opcode as a
 * two-byte opcode and bit 15 of the operand as an index register whose high byte is the prefix.
 * For (ix+d) or (iy+d), memindex must run first, because emitop takes the displacement from the
 * statement state.
 */
#include "parser/encode.h"

#include "parser/layer.h"
#include "parser/hints.h"
#include "symbols/keywords.h"

namespace quarl {

namespace {

// Bit 15 of the low 16 bits marks a two-byte opcode (0xCB06 is negative as int16) or an index
// operand, whose high byte memindex keeps.
bool isindex(int v) { return static_cast<std::int16_t>(v) < 0; }
int hi(int v) { return (v >> 8) & 0xFF; }
int lo(int v) { return v & 0xFF; }
bool bytesized(int n) { return n >= -128 && n <= 255; }

void nonstandard(ParseLayer& a) { warn(a, WarnNonStandard); }

}  // namespace

void emitop(ParseLayer& a, int opcode, int operand, int imm, Shape shape) {
  int disp = a.stmt.ixdisp();
  bool twobyte = isindex(opcode);
  if (isindex(operand)) {
    int p = hi(operand);
    // Only the memory shapes carry a displacement, so only they check it.
    if ((shape == opmem || shape == opmemimm) && !inreach(disp)) errflag(a, ErrV);
    switch (shape) {
      case opmem:
        // A two-byte opcode puts the displacement between its two bytes: a CB-prefixed rotate on
        // (ix+5) comes out as prefix, CBh, 5, then the low opcode byte.
        if (!twobyte)
          emit(a, {p, opcode, disp});
        else
          emit(a, {p, hi(opcode), disp, lo(opcode)});
        return;
      case oppair: emit(a, {p, opcode}); return;
      case opmemimm:
        if (!bytesized(imm)) errflag(a, ErrV);
        emit(a, {p, opcode, disp, imm});
        return;
      case opimm16: emit(a, {p, opcode, lo(imm), hi(imm)}); return;
      case opimm: break;  // never given an index operand
    }
  }
  switch (shape) {
    case opmem:
    case oppair:
      if (!twobyte)
        emit(a, {opcode});
      else
        emit(a, {hi(opcode), lo(opcode)});
      return;
    case opmemimm:
    case opimm:
      if (!bytesized(imm)) errflag(a, ErrV);
      emit(a, {opcode, imm});
      return;
    case opimm16:
      if (!twobyte)
        emit(a, {opcode, lo(imm), hi(imm)});
      else
        emit(a, {hi(opcode), lo(opcode), lo(imm), hi(imm)});
      return;
  }
}

void emitadd(ParseLayer& a, int first, int second) {
  // The pair field plus 9 gives the opcode: a second operand of 10h gives 19h, and lo drops any
  // index prefix.
  int op = lo(second + 9);
  if (isindex(first))
    emit(a, {hi(first), op});
  else
    emit(a, {op});
}

std::int16_t reldisp(const ParseLayer& a, int target) {
  // Measured from the end of the two-byte jr: at $ = 100h, a target of 110h gives 110h - 102h =
  // 0Eh.
  return static_cast<std::int16_t>(target - (a.stmt.loccnt() + 2));
}

void emitrel(ParseLayer& a, int opcode, int target) {
  std::int16_t d = reldisp(a, target);
  // An out-of-reach jump is flagged, yet its low byte is still emitted, so the statement keeps its
  // length.
  if (!inreach(d)) errflag(a, ErrV);
  emit(a, {opcode, d});
}

void emitjp(ParseLayer& a, int opcode, int target) {
  hintjp(a, opcode, target);
  emit(a, {opcode, lo(target), hi(target)});
}

namespace instructions {

int memindex(ParseLayer& a, int indexreg, const Val* disp) {
  // An (ix) with no displacement stores 0. The result keeps the prefix in the high byte and takes
  // the (hl) register code, so encoders treat it as an 8-bit register operand.
  setixdisp(a.stmt, disp ? disp->num : 0);
  return (indexreg & 0xFF00) | kRegMemHl;
}

void noarg(ParseLayer& a, int v) { emitop(a, v, 0, 0, oppair); }

void call(ParseLayer& a, int opcode, int target) { emit(a, {opcode, lo(target), hi(target)}); }

void rst(ParseLayer& a, int t) {
  t = static_cast<std::int16_t>(t);
  bool flagged = false;
  // Takes either the restart address or its number: rst 38h shifts 56 down to 7 and rst 3 stays 3,
  // giving FFh and DFh. flagged keeps a bad value from being flagged twice.
  if (t >= 8) {
    if (t % 8 != 0) {
      errflag(a, ErrV);
      flagged = true;
    }
    t >>= 3;
  }
  if ((t > 7 || t < 0) && !flagged) errflag(a, ErrV);
  emit(a, {0xC7 + 8 * t});
}

void aluimm(ParseLayer& a, int v, int n, bool nonstd) {
  emitop(a, 0xC6 + 8 * v, 0, n, opimm);
  if (nonstd) nonstandard(a);
}

void alureg(ParseLayer& a, int v, int r, bool nonstd) {
  emitop(a, 0x80 + 8 * v + lo(r), r, 0, opmem);
  if (nonstd) nonstandard(a);
}

void rotate(ParseLayer& a, int v, int r) {
  hintrotate(a, v, r);
  if (v == kRotSll && a.pass2) nonstandard(a);  // sll is undocumented
  emitop(a, 0xCB00 + 8 * v + lo(r), r, 0, opmem);
}

void incdec8(ParseLayer& a, int v, int r) { emitop(a, 8 * lo(r) + 4 + v, r, 0, opmem); }

void adchl(ParseLayer& a, int v, int rr) { emit(a, {0xED, (v == 1 ? 0x4A : 0x42) + rr}); }

void add16(ParseLayer& a, int m, int e) { emitadd(a, m, e); }

void addmarmar(ParseLayer& a, int m1, int m2) {
  if (m1 != m2) refusal(a, kMsgAddMarMar);
  emitadd(a, m1, m2);
}

void incdec16(ParseLayer& a, int v, int e) { emitop(a, 8 * v + lo(e) + 3, e, 0, oppair); }

void stack(ParseLayer& a, int v, int p) { emitop(a, v + lo(p), p, 0, oppair); }

void bitop(ParseLayer& a, int v, int b, int r) {
  b = static_cast<std::int16_t>(b);
  if (b < 0 || b > 7) errflag(a, ErrV);
  emitop(a, v + 8 * (b & 7) + lo(r), r, 0, opmem);
}

void jpind(ParseLayer& a, int m) { emitop(a, 0xE9, m, 0, oppair); }

void ret(ParseLayer& a, int opcode) { emit(a, {opcode}); }

void ldregreg(ParseLayer& a, int r1, int r2) {
  // Both operands being (hl) is refused. r1 | r2 carries the index prefix of either operand into
  // emitop.
  if (lo(r1) == kRegMemHl && lo(r2) == kRegMemHl) refusal(a, kMsgLdRegReg);
  emitop(a, 0x40 + 8 * (r1 & 7) + (r2 & 7), r1 | r2, 0, opmem);
}

void ldregimm(ParseLayer& a, int r, int n) {
  hintlda0(a, r, n);
  emitop(a, 8 * lo(r) + 6, r, n, opmemimm);
}

void ldregrp(ParseLayer& a, int r, int rp) {
  if (r != 7) return refusal(a, kMsgLdRegRp);
  emit(a, {0x0A + rp});
}

void ldregmem(ParseLayer& a, int r, int nn) {
  if (r != 7) return refusal(a, kMsgLdRegExpr);
  emit(a, {0x3A, lo(nn), hi(nn)});
}

void ldrpa(ParseLayer& a, int rp) { emit(a, {0x02 + rp}); }

void ldmema(ParseLayer& a, int nn) { emit(a, {0x32, lo(nn), hi(nn)}); }

void ldregmisc(ParseLayer& a, int r, int misc) {
  if (r != 7) return refusal(a, kMsgLdRegMisc);
  emit(a, {0xED, 0x57 + misc});
}

void ldmisca(ParseLayer& a, int misc) { emit(a, {0xED, 0x47 + misc}); }

// e & 30h strips the index prefix down to the pair field, so hl and ix share 21h and emitop adds
// the prefix.
void ldevenimm(ParseLayer& a, int e, int nn) { emitop(a, (e & 0x30) + 1, e, nn, opimm16); }

void ldevenmem(ParseLayer& a, int e, int nn) {
  // Only the hl field (20h) and the index pairs that share it have the short 2Ah form. The others
  // take EDh, 4Bh + field, which is 5Bh for 10h.
  if ((e & 0x30) == 0x20)
    emitop(a, 0x2A, e, nn, opimm16);
  else
    emit(a, {0xED, 0x4B + e, lo(nn), hi(nn)});
}

void ldmemeven(ParseLayer& a, int nn, int e) {
  if ((e & 0x30) == 0x20)
    emitop(a, 0x22, e, nn, opimm16);
  else
    emit(a, {0xED, 0x43 + e, lo(nn), hi(nn)});
}

void ldevenmar(ParseLayer& a, int e, int m) {
  if (e != 0x30) return refusal(a, kMsgLdEvenreg);
  emitop(a, 0xF9, m, 0, oppair);
}

void exrphl(ParseLayer& a, int rp) {
  if (rp != 0x10) return refusal(a, kMsgExRpHl);
  emit(a, {0xEB});
}

void exafaf(ParseLayer& a) { emit(a, {0x08}); }

void exsp(ParseLayer& a, int m) { emitop(a, 0xE3, m, 0, oppair); }

void inport(ParseLayer& a, int r, int port) {
  if (r != 7) return refusal(a, kMsgInRegExpr);
  // Cast to 16 bits so a negative port fails the range check; a flagged port still emits its low
  // byte.
  port = static_cast<std::int16_t>(port);
  if (port < 0 || port > 255) errflag(a, ErrV);
  emit(a, {0xDB, port});
}

void inregc(ParseLayer& a, int r) { emit(a, {0xED, 0x40 + 8 * r}); }

void infc(ParseLayer& a) { emit(a, {0xED, 0x70}); }

void outport(ParseLayer& a, int port) {
  port = static_cast<std::int16_t>(port);
  if (port < 0 || port > 255) errflag(a, ErrV);
  emit(a, {0xD3, port});
}

void outcreg(ParseLayer& a, int r) { emit(a, {0xED, 0x41 + 8 * r}); }

void im(ParseLayer& a, int mode) {
  // Maps modes 0, 1 and 2 to ED 46h, ED 56h and ED 5Eh; a mode out of range emits nothing.
  static constexpr int kModes[] = {0, 2, 3};
  mode = static_cast<std::int16_t>(mode);
  if (mode < 0 || mode > 2) {
    errflag(a, ErrV);
    return;
  }
  emit(a, {0xED, 0x46 + 8 * kModes[mode]});
}

}  // namespace instructions

}  // namespace quarl
