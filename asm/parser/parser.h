// The statement parser: one call reads the whole source for one pass.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "diagnostics/messages.h"
#include "parser/value.h"

namespace quarl {

struct ParseLayer;

constexpr std::int64_t kAddressSpace = 0x10000;
constexpr std::size_t kEmitMax = 200;  // bytes of one statement

class StatementState {
 public:
  std::uint16_t loccnt() const { return loccnt_; }  // the value of '$'
  // How many times loccnt has run past FFFFh since it was last set: its
  // 16 bits wrap, but code there has no address the Z80 can reach.
  std::int32_t locwrap() const { return locwrap_; }
  bool phaseon() const { return phaseon_; }
  std::uint16_t loadaddr() const { return loadaddr_; }  // the first org's operand
  bool startset() const { return startset_; }           // an end with an operand was assembled
  std::uint16_t startaddr() const { return startaddr_; }
  const std::string& wsymname() const { return wsymname_; }  // symbol file to write after pass 2
  bool fwdseen() const { return fwdseen_; }        // an expression used an undefined symbol
  std::int16_t ixdisp() const { return ixdisp_; }  // displacement of the last (ix+d) or (iy+d)
  // The real location counter has left its pass-start 0 (by code, org or
  // defs) in this pass; a wrap back to 0 does not undo it.
  bool begun() const { return begun_; }

  friend std::uint16_t realaddr(const StatementState& s);
  friend std::int64_t fullreal(const StatementState& s);
  friend void setfullloc(StatementState& s, std::int64_t v);
  friend void stmtpassstart(StatementState& s);
  friend void noteloc(StatementState& s);
  friend void forgetforward(StatementState& s);
  friend void noteforward(StatementState& s);
  friend void setwsym(StatementState& s, const char* name);
  friend void setstart(StatementState& s, std::uint16_t addr);
  friend void notefirstorg(StatementState& s, std::uint16_t to);
  friend void openphase(StatementState& s, std::uint16_t base);
  friend std::int64_t closephase(StatementState& s);
  friend void setixdisp(StatementState& s, std::int16_t disp);

 private:
  friend struct TestPeer;
  std::uint16_t loccnt_ = 0;
  std::int32_t locwrap_ = 0;
  bool phaseon_ = false;
  std::uint16_t phasebase_ = 0;  // the phased address the section started at
  std::uint16_t phasesave_ = 0;  // the real address when the phase opened
  std::int32_t phasewrap_ = 0;   // and how far that had run past FFFFh
  bool firstorg_ = true;         // no org assembled yet in the run
  std::uint16_t loadaddr_ = 0;
  bool startset_ = false;
  std::uint16_t startaddr_ = 0;
  std::string wsymname_;
  bool fwdseen_ = false;
  std::int16_t ixdisp_ = 0;
  bool begun_ = false;
};

// The parser's own state for one pass (each pass starts it anew). A
// recovery that would drop a line's end ends the parse instead; the pass
// then ends that line with the statement error and parses on from the
// next line.
struct RecoveryState {
  bool linesbegun = false;  // a line has been parsed: an error is no longer the first line's
  bool lastnl = false;      // the last token read was a line end
  bool eoldropped = false;  // the recovery dropped a line end
  bool resume = false;      // the next parse goes on after lines already parsed
};

// The parser's stacks once they outgrow the first size a parse keeps on
// its own frame. They belong to the run, not to the parse: a fatal end
// leaves the parser by an exception, and its stacks go with the run.
struct ParseStacks {
  std::vector<std::int16_t> states;
  std::vector<Val> values;
};

// The bytes of the statement being assembled.
class EmitBuffer {
 public:
  const std::uint8_t* bytes() const { return bytes_.data(); }
  std::size_t len() const { return len_; }
  // One more byte; the caller has checked the room (checklimit).
  void put(std::uint8_t b) { bytes_[len_++] = b; }

  friend void emitpassstart(EmitBuffer& e);
  friend void emitclear(EmitBuffer& e);

