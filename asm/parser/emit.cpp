// The emit buffer and the end of every statement.
#include <algorithm>
#include <array>
#include <optional>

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
    checklimit(a, static_cast<long long>(e.len()), kEmitMax, kMsgEmitOverflow);
    e.put(static_cast<std::uint8_t>(b & 0xFF));
  }
}

}  // namespace

void emit(ParseLayer& a, std::initializer_list<int> bytes) {
  emitbytes(a, bytes);
  if (!a.opt().only8080 || bytes.size() == 0) return;
  auto first = static_cast<std::uint8_t>(*bytes.begin() & 0xFF);
  if (std::find(kZ80Only.begin(), kZ80Only.end(), first) != kZ80Only.end()) errflag(a, ErrZ);
}

void emitdata(ParseLayer& a, std::initializer_list<int> bytes) { emitbytes(a, bytes); }

namespace {

// Whether a statement's end is handed on: a line that raised no flag only
// when the sinks take every line.
bool heard(const ParseLayer& a) { return a.everyline || anyflag(a.err); }

}  // namespace

void handline(ParseLayer& a, const LineRecord& r) {
  Sink& sink = *a.sink;
  sink.line(r);
  if (!anyflag(a.err)) return;
  for (int k = 0; anyflag(a.err) && k < kErrKinds; ++k)
    if (a.err.flags()[k]) sink.flag(r, k);
  sink.lineend(r);
}

void listcode(ParseLayer& a, std::uint16_t addr, bool forced) {
  lineput(a, 0);
  const std::size_t n = a.emit.len();
  // Bytes past FFFFh have no address the Z80 can reach, though the
  // 16-bit counter wraps and they are written all the same.
  if (passestop(a.stmt, static_cast<std::int64_t>(n))) errflag(a, ErrV);
  if (heard(a)) {
    LineRecord r = linerecord(a, LineRecord::Kind::code);
    r.addr = addr;
    r.bytes = a.emit.bytes();
    r.count = n;
    r.forced = forced;
    handline(a, r);
  }
  if (n != 0) {
    advanceloc(a.stmt, static_cast<std::int64_t>(n));
    noteloc(a.stmt);
  }
  emitclear(a.emit);
  endline(a.src);
}

void listline(ParseLayer& a, bool forced) {
  lineput(a, 0);
  // The buffer is emptied only on the way out: the listing line and the
  // messages under -S still need its text.
  if (heard(a)) {
    LineRecord r = linerecord(a, LineRecord::Kind::text);
    r.forced = forced;
    handline(a, r);
  }
  endline(a.src);
}

void errorat(ParseLayer& a, ErrKind k, std::string_view file, long line, std::string_view path,
             std::string_view text) {
  // Raised first: a flagged line is listed where listoff or an expansion
  // would hide a clean one.
  errflagat(a, k, operationspan(text));
  LineRecord r = linerecord(a, LineRecord::Kind::flags);
  r.file = file;
  r.path = path;
  r.line = line;
  r.text = text;
  r.placed = true;
  handline(a, r);
}

void passend(ParseLayer& a) {
  handline(a, linerecord(a, LineRecord::Kind::flags));
  if (std::optional<IfPlace> open = condend(a.cond)) errorat(a, ErrB, open->file, open->line, open->path, open->text);
}

}  // namespace quarl
