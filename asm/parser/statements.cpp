#include "parser/statements.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "parser/layer.h"

namespace quarl::parseractions {

using namespace macroactions;

namespace {

std::int16_t s16(int v) { return static_cast<std::int16_t>(v); }

// v is a full address: one past FFFFh is kept as such (parser.h).
void setloc(ParseLayer& a, std::int64_t v) {
  setfullloc(a.stmt, v);
  noteloc(a.stmt);
}

bool definable(int kind, int allowed) { return kind == UNDEFSYM || kind == allowed; }

// A symbol that may not take this definition becomes MULTISYM, with M.
void multiple(ParseLayer& a, Item* s) {
  errflag(a, ErrM);
  setkind(*s, MULTISYM);
}

// if and else lines are listed even when they open a skipped section.
constexpr bool kForced = true;

}  // namespace

void deflabel(ParseLayer& a, Item* s) {
  tellname(a, *s, true);
  switch (s->kind()) {
    case UNDEFSYM:
      if (a.pass2) {
        errflag(a, ErrP);
      } else {
        setitem(*s, LABELSYM, s16(a.stmt.loccnt()));
      }
      break;
    case LABELSYM:
      if (!a.pass2)
        multiple(a, s);
      else if (s->value() != s16(a.stmt.loccnt()))
        errflag(a, ErrP);
      break;
    default: multiple(a, s);
  }
}

void labelonly(ParseLayer& a, const Item* label) {
  if (label)
    listcode(a, a.stmt.loccnt());
  else
    listline(a);
}

void defequ(ParseLayer& a, Item* s, Val v) {
  if (!a.pass2) setfwdref(*s, a.stmt.fwdseen());
  forgetforward(a.stmt);
  if (s->kind() == UNDEFSYM || s->kind() == OLDEQUSYM) {
    setitem(*s, EQUSYM, v.num);
    tellname(a, *s, true);
  } else {
    multiple(a, s);
  }
  listcode(a, static_cast<std::uint16_t>(v.num));
}

void defdefl(ParseLayer& a, Item* s, Val v) {
  if (definable(s->kind(), DEFLSYM)) {
    setitem(*s, DEFLSYM, v.num);
    tellname(a, *s, true);
  } else {
    multiple(a, s);
  }
  listcode(a, static_cast<std::uint16_t>(v.num));
}

void defminmax(ParseLayer& a, Item* s, int which, Val x, Val y) {
  if (definable(s->kind(), DEFLSYM)) {
    setitem(*s, DEFLSYM, which ? std::max(x.num, y.num) : std::min(x.num, y.num));
    tellname(a, *s, true);
  } else {
    multiple(a, s);
  }
  listcode(a, static_cast<std::uint16_t>(s->value()));
}

void endstmt(ParseLayer& a, const Val* start) {
  if (start) setstart(a.stmt, static_cast<std::uint16_t>(start->num));
  listcode(a, start ? static_cast<std::uint16_t>(start->num) : a.stmt.loccnt());
  // Nothing after the end statement is read in this pass.
  pushback(a.src, 0);
}

void defsstmt(ParseLayer& a, Val v) {
  // A reservation that runs past FFFFh leaves whatever follows it without
  // an address, as code there would be.
  if (v.num < 0 || passestop(a.stmt, v.num)) errflag(a, ErrV);
  listcode(a, a.stmt.loccnt());
  if (v.num == 0) return;
  a.sink->defs(v.num);
  setloc(a, fullloc(a.stmt) + v.num);
}

void dephasestmt(ParseLayer& a) {
  if (!a.stmt.phaseon()) {
    errflag(a, ErrO);
    return;
  }
  setloc(a, closephase(a.stmt));
}

void orgstmt(ParseLayer& a, Val v) {
  StatementState& st = a.stmt;
  std::uint16_t to = static_cast<std::uint16_t>(v.num);
  notefirstorg(st, to);
  if (st.phaseon()) {
    errflag(a, ErrO);
    dephasestmt(a);
  }
  if (to != st.loccnt()) {
    a.sink->org(fullloc(st), to);
    setloc(a, to);
  } else {
    // The counter is where the org puts it, not 10000h above.
    setfullloc(st, to);
  }
}

void phasestmt(ParseLayer& a, Val v) {
  if (a.stmt.phaseon()) {
    errflag(a, ErrO);
    return;
  }
  openphase(a.stmt, static_cast<std::uint16_t>(v.num));
}

void byteitem(ParseLayer& a, Val v) {
  if (v.num < -128 || v.num > 255) errflag(a, ErrV);
  emitdata(a, {v.num});
}

void bytestring(ParseLayer& a, const char* text) {
  for (const char* p = text; *p; ++p) emitdata(a, {static_cast<unsigned char>(*p)});
}

void charpair(ParseLayer& a, Val v) { emitdata(a, {v.num & 0xFF, (v.num >> 8) & 0xFF}); }

void worditem(ParseLayer& a, Val v) { emitdata(a, {v.num & 0xFF, (v.num >> 8) & 0xFF}); }

namespace {

// The include name: a quoted name loses its quotes; the closing one only
// when a character is left for it, so a lone quote is an empty name.
std::string includename(const char* text) {
  auto quote = [](char c) { return c == '"' || c == '\''; };
  std::string name = text;
  if (!name.empty() && quote(name.front())) {
    name.erase(0, 1);
    if (!name.empty() && quote(name.back())) name.pop_back();
  }
  return name;
}

}  // namespace

void argpseudo(ParseLayer& a, int op, const char* text) {
  // The line is ended by the listing; an include's place is kept first.
  const StatementAt at = a.locate && op == 3 ? statementat(linetext(a.src)) : StatementAt{};
  listline(a);
  switch (op) {
    case 0: {  // title
      std::size_t n = std::min(std::strlen(text), kTitleLen);
      a.sink->title(std::string_view(text, n));
      break;
    }
    case 1:  // rsym
      if (!a.pass2)
        readsym(a, text);
      else
        replaysym(a);
      break;
    case 2:  // wsym: written after pass 2
      setwsym(a.stmt, text);
      break;
    case 3:  // include, read
      pushsource(a, includename(text), at);
      break;
  }
}

void argmissing(ParseLayer& a) {
  refusal(a, kMsgArgpseudoError);
  listcode(a, a.stmt.loccnt());
}

void listctl(ParseLayer& a, int op, Val v) {
  // The statement is never listed; its own flags are reported with its own
  // line, and its text must not be carried into the next line.
  const LineRecord r = linerecord(a, LineRecord::Kind::control);
  handline(a, r);
  endline(a.src);
  // The list switch is the reader's; pass 1 lists nothing and leaves it
  // as the command line set it for pass 2.
  if (op == ListList) {
    if (a.pass2 && v.num != 0) setlistoff(a.src, v.num < 0);
    return;
  }
  a.sink->listcontrol(op, v.num, r);
}

void ifstmt(ParseLayer& a, Val v) {
  if (!condif(a, v.num != 0)) errflag(a, ErrP);
  listcode(a, static_cast<std::uint16_t>(v.num), kForced);
}

void elsestmt(ParseLayer& a) {
  condelse(a);
  listline(a, kForced);
}

void endifstmt(ParseLayer& a) {
  if (!condendif(a.cond)) errflag(a, ErrB);
  listline(a);
}

void macdefine(ParseLayer& a, Item* name) {
  defbegin(a, name);
  listline(a);
  defbody(a);
}

namespace {

// Pass 2: the lines of a macro body read with the lexer and listed, not
// assembled.
class BodyLines {
 public:
  // The body's names are its text, not uses of symbols.
  explicit BodyLines(ParseLayer& a) : a_(a), tellnames_(a.tellnames) { a.tellnames = false; }
  ~BodyLines() { a_.tellnames = tellnames_; }
  BodyLines(const BodyLines&) = delete;
  BodyLines& operator=(const BodyLines&) = delete;

