#include "output/errors.h"

#include <cstdio>
#include <cstring>

#include "driver/assembler.h"

namespace quarl {

namespace {

constexpr char kFmtErrMsg[] = "%.*s:%ld: %s error\n";
constexpr char kFmtErrLine[] = "*** %s error ***";

void writeline(Assembler& a) {
  std::FILE* list = a.list.stream;
  std::string_view text = linetext(a.src);
  std::fwrite(text.data(), 1, text.size(), list);
  std::fputc('\n', list);
}

// "msg `name'": every message about a file names it the same way.
void filemsg(Assembler& a, std::string_view msg, std::string_view name) {
  std::fprintf(a.errout, "%.*s `%.*s'\n", static_cast<int>(msg.size()), msg.data(),
               static_cast<int>(name.size()), name.data());
  std::fflush(a.errout);
}

void message(Assembler& a, ErrKind k, std::string_view file, long line) {
  a.err.exitstatus = 1;
  std::fprintf(a.errout, kFmtErrMsg, static_cast<int>(file.size()), file.data(), line,
               kErrNames[k]);
}

// Pass 2: one raised flag of kind k shown under its line when listed,
// counted and cleared.
void passtwoflag(Assembler& a, int k, bool listed) {
  ErrorState& e = a.err;
  std::FILE* list = a.list.stream;
  if (listed) {
    paginate(a);
    if (a.opt.terse)
      std::fputc(kErrLetters[k], list);
    else
      std::fprintf(list, kFmtErrLine, kErrNames[k]);
    std::fputc('\n', list);
  }
  e.errflags[k] = 0;
  if (e.errcounts[k] != UINT32_MAX) ++e.errcounts[k];
  // B to M were reported in pass 1; one that only pass 2 raises gets no
  // message but must still fail the run.
  e.exitstatus = 1;
}

// Only a listing on standard output may interleave with the messages;
// a listing file is left to its buffer.
void flushshared(Assembler& a) {
  if (a.list.stream == a.out) std::fflush(a.list.stream);
}

void writeplain(Assembler& a, std::string_view msg) {
  std::fprintf(a.errout, "%.*s\n", static_cast<int>(msg.size()), msg.data());
}

[[noreturn]] void endrun(Assembler& a, std::string_view msg) {
  writeplain(a, msg);
  std::fflush(a.errout);
  throw FatalExit{};
}

}  // namespace

void errflag(Assembler& a, ErrKind k) {
  // Saturate: a flag that wrapped to 0 would hide the error.
  if (a.err.errflags[k] != UINT8_MAX) ++a.err.errflags[k];
}

void warn(Assembler& a, Warning w, int offset) {
  (void)offset;
  std::fprintf(a.errout, "%s:%ld: warning: %s\n", a.src.current().name.c_str(), curline(a.src),
               kWarningText[w]);
}

void errmsg(Assembler& a, ErrKind k) {
  message(a, k, a.src.current().name, curline(a.src));
  if (a.opt.showline) {
    // The text usually ends with the line's own line end already.
    std::string_view text = linetext(a.src);
    std::fprintf(a.errout, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

void reporterrs(Assembler& a) {
  // P to G are left for pass 2, which clears every flag when it starts.
  for (int k = 0; k < ErrP; ++k) {
    if (!a.err.errflags[k]) continue;
    errmsg(a, static_cast<ErrKind>(k));
    a.err.errflags[k] = 0;
  }
}

void listerrs(Assembler& a, bool listed) {
  for (int k = 0; k < kErrKinds; ++k) {
    if (!a.err.errflags[k]) continue;
    passtwoflag(a, k, listed);
    if (k >= ErrP) errmsg(a, static_cast<ErrKind>(k));
  }
  flushshared(a);
}

void errorat(Assembler& a, ErrKind k, std::string_view file, long line) {
  if (!a.pass2) {
    if (k < ErrP) message(a, k, file, line);
    return;
  }
  // Raised first: a flagged line is listed where listoff or an expansion
  // would hide a clean one.
  errflag(a, k);
  passtwoflag(a, k, islisted(a));
  if (k >= ErrP) message(a, k, file, line);
  flushshared(a);
}

void passflags(Assembler& a) {
  if (a.pass2)
    listerrs(a, islisted(a));
  else
    reporterrs(a);
}

void errpassstart(ErrorState& e) { dropflags(e); }

void fatal(Assembler& a, std::string_view msg) {
  writeline(a);
  std::fflush(a.list.stream);
  endrun(a, msg);
}

void fatalname(Assembler& a, std::string_view msg, std::string_view name) {
  if (a.list.stream != a.out) writeline(a);
  std::fflush(a.list.stream);
  filemsg(a, msg, name);
  throw FatalExit{};
}

void writefailed(Assembler& a, std::string_view msg, std::string_view name) {
  filemsg(a, msg, name);
  a.err.exitstatus = 1;
}

void fatalmsg(Assembler& a, std::string_view msg) { endrun(a, msg); }

void plainmsg(Assembler& a, std::string_view msg) {
  writeplain(a, msg);
  a.err.exitstatus = 1;
}

void baremsg(Assembler& a, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), a.errout);
}

void refusal(Assembler& a, std::string_view msg) {
  writeplain(a, msg);
  errflag(a, ErrF);
}

}  // namespace quarl
