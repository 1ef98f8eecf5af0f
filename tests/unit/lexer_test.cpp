#include "source/lexer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "source/layer.h"
#include "sourcelayer.h"

using quarl::FatalExit;
using SourceFixture = quarltest::SourceLayerFixture;

namespace {

std::string tokname(int t) {
  static const std::map<int, std::string> names = {
      {quarl::NUMLIT, "NUMLIT"},   {quarl::CHAR1, "CHAR1"},       {quarl::CHAR2, "CHAR2"},
      {quarl::QSTRING, "QSTRING"}, {quarl::UNDEFSYM, "UNDEFSYM"}, {quarl::LDOP, "LDOP"},
      {quarl::NOARGOP, "NOARGOP"}, {quarl::ALUOP, "ALUOP"},       {quarl::EQUOP, "EQUOP"},
      {quarl::ENDIFOP, "ENDIFOP"}, {quarl::ELSEOP, "ELSEOP"},     {quarl::JPOP, "JPOP"},
      {quarl::JPCOND, "JPCOND"},   {quarl::RETOP, "RETOP"},       {quarl::REG8, "REG8"},
      {quarl::ACCUM, "ACCUM"},     {quarl::HLREG, "HLREG"},       {quarl::LABELSYM, "LABELSYM"},
  };
  auto it = names.find(t);
  return it != names.end() ? it->second : "T" + std::to_string(t);
}

// One token as text: kind and value, or the character.
std::string describe(quarl::SourceLayer& a, int t) {
  const quarl::TokVal& v = a.lex.tokval();
  if (t == 0) return "END";
  if (t == '\n') return "NL";
  if (t < 256) {
    if (t >= 32 && t < 127) return std::string("'") + static_cast<char>(t) + "'";
    return "char " + std::to_string(t);
  }
  std::string s = tokname(t);
  switch (t) {
    case quarl::NUMLIT:
    case quarl::CHAR2: return s + " " + std::to_string(static_cast<std::uint16_t>(v.num));
    case quarl::CHAR1: return s + " " + std::to_string(v.num);
    case quarl::QSTRING: return s + " " + v.str;
  }
  if (v.item) return s + " " + v.item->name();
  return s + " " + std::to_string(v.num);
}

struct Lexed {
  std::vector<std::string> tokens;
  std::string flags;  // letters of the raised error flags
  std::string err;
};

std::string flagletters(const quarl::DiagLayer& a) {
  std::string s;
  for (int k = 0; k < quarl::kErrKinds; ++k)
    if (a.err.flags()[k]) s += quarl::kErrLetters[k];
  return s;
}

Lexed lexall(SourceFixture& f, int limit = 64) {
  Lexed out;
  for (int i = 0; i < limit; ++i) {
    int t = quarl::nexttoken(f.a);
    out.tokens.push_back(describe(f.a, t));
    if (t == 0) break;
  }
  out.flags = flagletters(f.a);
  out.err = f.err.text();
  return out;
}

Lexed lexall(const std::string& text) {
  SourceFixture f(text);
  return lexall(f);
}

struct Case {
  std::string source;
  std::vector<std::string> tokens;
  std::string flags = "";
};

void check(const Case& c) {
  Lexed got = lexall(c.source);
  EXPECT_EQ(got.tokens, c.tokens) << "source: " << c.source;
  EXPECT_EQ(got.flags, c.flags) << "source: " << c.source;
}

TEST(Lexer, NumbersInEveryRadix) {
  const Case cases[] = {
      {"0ffh", {"NUMLIT 255", "NL", "END"}},
      {"&ff", {"NUMLIT 255", "NL", "END"}},
      {"&$f$f", {"NUMLIT 255", "NL", "END"}},
      {"ffh", {"UNDEFSYM ffh", "NL", "END"}},
      {"0bh", {"NUMLIT 11", "NL", "END"}},
      {"0B0H", {"NUMLIT 176", "NL", "END"}},
      {"101b", {"NUMLIT 5", "NL", "END"}},
      {"17o 17q 17Q", {"NUMLIT 15", "NUMLIT 15", "NUMLIT 15", "NL", "END"}},
      {"99d 99", {"NUMLIT 99", "NUMLIT 99", "NL", "END"}},
      {"1$0", {"NUMLIT 10", "NL", "END"}},
      {"0 007", {"NUMLIT 0", "NUMLIT 7", "NL", "END"}},
      {"0x1f", {"NUMLIT 0", "UNDEFSYM x1f", "NL", "END"}},
      {"12\n", {"NUMLIT 12", "NL", "END"}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Lexer, NumberLimitsGiveVAndBadDigitsGiveI) {
  const Case cases[] = {
      {"65535", {"NUMLIT 65535", "NL", "END"}},
      {"65536", {"NUMLIT 0", "NL", "END"}, "V"},
      {"65540", {"NUMLIT 0", "NL", "END"}, "V"},
      {"0ffffh", {"NUMLIT 65535", "NL", "END"}},
      {"10000h", {"NUMLIT 0", "NL", "END"}, "V"},
      {"177777o", {"NUMLIT 65535", "NL", "END"}},
      {"200000o", {"NUMLIT 0", "NL", "END"}, "V"},
      {"1111111111111111b", {"NUMLIT 65535", "NL", "END"}},
      {"11111111111111111b", {"NUMLIT 0", "NL", "END"}, "V"},
      {"12ab", {"NUMLIT 0", "NL", "END"}, "I"},  // radix 2 from the last b
      {"1e", {"NUMLIT 0", "NL", "END"}, "I"},
      {"19o", {"NUMLIT 0", "NL", "END"}, "I"},
      {"2b", {"NUMLIT 0", "NL", "END"}, "I"},
  };
  for (const Case& c : cases) check(c);
}

TEST(Lexer, AmpersandThatIsNoDigit) {
  const Case cases[] = {
      // '&' before something that cannot continue a number: the number is
      // 0 with I and the character stays for the statement.
      {"&,1", {"NUMLIT 0", "','", "NUMLIT 1", "NL", "END"}, "I"},
      {"&\nnop", {"NUMLIT 0", "NL", "NOARGOP 0", "NL", "END"}, "I"},
      {"& 5", {"NUMLIT 0", "NUMLIT 5", "NL", "END"}, "I"},
      // '&' after the first character is not a digit (it once read as -10).
      {"5&3", {"NUMLIT 0", "NL", "END"}, "I"},
      {"&f&f", {"NUMLIT 0", "NL", "END"}, "I"},
      {"12&", {"NUMLIT 0", "NL", "END"}, "I"},
      {"1&h", {"NUMLIT 0", "NL", "END"}, "I"},
  };
  for (const Case& c : cases) check(c);
}

TEST(Lexer, OverlongNumbersEndTheRun) {
  struct Long {
    std::string source;
    bool fatal;
  };
  const Long cases[] = {
      {"&" + std::string(197, '0') + "1", false},  // 198 digits and the 'h'
      {"&" + std::string(199, '1'), true},         // no room left for the 'h'
      {std::string(199, '1'), false},
      {std::string(200, '1'), true},
  };
  for (const Long& c : cases) {
    SourceFixture f(c.source + "\n");
    // A source line this long overflows the line buffer first; only the
    // string buffer's own limit is under test here.
    quarl::startcapture(f.a.src);
    if (c.fatal) {
      EXPECT_THROW(quarl::nexttoken(f.a), FatalExit);
      EXPECT_EQ(f.err.text(), "Symbol too long\n");
    } else {
      int t = quarl::nexttoken(f.a);
      EXPECT_EQ(t, quarl::NUMLIT);
      EXPECT_EQ(f.err.text(), "");
    }
  }
}

TEST(Lexer, StringsAndCharacterConstants) {
  const Case cases[] = {
      {"''", {"CHAR1 0", "NL", "END"}},
      {"'a'", {"CHAR1 97", "NL", "END"}},
      {"\"a\"", {"CHAR1 97", "NL", "END"}},
      {"'ab'", {"CHAR2 25185", "NL", "END"}},  // 'b' * 256 + 'a'
      {"'\xff\xfe'", {"CHAR2 65279", "NL", "END"}},
      {"'\xe9'", {"CHAR1 -23", "NL", "END"}},  // a signed 8-bit value
      {"'abc'", {"QSTRING abc", "NL", "END"}},
      {"'it''s'", {"QSTRING it's", "NL", "END"}},
      {"''''", {"CHAR1 39", "NL", "END"}},
      {"\"'\"", {"CHAR1 39", "NL", "END"}},
      {"'\"'", {"CHAR1 34", "NL", "END"}},
      {"\"a\"\"b\"", {"QSTRING a\"b", "NL", "END"}},
      {"'h\xe9llo'", {"QSTRING h\xe9llo", "NL", "END"}},
      {"'ab\nnop", {"CHAR2 25185", "NL", "NOARGOP 0", "NL", "END"}, "B"},
      {"\"abc", {"QSTRING abc", "NL", "END"}, "B"},
      {"'x';y\nnop", {"CHAR1 120", "NL", "NOARGOP 0", "NL", "END"}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Lexer, StringBufferHoldsAtMost198) {
  for (int len : {198, 199}) {
    SourceFixture f("'" + std::string(len, 's') + "'\n");
    quarl::startcapture(f.a.src);  // past the line buffer, as above
    if (len == 198) {
      EXPECT_EQ(quarl::nexttoken(f.a), quarl::QSTRING);
      EXPECT_EQ(std::string(f.a.lex.tokval().str).size(), 198u);
    } else {
      EXPECT_THROW(quarl::nexttoken(f.a), FatalExit);
      EXPECT_EQ(f.err.text(), "string buffer overflow\n");
    }
  }
}

TEST(Lexer, NamesCommentsAndPunctuation) {
  const Case cases[] = {
      {"LD Ld ld", {"LDOP 0", "LDOP 0", "LDOP 0", "NL", "END"}},
      {"a$b", {"UNDEFSYM ab", "NL", "END"}},
      {"$", {"'$'", "NL", "END"}},
      {"?x @y _z", {"UNDEFSYM ?x", "UNDEFSYM @y", "UNDEFSYM _z", "NL", "END"}},
      {"x?y", {"UNDEFSYM x", "UNDEFSYM ?y", "NL", "END"}},
      {"a1&b", {"UNDEFSYM a1&b", "NL", "END"}},
      {"ld a,(hl) ; load\nnop",
       {"LDOP 0", "ACCUM 7", "','", "'('", "HLREG 32", "')'", "NL", "NOARGOP 0", "NL", "END"}},
      {"x: ; only a comment", {"UNDEFSYM x", "':'", "NL", "END"}},
      {"1+2*[3]", {"NUMLIT 1", "'+'", "NUMLIT 2", "'*'", "'['", "NUMLIT 3", "']'", "NL", "END"}},
      // High bytes outside strings are tokens of their own.
      {"nop\xe9", {"NOARGOP 0", "char 233", "NL", "END"}},
      {"\x80", {"char 128", "NL", "END"}},
      {"x\ry", {"UNDEFSYM x", "UNDEFSYM y", "NL", "END"}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Lexer, NulEndsTheInput) { check({std::string("ab\0nop\n", 7), {"UNDEFSYM ab", "NL", "END"}}); }

// The end of the input ends a line that has tokens as its line feed
// would; after a line feed, or on a line of blanks or a comment, the end
// comes alone.
TEST(Lexer, TheEndOfTheInputEndsTheLastLine) {
  const Case cases[] = {
      {"\tnop", {"NOARGOP 0", "NL", "END"}},
      {"\tnop\n", {"NOARGOP 0", "NL", "END"}},
      {"\tnop\r\n\tret", {"NOARGOP 0", "NL", "RETOP 201", "NL", "END"}},
      {"\tnop\n\t", {"NOARGOP 0", "NL", "END"}},
      {"\tnop\n; note", {"NOARGOP 0", "NL", "NL", "END"}},
      {"x:", {"UNDEFSYM x", "':'", "NL", "END"}},
      {"\tnop\x1a\tret\n", {"NOARGOP 0", "NL", "END"}},
      {"", {"END"}},
  };
  for (const Case& c : cases) check(c);
  // The end comes at every later read, with no second newline.
  SourceFixture f("\tdefb 1");
  lexall(f);
  EXPECT_EQ(quarl::nexttoken(f.a), 0);
}

TEST(Lexer, LongNamesAreCutTo40WithOneWarning) {
  std::string longname(41, 'q');
  SourceFixture f("\tjp " + longname + std::string(10, 'r') + "\n");
  Lexed got = lexall(f);
  ASSERT_EQ(got.tokens.size(), 4u);
  EXPECT_EQ(got.tokens[1], "UNDEFSYM " + std::string(40, 'q'));
  EXPECT_EQ(got.err, "main.z:1: warning: Symbol length exceeded\n");
  // A 199-character name is the longest that fits the string buffer.
  SourceFixture ok(std::string(199, 'n') + "\n");
  EXPECT_EQ(quarl::nexttoken(ok.a), quarl::UNDEFSYM);
  SourceFixture toolong(std::string(200, 'n') + "\n");
  EXPECT_THROW(quarl::nexttoken(toolong.a), FatalExit);
  EXPECT_EQ(toolong.err.text(), "Symbol too long\n");
}

TEST(Lexer, QuoteModeMakesTheQuoteAToken) {
  SourceFixture f("af'\n");
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::AFREG);
  quarl::setquotemode(f.a.lex, true);
  EXPECT_EQ(quarl::nexttoken(f.a), '\'');
  quarl::setquotemode(f.a.lex, false);
  EXPECT_EQ(quarl::nexttoken(f.a), '\n');
}

// Once two blanks have been read on the line, and, xor and or are the
// operators, except in the operation field (the first token, or the one
// after a label), where no operator can stand.
TEST(Lexer, AndXorOrBecomeOperatorsAfterTwoBlanksOutsideTheOperationField) {
  const Case cases[] = {
      {"and 0fh", {"ALUOP 4", "NUMLIT 15", "NL", "END"}},
      {" and 0fh", {"ALUOP 4", "NUMLIT 15", "NL", "END"}},
      {"\tand\t0fh", {"ALUOP 4", "NUMLIT 15", "NL", "END"}},
      {"\txor\ta\n  or  b", {"ALUOP 5", "ACCUM 7", "NL", "ALUOP 6", "REG8 0", "NL", "END"}},
      {"\tand(hl)", {"ALUOP 4", "'('", "HLREG 32", "')'", "NL", "END"}},
      {"loop:\tor\tb", {"UNDEFSYM loop", "':'", "ALUOP 6", "REG8 0", "NL", "END"}},
      {".loop\tor\tb", {"'.'", "UNDEFSYM loop", "ALUOP 6", "REG8 0", "NL", "END"}},
      // In the operands the blanks decide, as before.
      {"\tld\ta,1 or 2", {"LDOP 0", "ACCUM 7", "','", "NUMLIT 1", "'|'", "NUMLIT 2", "NL", "END"}},
      {"x:\tdefb\t1 and 3",
       {"UNDEFSYM x", "':'", "T296 0", "NUMLIT 1", "'&'", "NUMLIT 3", "NL", "END"}},
      {"x equ 1 and 2", {"UNDEFSYM x", "EQUOP 0", "NUMLIT 1", "'&'", "NUMLIT 2", "NL", "END"}},
      {"x equ 1 xor 2 or 4",
       {"UNDEFSYM x", "EQUOP 0", "NUMLIT 1", "'^'", "NUMLIT 2", "'|'", "NUMLIT 4", "NL", "END"}},
      // A name without its colon is no label: what follows it is no
      // operation field.
      {"x  or 2", {"UNDEFSYM x", "'|'", "NUMLIT 2", "NL", "END"}},
      {"x: nop  and", {"UNDEFSYM x", "':'", "NOARGOP 0", "'&'", "NL", "END"}},
      // Each line begins again with its operation field.
      {"\tld a,b  xor 1\n\txor 1",
       {"LDOP 0", "ACCUM 7", "','", "REG8 0", "'^'", "NUMLIT 1", "NL", "ALUOP 5", "NUMLIT 1", "NL",
        "END"}},
      {"\tcp 5\n\tsub 1", {"ALUOP 7", "NUMLIT 5", "NL", "ALUOP 2", "NUMLIT 1", "NL", "END"}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Lexer, NonStandardWordsWarnWithTheLineOfTheWord) {
  struct Warn {
    std::string source;
    std::string err;
  };
  const Warn cases[] = {
      {"\tnop\n\tret\tnv\n\tnop\n", "main.z:2: warning: Non-standard syntax\n"},
      {"\tnop\n\tjp\tnv,x\n", "main.z:2: warning: Non-standard syntax\n"},
      {"\tnop\n\tnop\n\tret nv", "main.z:3: warning: Non-standard syntax\n"},
      {"\tcmp 1 ; cmp\n", "main.z:1: warning: Non-standard syntax\n"},
      {"\tjmp x\n\tret v\n",
       "main.z:1: warning: Non-standard syntax\nmain.z:2: warning: Non-standard syntax\n"},
  };
  for (const Warn& c : cases) {
    SourceFixture f(c.source);
    Lexed got = lexall(f);
    EXPECT_EQ(got.err, c.err) << c.source;
  }
  // v and nv are pe and po, cmp is cp, jmp is jp.
  check({"cmp jmp v nv", {"ALUOP 7", "JPOP 195", "JPCOND 40", "JPCOND 32", "NL", "END"}});
}

TEST(Lexer, SkippedLinesYieldOnlyTheWordsThatEndTheSection) {
  struct Skip {
    std::string source;
    int levels;  // open skipped levels below the top one
    std::vector<std::string> tokens;
    int condtop;  // the top level after the tokens
  };
  const Skip cases[] = {
      {"\tnop\n5 x\n'abc' y\n; c\n(x)\n", 0, {"NL", "NL", "NL", "NL", "NL", "END"}, 1},
      {"endif junk\n", 0, {"ENDIFOP 0", "NL", "END"}, 1},
      {"else\n", 0, {"ELSEOP 0", "NL", "END"}, 1},
      {"else\n", 1, {"NL", "END"}, 2},  // an else inside an outer skipped section
      {"if 1\nelse\nendif\n", 0, {"NL", "NL", "ENDIFOP 0", "NL", "END"}, 2},
      // The first word of a line is the instruction, skipped with its line;
      // after another word the operator rule comes first.
      {"  and x\nendif  or x\n", 0, {"NL", "ENDIFOP 0", "'|'", "NL", "END"}, 1},
  };
  for (const Skip& c : cases) {
    SourceFixture f(c.source);
    for (int i = 0; i <= c.levels; ++i) quarl::pushskip(f.a);
    Lexed got = lexall(f);
    EXPECT_EQ(got.tokens, c.tokens) << c.source;
    EXPECT_EQ(f.a.cond.condtop(), c.condtop) << c.source;
  }
  // The first word of a skipped line is still looked up: its warning stays.
  SourceFixture f("\tjmp x\n");
  quarl::pushskip(f.a);
  EXPECT_EQ(lexall(f).err, "main.z:1: warning: Non-standard syntax\n");
}

TEST(Lexer, AnIfInASkippedSectionCanOverflowTheStack) {
  SourceFixture f("if 1\nif 1\n");
  for (int i = 0; i < quarl::kCondLevels - 2; ++i) quarl::pushskip(f.a);
  EXPECT_EQ(quarl::nexttoken(f.a), '\n');  // the 19th open level
  EXPECT_THROW(quarl::nexttoken(f.a), FatalExit);
  EXPECT_EQ(f.err.text(), "Too many ifs\n");
}

TEST(FindName, LookingWithoutInsertingLeavesTheTableAlone) {
  SourceFixture f("");
  EXPECT_EQ(quarl::findname(f.a, "fresh", 0), 0);
  EXPECT_EQ(f.a.items.itemcount(), 0);
  EXPECT_EQ(quarl::findname(f.a, "fresh", quarl::UNDEFSYM), quarl::UNDEFSYM);
  EXPECT_EQ(quarl::findname(f.a, "fresh", 0), quarl::UNDEFSYM);
  EXPECT_EQ(quarl::findname(f.a, "ld", quarl::UNDEFSYM), quarl::LDOP);
  EXPECT_EQ(f.a.items.itemcount(), 1);  // keywords never take a slot
}

// The reader's buffer holds a block of the file at a time: a token, the
// character after it and a comment must read the same whichever of their
// bytes fall before and after its end. Comment lines put the test lines at
// a run of starting points around the end of the first buffer.
TEST(Lexer, TokensReadAlikeAcrossTheEndOfTheBuffer) {
  const std::string lines = "\tld\ta,(ix+12h)\t; note\nab$c:\tdefb[3]xor\t12\n";
  // ix is 0DD20h, shown as a signed 16-bit value.
  const std::vector<std::string> want = {"LDOP 0", "ACCUM 7",   "','", "'('",      "T285 -8928",
                                         "'+'",    "NUMLIT 18", "')'", "NL",       "UNDEFSYM abc",
                                         "':'",    "T296 0",    "'['", "NUMLIT 3", "']'",
                                         "'^'",    "NUMLIT 12", "NL",  "END"};
  const std::size_t end = quarl::TextReader::kBufferSize;
  for (std::size_t start = end - 40; start <= end + 2; ++start) {
    std::string text;
    int filler = 0;
    while (text.size() + 100 <= start) {
      text += ";" + std::string(98, 'x') + "\n";
      ++filler;
    }
    if (std::size_t rest = start - text.size(); rest > 0) {
      text += rest == 1 ? "\n" : ";" + std::string(rest - 2, 'x') + "\n";
      ++filler;
    }
    ASSERT_EQ(text.size(), start);
    SourceFixture f(text + lines);
    std::vector<std::string> got;
    std::string xorline;  // the line as read when xor was looked up
    for (int i = 0, limit = filler + 64; i < limit; ++i) {
      int t = quarl::nexttoken(f.a);
      if (t == '^') xorline = std::string(quarl::linetext(f.a.src));
      if (t == '\n') quarl::endline(f.a.src);
      if (filler > 0) {
        // The comment lines give one newline each.
        ASSERT_EQ(t, '\n') << "start " << start;
        --filler;
        continue;
      }
      got.push_back(describe(f.a, t));
      if (t == 0) break;
    }
    EXPECT_EQ(got, want) << "start " << start;
    // Two blanks, one of them right after xor, make it the operator.
    EXPECT_EQ(xorline, "ab$c:\tdefb[3]xor\t") << "start " << start;
    EXPECT_EQ(flagletters(f.a), "") << "start " << start;
  }
}

}  // namespace