  // A NUL ends the input here as anywhere else: the line that holds it is
  // listed and nothing after it is read.
  bool nul() const { return nul_; }

  int next() {
    int t = nexttoken(a_);
    // The NUL may have ended a line of tokens first, as a newline.
    if ((t == 0 || t == '\n') && atnul(a_.src)) nul_ = true;
    return t;
  }

  // The token after the body, the next statement's first: its names are
  // uses and definitions again.
  int after() {
    a_.tellnames = tellnames_;
    return nexttoken(a_);
  }

  // Reads a line's tokens from t on, up to its newline or the end of the
  // input, which it returns; endm says whether that word was among them.
  int read(int t, bool& endm) {
    endm = false;
    for (; t != '\n' && t != 0; t = next())
      if (t == ENDMOP) endm = true;
    return t;
  }

  // Lists the line read. The lines are only listed, not assembled: what
  // the lexer flags in them without the parser (the quote of ex af,af'
  // read as an open string) is no error of theirs. The capture flags
  // nothing either. balance: the definition line of a body that the input
  // ended, which pass 1 reported.
  void list(bool balance = false) {
    dropflags(a_.err);
    if (balance) errflag(a_, ErrB);
    listline(a_);
  }

  // The lines after a definition line, up to the one where pass 1 ended
  // the body (end), or the end of the input. Without a note of pass 1, up
  // to the first line with endm among its tokens: where the capture ends a
  // body unless the word hides in a comment or is spelt with '$'.
  void body(const std::optional<BodyEnd>& end) {
    const long count = end && end->endm ? end->lines + 1 : -1;
    for (long i = 0; !nul_ && i != count; ++i) {
      bool endm = false;
      const int t = next();
      read(t, endm);
      list();
      if (t == 0 || (endm && !end)) return;
    }
  }

