#include <cctype>
#include <cstring>
#include <string>

#include "driver/assembler.h"
#include "macros/macros.h"

namespace quarl {

namespace {

// The formal parameters of a definition go back to plain names.
void forgetparams(Assembler& a) { rekind(a.items, MACROPARM, UNDEFSYM); }

// Bodies are written at the end of the stored data, whatever an expansion
// in progress is reading (a definition inside a macro body). A body that
// does not fit ends the run: cut short it would lose its calls' code. The
// message stands alone, since the definition line is already listed and
// nothing of the body is in the line buffer.
void storebyte(Assembler& a, int b) {
  MacroState& m = a.mac;
  storeseek(a, static_cast<std::uint16_t>(m.macbytes));
  if (m.store.mput(b) < 0) fatalmsg(a, kMsgMioMemory);
  ++m.macbytes;
}

// A name in a body, from its first character c: a parameter's name is
// stored as its marker, any other name as written. Returns the character
// after the name; endm says whether the name ended the body.
int bodyname(Assembler& a, int c, bool& endm) {
  std::string text;
  std::string lower;
  for (;;) {
    if (text.size() == kBodyNameMax) fatal(a, kMsgSymbolTooLong);
    text += static_cast<char>(c);
    if (lower.size() < kNameLen)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else
      warn(a, WarnSymbolLength, 1);  // once for each character past the 40th
    c = srcgetc(a);
    CharClass k = charclass(c);
    if (k != ClassLetter && k != ClassDigit) break;
  }
  int kind = findname(a, lower, 0);
  if (kind == MACROPARM) {
    const Item* p = a.lex.tokval.item;
    storebyte(a, p->name[0] == '?' ? kMarkLocal : kMarkParam);
    storebyte(a, 'A' + p->value);
  } else {
    for (char ch : text) storebyte(a, static_cast<unsigned char>(ch));
  }
  endm = kind == ENDMOP;
  return c;
}

// Stores the body of a definition, up to and including the word endm
// (wherever it stands: in a string or a comment too).
void macbody(Assembler& a) {
  startcapture(a.src);
  int c = srcgetc(a);
  for (;;) {
    CharClass k = charclass(c);
    if (k == ClassEnd) {
      if (!expanding(a)) break;
      macpop(a);
      c = srcgetc(a);
    } else if (k == ClassDigit) {
      // Numbers are copied whole, so the letters of 0ffh are never a name.
      do {
        storebyte(a, c);
        c = srcgetc(a);
      } while (numcont(c));
    } else if (k == ClassLetter || k == ClassFirst) {
      bool endm = false;
      c = bodyname(a, c, endm);
      if (endm) break;
    } else {
      // The marker bytes stand only for parameters.
      if (c != kMarkParam && c != kMarkLocal) storebyte(a, c);
      c = srcgetc(a);
    }
  }
  while (c != '\n' && c != 0) c = srcgetc(a);  // the rest of the endm line
  // As in the body: that 0 ended an enclosing expansion. A NUL from a file
  // needs nothing: the reader gives 0 from then on.
  if (c == 0 && expanding(a)) macpop(a);
  storebyte(a, '\n');
  storebyte(a, '\n');
  storebyte(a, 0);
  forgetparams(a);
  endcapture(a.src);
}

}  // namespace

namespace macroactions {

void droppending(Assembler& a) {
  a.mac.argcount = 0;
  forgetparams(a);
}

void defstart(Assembler& a) {
  // A definition or call line that the parser rejected left its count and,
  // for a definition, its parameters behind: they must not number or
  // capture the parameters of this definition.
  droppending(a);
}

void parameter(Assembler& a, Item* name) {
  setkind(*name, MACROPARM);
  if (a.mac.argcount == kMacParams) fatal(a, kMsgTooManyParams);
  setitem(*name, MACROPARM, a.mac.argcount++);
}

void macdefine(Assembler& a, Item* name) {
  MacroState& m = a.mac;
  setitem(*name, MACROSYM, m.macbytes);
  storeseek(a, static_cast<std::uint16_t>(m.macbytes));
  listline(a);
  macbody(a);
  m.argcount = 0;
}

int macstored(Assembler& a, Item* name) {
  setkind(*name, MACROSYM);
  // A NUL ends the input here as anywhere else: the line that holds it is
  // listed and nothing after it is read.
  bool nul = false;
  auto next = [&] {
    int t = nexttoken(a);
    if (t == 0 && a.src.atnul) nul = true;
    return t;
  };
  // Reads a line's tokens from t on, lists the line and says whether endm
  // was among them: the capture ended the body at that word wherever it
  // stood among the line's tokens, a label before it included.
  auto toend = [&](int t) {
    bool endm = false;
    for (; t != '\n' && t != 0; t = next())
      if (t == ENDMOP) endm = true;
    // The lines are only listed, not assembled: what the lexer flags in
    // them without the parser (the quote of ex af,af' read as an open
    // string) is no error of theirs. The capture flags nothing either.
    dropflags(a.err);
    listline(a);
    return endm;
  };
  toend(next());  // the rest of the definition line
  while (!nul) {
    int t = next();
    // At the end of the file, what is listed is where the endm line would be.
    if (toend(t) || t == 0) break;
  }
  return nul ? 0 : next();
}

void callstart(Assembler& a) {
  MacroState& m = a.mac;
  if (m.macdepth == kMacDepth) fatal(a, kMsgExpansionLevel);
  // Not current yet: while the arguments are read, markers still refer to
  // the enclosing expansion. A frame left by a rejected call line goes.
  m.pending = std::make_unique<MacFrame>();
  m.argcount = 0;  // a rejected call line may have left its count
  m.argmode = true;
}

void argument(Assembler& a, const char* text) {
  MacroState& m = a.mac;
  if (m.argcount < kMacParams) {
    std::size_t n = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), text, n);
    m.pending->args[m.argcount] = std::move(copy);
  }
  ++m.argcount;
}

void maccall(Assembler& a, Item* name) {
  MacroState& m = a.mac;
  countref(*name);
  m.argmode = false;
  m.argcount = 0;
  listcode(a, a.stmt.loccnt);
  m.framestack[m.macdepth] = std::move(m.pending);
  MacFrame& frame = *m.framestack[m.macdepth++];
  frame.savedpos = m.readpos;
  frame.seq = m.callseq++;
  m.readpos = static_cast<std::uint16_t>(name->value);
  storeseek(a, m.readpos);
}

}  // namespace macroactions

}  // namespace quarl
