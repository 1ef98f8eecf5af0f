/*
 * Reads one argument of a macro call line as a MACROARG token in the lexer's string buffer, or
 * returns a ',' separator or the line's end. A count of arguments seen since the last separator
 * decides what a comma means.
 */
#include "driver/assembler.h"
#include "macros/macros.h"
#include "source/lexer.h"

namespace quarl {

namespace {

bool isblank(int c) { return c == '\t' || c == '\r' || c == ' '; }

int macroarg(Assembler& a, std::size_t len) {
  a.lex.strbuf[len] = '\0';
  return MACROARG;
}

int quotedarg(Assembler& a) {
  std::size_t len = 0;
  for (;;) {
    int c = srcgetc(a);
    // A doubled quote stands for one quote; any other character after a quote ends the argument
    // and is read again.
    if (c == '\'') {
      c = srcgetc(a);
      if (c != '\'') {
        a.src.backchar = c;
        ++a.mac.argseen;
        return macroarg(a, len);
      }
    } else if (c == '\n' || c == 0) {
      errflag(a, ErrB);
      a.src.backchar = c;
      return macroarg(a, len);
    }
    if (len == kStrMax - 1) fatal(a, kMsgSymbolTooLong);
    a.lex.strbuf[len++] = static_cast<char>(c);
  }
}

int unquotedarg(Assembler& a, int first) {
  a.src.backchar = first;
  std::size_t len = 0;
  for (;;) {
    int c = srcgetc(a);
    if (c == '\t' || c == '\n' || c == ' ' || c == ',' || c == 0) {
      a.src.backchar = c;
      break;
    }
    if (len == kStrMax - 1) fatal(a, kMsgArgRunaway);
    a.lex.strbuf[len++] = static_cast<char>(c);
  }
  ++a.mac.argseen;
  return macroarg(a, len);
}

}  // namespace

int getarg(Assembler& a) {
  a.lex.strbuf[0] = '\0';
  a.lex.tokval.str = a.lex.strbuf.data();
  int c;
  do c = srcgetc(a);
  while (isblank(c));
  if (c == 0 && expanding(a)) macpop(a);
  if (c == 0 || c == '\n' || c == ';') {
    a.mac.argseen = 0;
    return skiprest(a, c);
  }
  if (c == '\'') return quotedarg(a);
  if (c == ',') {
    // After an argument this comma separates; at the line's start or after a separator it is an
    // empty argument.
    if (a.mac.argseen) {
      a.mac.argseen = 0;
      return ',';
    }
    ++a.mac.argseen;
    return macroarg(a, 0);
  }
  return unquotedarg(a, c);
}

}  // namespace quarl
