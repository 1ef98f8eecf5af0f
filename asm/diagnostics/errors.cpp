#include "diagnostics/errors.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace quarl {

namespace {

constexpr char kFmtErrMsg[] = "%.*s:%ld: %s error\n";
constexpr char kFmtWarning[] = "%.*s:%ld: warning: %s\n";

int width(std::string_view s) { return static_cast<int>(s.size()); }

// A message with no place, as the run's sinks are told it.
void tell(DiagLayer& a, std::string_view text, bool fatal) {
  a.sink->message(MessageEvent{text, {}, 0, false, fatal});
}

// Each writer below flushes its message: standard error may be buffered
// (the Windows host gives it a buffer), and a message must be out before
// the listing line after it when both go to one place.

// "msg `name'": every message about a file names it the same way.
void filemsg(DiagLayer& a, std::string_view msg, std::string_view name, bool fatal) {
  std::fprintf(a.errout, "%.*s `%.*s'\n", width(msg), msg.data(), width(name), name.data());
  std::fflush(a.errout);
  std::string text = std::string(msg) + " `" + std::string(name) + "'";
  tell(a, text, fatal);
}

void writeplain(DiagLayer& a, std::string_view msg, bool fatal = false) {
  std::fprintf(a.errout, "%.*s\n", width(msg), msg.data());
  std::fflush(a.errout);
  tell(a, msg, fatal);
}

bool firsttime(DiagLayer& a, ErrKind k, std::string_view file, long line) {
  return a.err.firsttime(a.pass2 != 0, k, file, line);
}

void writeerr(DiagLayer& a, ErrKind k, std::string_view file, long line) {
  a.err.fail();
  std::fprintf(a.errout, kFmtErrMsg, width(file), file.data(), line, kErrNames[k]);
  std::fflush(a.errout);
  std::string text = std::string(kErrNames[k]) + " error";
  a.sink->message(MessageEvent{text, file, line, false, false});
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
  errflags_[k] = 0;
  if (errcounts_[k] != UINT32_MAX) ++errcounts_[k];
  // Every counted error fails the run, whichever pass wrote its message.
  exitstatus_ = 1;
}


void errflag(DiagLayer& a, ErrKind k) {
  a.err.raise(k, a.locate && a.where ? a.where->token() : Columns{});
}

void warn(DiagLayer& a, Warning w) {
  std::string_view file = placefile(a);
  const long line = placeline(a);
  std::fprintf(a.errout, kFmtWarning, width(file), file.data(), line, kWarningText[w]);
  std::fflush(a.errout);
  a.sink->message(MessageEvent{kWarningText[w], file, line, true, false});
}

void errmsgat(DiagLayer& a, ErrKind k, std::string_view file, long line) {
  if (firsttime(a, k, file, line)) writeerr(a, k, file, line);
}

void errmsg(DiagLayer& a, ErrKind k) {
  const std::string_view file = placefile(a);
  const long line = placeline(a);
  if (!firsttime(a, k, file, line)) return;
  writeerr(a, k, file, line);
  if (a.opt().showline) {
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
      errmsgat(a_, static_cast<ErrKind>(k), r.file, r.line);
    else
      errmsg(a_, static_cast<ErrKind>(k));
  }
  dropflags(a_.err);
}

void PassTwoFlags::flag(const LineRecord& r, int kind) {
  countflag(a_, kind);
  if (r.placed)
    errmsgat(a_, static_cast<ErrKind>(kind), r.file, r.line);
  else
    errmsg(a_, static_cast<ErrKind>(kind));
}

void fatal(DiagLayer& a, std::string_view msg) {
  a.sink->fatalline(placetext(a), true);
  endrun(a, msg);
}

void fatalname(DiagLayer& a, std::string_view msg, std::string_view name) {
  a.sink->fatalline(placetext(a), false);
  filemsg(a, msg, name, true);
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
  writeplain(a, msg);
  errflag(a, ErrF);
}

}  // namespace quarl
