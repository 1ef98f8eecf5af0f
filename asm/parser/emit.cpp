// The emit buffer and the end of every statement.
#include <algorithm>
#include <array>

#include "parser/layer.h"

namespace quarl {

namespace {

// The prefixes and one-byte opcodes of the Z80 that the 8080 lacks: ex af,af',
// djnz, the five jr, exx, and CB DD ED FD.
constexpr std::array<std::uint8_t, 12> kZ80Only = {0x08, 0x10, 0x18, 0x20, 0x28, 0x30,
                                                   0x38, 0xCB, 0xD9, 0xDD, 0xED, 0xFD};

void emitbytes(ParseLayer& a, std::initializer_list<int> bytes) {
  EmitBuffer& e = a.emit;
  for (int b : bytes) {
    checklimit(a, static_cast<long long>(e.len), kEmitMax, kMsgEmitOverflow);
    e.bytes[e.len++] = static_cast<std::uint8_t>(b & 0xFF);
  }
}

}  // namespace

void emit(ParseLayer& a, std::initializer_list<int> bytes) {
  emitbytes(a, bytes);
  if (!a.opt.only8080 || bytes.size() == 0) return;
  auto first = static_cast<std::uint8_t>(*bytes.begin() & 0xFF);
  if (std::find(kZ80Only.begin(), kZ80Only.end(), first) != kZ80Only.end()) errflag(a, ErrZ);
}

void emitdata(ParseLayer& a, std::initializer_list<int> bytes) { emitbytes(a, bytes); }

void listcode(ParseLayer& a, std::uint16_t addr, bool forced) {
  lineput(a, 0);
  const std::size_t n = a.emit.len;
  // Bytes past FFFFh have no address the Z80 can reach, though the
  // 16-bit counter wraps and they are written all the same.
  if (passestop(a.stmt, static_cast<std::int64_t>(n))) errflag(a, ErrV);
  a.statementend();
  if (!a.pass2)
    reporterrs(a);
  else
    a.writeline(LineRecord{true, addr, a.emit.bytes.data(), n, forced});
  if (n != 0) {
    advanceloc(a.stmt, static_cast<std::int64_t>(n));
    noteloc(a.stmt);
  }
  a.emit.len = 0;
  endline(a.src);
}

void listline(ParseLayer& a, bool forced) {
  lineput(a, 0);
  // The buffer is emptied only on the way out: the listing line and the
  // messages under -S still need its text.
  a.statementend();
  if (!a.pass2)
    reporterrs(a);
  else
    a.writeline(LineRecord{false, 0, nullptr, 0, forced});
  endline(a.src);
}

}  // namespace quarl