 private:
  friend struct TestPeer;
  std::array<std::uint8_t, kEmitMax> bytes_{};
  std::size_t len_ = 0;
};

// The address the next byte really goes to: inside a phase, loccnt is the
// phased address.
inline std::uint16_t realaddr(const StatementState& s) {
  return s.phaseon_ ? static_cast<std::uint16_t>(s.phasesave_ + (s.loccnt_ - s.phasebase_))
                    : s.loccnt_;
}

// The location counter with the wraps it has made: the address the next
// byte is assembled for, and (inside a phase) the one it really goes to.
inline std::int64_t fullloc(const StatementState& s) {
  return s.loccnt() + kAddressSpace * s.locwrap();
}
inline std::int64_t fullreal(const StatementState& s) {
  if (!s.phaseon_) return fullloc(s);
  return s.phasesave_ + kAddressSpace * s.phasewrap_ + (fullloc(s) - s.phasebase_);
}

// True when n bytes from the location counter on would pass FFFFh, at the
// address they are assembled for or at the one they really go to.
inline bool passestop(const StatementState& s, std::int64_t n) {
  return n > 0 && (fullloc(s) + n > kAddressSpace || fullreal(s) + n > kAddressSpace);
}

// Sets the location counter to a full address. Below 0 it wraps to the
// top, as a 16-bit counter does; above FFFFh the wraps are kept.
inline void setfullloc(StatementState& s, std::int64_t v) {
  s.loccnt_ = static_cast<std::uint16_t>(v);
  const std::int64_t wraps = v < 0 ? 0 : std::min<std::int64_t>(v / kAddressSpace, INT32_MAX);
  s.locwrap_ = static_cast<std::int32_t>(wraps);
}

// Start of every pass: '$' at 0, unwrapped, outside any phase, no image
// begun. What the run keeps (the first org, the start address, the symbol
// file to write) stays.
void stmtpassstart(StatementState& s);

// Start of every pass: no statement bytes.
inline void emitpassstart(EmitBuffer& e) { e.len_ = 0; }

// The statement's bytes are handed on: the buffer is empty again.
inline void emitclear(EmitBuffer& e) { e.len_ = 0; }

// After loccnt changed: the real image has begun once its address is not 0.
inline void noteloc(StatementState& s) {
  if (realaddr(s) != 0) s.begun_ = true;
}

// No undefined symbol seen yet in the expression to come (an equ's), or
// one seen.
inline void forgetforward(StatementState& s) { s.fwdseen_ = false; }
inline void noteforward(StatementState& s) { s.fwdseen_ = true; }

// The symbol file the wsym statement names, written after pass 2.
inline void setwsym(StatementState& s, const char* name) { s.wsymname_ = name; }

// The end statement's operand: where the program starts.
inline void setstart(StatementState& s, std::uint16_t addr) {
  s.startset_ = true;
  s.startaddr_ = addr;
}

// An org to `to`: the run's first one gives the load address, unless code
// before it has started the image at 0 already.
inline void notefirstorg(StatementState& s, std::uint16_t to) {
  if (!s.firstorg_) return;
  if (!s.begun_) s.loadaddr_ = to;
  s.firstorg_ = false;
}

// A phase opens at base: '$' takes the phased address, the real one is
// kept. Closing it returns the real full address to go on from.
inline void openphase(StatementState& s, std::uint16_t base) {
  s.phaseon_ = true;
  s.phasesave_ = s.loccnt_;
  s.phasewrap_ = s.locwrap_;
  s.phasebase_ = base;
  setfullloc(s, base);
}
inline std::int64_t closephase(StatementState& s) {
  const std::int64_t real = fullreal(s);
  s.phaseon_ = false;
  return real;
}

// The displacement of the (ix+d) or (iy+d) operand just read.
inline void setixdisp(StatementState& s, std::int16_t disp) { s.ixdisp_ = disp; }

// A statement's n bytes are done: '$' moves past them, its wraps kept.
inline void advanceloc(StatementState& s, std::int64_t n) { setfullloc(s, fullloc(s) + n); }

// One instruction: its bytes (1 to 4, low 8 bits of each) into the emit
// buffer, with the 8080 check on the first byte under -z.
void emit(ParseLayer& a, std::initializer_list<int> bytes);
// Data bytes: the same without the 8080 check.
void emitdata(ParseLayer& a, std::initializer_list<int> bytes);

// End of a statement that has an address: the line with addr and the
// statement's bytes handed on (pass 2) or its flags reported (pass 1);
// loccnt advanced past the bytes, the emit buffer and line emptied.
void listcode(ParseLayer& a, std::uint16_t addr, bool forced = false);
// End of a statement listed without address or bytes.
void listline(ParseLayer& a, bool forced = false);

// A line's record to the sink, then each of its raised flags, then its end.
void handline(ParseLayer& a, const LineRecord& r);

// An error that belongs to a line already ended (an if left open when a
// pass ends): raised, and handed on under the file name and line number
// given, as that line's flag of kind k would have been.
void errorat(ParseLayer& a, ErrKind k, std::string_view file, long line,
             std::string_view path = {}, std::string_view text = {});

// End of a pass: flags still raised (the input ended inside a statement)
// handed on under no line, then an if still open: a Balance error at the
// innermost one.
void passend(ParseLayer& a);

// Reads the whole source for one pass.
void parsepass(ParseLayer& a);

}  // namespace quarl
