/*
 * Checks the built-in keyword table through findkeyword and keywordtable. The first test walks a
 * hand-typed list of expected rows, checks that this list and the table hold the same number of
 * distinct names, and then checks each lookup: it must return a pointer into the table's own
 * storage, with matching name, kind and value, no references and no forward-reference mark. The
 * second test feeds names that sort before or after the whole table, sit one byte from a keyword,
 * differ only in case, or carry a trailing NUL, and expects null for each. The third test shows
 * that only the bytes inside the string_view take part in the match.
 */
#include "symbols/keywords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "symbols/tokens.h"

using enum quarl::Token;

namespace {

// One expected keyword: its spelling, the token kind compared with Item::kind(), and the value
// compared after the item's value is cast to 16 bits.
struct Row {
  const char* name;
  int token;
  // Held unsigned because the item's value is cast to std::uint16_t before comparing, so values
  // such as 0xEDA9 or 0xFFFF match even where the item holds them as a signed 16-bit number.
  std::uint16_t value;
};

// The language's reserved words with their token kinds and values, typed
// row by row from the language reference (left half, then right half).
const Row kExpected[] = {
    {"a", ACCUM, 0x0007},
    {"adc", ADCSBC, 0x0001},
    {"add", ADDOP, 0x0000},
    {"af", AFREG, 0x0030},
    {"and", ALUOP, 0x0004},
    {"ascii", DEFBOP, 0x0000},
    {"b", REG8, 0x0000},
    {"bc", RP, 0x0000},
    {"bit", BITOP, 0xCB40},
    {"block", DEFSOP, 0x0000},
    {"byte", DEFBOP, 0x0000},
    {"c", CREG, 0x0001},
    {"call", CALLOP, 0x00CD},
    {"ccf", NOARGOP, 0x003F},
    {"cmp", ALUOP, 0x0007},
    {"cp", ALUOP, 0x0007},
    {"cpd", NOARGOP, 0xEDA9},
    {"cpdr", NOARGOP, 0xEDB9},
    {"cpi", NOARGOP, 0xEDA1},
    {"cpir", NOARGOP, 0xEDB1},
    {"cpl", NOARGOP, 0x002F},
    {"d", REG8, 0x0002},
    {"daa", NOARGOP, 0x0027},
    {"db", DEFBOP, 0x0000},
    {"de", RP, 0x0010},
    {"dec", INCDECOP, 0x0001},
    {"defb", DEFBOP, 0x0000},
    {"defl", DEFLOP, 0x0000},
    {"defm", DEFBOP, 0x0000},
    {"defs", DEFSOP, 0x0000},
    {"defw", DEFWOP, 0x0000},
    {"dephase", DEPHASEOP, 0x0000},
    {"di", NOARGOP, 0x00F3},
    {"djnz", DJNZOP, 0x0010},
    {"ds", DEFSOP, 0x0000},
    {"dw", DEFWOP, 0x0000},
    {"e", REG8, 0x0003},
    {"ei", NOARGOP, 0x00FB},
    {"eject", LISTOP, 0x0001},
    {"elist", LISTOP, 0x0003},
    {"else", ELSEOP, 0x0000},
    {"end", ENDOP, 0x0000},
    {"endif", ENDIFOP, 0x0000},
    {"endm", ENDMOP, 0x0000},
    {"equ", EQUOP, 0x0000},
    {"ex", EXOP, 0x0000},
    {"exx", NOARGOP, 0x00D9},
    {"f", FREG, 0x0000},
    {"flist", LISTOP, 0x0004},
    {"glist", LISTOP, 0x0005},
    {"h", REG8, 0x0004},
    {"halt", NOARGOP, 0x0076},
    {"hl", HLREG, 0x0020},
    {"i", MISCREG, 0x0000},
    {"if", IFOP, 0x0000},
    {"im", IMOP, 0xED46},
    {"in", INOP, 0x00DB},
    {"inc", INCDECOP, 0x0000},
    {"include", ARGPSEUDO, 0x0003},
    {"ind", NOARGOP, 0xEDAA},
    {"indr", NOARGOP, 0xEDBA},
    {"ini", NOARGOP, 0xEDA2},
    {"inir", NOARGOP, 0xEDB2},
    {"ix", INDEXREG, 0xDD20},
    {"iy", INDEXREG, 0xFD20},
    {"jmp", JPOP, 0x00C3},
    {"jp", JPOP, 0x00C3},
    {"jr", JROP, 0x0020},
    {"l", REG8, 0x0005},
    {"ld", LDOP, 0x0000},

    {"ldd", NOARGOP, 0xEDA8},
    {"lddr", NOARGOP, 0xEDB8},
    {"ldi", NOARGOP, 0xEDA0},
    {"ldir", NOARGOP, 0xEDB0},
    {"list", LISTOP, 0x0000},
    {"m", JPCOND, 0x0038},
    {"macro", MACROOP, 0x0000},
    {"max", MINMAXOP, 0x0001},
    {"min", MINMAXOP, 0x0000},
    {"mlist", LISTOP, 0x0006},
    {"mod", MODOP, 0x0000},
    {"nc", JRCOND, 0x0010},
    {"neg", NOARGOP, 0xED44},
    {"nolist", LISTOP, 0xFFFF},
    {"nop", NOARGOP, 0x0000},
    {"not", NOTOP, 0x0000},
    {"nv", JPCOND, 0x0020},
    {"nz", JRCOND, 0x0000},
    {"or", ALUOP, 0x0006},
    {"org", ORGOP, 0x0000},
    {"otdr", NOARGOP, 0xEDBB},
    {"otir", NOARGOP, 0xEDB3},
    {"out", OUTOP, 0x00D3},
    {"outd", NOARGOP, 0xEDAB},
    {"outi", NOARGOP, 0xEDA3},
    {"p", JPCOND, 0x0030},
    {"pe", JPCOND, 0x0028},
    {"phase", PHASEOP, 0x0000},
    {"po", JPCOND, 0x0020},
    {"pop", STACKOP, 0x00C1},
    {"push", STACKOP, 0x00C5},
    {"r", MISCREG, 0x0008},
    {"read", ARGPSEUDO, 0x0003},
    {"res", BITOP, 0xCB80},
    {"ret", RETOP, 0x00C9},
    {"reti", NOARGOP, 0xED4D},
    {"retn", NOARGOP, 0xED45},
    {"rl", ROTOP, 0x0002},
    {"rla", NOARGOP, 0x0017},
    {"rlc", ROTOP, 0x0000},
    {"rlca", NOARGOP, 0x0007},
    {"rld", NOARGOP, 0xED6F},
    {"rmem", DEFSOP, 0x0000},
    {"rr", ROTOP, 0x0003},
    {"rra", NOARGOP, 0x001F},
    {"rrc", ROTOP, 0x0001},
    {"rrca", NOARGOP, 0x000F},
    {"rrd", NOARGOP, 0xED67},
    {"rst", RSTOP, 0x00C7},
    {"rsym", ARGPSEUDO, 0x0001},
    {"sbc", ADCSBC, 0x0003},
    {"scf", NOARGOP, 0x0037},
    {"set", BITOP, 0xCBC0},
    {"shl", SHLOP, 0x0000},
    {"shr", SHROP, 0x0000},
    {"sla", ROTOP, 0x0004},
    {"sll", ROTOP, 0x0006},
    {"sp", SPREG, 0x0030},
    {"space", LISTOP, 0x0002},
    {"sra", ROTOP, 0x0005},
    {"srl", ROTOP, 0x0007},
    {"sub", ALUOP, 0x0002},
    {"text", DEFBOP, 0x0000},
    {"title", ARGPSEUDO, 0x0000},
    {"v", JPCOND, 0x0028},
    {"word", DEFWOP, 0x0000},
    {"wsym", ARGPSEUDO, 0x0002},
    {"xor", ALUOP, 0x0005},
    {"z", JRCOND, 0x0008},
};

TEST(KeywordTable, EveryReservedWordIsFoundWithItsTokenAndValue) {
  std::set<std::string> names;
  for (const Row& r : kExpected) names.insert(r.name);
  // Counting distinct names catches a mistake in kExpected itself: a repeated name would leave
  // fewer than 139 in the set, even if the number of rows looked right.
  ASSERT_EQ(names.size(), 139u) << "the expected rows themselves";
  // Equal counts, together with every expected name being found below, leave no room for an extra
  // table entry.
  ASSERT_EQ(quarl::keywordtable().size(), 139u);

  // The start of the table's storage; the range check below uses it to show the lookup returns the
  // table's own Item rather than a copy.
  const quarl::Item* first = quarl::keywordtable().data();
  for (const Row& r : kExpected) {
    const quarl::Item* it = quarl::findkeyword(r.name);
    // ASSERT rather than EXPECT, because the following lines dereference it.
    ASSERT_NE(it, nullptr) << r.name;
    // findname hands this pointer on as the token's value.
    EXPECT_TRUE(it >= first && it < first + 139) << r.name;
    EXPECT_STREQ(it->name(), r.name);
    EXPECT_EQ(it->kind(), r.token) << r.name;
    EXPECT_EQ(static_cast<std::uint16_t>(it->value()), r.value) << r.name;
    // Keyword entries start with no references and no forward-reference mark; a lookup must not
    // change either.
    EXPECT_EQ(it->refs(), 0) << r.name;
    EXPECT_FALSE(it->fwdref()) << r.name;
  }
}

TEST(KeywordTable, OtherNamesAreNotKeywords) {
  const std::string names[] = {
      // Before the first entry and after the last: the search leaves the table
      // at either end.
      "", "?x", "@x", "_x", "0", "&", "zz", "{", "\x80", "\xff",
      // One byte short of, past, or beside a keyword.
      "ldx", "ix0", "jmpx", "an", "ad", "adcx", "ccff", "xo", "ab", "wsy", "y",
      // No case folding here: the lexer has already lowered the name.
      "LD", "Ld", "A",
      // A keyword followed by a NUL is a different, longer name.
      std::string("ld\0", 3)};
  for (const std::string& n : names) EXPECT_EQ(quarl::findkeyword(n), nullptr) << n;
}

TEST(KeywordTable, OnlyTheBytesOfTheViewCount) {
  // The lexer's buffer may hold more than the name.
  const char buffer[] = "ldirx";
  // Each case pairs a view length into buffer with the keyword it should find, or with null.
  const struct {
    std::size_t len;
    const char* found;
  } cases[] = {{1, "l"}, {2, "ld"}, {3, "ldi"}, {4, "ldir"}, {5, nullptr}};
  // The views are prefixes of "ldirx". Lengths 1 to 4 give the keywords l, ld, ldi and ldir.
  // Length 5 gives "ldirx", which matches nothing. So a hit depends on the view's length, not on
  // where the buffer's NUL lies.
  for (const auto& c : cases) {
    const quarl::Item* it = quarl::findkeyword(std::string_view(buffer, c.len));
    if (c.found == nullptr) {
      EXPECT_EQ(it, nullptr) << c.len;
    } else {
      // ASSERT because name() is read on the next line.
      ASSERT_NE(it, nullptr) << c.len;
      EXPECT_STREQ(it->name(), c.found);
    }
  }
}

}  // namespace
