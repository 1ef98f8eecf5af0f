#include <cctype>
#include <cstring>
#include <string>

#include "macros/layer.h"

namespace quarl {

namespace {

// The formal parameters of a definition go back to plain names.
void forgetparams(MacroLayer& a) {
  for (Item* name : a.mac.formals)
    if (name->kind == MACROPARM) name->kind = UNDEFSYM;
  a.mac.formals.clear();
}

// Bodies are written at the end of the stored data, whatever an expansion
// in progress is reading (a definition inside a macro body). A body that
// does not fit ends the run: cut short it would lose its calls' code. The
// message stands alone, since the definition line is already listed and
// nothing of the body is in the line buffer.
void bodybyte(MacroLayer& a, int b) {
  if (!storebyte(a.store, b)) fatalmsg(a, kMsgMioMemory);
}

// A name in a body, from its first character c: a parameter's name is
// stored as its marker, any other name as written. Returns the character
// after the name; endm says whether the name ended the body.
int bodyname(MacroLayer& a, int c, bool& endm) {
  std::string text;
  std::string lower;
  for (;;) {
    checklimit(a, static_cast<long long>(text.size()), kBodyNameMax, kMsgSymbolTooLong);
    text += static_cast<char>(c);
    if (lower.size() < kNameLen)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else
      warn(a, WarnSymbolLength);  // once for each character past the 40th
    c = srcgetc(a);
    CharClass k = charclass(c);
    if (k != ClassLetter && k != ClassDigit) break;
  }
  int kind = findname(a, lower, 0);
  if (kind == MACROPARM) {
    const Item* p = a.lex.tokval.item;
    bodybyte(a, p->name[0] == '?' ? kMarkLocal : kMarkParam);
    bodybyte(a, 'A' + p->value);
  } else {
    for (char ch : text) bodybyte(a, static_cast<unsigned char>(ch));
  }
  endm = kind == ENDMOP;
  return c;
}

// Stores the body of a definition, up to and including the word endm
// (wherever it stands: in a string or a comment too).
void macbody(MacroLayer& a) {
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
        bodybyte(a, c);
        c = srcgetc(a);
      } while (numcont(c));
    } else if (k == ClassLetter || k == ClassFirst) {
      bool endm = false;
      c = bodyname(a, c, endm);
      if (endm) break;
    } else {
      // The marker bytes stand only for parameters.
      if (c != kMarkParam && c != kMarkLocal) bodybyte(a, c);
      c = srcgetc(a);
    }
  }
  while (c != '\n' && c != 0) c = srcgetc(a);  // the rest of the endm line
  // As in the body: that 0 ended an enclosing expansion. A NUL from a file
  // needs nothing: the reader gives 0 from then on.
  if (c == 0 && expanding(a)) macpop(a);
  bodybyte(a, '\n');
  bodybyte(a, '\n');
  bodybyte(a, 0);
  forgetparams(a);
  endcapture(a.src);
}

}  // namespace

namespace macroactions {

void droppending(MacroLayer& a) {
  a.mac.argcount = 0;
  forgetparams(a);
}

void defstart(MacroLayer& a) {
  // A definition or call line that the parser rejected left its count and,
  // for a definition, its parameters behind: they must not number or
  // capture the parameters of this definition.
  droppending(a);
}

void parameter(MacroLayer& a, Item* name) {
  setkind(*name, MACROPARM);
  a.mac.formals.push_back(name);
  checklimit(a, a.mac.argcount, kMacParams, kMsgTooManyParams);
  setitem(*name, MACROPARM, a.mac.argcount++);
}

void defbegin(MacroLayer& a, Item* name) {
  setitem(*name, MACROSYM, a.store.macbytes);
  storeseek(a, a.store, static_cast<std::uint16_t>(a.store.macbytes));
}

void defbody(MacroLayer& a) {
  macbody(a);
  a.mac.argcount = 0;
}

void callstart(MacroLayer& a) {
  MacroState& m = a.mac;
  checklimit(a, a.exp.macdepth, kMacDepth, kMsgExpansionLevel);
  // Not current yet: while the arguments are read, markers still refer to
  // the enclosing expansion. A frame left by a rejected call line goes.
  m.pending = std::make_unique<MacFrame>();
  m.argcount = 0;  // a rejected call line may have left its count
  setargmode(a.lex, true);
}

void argument(MacroLayer& a, const char* text) {
  MacroState& m = a.mac;
  if (m.argcount < kMacParams) {
    std::size_t n = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), text, n);
    m.pending->args[m.argcount] = std::move(copy);
  }
  ++m.argcount;
}

void callready(MacroLayer& a, Item* name) {
  countref(*name);
  setargmode(a.lex, false);
  a.mac.argcount = 0;
}

void callenter(MacroLayer& a, Item* name) {
  MacroState& m = a.mac;
  m.pending->seq = m.callseq++;
  pushbody(a, std::move(m.pending), static_cast<std::uint16_t>(name->value));
}

}  // namespace macroactions

void macpassstart(MacroState& m) {
  m.pending.reset();
  m.argcount = 0;
  m.callseq = 0;
}

}  // namespace quarl
