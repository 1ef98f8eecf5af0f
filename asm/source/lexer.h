// The lexer: characters from the source reader become tokens for the
// parser, each with its value in tokval.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "source/tokens.h"
#include "symbols/items.h"

namespace quarl {

struct Assembler;

constexpr std::size_t kStrBuf = 200;  // the string buffer, terminator included
constexpr std::size_t kStrMax = kStrBuf - 1;
constexpr std::size_t kNameLen = 40;  // names are cut to this length
constexpr char kMsgSymbolTooLong[] = "Symbol too long";
constexpr char kMsgStringOverflow[] = "string buffer overflow";

// The value that comes with a token.
struct TokVal {
  std::int16_t num = 0;       // NUMLIT, CHAR1, CHAR2, and a keyword's value
  const char* str = nullptr;  // QSTRING, MACROARG: the string buffer
  Item* item = nullptr;       // a symbol's item table entry
};

struct LexState {
  std::array<char, kStrBuf> strbuf{};
  TokVal tokval;
  bool quotemode = false;  // a single quote is a character token (ex af,af')
};

// Character classes of codes 0..127. Codes 128..255 are class 1: outside
// strings they are tokens of their own that no statement accepts.
enum CharClass : std::uint8_t {
  ClassEnd,
  ClassPunct,
  ClassBlank,
  ClassDigit,
  ClassLetter,
  ClassFirst
};
CharClass charclass(int c);
// True for the characters that may continue a number.
bool numcont(int c);

// A string token's text: copied to the string buffer (at most kStrMax
// bytes, then the terminator), which tokval.str then names.
void settext(LexState& lex, std::string_view text);

// In quote mode a single quote is a token of its own (the operand af'),
// not the start of a string.
inline void setquotemode(LexState& lex, bool on) { lex.quotemode = on; }

// The next token; its value is left in a.lex.tokval.
int nexttoken(Assembler& a);

// The one lookup for names: keywords first, then the item table, where a
// new name is inserted with kind (0 only looks).
int findname(Assembler& a, std::string_view name, int kind);

}  // namespace quarl
