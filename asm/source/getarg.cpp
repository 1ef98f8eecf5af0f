/*
 * Reads one macro-call argument per call while the lexer is in argument mode. It skips blanks and
 * ends the list at a line end, a comment or a body's 0, closing that expansion. Otherwise it
 * yields quoted text, an empty argument for a bare comma, or text up to a blank or comma, all as
 * MACROARG.
 */
#include <string>
#include <string_view>

#include "source/layer.h"

namespace quarl {

namespace {

bool isblank(int c) { return c == '\t' || c == '\r' || c == ' '; }

int macroarg(SourceLayer& a, const std::string& text) {
  settext(a.lex, text);
  return MACROARG;
}

int quotedarg(SourceLayer& a) {
  std::string text;
  for (;;) {
    int c = srcgetc(a);
    if (c == '\'') {
      c = srcgetc(a);
      // A doubled quote keeps one quote; any other character ends the argument and is pushed back.
      if (c != '\'') {
        pushback(a.src, c);
        a.lex.countarg();
        return macroarg(a, text);
      }
    } else if (c == '\n' || c == 0) {
      errflag(a, ErrB);
      pushback(a.src, c);
      return macroarg(a, text);
    }
    checklimit(a, static_cast<long long>(text.size()), kStrText, kMsgSymbolTooLong);
    text += static_cast<char>(c);
  }
}

// The keyword that the lexer would read at the start of text, or null.
const Item* leadingkeyword(std::string_view text) {
  std::string name;
  leadingname(text, name);
  return findkeyword(name);
}

int unquotedarg(SourceLayer& a, int first, bool keywordfirst) {
  pushback(a.src, first);
  std::string text;
  for (;;) {
    int c = srcgetc(a);
    if (c == '\t' || c == '\n' || c == ' ' || c == ',' || c == 0) {
      pushback(a.src, c);
      break;
    }
    checklimit(a, static_cast<long long>(text.size()), kStrText, kMsgArgRunaway);
    text += static_cast<char>(c);
  }
  a.lex.countarg();
  // Only the first argument may instead yield a leading MACROOP keyword, with its value.
  if (keywordfirst) {
    const Item* k = leadingkeyword(text);
    if (k && k->kind() == MACROOP) {
      a.lex.setnum(k->value());
      return MACROOP;
    }
  }
  return macroarg(a, text);
}

}  // namespace

int getarg(SourceLayer& a) {
  settext(a.lex, "");
  const bool keywordfirst = a.lex.firstarg_;
  a.lex.firstarg_ = false;
  int c;
  do c = srcgetc(a);
  while (isblank(c));
  if (c == 0 && expanding(a)) macpop(a);
  if (c == 0 || c == '\n' || c == ';') {
    a.lex.argseen_ = 0;
    return skiprest(a, c);
  }
  if (c == '\'') return quotedarg(a);
  if (c == ',') {
    // A set argseen_ makes this comma a separator; otherwise it is itself an empty argument.
    if (a.lex.argseen_) {
      a.lex.argseen_ = 0;
      return ',';
    }
    a.lex.countarg();
    return macroarg(a, {});
  }
  return unquotedarg(a, c, keywordfirst);
}

}  // namespace quarl
