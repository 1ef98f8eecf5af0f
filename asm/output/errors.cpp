#include "output/errors.h"

#include <cstdio>
#include <cstring>

#include "driver/assembler.h"

namespace quarl {

namespace {

// The line buffer's text up to the first NUL, as a C string would print it.
std::string_view linetext(const SourceState& src) {
  std::string_view text(src.linebuf.data(), src.linelen);
  return text.substr(0, text.find('\0'));
}

void writeline(Assembler& a) {
  std::FILE* list = a.list.stream;
  std::string_view text = linetext(a.src);
  std::fwrite(text.data(), 1, text.size(), list);
  std::fputc('\n', list);
}

[[noreturn]] void endrun(Assembler& a, std::string_view msg) {
  std::fprintf(a.errout, "%.*s\n", static_cast<int>(msg.size()), msg.data());
  std::fflush(a.errout);
  throw FatalExit{};
}

}  // namespace

const char* const kWarningText[kWarnings] = {
    "Symbol length exceeded",
    "Non-standard syntax",
    "Could replace JP with JR",
    "Could replace LD A, 0 with XOR A if flags unimportant",
    "Could replace RLC A with RLCA if S, Z and P/V flags unimportant",
    "Could replace RRC A with RRCA if S, Z and P/V flags unimportant",
    "Could replace RL A with RLA if S, Z and P/V flags unimportant",
    "Could replace RR A with RRA if S, Z and P/V flags unimportant",
    "Could replace SLA A with ADD A, A if H and P/V flags unimportant",
};

void errflag(Assembler& a, ErrKind k) {
  // Saturate: a flag that wrapped to 0 would hide the error.
  if (a.err.errflags[k] != UINT8_MAX) ++a.err.errflags[k];
}

void warn(Assembler& a, Warning w, int offset) {
  (void)offset;
  std::fprintf(a.errout, "%s:%ld: warning: %s\n", a.src.current().name.c_str(), curline(a.src),
               kWarningText[w]);
}

void fatal(Assembler& a, std::string_view msg) {
  writeline(a);
  std::fflush(a.list.stream);
  endrun(a, msg);
}

void fatalname(Assembler& a, std::string_view msg, std::string_view name) {
  if (a.list.stream != a.out) writeline(a);
  std::fflush(a.list.stream);
  std::fprintf(a.errout, "%.*s `%.*s'\n", static_cast<int>(msg.size()), msg.data(),
               static_cast<int>(name.size()), name.data());
  std::fflush(a.errout);
  throw FatalExit{};
}

void fatalmsg(Assembler& a, std::string_view msg) { endrun(a, msg); }

}  // namespace quarl
