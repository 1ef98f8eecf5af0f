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
