#include <cctype>
#include <cstring>
#include <string>

#include "macros/layer.h"

namespace quarl {

namespace {

void forgetparams(MacroLayer& a) { a.mac.forgetformals(); }

// Bodies are written at the end of the stored data, whatever an expansion
// in progress is reading (a definition inside a macro body). A body that
// does not fit ends the run: cut short it would lose its calls' code. The
// message stands alone, since the definition line is already listed and
// nothing of the body is in the line buffer.
void bodybyte(MacroLayer& a, int b) {
  if (!storebyte(a.store, b)) fatalmsg(a, kMsgMioMemory);
}

// A name in a body, from its first character c. Stored, a parameter's
// name becomes its marker and any other name is stored as written; only
// read, it is looked at for endm alone. Returns the character after the
// name; endm says whether the name ended the body.
int bodyname(MacroLayer& a, int c, bool store, bool& endm) {
  std::string text;
  std::string lower;
  for (;;) {
    if (store) {
      checklimit(a, static_cast<long long>(text.size()), kBodyNameMax, kMsgSymbolTooLong);
      text += static_cast<char>(c);
    }
    if (lower.size() < kNameLen)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (store)
      warn(a, WarnSymbolLength);  // once for each character past the 40th
    c = srcgetc(a);
    CharClass k = charclass(c);
    if (k != ClassLetter && k != ClassDigit) break;
  }
  if (!store) {
    const Item* k = findkeyword(lower);
    endm = k && k->kind() == ENDMOP;
    return c;
  }
  int kind = findname(a, lower, 0);
  if (kind == MACROPARM) {
    const Item* p = a.lex.tokval().item;
    bodybyte(a, p->name()[0] == '?' ? kMarkLocal : kMarkParam);
    bodybyte(a, 'A' + p->value());
  } else {
    for (char ch : text) bodybyte(a, static_cast<unsigned char>(ch));
  }
  endm = kind == ENDMOP;
  return c;
}

// Reads a body up to and including the line of the word endm (wherever it
// stands: in a string or a comment too); store: its text goes to the
// store, else it is only read. Says where it ended.
BodyEnd readbody(MacroLayer& a, bool store) {
  BodyEnd end;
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
        if (store) bodybyte(a, c);
        c = srcgetc(a);
      } while (numcont(c));
    } else if (k == ClassLetter || k == ClassFirst) {
      c = bodyname(a, c, store, end.endm);
      if (end.endm) break;
    } else {
      if (c == '\n') ++end.lines;
      // The marker bytes stand only for parameters.
      if (store && c != kMarkParam && c != kMarkLocal) bodybyte(a, c);
      c = srcgetc(a);
    }
  }
  while (c != '\n' && c != 0) c = srcgetc(a);  // the rest of the endm line
  // As in the body: that 0 ended an enclosing expansion. A NUL from the
  // main file needs nothing: the reader gives 0 from then on.
  if (c == 0 && expanding(a)) macpop(a);
  if (store) {
    bodybyte(a, '\n');
    bodybyte(a, '\n');
    bodybyte(a, 0);
  }
  forgetparams(a);
  endcapture(a.src);
  return end;
}

// Where a definition line stands, as messages name it: the body read after
// it moves the reader on.
struct DefPlace {
  std::string file;
  long line = 0;
  std::string path;  // while the run locates: the host name, the
  std::string text;  // line's text
};

DefPlace defplace(const MacroLayer& a) {
  DefPlace def{std::string(placefile(a)), placeline(a), {}, {}};
  if (a.locate) {
    def.path = a.src.current().path;
    def.text = placetext(a);
  }
  return def;
}

// A body has been read. Pass 1 notes where it ended, for pass 2, and
// reports a body that the input ended (the rest of the program went into
// it) as a Balance error of its definition line; pass 2 steps past the
// note, which has served (its Balance error is raised on the definition
// line as pass 2 lists it).
void bodydone(MacroLayer& a, const BodyEnd& end, const DefPlace& def) {
  a.mac.bodyread(a.pass2 != 0, end);
  if (!a.pass2 && !end.endm) errmsgat(a, ErrB, def.file, def.line, def.path, statementspan(def.text), def.text);
}

}  // namespace

void MacroState::forgetformals() {
  for (Item* name : formals_)
    if (name->kind() == MACROPARM) setkind(*name, UNDEFSYM);
  formals_.clear();
}

