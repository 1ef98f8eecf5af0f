/*
 * Finds where a statement's fields stand on its line. statementcolumns splits the first line into
 * label, operation and operands. statementspan and operationspan join those fields into one range,
 * and statementat pairs the operation span with its character and tab-expanded columns from
 * widecolumns.
 */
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

// 0-based offsets become 1-based columns, so 0 can mean none: bytes 4 to 7 give {5, 8}.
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
  // A line holding only a label, blanks or a comment has no operation or operands.
  if (i >= text.size() || text[i] == ';') return s;
  std::size_t end = wordend(text, i);
  s.operation = columns(i, end);
  i = skipblanks(text, end);
  // The operands run to a comment outside quotes.
  std::size_t last = i;
  char quote = 0;
  // A ';' inside quotes does not end the operands; last keeps the end past the last non-blank
  // byte, so trailing blanks are dropped.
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

Columns statementspan(std::string_view text) {
  const StatementColumns s = statementcolumns(text);
  Columns span{};
  for (Columns c : {s.label, s.operation, s.operands}) {
    // An absent field has start 0 and is skipped.
    if (c.start == 0) continue;
    if (span.start == 0) span.start = c.start;
    span.end = c.end;
  }
  return span;
}

WideColumns widecolumns(std::string_view text, Columns bytes) {
  WideColumns w;
  int chars = 0, shown = 0;
  // Columns before each byte: a byte that continues a UTF-8 sequence
  // stands in its first byte's column.
  auto at = [&](std::size_t byte, int& c, int& s) {
    if (byte == static_cast<std::size_t>(bytes.start - 1)) c = chars + 1, s = shown + 1;
    if (byte == static_cast<std::size_t>(bytes.end - 1)) w.end = chars + 1, w.shownend = shown + 1;
  };
  if (bytes.start <= 0) return w;
  // Runs through text.size() so that an end just past the last byte still gets a column; a tab
  // after three shown columns makes shown 8.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    at(i, w.start, w.shownstart);
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;
    ++chars;
    shown = c == '\t' ? (shown / 8 + 1) * 8 : shown + 1;
  }
  return w;
}

StatementAt statementat(std::string_view text) {
  const Columns at = operationspan(text);
  return {at, widecolumns(text, at)};
}

Columns operationspan(std::string_view text) {
  const Columns span = statementspan(text);
  const int start = statementcolumns(text).operation.start;
  // With no operation (start 0), the whole span stands.
  return start ? Columns{start, span.end} : span;
}

}  // namespace quarl
