// Shorter instruction forms suggested under -O, as warnings in pass 2.
#pragma once

namespace quarl {

struct Assembler;

// jp or jp nz/z/nc/c whose target a jr could reach (never with -z).
void hintjp(Assembler& a, int opcode, int target);
// ld a,0.
void hintlda0(Assembler& a, int r, int n);
// rlc/rrc/rl/rr/sla a.
void hintrotate(Assembler& a, int v, int r);

}  // namespace quarl