void MacroState::bodyread(bool pass2, const BodyEnd& end) {
  if (pass2) {
    if (bodynext_ < bodyends_.size()) ++bodynext_;
    return;
  }
  bodyends_.push_back(end);
}

namespace macroactions {

void droppending(MacroLayer& a) {
  a.mac.argcount_ = 0;
  forgetparams(a);
}

bool takedefline(MacroLayer& a) {
  bool was = a.mac.defline_;
  a.mac.defline_ = false;
  return was;
}

bool defstart(MacroLayer& a, const Item* name) {
  // A definition or call line that the parser rejected left its count and,
  // for a definition, its parameters behind: they must not number or
  // capture the parameters of this definition.
  droppending(a);
  a.mac.defline_ = true;
  return name->kind() == UNDEFSYM;
}

void parameter(MacroLayer& a, Item* name) {
  setkind(*name, MACROPARM);
  a.mac.formals_.push_back(name);
  checklimit(a, a.mac.argcount_, kMacParams, kMsgTooManyParams);
  setitem(*name, MACROPARM, a.mac.argcount_++);
}

void defbegin(MacroLayer& a, Item* name) {
  a.mac.defline_ = false;
  setitem(*name, MACROSYM, a.store.macbytes());
  // A body defined inside an expansion has no lines of a file of its own.
  if (a.exp.macdepth() == 0)
    a.mac.sources_.insert_or_assign(static_cast<std::uint16_t>(name->value()),
                                    BodySource{std::string(a.src.current().path), placeline(a)});
  if (a.tellnames) a.sink->macro(MacroEvent{true, name->name(), placefile(a), placeline(a)});
  storeseek(a.store, static_cast<std::uint16_t>(a.store.macbytes()));
}

void defbody(MacroLayer& a) {
  const DefPlace def = defplace(a);
  bodydone(a, readbody(a, true), def);
  a.mac.argcount_ = 0;
}

void callstart(MacroLayer& a, bool atstart) {
  MacroState& m = a.mac;
  checklimit(a, a.exp.macdepth(), kMacDepth, kMsgExpansionLevel);
  // Not current yet: while the arguments are read, markers still refer to
  // the enclosing expansion. A frame left by a rejected call line goes.
  m.pending_ = std::make_unique<MacFrame>();
  m.argcount_ = 0;  // a rejected call line may have left its count
  startargs(a.lex, atstart);
}

void callrefused(MacroLayer& a) {
  a.mac.pending_.reset();
  a.mac.argcount_ = 0;
  endargs(a.lex);
}

void argument(MacroLayer& a, const char* text) {
  MacroState& m = a.mac;
  if (m.argcount_ < kMacParams) {
    std::size_t n = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), text, n);
    m.pending_->args[m.argcount_] = std::move(copy);
  }
  ++m.argcount_;
}

void callready(MacroLayer& a, Item* name) {
  countref(*name);
  setargmode(a.lex, false);
  a.mac.argcount_ = 0;
}

void callenter(MacroLayer& a, Item* name, const StatementAt& at) {
  MacroState& m = a.mac;
  if (a.tellnames) a.sink->macro(MacroEvent{false, name->name(), placefile(a), placeline(a)});
  m.pending_->seq = m.callseq_++;
  const auto source = m.sources_.find(static_cast<std::uint16_t>(name->value()));
  if (source != m.sources_.end()) m.pending_->source = &source->second;
  if (a.locate) {
    m.pending_->from.name = name->name();
    m.pending_->from.at = at.at;
    m.pending_->from.wide = at.wide;
  }
  pushbody(a, std::move(m.pending_), static_cast<std::uint16_t>(name->value()));
}

}  // namespace macroactions

void macpassstart(MacroState& m) {
  m.pending_.reset();
  m.argcount_ = 0;
  m.callseq_ = 0;
  m.defline_ = false;
  m.bodynext_ = 0;
}

std::optional<BodyEnd> replaybody(MacroState& m) {
  if (m.bodynext_ >= m.bodyends_.size()) return std::nullopt;
  return m.bodyends_[m.bodynext_++];
}

void skipbody(MacroLayer& a) {
  const DefPlace def = defplace(a);
  bodydone(a, readbody(a, false), def);
}

}  // namespace quarl
