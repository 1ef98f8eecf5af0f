#include "source/keywords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

struct Row {
  const char* name;
  int token;
  std::uint16_t value;
};

// The language's reserved words with their token numbers and values, typed
// row by row from the language reference (left half, then right half).
const Row kExpected[] = {
    {"a", 281, 0x0007},     {"adc", 260, 0x0001},     {"add", 261, 0x0000},
    {"af", 286, 0x0030},    {"and", 262, 0x0004},     {"ascii", 296, 0x0000},
    {"b", 280, 0x0000},     {"bc", 283, 0x0000},      {"bit", 263, 0xCB40},
    {"block", 297, 0x0000}, {"byte", 296, 0x0000},    {"c", 282, 0x0001},
    {"call", 264, 0x00CD},  {"ccf", 259, 0x003F},     {"cmp", 262, 0x0007},
    {"cp", 262, 0x0007},    {"cpd", 259, 0xEDA9},     {"cpdr", 259, 0xEDB9},
    {"cpi", 259, 0xEDA1},   {"cpir", 259, 0xEDB1},    {"cpl", 259, 0x002F},
    {"d", 280, 0x0002},     {"daa", 259, 0x0027},     {"db", 296, 0x0000},
    {"de", 283, 0x0010},    {"dec", 265, 0x0001},     {"defb", 296, 0x0000},
    {"defl", 300, 0x0000},  {"defm", 296, 0x0000},    {"defs", 297, 0x0000},
    {"defw", 298, 0x0000},  {"dephase", 270, 0x0000}, {"di", 259, 0x00F3},
    {"djnz", 266, 0x0010},  {"ds", 297, 0x0000},      {"dw", 298, 0x0000},
    {"e", 280, 0x0003},     {"ei", 259, 0x00FB},      {"eject", 314, 0x0001},
    {"elist", 314, 0x0003}, {"else", 311, 0x0000},    {"end", 294, 0x0000},
    {"endif", 312, 0x0000}, {"endm", 320, 0x0000},    {"equ", 299, 0x0000},
    {"ex", 267, 0x0000},    {"exx", 259, 0x00D9},     {"f", 289, 0x0000},
    {"flist", 314, 0x0004}, {"glist", 314, 0x0005},   {"h", 280, 0x0004},
    {"halt", 259, 0x0076},  {"hl", 284, 0x0020},      {"i", 288, 0x0000},
    {"if", 310, 0x0000},    {"im", 268, 0xED46},      {"in", 271, 0x00DB},
    {"inc", 265, 0x0000},   {"include", 313, 0x0003}, {"ind", 259, 0xEDAA},
    {"indr", 259, 0xEDBA},  {"ini", 259, 0xEDA2},     {"inir", 259, 0xEDB2},
    {"ix", 285, 0xDD20},    {"iy", 285, 0xFD20},      {"jmp", 272, 0x00C3},
    {"jp", 272, 0x00C3},    {"jr", 273, 0x0020},      {"l", 280, 0x0005},
    {"ld", 274, 0x0000},

    {"ldd", 259, 0xEDA8},   {"lddr", 259, 0xEDB8},    {"ldi", 259, 0xEDA0},
    {"ldir", 259, 0xEDB0},  {"list", 314, 0x0000},    {"m", 290, 0x0038},
    {"macro", 316, 0x0000}, {"max", 315, 0x0001},     {"min", 315, 0x0000},
    {"mlist", 314, 0x0006}, {"mod", 306, 0x0000},     {"nc", 291, 0x0010},
    {"neg", 259, 0xED44},   {"nolist", 314, 0xFFFF},  {"nop", 259, 0x0000},
    {"not", 309, 0x0000},   {"nv", 290, 0x0020},      {"nz", 291, 0x0000},
    {"or", 262, 0x0006},    {"org", 295, 0x0000},     {"otdr", 259, 0xEDBB},
    {"otir", 259, 0xEDB3},  {"out", 275, 0x00D3},     {"outd", 259, 0xEDAB},
    {"outi", 259, 0xEDA3},  {"p", 290, 0x0030},       {"pe", 290, 0x0028},
    {"phase", 269, 0x0000}, {"po", 290, 0x0020},      {"pop", 276, 0x00C1},
    {"push", 276, 0x00C5},  {"r", 288, 0x0008},       {"read", 313, 0x0003},
    {"res", 263, 0xCB80},   {"ret", 277, 0x00C9},     {"reti", 259, 0xED4D},
    {"retn", 259, 0xED45},  {"rl", 278, 0x0002},      {"rla", 259, 0x0017},
    {"rlc", 278, 0x0000},   {"rlca", 259, 0x0007},    {"rld", 259, 0xED6F},
    {"rmem", 297, 0x0000},  {"rr", 278, 0x0003},      {"rra", 259, 0x001F},
    {"rrc", 278, 0x0001},   {"rrca", 259, 0x000F},    {"rrd", 259, 0xED67},
    {"rst", 279, 0x00C7},   {"rsym", 313, 0x0001},    {"sbc", 260, 0x0003},
    {"scf", 259, 0x0037},   {"set", 263, 0xCBC0},     {"shl", 307, 0x0000},
    {"shr", 308, 0x0000},   {"sla", 278, 0x0004},     {"sll", 278, 0x0006},
    {"sp", 287, 0x0030},    {"space", 314, 0x0002},   {"sra", 278, 0x0005},
    {"srl", 278, 0x0007},   {"sub", 262, 0x0002},     {"text", 296, 0x0000},
    {"title", 313, 0x0000}, {"v", 290, 0x0028},       {"word", 298, 0x0000},
    {"wsym", 313, 0x0002},  {"xor", 262, 0x0005},     {"z", 291, 0x0008},
};

TEST(KeywordTable, EveryReservedWordIsFoundWithItsTokenAndValue) {
  std::set<std::string> names;
  for (const Row& r : kExpected) names.insert(r.name);
  ASSERT_EQ(names.size(), 139u) << "the expected rows themselves";
  ASSERT_EQ(quarl::keywordtable().size(), 139u);

  const quarl::Item* first = quarl::keywordtable().data();
  for (const Row& r : kExpected) {
    const quarl::Item* it = quarl::findkeyword(r.name);
    ASSERT_NE(it, nullptr) << r.name;
    // findname hands this pointer on as the token's value.
    EXPECT_TRUE(it >= first && it < first + 139) << r.name;
    EXPECT_STREQ(it->name, r.name);
    EXPECT_EQ(it->kind, r.token) << r.name;
    EXPECT_EQ(static_cast<std::uint16_t>(it->value), r.value) << r.name;
    EXPECT_EQ(it->refs, 0) << r.name;
    EXPECT_FALSE(it->fwdref) << r.name;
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
  const struct {
    std::size_t len;
    const char* found;
  } cases[] = {{1, "l"}, {2, "ld"}, {3, "ldi"}, {4, "ldir"}, {5, nullptr}};
  for (const auto& c : cases) {
    const quarl::Item* it = quarl::findkeyword(std::string_view(buffer, c.len));
    if (c.found == nullptr) {
      EXPECT_EQ(it, nullptr) << c.len;
    } else {
      ASSERT_NE(it, nullptr) << c.len;
      EXPECT_STREQ(it->name, c.found);
    }
  }
}

}  // namespace