 private:
  ParseLayer& a_;
  bool nul_ = false;
  bool tellnames_;
};

// A definition line refused, its tokens read up to stop and its own flags
// raised: listed (withaddr: as a statement error lists its line), then the
// body it opened when its line ended, neither stored nor assembled, up to
// where pass 1 ended it. A body that the input ended is a Balance error of
// the line, as for a definition.
void refusedbody(ParseLayer& a, int stop, bool withaddr) {
  const bool body = stop == '\n';
  std::optional<BodyEnd> end;
  if (body && a.pass2) {
    end = replaybody(a.mac);
    if (end && !end->endm) errflag(a, ErrB);
  }
  if (withaddr)
    listcode(a, a.stmt.loccnt());
  else
    listline(a);
  if (!body) return;
  if (a.pass2)
    BodyLines(a).body(end);
  else
    skipbody(a);
}

}  // namespace

int macstored(ParseLayer& a, Item* name) {
  setkind(*name, MACROSYM);
  BodyLines lines(a);
  bool endm = false;
  const bool body = lines.read(lines.next(), endm) == '\n';  // the rest of the definition line
  if (!a.pass2) {
    // A macro that a symbol file brought in as stored already: its body
    // here is read as pass 1 reads every body, and nothing listed.
    lines.list();
    if (!body) return 0;
    skipbody(a);
    return lines.after();
  }
  const std::optional<BodyEnd> end = body ? replaybody(a.mac) : std::nullopt;
  lines.list(end && !end->endm);
  lines.body(end);
  return lines.nul() ? 0 : lines.after();
}

void macredefined(ParseLayer& a) {
  callrefused(a);
  int t = nexttoken(a);
  while (t != '\n' && t != 0) t = nexttoken(a);
  errflag(a, ErrM);
  refusedbody(a, t, false);
}

void maccall(ParseLayer& a, Item* name) {
  callready(a, name);
  // The line is ended by the listing; the call's place is kept first.
  const StatementAt at = a.locate ? statementat(linetext(a.src)) : StatementAt{};
  listcode(a, a.stmt.loccnt());
  callenter(a, name, at);
}

void stmterror(ParseLayer& a, int lookahead, int empty) {
  refusal(a, kMsgStatementError);
  setquotemode(a.lex, false);
  setargmode(a.lex, false);
  int t = lookahead == empty ? nexttoken(a) : lookahead;
  while (t != '\n' && t != 0) t = nexttoken(a);
  macroactions::droppending(a);
  // A definition line (a name, then macro) still opens its body: skipped,
  // it does not spill into the program as code.
  if (takedefline(a))
    refusedbody(a, t, true);
  else
    listcode(a, a.stmt.loccnt());
}

Val exprnum(std::int16_t n) { return Val{n, false, {nullptr}}; }

Val exprsym(ParseLayer& a, int kind, Item* s) {
  tellname(a, *s, false);
  auto use = [](Item* i) { countref(*i); };
  switch (kind) {
    case UNDEFSYM:
      errflag(a, ErrU);
      noteforward(a.stmt);
      return Val{0, true, {nullptr}};
    case OLDEQUSYM:
      use(s);
      if (s->fwdref()) errflag(a, ErrR);
      break;
    case MULTISYM: break;
    default: use(s);
  }
  return exprnum(s->value());
}

Val exprerror(ParseLayer& a) {
  errflag(a, ErrE);
  return exprnum(0);
}

Val exprbinary(ParseLayer& a, int op, Val x, Val y) {
  int l = x.num, r = y.num;
  bool undef = x.undef || y.undef;
  int v = 0;
  switch (op) {
    case '+': v = l + r; break;
    case '-': v = l - r; break;
    case '*': v = l * r; break;
    case '/':
    case MODOP:
      if (r == 0) {
        // A divisor that is 0 in pass 1 only because a symbol is still
        // undefined is pass 2's to judge.
        if (!a.pass2 && y.undef) return Val{0, true, {nullptr}};
        errflag(a, ErrE);
        v = l;
      } else {
        v = op == '/' ? l / r : l % r;
      }
      break;
    case SHLOP:
    case SHROP: {
      unsigned n = static_cast<unsigned>(r) & 0xFF;
      unsigned u = static_cast<std::uint16_t>(l);
      v = n >= 16 ? 0 : op == SHLOP ? static_cast<int>(u << n) : static_cast<int>(u >> n);
      break;
    }
    case '&': v = l & r; break;
    case '|': v = l | r; break;
    case '^': v = l ^ r; break;
  }
  return Val{s16(v), undef, {nullptr}};
}

Val exprunary(int op, Val x) {
  int v = x.num;
  switch (op) {
    case NOTOP: v = ~v; break;
    case '-': v = -v; break;
  }
  return Val{s16(v), x.undef, {nullptr}};
}

}  // namespace quarl::parseractions

namespace quarl {

void stmtpassstart(StatementState& s) {
  s.loccnt_ = 0;
  s.locwrap_ = 0;
  s.phaseon_ = false;
  s.begun_ = false;
}

}  // namespace quarl
