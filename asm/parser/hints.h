// Shorter instruction forms suggested under -O, as warnings in pass 2.
#pragma once

namespace quarl {

struct ParseLayer;

// jp or jp nz/z/nc/c whose target a jr could reach (never with -z).
void hintjp(ParseLayer& a, int opcode, int target);
// ld a,0.
void hintlda0(ParseLayer& a, int r, int n);
// rlc/rrc/rl/rr/sla a.
void hintrotate(ParseLayer& a, int v, int r);

}  // namespace quarl
