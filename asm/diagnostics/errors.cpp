#include "diagnostics/errors.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

namespace quarl {

namespace {

constexpr char kFmtErrMsg[] = "%.*s:%ld: %s error\n";
constexpr char kFmtWarning[] = "%.*s:%ld: warning: %s\n";

int width(std::string_view s) { return static_cast<int>(s.size()); }

// What a message points at: the token at fault, or, where that token is
// only where the parser stood when an action raised the flag (it may have
// read past the operand, up to the line's end), the operands, where the
// value at fault stands, the instruction as a whole, or the name the
// statement defines (its label, without the colon; the token where it has
// none).
enum class Aim : std::uint8_t { token, operands, instruction, label };

// Where a located message stands: the line's place and text, the token at
// fault (none: the statement), and the reader for its chain (none: a line
// already ended, whose chain is gone).
struct Spot {
  std::string_view file, path;
  long line = 0;
  std::string_view text;
  Columns fault;
  const Locator* chain = nullptr;
  Aim aim = Aim::token;
};

// The line being read, at its token last read.
Spot readingspot(const DiagLayer& a) {
  if (!a.reading || !a.where || a.where->file().empty()) return {};
  return {a.where->file(), a.where->path(), a.where->line(), a.where->text(), a.where->token(),
          a.where, Aim::token};
}

std::string_view textat(std::string_view text, Columns c) {
  if (c.start <= 0 || c.end <= c.start || static_cast<std::size_t>(c.end - 1) > text.size())
    return {};
  return text.substr(static_cast<std::size_t>(c.start - 1), static_cast<std::size_t>(c.end - c.start));
}

// A token at fault within the statement is kept. One at or past its end
// (the line end read as the lookahead) or none gives the operands (else
// the operation) for an error, the instruction for a warning.
Columns pointat(std::string_view text, Columns fault, Aim aim) {
  text = text.substr(0, text.find('\n'));
  const StatementColumns f = statementcolumns(text);
  const Columns span = statementspan(text);
  if (aim == Aim::label && f.label.start) {
    Columns name = f.label;
    if (name.end - name.start > 1 && text[static_cast<std::size_t>(name.end - 2)] == ':') --name.end;
    return name;
  }
  if ((aim == Aim::token || aim == Aim::label) && fault.start > 0 && fault.start < span.end && fault.end > fault.start) {
    // A token that runs on past the statement (a string to the line's end)
    // stops with it.
    return {fault.start, std::min(fault.end, static_cast<int>(text.size()) + 1)};
  }
  if (aim == Aim::instruction) return operationspan(text);
  if (f.operands.start) return f.operands;
  if (f.operation.start) return f.operation;
  return span;
}

// Which flags an action raises about the statement as a whole: where the
// instruction or org stands (Z, G, O), and a value out of range, which
// the reader raises only for a number too large (V); and which about the
// name a line defines (M, P; the P of an if names its condition's token).
Aim aimof(const ErrorState& e, ErrKind k) {
  switch (k) {
    case ErrM:
    case ErrP: return Aim::label;
    case ErrZ:
    case ErrG:
    case ErrO: return Aim::instruction;
    case ErrV: return e.readfault(ErrV) ? Aim::token : Aim::operands;
    default: return Aim::token;
  }
}

// The chain as notes, innermost first. A line read from a macro body
// carries the call's file and line, and its columns are the expanded
// text's: the notes of calls in a body, and such a line itself, point at
// the statement of the file that started the expansion. Returns that
// call, whose place the line itself takes (null: the line is the file's).
const Origin* addnotes(Diagnostic& d, const std::vector<Origin>& chain) {
  const Origin* body = nullptr;  // the call that started the expansion
  for (const Origin& o : chain) {
    const Origin& shown = body ? *body : o;
    d.notes.insert(d.notes.begin(),
                   Note{o.kind, o.name, Place{o.file, o.path, o.line, shown.at, shown.wide}});
    if (o.kind == Origin::Kind::include)
      body = nullptr;
    else if (!body)
      body = &o;
  }
  return body;
}

// Hands on the located form of a message at s (no place when s has no
// file). named: the text at fault is named.
void locate(DiagLayer& a, Diagnostic::Severity severity, std::string_view rule,
            std::string_view message, const Spot& s, std::string_view detail = {},
            bool named = false, const WideColumns* wide = nullptr) {
  Diagnostic d;
  d.severity = severity;
  d.rule = rule;
  d.message = message;
  d.detail = detail;
  std::vector<Origin> chain;  // the notes name its files
  if (!s.file.empty()) {
    Columns at = s.text.empty() ? s.fault : pointat(s.text, s.fault, s.aim);
    if (named) d.subject = textat(s.text, at);
    if (s.chain) chain = s.chain->chain();
    if (const Origin* call = addnotes(d, chain))
      d.at = Place{s.file, s.path, s.line, call->at, call->wide};
    else
      d.at = Place{s.file, s.path, s.line, at,
                   s.text.empty() && wide ? *wide : widecolumns(s.text, at)};
  }
  a.sink->diagnostic(d);
}

// stmt: the statement at fault, where the line it stood on has been
// listed and its text is gone (an include).
void locatefailure(DiagLayer& a, std::string_view text, bool fatal,
                   const StatementAt& stmt = {}) {
  if (!a.diagnose) return;
  Spot s = readingspot(a);
  if (stmt.at.start && s.text.empty()) s.fault = stmt.at;
  locate(a, fatal ? Diagnostic::Severity::fatal : Diagnostic::Severity::error,
         fatal ? kRuleFatal : kRuleFailure, text, s, {}, false, &stmt.wide);
}

// A message with no place, as the run's sinks are told it.
void tell(DiagLayer& a, std::string_view text, bool fatal) {
  a.sink->message(MessageEvent{text, {}, 0, false, fatal});
}

// Each writer below flushes its message: standard error may be buffered
// (the Windows host gives it a buffer), and a message must be out before
// the listing line after it when both go to one place.

// "msg `name'": every message about a file names it the same way.
void filemsg(DiagLayer& a, std::string_view msg, std::string_view name, bool fatal,
             const StatementAt& stmt = {}) {
  if (textmessages(a)) {
    std::fprintf(a.errout, "%.*s `%.*s'\n", width(msg), msg.data(), width(name), name.data());
    std::fflush(a.errout);
  }
  std::string text = std::string(msg) + " `" + std::string(name) + "'";
  tell(a, text, fatal);
  locatefailure(a, text, fatal, stmt);
}

// A message on a line of its own. located false: its located form is
// given by the caller.
void writeplain(DiagLayer& a, std::string_view msg, bool fatal = false, bool located = true) {
  if (textmessages(a)) {
    std::fprintf(a.errout, "%.*s\n", width(msg), msg.data());
    std::fflush(a.errout);
  }
  tell(a, msg, fatal);
  if (located) locatefailure(a, msg, fatal);
}

bool firsttime(DiagLayer& a, ErrKind k, std::string_view file, long line) {
  return a.err.firsttime(a.pass2 != 0, k, file, line);
}

void writeerr(DiagLayer& a, ErrKind k, Spot s) {
  a.err.fail();
  if (textmessages(a)) {
    std::fprintf(a.errout, kFmtErrMsg, width(s.file), s.file.data(), s.line, kErrNames[k]);
    std::fflush(a.errout);
  }
  std::string text = std::string(kErrNames[k]) + " error";
  a.sink->message(MessageEvent{text, s.file, s.line, false, false});
  s.aim = aimof(a.err, k);
  if (a.diagnose)
    locate(a, Diagnostic::Severity::error, std::string_view(kErrLetters + k, 1), text, s,
           k == ErrF ? a.err.refused() : std::string_view{}, true);
}

[[noreturn]] void endrun(DiagLayer& a, std::string_view msg) {
  writeplain(a, msg, true);
  throw FatalExit{};
}

}  // namespace

bool ErrorState::firsttime(bool pass2, ErrKind k, std::string_view file, long line) {
  if (k >= ErrP) return true;
  ErrPlace place{std::string(file), line, k};
  if (!pass2) {
    ++earlymsgs_[std::move(place)];
    return true;
  }
  auto it = earlymsgs_.find(place);
  if (it == earlymsgs_.end()) return true;
  if (--it->second == 0) earlymsgs_.erase(it);
  return false;
}

void ErrorState::count(int k) {
  clear(k);
  if (errcounts_[k] != UINT32_MAX) ++errcounts_[k];
  // Every counted error fails the run, whichever pass wrote its message.
  exitstatus_ = 1;
}


void errflag(DiagLayer& a, ErrKind k) {
  a.err.raise(k, a.locate && a.where ? a.where->token() : Columns{});
}

void errflagread(DiagLayer& a, ErrKind k) {
  a.err.raiseread(k, a.locate && a.where ? a.where->token() : Columns{});
}

void warn(DiagLayer& a, Warning w) {
  std::string_view file = placefile(a);
  const long line = placeline(a);
  if (textmessages(a)) {
    std::fprintf(a.errout, kFmtWarning, width(file), file.data(), line, kWarningText[w]);
    std::fflush(a.errout);
  }
  a.sink->message(MessageEvent{kWarningText[w], file, line, true, false});
  if (a.diagnose) {
    // A long name is the token read; the rest are given by an action about
    // the instruction, once it is read.
    Spot s{file, a.where ? a.where->path() : "", line, placetext(a),
           a.where ? a.where->token() : Columns{}, a.where,
           w == WarnSymbolLength ? Aim::token : Aim::instruction};
    locate(a, Diagnostic::Severity::warning, kWarningRule[w], kWarningText[w], s);
  }
}

void errmsgat(DiagLayer& a, ErrKind k, std::string_view file, long line, std::string_view path,
              Columns at, std::string_view text) {
  if (firsttime(a, k, file, line)) writeerr(a, k, Spot{file, path, line, text, at, nullptr});
}

void errmsg(DiagLayer& a, ErrKind k) {
  const std::string_view file = placefile(a);
  const long line = placeline(a);
  if (!firsttime(a, k, file, line)) return;
  writeerr(a, k,
           Spot{file, a.where ? a.where->path() : "", line, placetext(a), a.err.faults()[k],
                a.where});
  if (a.opt().showline && textmessages(a)) {
    // The text usually ends with the line's own line end already.
    std::string_view text = placetext(a);
    std::fprintf(a.errout, "%.*s\n", width(text), text.data());
    std::fflush(a.errout);
  }
}

void countflag(DiagLayer& a, int k) { a.err.count(k); }

void errpassstart(ErrorState& e) { dropflags(e); }

void writefatalline(DiagLayer& a, std::FILE* list, std::string_view text, bool always) {
  if (always || list != a.out) {
    // An empty view may hold null.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), list);
    std::fputc('\n', list);
  }
  std::fflush(list);
}

void DiagLayer::PlainSink::fatalline(std::string_view text, bool always) {
  writefatalline(a_, a_.out, text, always);
}

void PassOneFlags::lineend(const LineRecord& r) {
  for (int k = 0; k < ErrP; ++k) {
    if (!a_.err.flags()[k]) continue;
    // An error at a place of its own (an if left open) is written there.
    if (r.placed)
      errmsgat(a_, static_cast<ErrKind>(k), r.file, r.line, r.path, (*r.faults)[k], r.text);
    else
      errmsg(a_, static_cast<ErrKind>(k));
  }
  dropflags(a_.err);
}

void PassTwoFlags::flag(const LineRecord& r, int kind) {
  countflag(a_, kind);
  if (r.placed)
    errmsgat(a_, static_cast<ErrKind>(kind), r.file, r.line, r.path, (*r.faults)[kind], r.text);
  else
    errmsg(a_, static_cast<ErrKind>(kind));
}

void fatal(DiagLayer& a, std::string_view msg) {
  a.sink->fatalline(placetext(a), true);
  endrun(a, msg);
}

void fatalname(DiagLayer& a, std::string_view msg, std::string_view name,
               const StatementAt& stmt) {
  a.sink->fatalline(placetext(a), false);
  filemsg(a, msg, name, true, stmt);
  throw FatalExit{};
}

void writefailed(DiagLayer& a, std::string_view msg, std::string_view name) {
  filemsg(a, msg, name, false);
  a.err.fail();
}

void fatalmsg(DiagLayer& a, std::string_view msg) { endrun(a, msg); }

void fatalmsg(DiagLayer& a, std::string_view msg, std::string_view arg) {
  filemsg(a, msg, arg, true);
  throw FatalExit{};
}

void plainmsg(DiagLayer& a, std::string_view msg) {
  writeplain(a, msg);
  a.err.fail();
}

void refusal(DiagLayer& a, std::string_view msg) {
  // Located, the message is what the line's Format error names.
  writeplain(a, msg, false, false);
  a.err.refuse(msg, a.locate && a.where ? a.where->token() : Columns{});
}

}  // namespace quarl
