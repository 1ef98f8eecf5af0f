// The source layer of a run: the reader (files, macro bodies, inserted
// text), the lexer and the conditional sections, on top of the symbols.
#pragma once

#include <string_view>

#include "source/cond.h"
#include "source/expand.h"
#include "source/lexer.h"
#include "source/source.h"
#include "symbols/layer.h"

namespace quarl {

struct SourceLayer : SymbolLayer {
  SourceState src;
  LexState lex;
  CondState cond;
  Expansion exp;

  // Messages name the current file and line, and -S shows the line.
  std::string_view placefile() const override;
  long placeline() const override;
  std::string_view placetext() const override;

  // Reading entered or left an include file (pass 2): the listing may
  // mark the place with the file's name.
  virtual void filebanner(std::string_view name) { (void)name; }
};

// The next character, 0..255; 0 also ends the input. Most characters are
// plain bytes of the current file's buffer in the middle of a line: they
// take the short way here.
inline int srcgetc(SourceLayer& a) {
  SourceState& s = a.src;
  if (s.backchar == -1 && s.pendtext == nullptr && s.readstack[s.readtop] == Input::file &&
      !s.capturing && !s.atnul && s.linelen < kLineMax) {
    SourceEntry& e = s.srcstack[s.depth];
    const int c = e.file.peekplain();
    if (c > 0 && c != '\n') {
      e.file.skip();
      if (c == '\t' || c == ' ') ++s.blankcount;
      e.atlinestart = false;
      s.linebuf[s.linelen++] = static_cast<char>(c);
      return c;
    }
  }
  return srcgetcslow(a);
}

// What decides whether the line being read is listed, as the reader and
// the conditional sections see it.
struct ReadState {
  bool skipping = false;   // inside a false if section
  bool listoff = false;    // the list statement switched listing off
  bool expanding = false;  // the line comes from a macro body
};
ReadState readstate(const SourceLayer& a);

}  // namespace quarl
