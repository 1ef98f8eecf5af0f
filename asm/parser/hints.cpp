#include "parser/hints.h"

#include <cstdint>

#include "parser/layer.h"
#include "parser/encode.h"
#include "symbols/keywords.h"

namespace quarl {

namespace {

bool hinting(const ParseLayer& a) { return a.opt().optimhints && a.pass2; }

// jp, jp nz, z, nc, c have a jr form: jp itself and jp cc up to jp c.
constexpr int kLastJrOpcode = instructions::kOpJpCond + instructions::kCondC;
constexpr int kRegA = 7;
constexpr int kLastHintedRotate = kRotSla;  // rlc rrc rl rr sla

// hintrotate picks the warning by the rotate keyword's value: the five
// warnings stand in the order of those values.
static_assert(WarnRlcA + kRotRlc == WarnRlcA && WarnRlcA + kRotRrc == WarnRrcA &&
              WarnRlcA + kRotRl == WarnRlA && WarnRlcA + kRotRr == WarnRrA &&
              WarnRlcA + kRotSla == WarnSlaA);
static_assert(WarnSlaA < kWarnings);

}  // namespace

void hintjp(ParseLayer& a, int opcode, int target) {
  if (!hinting(a) || opcode > kLastJrOpcode || a.opt().only8080) return;
  if (inreach(reldisp(a, target))) warn(a, WarnJpToJr);
}

void hintlda0(ParseLayer& a, int r, int n) {
  if (hinting(a) && static_cast<std::uint16_t>(n) == 0 && (r & 0xFF) == kRegA)
    warn(a, WarnLdAZero);
}

void hintrotate(ParseLayer& a, int v, int r) {
  if (hinting(a) && (r & 0xFF) == kRegA && v <= kLastHintedRotate)
    warn(a, static_cast<Warning>(WarnRlcA + v));
}

}  // namespace quarl
