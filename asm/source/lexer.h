// The lexer: characters from the source reader become tokens for the
// parser, each with its value in tokval.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/errors.h"
#include "diagnostics/messages.h"
#include "symbols/items.h"
#include "symbols/keywords.h"
#include "symbols/tokens.h"

namespace quarl {

struct SourceLayer;
class SourceState;

constexpr std::size_t kStrBuf = 200;          // the string buffer, terminator included
constexpr std::size_t kStrMax = kStrBuf - 1;  // a name or number token
// A string or a macro argument: one short of the buffer's text, as the
// argument reader and the string reader have always stopped.
constexpr std::size_t kStrText = kStrMax - 1;
constexpr std::size_t kNameLen = 40;  // names are cut to this length

// The value that comes with a token.
struct TokVal {
  std::int16_t num = 0;       // NUMLIT, CHAR1, CHAR2, and a keyword's value
  const char* str = nullptr;  // QSTRING, MACROARG: the string buffer
  Item* item = nullptr;       // a symbol's item table entry
};

// Where the next token stands on its line, as far as the words and, or
// and xor care: the operation field is the line's first token, or the one
// after a label (a name and a colon, or a period and a name).
enum class Field : std::uint8_t { linestart, afterdot, aftername, afterlabel, rest };

class LexState {
 public:
  // The value of the token last read.
  const TokVal& tokval() const { return tokval_; }
  // A macro call's arguments are read as text (getarg), not as tokens.
  bool argmode() const { return argmode_; }
  // A single quote is a character token (ex af,af').
  bool quotemode() const { return quotemode_; }
  // Where the token last read stands in the line's text, src the line's
  // reader.
  Columns tokcolumns(const SourceState& src) const;
  // Where item's name stands in the line's text, while a consumer asks for
  // symbol events (none otherwise): for a definition the statement's
  // first name, for a use the later of the last two names read (the
  // parser may have read one past it).
  Columns namecolumns(const SourceState& src, const Item* item, bool definition) const;

  // The token being read has a number as its value (a keyword's too), or
  // the text in the string buffer.
  void setnum(std::int16_t num) { tokval_.num = num; }
  void setstr(const char* str) { tokval_.str = str; }
  // One more argument read since the last separator.
  void countarg() { ++argseen_; }

  friend void settext(LexState& lex, std::string_view text);
  friend void setquotemode(LexState& lex, bool on);
  friend void setargmode(LexState& lex, bool on);
  friend void startargs(LexState& lex, bool atstart);
  friend void endargs(LexState& lex);
  friend void lexpassstart(LexState& lex);
  friend bool inopfield(const LexState& lex);
  friend int nexttoken(SourceLayer& a);
  friend int getarg(SourceLayer& a);
  friend int findname(SourceLayer& a, std::string_view name, int kind, std::uint32_t hash);
  friend void notename(SourceLayer& a, const Item* symbol);
  friend class StrBuf;  // the lexer's writer of the string buffer

 private:
  friend struct TestPeer;
  std::array<char, kStrBuf> strbuf_{};
  Field field_ = Field::linestart;
  TokVal tokval_;
  // The line's length before the token last read (its blanks first): the
  // token runs from there to where reading stands, worked out only when a
  // flag asks. Kept only while the run locates (a consumer reads it).
  std::size_t tokfrom_ = 0;
  // A name read, by its line offsets as tokfrom_ and the end.
  struct NameAt {
    const Item* item = nullptr;
    std::size_t from = 0, end = 0;
  };
  NameAt labelname_;                // the statement's first name
  std::array<NameAt, 2> lastnames_{};  // [0] the latest
  bool quotemode_ = false;
  bool argmode_ = false;
  // Arguments read since the last separator: a comma after one separates,
  // a comma before any is an empty argument.
  std::int16_t argseen_ = 0;
  // The next argument is the first of a call whose name began the line:
  // the word macro there is the keyword (the line defines the name again).
  bool firstarg_ = false;
};

// True for the characters that may continue a number.
bool numcont(int c);

// What a number's characters are worth, as the lexer has stored them
// (lower case, '$' dropped, the 'h' of a leading '&' appended, not
// empty): the radix from the last letter, then the value, or 0 with the
// flag the number raises (Digit or Value).
struct NumValue {
  std::uint16_t value = 0;
  std::optional<ErrKind> error;
};
NumValue numvalue(std::string_view num);

// A whole text read as the lexer reads one number token (a digit or '&'
// first): its value, or none when the text is not one number or the
// number raises an error.
std::optional<std::uint16_t> numbertext(std::string_view text);

// The name the lexer reads at the start of text, as nametext gives it,
// into name (empty when text does not start with one): how many of the
// characters it took.
std::size_t leadingname(std::string_view text, std::string& name);

// A whole text read as the lexer reads one name: lower case, '$' after the
// first character dropped, not cut; empty when the text is not one name.
std::string nametext(std::string_view text);

// A string token's text: copied to the string buffer (at most kStrMax
// bytes, then the terminator), which tokval.str then names.
void settext(LexState& lex, std::string_view text);

// In quote mode a single quote is a token of its own (the operand af'),
// not the start of a string.
inline void setquotemode(LexState& lex, bool on) { lex.quotemode_ = on; }

// In argument mode the lexer reads a call's arguments.
inline void setargmode(LexState& lex, bool on) { lex.argmode_ = on; }

// The arguments of a call start; atstart: its name began the line, so the
// word macro as the first argument is the keyword MACROOP, not an argument.
inline void startargs(LexState& lex, bool atstart) {
  lex.argmode_ = true;
  lex.firstarg_ = atstart;
}

// A line the parser will not take as a call after all: no argument seen
// on it, so a leading comma of the next call is an empty argument again.
inline void endargs(LexState& lex) {
  lex.argmode_ = false;
  lex.firstarg_ = false;
  lex.argseen_ = 0;
}

// Start of every pass: no argument being read, and a leading comma of the
// first call an empty argument in both passes.
void lexpassstart(LexState& lex);

// True when the next token stands in the operation field.
inline bool inopfield(const LexState& lex) {
  return lex.field_ == Field::linestart || lex.field_ == Field::afterlabel;
}

// The next token; its value is left in a.lex.tokval(). The end of the input
// ends a line that has tokens as its line feed would: a newline comes
// first, then the end.
int nexttoken(SourceLayer& a);

// The lexer in argument mode: MACROARG with the text in the string buffer,
// ',' or the newline; MACROOP for a first argument that is the word macro
// (see startargs).
int getarg(SourceLayer& a);

// The one lookup for names: keywords first, then the item table, where a
// new name is inserted with kind (0 only looks).
int findname(SourceLayer& a, std::string_view name, int kind);
// The same with the name's namehash already known.
int findname(SourceLayer& a, std::string_view name, int kind, std::uint32_t hash);

}  // namespace quarl
