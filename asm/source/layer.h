// The source layer of a run: the reader (files, macro bodies, inserted
// text), the lexer and the conditional sections, on top of the symbols.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "source/cond.h"
#include "source/expand.h"
#include "source/lexer.h"
#include "source/source.h"
#include "symbols/layer.h"

namespace quarl {

struct SourceLayer;

// Where the reader stands, for messages and line records.
class SourceLocator final : public Locator {
 public:
  explicit SourceLocator(const SourceLayer& a) : a_(a) {}
  std::string_view file() const override;
  std::string_view path() const override;
  long line() const override;
  std::string_view text() const override;
  std::vector<Origin> chain() const override;
  Columns token() const override;

 private:
  const SourceLayer& a_;
};

struct SourceLayer : SymbolLayer {
  SourceState src;
  LexState lex;
  CondState cond;
  Expansion exp;

  SourceLayer() { where = &locator; }

 private:
  SourceLocator locator{*this};
};

// The next character, 0..255; 0 also ends the input. Most characters are
// plain bytes of the current file's buffer: they take the short way here,
// as does a character pushed back.
inline int srcgetc(SourceLayer& a) {
  SourceState& s = a.src;
  if (s.backchar_ != -1) {
    const int c = s.backchar_;
    s.backchar_ = -1;
    return c;
  }
  if (s.pendtext_ == nullptr && s.readstack_[s.readtop_] == Input::file && !s.capturing_ && !s.atnul_ &&
      s.linelen_ < kLineMax) {
    SourceEntry& e = s.srcstack_[s.depth_];
    const int c = e.file.peekplain();
    if (c > 0) {
      e.file.skip();
      if (c == '\n') {
        ++e.lineno;
        s.blankcount_ = 0;
        e.atlinestart = true;
      } else {
        if (c == '\t' || c == ' ') ++s.blankcount_;
        e.atlinestart = false;
      }
      s.linebuf_[s.linelen_++] = static_cast<char>(c);
      return c;
    }
  }
  return srcgetcslow(a);
}

// A byte srcgetc hands on as it is, with no work of its own: not the end
// of a line or of the input, no carriage return, no Ctrl-Z.
constexpr bool plainbyte(int c) {
  return c >= 0x20 || (c != 0 && c != '\n' && c != '\r' && c != 0x1A);
}

// The bytes that srcgetc would give one by one from the current file's
// buffer through its short way, for a lexer to scan in place: those at the
// front of the run for which plainbyte holds. Empty when the next
// character needs the long way (inserted text, a body, a capture, the NUL
// end, a full line). A character pushed back comes before them.
inline std::span<const unsigned char> srcspanafterback(const SourceLayer& a) {
  const SourceState& s = a.src;
  if (s.pendtext_ != nullptr || s.readstack_[s.readtop_] != Input::file || s.capturing_ || s.atnul_ ||
      s.linelen_ >= kLineMax)
    return {};
  std::span<const unsigned char> run = s.srcstack_[s.depth_].file.buffered();
  return run.first(std::min(run.size(), kLineMax - s.linelen_));
}

// The same when no character is pushed back, else empty.
inline std::span<const unsigned char> srcspan(const SourceLayer& a) {
  if (a.src.backchar() != -1) return {};
  return srcspanafterback(a);
}

// The first n bytes of srcspan's run are read, as srcgetc would have read
// them: into the line text, blanks of them counted as blanks.
inline void srctake(SourceLayer& a, std::size_t n, int blanks) {
  if (n == 0) return;
  SourceState& s = a.src;
  SourceEntry& e = s.srcstack_[s.depth_];
  const unsigned char* from = e.file.buffered().data();
  char* to = s.linebuf_.data() + s.linelen_;
  for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<char>(from[i]);
  s.linelen_ += n;
  s.blankcount_ += blanks;
  e.atlinestart = false;
  e.file.skip(n);
}

// A symbol defined or used by the statement being read, told with where
// its name stands on the line.
inline void tellname(SourceLayer& a, const Item& it, bool definition) {
  if (a.tellnames) sendsymbol(a, it, definition, a.lex.namecolumns(a.src, &it, definition));
}

// What decides whether the line being read is listed, as the reader and
// the conditional sections see it.
inline ReadState readstate(const SourceLayer& a) {
  return {skipping(a.cond), a.src.listoff(), a.exp.macdepth() > 0};
}

// The line being read as a record of kind k: its place, text, read state
// and flags; the parser adds what the statement made of it.
inline LineRecord linerecord(const SourceLayer& a, LineRecord::Kind k) {
  const SourceEntry& e = a.src.current();
  // Every field given: a record filled field by field after a default
  // one costs the zeroing of all of it first, at every statement.
  return LineRecord{.kind = k,
                    .file = e.name,
                    .path = e.path,
                    .line = curline(a.src),
                    .text = linetext(a.src),
                    .addr = 0,
                    .bytes = nullptr,
                    .count = 0,
                    .read = readstate(a),
                    .forced = false,
                    .flags = &a.err.flags(),
                    .faults = &a.err.faults(),
                    .where = a.where,
                    .placed = false};
}

}  // namespace quarl
