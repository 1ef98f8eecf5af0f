#include "symbols/keywords.h"

#include <cstdint>
#include <array>
#include <iterator>

#include "symbols/tokens.h"

namespace quarl {


namespace {

// Values are written as the 16-bit patterns the encoders use (0xEDA8 and
// so on); the Item keeps them as signed 16-bit, the same bits.
constexpr Item kw(const char* name, Token token, std::uint16_t value) {
  return Item(name, static_cast<std::int16_t>(value), token);
}

// Sorted by name in byte order: findkeyword's binary search depends on it,
// and the static_assert below refuses a table that is not.
// cmp, jmp, v and nv repeat cp, jp, pe and po; findname warns about them.
constexpr Item kTable[] = {
    kw("a", ACCUM, 0x0007),
    kw("adc", ADCSBC, 0x0001),
    kw("add", ADDOP, 0x0000),
    kw("af", AFREG, 0x0030),
    kw("and", ALUOP, 0x0004),
    kw("ascii", DEFBOP, 0x0000),
    kw("b", REG8, 0x0000),
    kw("bc", RP, 0x0000),
    kw("bit", BITOP, 0xCB40),
    kw("block", DEFSOP, 0x0000),
    kw("byte", DEFBOP, 0x0000),
    kw("c", CREG, 0x0001),
    kw("call", CALLOP, 0x00CD),
    kw("ccf", NOARGOP, 0x003F),
    kw("cmp", ALUOP, 0x0007),
    kw("cp", ALUOP, 0x0007),
    kw("cpd", NOARGOP, 0xEDA9),
    kw("cpdr", NOARGOP, 0xEDB9),
    kw("cpi", NOARGOP, 0xEDA1),
    kw("cpir", NOARGOP, 0xEDB1),
    kw("cpl", NOARGOP, 0x002F),
    kw("d", REG8, 0x0002),
    kw("daa", NOARGOP, 0x0027),
    kw("db", DEFBOP, 0x0000),
    kw("de", RP, 0x0010),
    kw("dec", INCDECOP, 0x0001),
    kw("defb", DEFBOP, 0x0000),
    kw("defl", DEFLOP, 0x0000),
    kw("defm", DEFBOP, 0x0000),
    kw("defs", DEFSOP, 0x0000),
    kw("defw", DEFWOP, 0x0000),
    kw("dephase", DEPHASEOP, 0x0000),
    kw("di", NOARGOP, 0x00F3),
    kw("djnz", DJNZOP, 0x0010),
    kw("ds", DEFSOP, 0x0000),
    kw("dw", DEFWOP, 0x0000),
    kw("e", REG8, 0x0003),
    kw("ei", NOARGOP, 0x00FB),
    kw("eject", LISTOP, 0x0001),
    kw("elist", LISTOP, 0x0003),
    kw("else", ELSEOP, 0x0000),
    kw("end", ENDOP, 0x0000),
    kw("endif", ENDIFOP, 0x0000),
    kw("endm", ENDMOP, 0x0000),
    kw("equ", EQUOP, 0x0000),
    kw("ex", EXOP, 0x0000),
    kw("exx", NOARGOP, 0x00D9),
    kw("f", FREG, 0x0000),
    kw("flist", LISTOP, 0x0004),
    kw("glist", LISTOP, 0x0005),
    kw("h", REG8, 0x0004),
    kw("halt", NOARGOP, 0x0076),
    kw("hl", HLREG, 0x0020),
    kw("i", MISCREG, 0x0000),
    kw("if", IFOP, 0x0000),
    kw("im", IMOP, 0xED46),
    kw("in", INOP, 0x00DB),
    kw("inc", INCDECOP, 0x0000),
    kw("include", ARGPSEUDO, 0x0003),
    kw("ind", NOARGOP, 0xEDAA),
    kw("indr", NOARGOP, 0xEDBA),
    kw("ini", NOARGOP, 0xEDA2),
    kw("inir", NOARGOP, 0xEDB2),
    kw("ix", INDEXREG, 0xDD20),
    kw("iy", INDEXREG, 0xFD20),
    kw("jmp", JPOP, 0x00C3),
    kw("jp", JPOP, 0x00C3),
    kw("jr", JROP, 0x0020),
    kw("l", REG8, 0x0005),
    kw("ld", LDOP, 0x0000),
    kw("ldd", NOARGOP, 0xEDA8),
    kw("lddr", NOARGOP, 0xEDB8),
    kw("ldi", NOARGOP, 0xEDA0),
    kw("ldir", NOARGOP, 0xEDB0),
    kw("list", LISTOP, 0x0000),
    kw("m", JPCOND, 0x0038),
    kw("macro", MACROOP, 0x0000),
    kw("max", MINMAXOP, 0x0001),
    kw("min", MINMAXOP, 0x0000),
    kw("mlist", LISTOP, 0x0006),
    kw("mod", MODOP, 0x0000),
    kw("nc", JRCOND, 0x0010),
    kw("neg", NOARGOP, 0xED44),
    kw("nolist", LISTOP, 0xFFFF),
    kw("nop", NOARGOP, 0x0000),
    kw("not", NOTOP, 0x0000),
    kw("nv", JPCOND, 0x0020),
    kw("nz", JRCOND, 0x0000),
    kw("or", ALUOP, 0x0006),
    kw("org", ORGOP, 0x0000),
    kw("otdr", NOARGOP, 0xEDBB),
    kw("otir", NOARGOP, 0xEDB3),
    kw("out", OUTOP, 0x00D3),
    kw("outd", NOARGOP, 0xEDAB),
    kw("outi", NOARGOP, 0xEDA3),
    kw("p", JPCOND, 0x0030),
    kw("pe", JPCOND, 0x0028),
    kw("phase", PHASEOP, 0x0000),
    kw("po", JPCOND, 0x0020),
    kw("pop", STACKOP, 0x00C1),
    kw("push", STACKOP, 0x00C5),
    kw("r", MISCREG, 0x0008),
    kw("read", ARGPSEUDO, 0x0003),
    kw("res", BITOP, 0xCB80),
    kw("ret", RETOP, 0x00C9),
    kw("reti", NOARGOP, 0xED4D),
    kw("retn", NOARGOP, 0xED45),
    kw("rl", ROTOP, kRotRl),
    kw("rla", NOARGOP, 0x0017),
    kw("rlc", ROTOP, kRotRlc),
    kw("rlca", NOARGOP, 0x0007),
    kw("rld", NOARGOP, 0xED6F),
    kw("rmem", DEFSOP, 0x0000),
    kw("rr", ROTOP, kRotRr),
    kw("rra", NOARGOP, 0x001F),
    kw("rrc", ROTOP, kRotRrc),
    kw("rrca", NOARGOP, 0x000F),
    kw("rrd", NOARGOP, 0xED67),
    kw("rst", RSTOP, 0x00C7),
    kw("rsym", ARGPSEUDO, 0x0001),
    kw("sbc", ADCSBC, 0x0003),
    kw("scf", NOARGOP, 0x0037),
    kw("set", BITOP, 0xCBC0),
    kw("shl", SHLOP, 0x0000),
    kw("shr", SHROP, 0x0000),
    kw("sla", ROTOP, kRotSla),
    kw("sll", ROTOP, kRotSll),
    kw("sp", SPREG, 0x0030),
    kw("space", LISTOP, 0x0002),
    kw("sra", ROTOP, kRotSra),
    kw("srl", ROTOP, kRotSrl),
    kw("sub", ALUOP, 0x0002),
    kw("text", DEFBOP, 0x0000),
    kw("title", ARGPSEUDO, 0x0000),
    kw("v", JPCOND, 0x0028),
    kw("word", DEFWOP, 0x0000),
    kw("wsym", ARGPSEUDO, 0x0002),
    kw("xor", ALUOP, 0x0005),
    kw("z", JRCOND, 0x0008),
};

static_assert(std::size(kTable) == kKeywords);

constexpr bool strictlysorted() {
  for (int i = 1; i < kKeywords; ++i)
    if (namecmp(kTable[i - 1].name(), kTable[i].name()) >= 0) return false;
  return true;
}
static_assert(strictlysorted(), "keyword table out of byte order");

}  // namespace

std::span<const Item> keywordtable() { return kTable; }

namespace {

// Every name token looks in the keywords first: a hash table over the
// sorted table, built at compile time, whose probes the assertions below
// keep short.
constexpr std::size_t kKeySlots = 512;
constexpr std::size_t kKeyMask = kKeySlots - 1;
static_assert(kKeywords < 255 && (kKeySlots & kKeyMask) == 0);

// No keyword is longer, so a keyword's text fits one 64-bit word (its bytes
// from the lowest up, zeros after) and is compared as one.
constexpr std::size_t kKeywordLen = 7;

constexpr std::uint64_t keyword(std::string_view name) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < name.size(); ++i)
    w |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  return w;
}

