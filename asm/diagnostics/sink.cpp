#include "diagnostics/sink.h"

namespace quarl {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The word from i on: up to a blank or a comment.
std::size_t wordend(std::string_view text, std::size_t i) {
  while (i < text.size() && !blank(text[i]) && text[i] != ';') ++i;
  return i;
}

std::size_t skipblanks(std::string_view text, std::size_t i) {
  while (i < text.size() && blank(text[i])) ++i;
  return i;
}

Columns columns(std::size_t from, std::size_t to) {
  return {static_cast<int>(from) + 1, static_cast<int>(to) + 1};
}

}  // namespace

StatementColumns statementcolumns(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  StatementColumns s;
  std::size_t i = 0;
  // A label stands at the line's start.
  if (!text.empty() && !blank(text[0]) && text[0] != ';') {
    i = wordend(text, 0);
    s.label = columns(0, i);
  }
  i = skipblanks(text, i);
  if (i >= text.size() || text[i] == ';') return s;
  std::size_t end = wordend(text, i);
  s.operation = columns(i, end);
  i = skipblanks(text, end);
  // The operands run to a comment outside quotes.
  std::size_t last = i;
  char quote = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    const char c = text[j];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      break;
    }
    if (!blank(c)) last = j + 1;
  }
  if (last > i) s.operands = columns(i, last);
  return s;
}

}  // namespace quarl
