#include "parser/statements.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/assembler.h"
#include "parser/cond.h"
#include "symbols/symfile.h"

namespace quarl::parseractions {

namespace {

std::int16_t s16(int v) { return static_cast<std::int16_t>(v); }

// v is a full address: one past FFFFh is kept as such (parser.h).
void setloc(Assembler& a, std::int64_t v) {
  setfullloc(a.stmt, v);
  noteloc(a);
}

bool definable(int kind, int allowed) { return kind == UNDEFSYM || kind == allowed; }

// A symbol that may not take this definition becomes MULTISYM, with M.
void multiple(Assembler& a, Item* s) {
  errflag(a, ErrM);
  setkind(*s, MULTISYM);
}

// if and else lines are listed even when they open a skipped section.
template <class End>
void listforced(Assembler& a, End end) {
  auto saved = a.opt.falselist;
  a.opt.falselist = 1;
  end();
  a.opt.falselist = saved;
}

// Reports a statement's own flags without listing it.
void ownflags(Assembler& a) {
  if (a.pass2)
    listerrs(a, false);
  else
    reporterrs(a);
}

}  // namespace

void deflabel(Assembler& a, Item* s) {
  switch (s->kind) {
    case UNDEFSYM:
      if (a.pass2) {
        errflag(a, ErrP);
      } else {
        setitem(*s, LABELSYM, s16(a.stmt.loccnt));
      }
      break;
    case LABELSYM:
      if (!a.pass2)
        multiple(a, s);
      else if (s->value != s16(a.stmt.loccnt))
        errflag(a, ErrP);
      break;
    default: multiple(a, s);
  }
}

void labelonly(Assembler& a, const Item* label) {
  if (label)
    listcode(a, a.stmt.loccnt);
  else
    listline(a);
}

void defequ(Assembler& a, Item* s, Val v) {
  if (!a.pass2) setfwdref(*s, a.stmt.fwdseen);
  a.stmt.fwdseen = false;
  if (s->kind == UNDEFSYM || s->kind == OLDEQUSYM) {
    setitem(*s, EQUSYM, v.num);
  } else {
    multiple(a, s);
  }
  listcode(a, static_cast<std::uint16_t>(v.num));
}

void defdefl(Assembler& a, Item* s, Val v) {
  if (definable(s->kind, DEFLSYM)) {
    setitem(*s, DEFLSYM, v.num);
  } else {
    multiple(a, s);
  }
  listcode(a, static_cast<std::uint16_t>(v.num));
}

void defminmax(Assembler& a, Item* s, int which, Val x, Val y) {
  if (definable(s->kind, DEFLSYM)) {
    setitem(*s, DEFLSYM, which ? std::max(x.num, y.num) : std::min(x.num, y.num));
  } else {
    multiple(a, s);
  }
  listcode(a, static_cast<std::uint16_t>(s->value));
}

void endstmt(Assembler& a, const Val* start) {
  if (start) {
    a.stmt.startset = true;
    a.stmt.startaddr = static_cast<std::uint16_t>(start->num);
  }
  listcode(a, start ? static_cast<std::uint16_t>(start->num) : a.stmt.loccnt);
  // Nothing after the end statement is read in this pass.
  pushback(a.src, 0);
}

void defsstmt(Assembler& a, Val v) {
  // A reservation that runs past FFFFh leaves whatever follows it without
  // an address, as code there would be.
  if (v.num < 0 || passestop(a.stmt, v.num)) errflag(a, ErrV);
  listcode(a, a.stmt.loccnt);
  if (v.num == 0) return;
  objdefs(a, v.num);
  setloc(a, fullloc(a.stmt) + v.num);
}

void dephasestmt(Assembler& a) {
  StatementState& st = a.stmt;
  if (!st.phaseon) {
    errflag(a, ErrO);
    return;
  }
  std::int64_t real = fullreal(st);
  st.phaseon = false;
  setloc(a, real);
}

void orgstmt(Assembler& a, Val v) {
  StatementState& st = a.stmt;
  std::uint16_t to = static_cast<std::uint16_t>(v.num);
  if (st.firstorg) {
    // Code before the first org starts the image at 0: the load address
    // must say so.
    if (!a.obj.begun) st.loadaddr = to;
    st.firstorg = false;
  }
  if (st.phaseon) {
    errflag(a, ErrO);
    dephasestmt(a);
  }
  if (to != st.loccnt) {
    objorg(a, to);
    setloc(a, to);
  } else {
    // The counter is where the org puts it, not 10000h above.
    setfullloc(st, to);
  }
}

void phasestmt(Assembler& a, Val v) {
  StatementState& st = a.stmt;
  if (st.phaseon) {
    errflag(a, ErrO);
    return;
  }
  st.phaseon = true;
  st.phasesave = st.loccnt;
  st.phasewrap = st.locwrap;
  st.phasebase = static_cast<std::uint16_t>(v.num);
  setfullloc(st, st.phasebase);
}

void byteitem(Assembler& a, Val v) {
  if (v.num < -128 || v.num > 255) errflag(a, ErrV);
  emitdata(a, {v.num});
}

void bytestring(Assembler& a, const char* text) {
  for (const char* p = text; *p; ++p) emitdata(a, {static_cast<unsigned char>(*p)});
}

void charpair(Assembler& a, Val v) { emitdata(a, {v.num & 0xFF, (v.num >> 8) & 0xFF}); }

void worditem(Assembler& a, Val v) { emitdata(a, {v.num & 0xFF, (v.num >> 8) & 0xFF}); }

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

void argpseudo(Assembler& a, int op, const char* text) {
  listline(a);
  switch (op) {
    case 0: {  // title
      std::size_t n = std::min(std::strlen(text), kTitleLen);
      settitle(a.list, std::string_view(text, n));
      break;
    }
    case 1:  // rsym
      if (!a.pass2)
        readsym(a, text);
      else
        replaysym(a);
      break;
    case 2:  // wsym: written after pass 2
      a.stmt.wsymname = text;
      break;
    case 3:  // include, read
      pushsource(a, includename(text));
      break;
  }
}

void argmissing(Assembler& a) {
  refusal(a, kMsgArgpseudoError);
  listcode(a, a.stmt.loccnt);
}

void listctl(Assembler& a, int op, Val v) {
  // The statement is never listed; its own flags are reported with its own
  // line, and its text must not be carried into the next line.
  ownflags(a);
  endline(a.src);
  if (!a.pass2) return;
  Options& o = a.opt;
  const int n = v.num;
  // A switch first returns to its command-line setting, so 0 restores it.
  // glist turns its switch on with a negative argument: a positive one
  // drops the continuation lines, as -g does.
  auto setswitch = [n](auto& value, auto opt, bool onwhenpositive = true) {
    value = opt;
    if (n != 0) value = (n > 0) == onwhenpositive;
  };
  switch (op) {
    case ListList:
      if (n != 0) setlistoff(a.src, n < 0);
      break;
    // An eject or space on a line that is not listed leaves the page as
    // it is: a break in its count would put the next header mid-sheet.
    case ListEject:
      if (n != 0 && islisted(a)) ejectpage(a);
      break;
    case ListSpace:
      if (!islisted(a)) break;
      if (a.list.pageline + n > kPageLines)
        ejectpage(a);
      else
        spacelines(a, n);
      break;
    case ListElist: setswitch(o.errlist, o.errlistopt); break;
    case ListFlist: setswitch(o.falselist, o.falselistopt); break;
    case ListMlist: setswitch(o.maclist, o.maclistopt); break;
    case ListGlist: setswitch(o.allhex, o.allhexopt, false); break;
    default: break;  // nolist changes nothing
  }
}

void ifstmt(Assembler& a, Val v) {
  CondState& c = a.cond;
  if (c.condtop == kCondLevels - 1) fatal(a, kMsgTooManyIfs);
  std::uint8_t outcome = v.num == 0 ? 1 : 0;
  if (!a.pass2) {
    if (c.ifcount == kIfRecords) fatal(a, kMsgTooManyIfsRecord);
    c.ifrecord[c.ifcount++] = outcome;
    pushif(a, outcome);
  } else {
    // Pass 2 replays pass 1's decision, so both passes skip the same lines.
    // An if that pass 1 never evaluated (the source changed under us) is
    // a disagreement between the passes too.
    bool known = c.ifpos < c.ifcount;
    std::uint8_t recorded = known ? c.ifrecord[c.ifpos++] : outcome;
    if (!known || recorded != outcome) errflag(a, ErrP);
    pushif(a, recorded);
  }
  listforced(a, [&] { listcode(a, static_cast<std::uint16_t>(v.num)); });
}

void elsestmt(Assembler& a) {
  CondState& c = a.cond;
  c.condstack[c.condtop] = c.condstack[c.condtop] ? 0 : 1;
  listforced(a, [&] { listline(a); });
}

void endifstmt(Assembler& a) {
  CondState& c = a.cond;
  if (c.condtop == 0)
    errflag(a, ErrB);
  else
    --c.condtop;
  listline(a);
}

void stmterror(Assembler& a, int lookahead, int empty) {
  refusal(a, kMsgStatementError);
  setquotemode(a.lex, false);
  setargmode(a.mac, false);
  int t = lookahead == empty ? nexttoken(a) : lookahead;
  while (t != '\n' && t != 0) t = nexttoken(a);
  macroactions::droppending(a);
  listcode(a, a.stmt.loccnt);
}

Val exprnum(std::int16_t n) { return Val{n, false, nullptr, nullptr}; }

Val exprsym(Assembler& a, int kind, Item* s) {
  auto use = [](Item* i) { countref(*i); };
  switch (kind) {
    case UNDEFSYM:
      errflag(a, ErrU);
      a.stmt.fwdseen = true;
      return Val{0, true, nullptr, nullptr};
    case OLDEQUSYM:
      use(s);
      if (s->fwdref) errflag(a, ErrR);
      break;
    case MULTISYM: break;
    default: use(s);
  }
  return exprnum(s->value);
}

Val exprerror(Assembler& a) {
  errflag(a, ErrE);
  return exprnum(0);
}

Val exprbinary(Assembler& a, int op, Val x, Val y) {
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
        if (!a.pass2 && y.undef) return Val{0, true, nullptr, nullptr};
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
  return Val{s16(v), undef, nullptr, nullptr};
}

Val exprunary(int op, Val x) {
  int v = x.num;
  switch (op) {
    case NOTOP: v = ~v; break;
    case '-': v = -v; break;
  }
  return Val{s16(v), x.undef, nullptr, nullptr};
}

}  // namespace quarl::parseractions

namespace quarl {

void stmtpassstart(StatementState& s) {
  s.loccnt = 0;
  s.locwrap = 0;
  s.phaseon = false;
}

}  // namespace quarl