struct KeyIndex {
  std::array<std::uint8_t, kKeySlots> slot{};   // table index + 1; 0 empty
  std::array<std::uint64_t, kKeySlots> text{};  // the keyword as keyword() makes it
  int longest = 0;                              // the longest probe, in entries
};

constexpr KeyIndex makekeyindex() {
  KeyIndex k;
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    std::size_t h = namehash(kTable[i].name()) & kKeyMask;
    int probe = 1;
    while (k.slot[h] != 0) {
      h = (h + 1) & kKeyMask;
      ++probe;
    }
    k.slot[h] = static_cast<std::uint8_t>(i + 1);
    k.text[h] = keyword(kTable[i].name());
    if (probe > k.longest) k.longest = probe;
  }
  return k;
}
constexpr KeyIndex kKeyIndex = makekeyindex();
static_assert(kKeyIndex.longest <= 3, "keyword hash probes too long: pick another table size");

constexpr bool keywordsfit() {
  for (const Item& k : kTable)
    if (std::string_view(k.name()).size() > kKeywordLen) return false;
  return true;
}
static_assert(keywordsfit(), "a keyword longer than kKeywordLen");

}  // namespace

const Item* findkeyword(std::string_view name, std::uint32_t hash) {
  if (name.size() > kKeywordLen) return nullptr;
  const std::uint64_t text = keyword(name);
  for (std::size_t h = hash & kKeyMask; kKeyIndex.slot[h] != 0; h = (h + 1) & kKeyMask)
    if (kKeyIndex.text[h] == text) return &kTable[kKeyIndex.slot[h] - 1];
  return nullptr;
}

namespace {

// findname asks only keywords: v, nv, cmp and jmp must all be in the
// table, and nonstandard() looks only at their kinds.
constexpr bool nonstandardkinds() {
  int found = 0;
  for (const Item& k : kTable) {
    if (!nonstandard(std::string_view(k.name()))) continue;
    if (k.kind() != ALUOP && k.kind() != JPOP && k.kind() != JPCOND) return false;
    ++found;
  }
  return found == 4;
}
static_assert(nonstandardkinds());

}  // namespace

}  // namespace quarl
