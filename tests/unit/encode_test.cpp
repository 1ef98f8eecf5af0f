// Every instruction form, assembled through both passes of a real run.
//
// Each row is one source line, placed after "org 100h" (so it is line 2 and
// its first byte is at 0100h); a few rows add lines after it, to define a
// name only later or to phase the address. The expected bytes were worked out from the
// Z80 opcode tables; the error letters are the kinds that pass 2 counted,
// in the order BEFIMPUVORZG (a letter once per counted line).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "diagnostics/errors.h"
#include "support.h"

namespace {

struct Outcome {
  std::string bytes;   // the object file as upper-case hex pairs, blank-separated
  std::string errors;  // letters of the kinds counted in pass 2
  std::string err;     // standard error
  std::string out;     // standard output
};

std::string hexpairs(const std::string& data) {
  std::string s;
  char pair[4];
  for (unsigned char c : data) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    if (!s.empty()) s += ' ';
    s += pair;
  }
  return s;
}

// Runs quarl as "quarl -l -e [options] t.z" on "org 100h" followed by the
// given line: no listing, no report, the object in t.bin.
Outcome assembleline(const std::string& line, const std::vector<std::string>& options = {}) {
  std::vector<std::string> words{"-l", "-e"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back("t.z");
  quarltest::Run r("org 100h\n" + line + "\n", words);

  Outcome o;
  o.bytes = hexpairs(r.bytes("t.bin"));
  for (int k = 0; k < quarl::kErrKinds; ++k)
    o.errors += std::string(r.a.err.counts()[k], quarl::kErrLetters[k]);
  o.err = r.err.text();
  o.out = r.out.text();
  return o;
}

struct Form {
  std::string text;    // the source line
  std::string bytes;   // expected object bytes
  std::string errors;  // expected error letters
  // Expected standard error; when absent, a row without errors must leave
  // it empty and a row with errors is judged by its letters.
  const char* err = nullptr;
};

// Standard-error texts that recur. Messages of the rules are written in both
// passes; kinds B to M are reported once, at the end of the line in pass 1.
#define NONSTD "t.z:2: warning: Non-standard syntax\n"
#define TWICE(x) x x
#define REFUSED(msg) msg "\nt.z:2: Format error\n" msg "\n"
#define STMTERR "statement error\nt.z:2: Format error\nstatement error\n"

void check(const std::vector<Form>& forms, const std::vector<std::string>& options = {}) {
  for (const Form& f : forms) {
    SCOPED_TRACE("line: " + f.text);
    Outcome o = assembleline(f.text, options);
    EXPECT_EQ(o.bytes, f.bytes);
    EXPECT_EQ(o.errors, f.errors);
    if (f.err) {
      EXPECT_EQ(o.err, f.err);
    } else if (f.errors.empty()) {
      EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(o.out, "");
  }
}

// clang-format off
const std::vector<Form> kForms = {
    // Instructions without operand: all 34.
    {"nop", "00", ""},
    {"rlca", "07", ""},
    {"rrca", "0F", ""},
    {"rla", "17", ""},
    {"rra", "1F", ""},
    {"daa", "27", ""},
    {"cpl", "2F", ""},
    {"scf", "37", ""},
    {"ccf", "3F", ""},
    {"halt", "76", ""},
    {"exx", "D9", ""},
    {"di", "F3", ""},
    {"ei", "FB", ""},
    {"neg", "ED 44", ""},
    {"retn", "ED 45", ""},
    {"reti", "ED 4D", ""},
    {"rrd", "ED 67", ""},
    {"rld", "ED 6F", ""},
    {"ldi", "ED A0", ""},
    {"cpi", "ED A1", ""},
    {"ini", "ED A2", ""},
    {"outi", "ED A3", ""},
    {"ldd", "ED A8", ""},
    {"cpd", "ED A9", ""},
    {"ind", "ED AA", ""},
    {"outd", "ED AB", ""},
    {"ldir", "ED B0", ""},
    {"cpir", "ED B1", ""},
    {"inir", "ED B2", ""},
    {"otir", "ED B3", ""},
    {"lddr", "ED B8", ""},
    {"cpdr", "ED B9", ""},
    {"indr", "ED BA", ""},
    {"otdr", "ED BB", ""},
    {"NOP", "00", ""},
    {"LdIr", "ED B0", ""},

    // ld r,r: every register on each side at least once; c as a register.
    {"ld b,b", "40", ""},
    {"ld b,c", "41", ""},
    {"ld c,d", "4A", ""},
    {"ld c,a", "4F", ""},
    {"ld d,e", "53", ""},
    {"ld e,h", "5C", ""},
    {"ld h,l", "65", ""},
    {"ld l,a", "6F", ""},
    {"ld a,b", "78", ""},
    {"ld a,a", "7F", ""},
    {"ld b,(hl)", "46", ""},
    {"ld e,(hl)", "5E", ""},
    {"ld a,(hl)", "7E", ""},
    {"ld (hl),b", "70", ""},
    {"ld (hl),l", "75", ""},
    {"ld (hl),a", "77", ""},
    {"ld (ix+5),b", "DD 70 05", ""},
    {"ld (iy+5),a", "FD 77 05", ""},
    {"ld h,(iy-3)", "FD 66 FD", ""},
    {"ld a,(ix+0)", "DD 7E 00", ""},
    {"ld l,(ix)", "DD 6E 00", ""},
    {"ld c,(iy)", "FD 4E 00", ""},
    {"ld d,(ix 5)", "DD 56 05", ""},
    // Displacement boundaries.
    {"ld b,(ix-128)", "DD 46 80", ""},
    {"ld b,(ix-1)", "DD 46 FF", ""},
    {"ld b,(ix+0)", "DD 46 00", ""},
    {"ld b,(ix+127)", "DD 46 7F", ""},
    {"ld b,(ix+128)", "DD 46 80", "V"},
    {"ld b,(ix-129)", "DD 46 7F", "V"},
    {"ld (iy+127),e", "FD 73 7F", ""},
    {"ld (iy-128),e", "FD 73 80", ""},
    {"ld (iy+128),e", "FD 73 80", "V"},
    // Two memory operands: refused, the formula's bytes still emitted.
    {"ld (hl),(hl)", "76", "F", REFUSED("LD reg, reg error")},
    {"ld (ix+1),(iy+2)", "FD 76 02", "F", REFUSED("LD reg, reg error")},
    {"ld (iy+2),(ix+1)", "FD 76 01", "F", REFUSED("LD reg, reg error")},
    {"ld (ix+1),(hl)", "DD 76 01", "F", REFUSED("LD reg, reg error")},
    {"ld (hl),(iy+3)", "FD 76 03", "F", REFUSED("LD reg, reg error")},

    // ld r,n and immediate boundaries.
    {"ld b,5", "06 05", ""},
    {"ld c,5", "0E 05", ""},
    {"ld d,5", "16 05", ""},
    {"ld e,5", "1E 05", ""},
    {"ld h,5", "26 05", ""},
    {"ld l,5", "2E 05", ""},
    {"ld a,5", "3E 05", ""},
    {"ld (hl),5", "36 05", ""},
    {"ld a,255", "3E FF", ""},
    {"ld a,-128", "3E 80", ""},
    {"ld a,256", "3E 00", "V"},
    {"ld a,-129", "3E 7F", "V"},
    {"ld a,'x'", "3E 78", ""},
    {"ld a,[2]", "3E 02", ""},
    {"ld a,0", "3E 00", ""},
    {"ld (ix+5),3", "DD 36 05 03", ""},
    {"ld (ix-1),0", "DD 36 FF 00", ""},
    {"ld (ix),0", "DD 36 00 00", ""},
    {"ld (iy+127),255", "FD 36 7F FF", ""},
    {"ld (iy-128),-128", "FD 36 80 80", ""},
    {"ld (ix+128),0", "DD 36 80 00", "V"},
    {"ld (ix-129),0", "DD 36 7F 00", "V"},
    {"ld (ix+0),256", "DD 36 00 00", "V"},
    {"ld (iy+1),-129", "FD 36 01 7F", "V"},

    // ld a with (bc), (de), (nn), i and r; the refused registers.
    {"ld a,(bc)", "0A", ""},
    {"ld a,(de)", "1A", ""},
    {"ld b,(bc)", "", "F", REFUSED("LD reg, (RP) error")},
    {"ld (hl),(de)", "", "F", REFUSED("LD reg, (RP) error")},
    {"ld a,(1234h)", "3A 34 12", ""},
    {"ld a,(2)", "3A 02 00", ""},
    {"ld l,(1234h)", "", "F", REFUSED("LD reg, (expr) error")},
    {"ld (ix+1),(5)", "", "F", REFUSED("LD reg, (expr) error")},
    {"ld (bc),a", "02", ""},
    {"ld (de),a", "12", ""},
    {"ld (1234h),a", "32 34 12", ""},
    {"ld a,i", "ED 57", ""},
    {"ld a,r", "ED 5F", ""},
    {"ld b,i", "", "F", REFUSED("LD reg, MISCREG error")},
    {"ld (hl),r", "", "F", REFUSED("LD reg, MISCREG error")},
    {"ld i,a", "ED 47", ""},
    {"ld r,a", "ED 4F", ""},

    // Sixteen-bit loads.
    {"ld bc,1234h", "01 34 12", ""},
    {"ld de,1234h", "11 34 12", ""},
    {"ld hl,1234h", "21 34 12", ""},
    {"ld sp,1234h", "31 34 12", ""},
    {"ld ix,1234h", "DD 21 34 12", ""},
    {"ld iy,1234h", "FD 21 34 12", ""},
    {"ld hl,-1", "21 FF FF", ""},
    {"ld de,0f000h+2000h", "11 00 10", ""},
    {"ld hl,'ab'", "21 61 62", ""},
    {"ld hl,'a'", "21 61 00", ""},
    {"ld hl,[1234h]", "21 34 12", ""},
    {"ld hl,(1234h)", "2A 34 12", ""},
    {"ld ix,(1234h)", "DD 2A 34 12", ""},
    {"ld iy,(1234h)", "FD 2A 34 12", ""},
    {"ld bc,(1234h)", "ED 4B 34 12", ""},
    {"ld de,(1234h)", "ED 5B 34 12", ""},
    {"ld sp,(1234h)", "ED 7B 34 12", ""},
    {"ld (1234h),hl", "22 34 12", ""},
    {"ld (1234h),ix", "DD 22 34 12", ""},
    {"ld (1234h),iy", "FD 22 34 12", ""},
    {"ld (1234h),bc", "ED 43 34 12", ""},
    {"ld (1234h),de", "ED 53 34 12", ""},
    {"ld (1234h),sp", "ED 73 34 12", ""},
    {"ld sp,hl", "F9", ""},
    {"ld sp,ix", "DD F9", ""},
    {"ld sp,iy", "FD F9", ""},
    {"ld hl,ix", "", "F", REFUSED("LD evenreg error")},
    {"ld bc,hl", "", "F", REFUSED("LD evenreg error")},
    {"ld ix,hl", "", "F", REFUSED("LD evenreg error")},

    // Exchanges and the stack.
    {"ex de,hl", "EB", ""},
    {"ex bc,hl", "", "F", REFUSED("EX RP, HL error")},
    {"ex af,af'", "08", ""},
    {"ex af,af' ; it's not a string", "08", ""},
    {"ex (sp),hl", "E3", ""},
    {"ex (sp),ix", "DD E3", ""},
    {"ex (sp),iy", "FD E3", ""},
    {"push bc", "C5", ""},
    {"push de", "D5", ""},
    {"push hl", "E5", ""},
    {"push af", "F5", ""},
    {"push ix", "DD E5", ""},
    {"push iy", "FD E5", ""},
    {"pop bc", "C1", ""},
    {"pop de", "D1", ""},
    {"pop hl", "E1", ""},
    {"pop af", "F1", ""},
    {"pop ix", "DD E1", ""},
    {"pop iy", "FD E1", ""},

    // Eight-bit arithmetic and logic; and, xor and or start the line so
    // that they stay instructions.
    {"add a,b", "80", ""},
    {"add a,c", "81", ""},
    {"add a,d", "82", ""},
    {"add a,e", "83", ""},
    {"add a,h", "84", ""},
    {"add a,l", "85", ""},
    {"add a,(hl)", "86", ""},
    {"add a,a", "87", ""},
    {"add a,(ix+5)", "DD 86 05", ""},
    {"add a,(ix+128)", "DD 86 80", "V"},
    {"adc a,b", "88", ""},
    {"adc a,(hl)", "8E", ""},
    {"adc a,(iy-1)", "FD 8E FF", ""},
    {"sbc a,e", "9B", ""},
    {"sbc a,(hl)", "9E", ""},
    {"sbc a,(ix+2)", "DD 9E 02", ""},
    {"add b", "80", "", TWICE(NONSTD)},
    {"adc (hl)", "8E", "", TWICE(NONSTD)},
    {"sbc a", "9F", "", TWICE(NONSTD)},
    {"sub b", "90", ""},
    {"sub (hl)", "96", ""},
    {"sub a", "97", ""},
    {"and c", "A1", ""},
    {"and (hl)", "A6", ""},
    {"xor a", "AF", ""},
    {"xor (ix-2)", "DD AE FE", ""},
    {"or d", "B2", ""},
    {"or (hl)", "B6", ""},
    {"cp h", "BC", ""},
    {"cp (iy+2)", "FD BE 02", ""},
    {"cmp l", "BD", "", TWICE(NONSTD)},
    {"sub a,b", "90", "", TWICE(NONSTD)},
    {"and a,e", "A3", "", TWICE(NONSTD)},
    {"xor a,(hl)", "AE", "", TWICE(NONSTD)},
    {"or a,a", "B7", "", TWICE(NONSTD)},
    {"cp a,(ix+1)", "DD BE 01", "", TWICE(NONSTD)},
    {"add a,5", "C6 05", ""},
    {"adc a,5", "CE 05", ""},
    {"sbc a,5", "DE 05", ""},
    {"add 5", "C6 05", "", TWICE(NONSTD)},
    {"adc 5", "CE 05", "", TWICE(NONSTD)},
    {"sbc 5", "DE 05", "", TWICE(NONSTD)},
    {"sub 5", "D6 05", ""},
    {"and 5", "E6 05", ""},
    {"xor 5", "EE 05", ""},
    {"or 5", "F6 05", ""},
    {"cp 5", "FE 05", ""},
    {"sub a,5", "D6 05", "", TWICE(NONSTD)},
    {"cp a,5", "FE 05", "", TWICE(NONSTD)},
    {"cp 255", "FE FF", ""},
    {"cp -128", "FE 80", ""},
    {"cp 256", "FE 00", "V"},
    {"cp -129", "FE 7F", "V"},
    {"add a,256", "C6 00", "V"},
    {"inc b", "04", ""},
    {"inc c", "0C", ""},
    {"inc d", "14", ""},
    {"inc e", "1C", ""},
    {"inc h", "24", ""},
    {"inc l", "2C", ""},
    {"inc (hl)", "34", ""},
    {"inc a", "3C", ""},
    {"inc (ix+7)", "DD 34 07", ""},
    {"dec b", "05", ""},
    {"dec c", "0D", ""},
    {"dec (hl)", "35", ""},
    {"dec a", "3D", ""},
    {"dec (iy-1)", "FD 35 FF", ""},
    {"dec (iy-129)", "FD 35 7F", "V"},

    // Sixteen-bit arithmetic.
    {"add hl,bc", "09", ""},
    {"add hl,de", "19", ""},
    {"add hl,hl", "29", ""},
    {"add hl,sp", "39", ""},
    {"add ix,bc", "DD 09", ""},
    {"add ix,de", "DD 19", ""},
    {"add ix,ix", "DD 29", ""},
    {"add ix,sp", "DD 39", ""},
    {"add iy,bc", "FD 09", ""},
    {"add iy,iy", "FD 29", ""},
    {"add iy,sp", "FD 39", ""},
    {"add hl,ix", "29", "F", REFUSED("ADD mar, mar error")},
    {"add ix,hl", "DD 29", "F", REFUSED("ADD mar, mar error")},
    {"add ix,iy", "DD 29", "F", REFUSED("ADD mar, mar error")},
    {"add iy,ix", "FD 29", "F", REFUSED("ADD mar, mar error")},
    {"adc hl,bc", "ED 4A", ""},
    {"adc hl,de", "ED 5A", ""},
    {"adc hl,hl", "ED 6A", ""},
    {"adc hl,sp", "ED 7A", ""},
    {"sbc hl,bc", "ED 42", ""},
    {"sbc hl,de", "ED 52", ""},
    {"sbc hl,hl", "ED 62", ""},
    {"sbc hl,sp", "ED 72", ""},
    {"inc bc", "03", ""},
    {"inc de", "13", ""},
    {"inc hl", "23", ""},
    {"inc sp", "33", ""},
    {"inc ix", "DD 23", ""},
    {"inc iy", "FD 23", ""},
    {"dec bc", "0B", ""},
    {"dec de", "1B", ""},
    {"dec hl", "2B", ""},
    {"dec sp", "3B", ""},
    {"dec ix", "DD 2B", ""},
    {"dec iy", "FD 2B", ""},

    // Rotates and shifts; sll warns in pass 2 only.
    {"rlc b", "CB 00", ""},
    {"rlc a", "CB 07", ""},
    {"rrc c", "CB 09", ""},
    {"rl d", "CB 12", ""},
    {"rr e", "CB 1B", ""},
    {"sla h", "CB 24", ""},
    {"sra l", "CB 2D", ""},
    {"sll b", "CB 30", "", NONSTD},
    {"sll (hl)", "CB 36", "", NONSTD},
    {"srl a", "CB 3F", ""},
    {"rl (hl)", "CB 16", ""},
    {"rlc (iy+2)", "FD CB 02 06", ""},
    {"rrc (ix+0)", "DD CB 00 0E", ""},
    {"rr (ix-1)", "DD CB FF 1E", ""},
    {"sla (iy-128)", "FD CB 80 26", ""},
    {"sra (ix)", "DD CB 00 2E", ""},
    {"sll (ix+1)", "DD CB 01 36", "", NONSTD},
    {"srl (ix+127)", "DD CB 7F 3E", ""},
    {"rlc (ix+128)", "DD CB 80 06", "V"},

    // Bit operations: bits 0 and 7, index operands, out-of-range bits.
    {"bit 0,b", "CB 40", ""},
    {"bit 7,a", "CB 7F", ""},
    {"bit 3,(hl)", "CB 5E", ""},
    {"bit 7,(ix+0)", "DD CB 00 7E", ""},
    {"res 0,c", "CB 81", ""},
    {"res 4,h", "CB A4", ""},
    {"res 7,(hl)", "CB BE", ""},
    {"res 1,(iy+127)", "FD CB 7F 8E", ""},
    {"set 0,(ix+5)", "DD CB 05 C6", ""},
    {"set 7,(iy-128)", "FD CB 80 FE", ""},
    {"set 2,e", "CB D3", ""},
    {"bit 8,a", "CB 47", "V"},
    {"bit -1,a", "CB 7F", "V"},
    {"set 0,(ix-129)", "DD CB 7F C6", "V"},

    // Jumps and calls; c as a condition; v and nv as pe and po.
    {"jp 1234h", "C3 34 12", ""},
    {"jmp 1234h", "C3 34 12", "", TWICE(NONSTD)},
    {"jp nz,1234h", "C2 34 12", ""},
    {"jp z,1234h", "CA 34 12", ""},
    {"jp nc,1234h", "D2 34 12", ""},
    {"jp c,1234h", "DA 34 12", ""},
    {"jp po,1234h", "E2 34 12", ""},
    {"jp pe,1234h", "EA 34 12", ""},
    {"jp p,1234h", "F2 34 12", ""},
    {"jp m,1234h", "FA 34 12", ""},
    {"jp v,1234h", "EA 34 12", "", TWICE(NONSTD)},
    {"jp nv,1234h", "E2 34 12", "", TWICE(NONSTD)},
    {"jp 0ffffh", "C3 FF FF", ""},
    {"jp 0f000h+1234h", "C3 34 02", ""},
    {"jp (hl)", "E9", ""},
    {"jp (ix)", "DD E9", ""},
    {"jp (iy)", "FD E9", ""},
    {"call 1234h", "CD 34 12", ""},
    {"call nz,1234h", "C4 34 12", ""},
    {"call z,1234h", "CC 34 12", ""},
    {"call nc,1234h", "D4 34 12", ""},
    {"call c,1234h", "DC 34 12", ""},
    {"call po,1234h", "E4 34 12", ""},
    {"call pe,1234h", "EC 34 12", ""},
    {"call p,1234h", "F4 34 12", ""},
    {"call m,1234h", "FC 34 12", ""},
    {"call v,1234h", "EC 34 12", "", TWICE(NONSTD)},
    {"ret", "C9", ""},
    {"ret nz", "C0", ""},
    {"ret z", "C8", ""},
    {"ret nc", "D0", ""},
    {"ret c", "D8", ""},
    {"ret po", "E0", ""},
    {"ret pe", "E8", ""},
    {"ret p", "F0", ""},
    {"ret m", "F8", ""},
    {"ret nv", "E0", "", TWICE(NONSTD)},

    // Relative jumps from 0100h: the displacement counts from 0102h.
    {"jr $", "18 FE", ""},
    {"jr 100h", "18 FE", ""},
    {"jr $+2", "18 00", ""},
    {"jr $+129", "18 7F", ""},
    {"jr 181h", "18 7F", ""},
    {"jr $+130", "18 80", "V"},
    {"jr 182h", "18 80", "V"},
    {"jr $-126", "18 80", ""},
    {"jr 82h", "18 80", ""},
    {"jr $-127", "18 7F", "V"},
    {"jr nz,$", "20 FE", ""},
    {"jr z,$+2", "28 00", ""},
    {"jr nc,181h", "30 7F", ""},
    {"jr c,$-126", "38 80", ""},
    {"jr c,$-127", "38 7F", "V"},
    {"djnz $", "10 FE", ""},
    {"djnz $+129", "10 7F", ""},
    {"djnz $+130", "10 80", "V"},
    {"djnz $-126", "10 80", ""},
    {"djnz 0", "10 FE", "V"},
    // A forward label is 0 in pass 1, out of reach there; pass 2 decides.
    {"djnz ahead\nahead:", "10 00", ""},
    {"jr ahead\nahead:", "18 00", ""},
    // The displacement is taken in 16-bit arithmetic from the phased address.
    {"phase 7ffeh\njr 8010h\ndephase", "18 10", ""},
    {"phase 0fffeh\njr 2\ndephase", "18 02", ""},
    {"phase 0\njr 0fff0h\ndephase", "18 EE", ""},

    // rst: restart numbers and addresses.
    {"rst 0", "C7", ""},
    {"rst 1", "CF", ""},
    {"rst 2", "D7", ""},
    {"rst 3", "DF", ""},
    {"rst 4", "E7", ""},
    {"rst 5", "EF", ""},
    {"rst 6", "F7", ""},
    {"rst 7", "FF", ""},
    {"rst 8", "CF", ""},
    {"rst 16", "D7", ""},
    {"rst 24", "DF", ""},
    {"rst 32", "E7", ""},
    {"rst 40", "EF", ""},
    {"rst 48", "F7", ""},
    {"rst 56", "FF", ""},
    {"rst 10h", "D7", ""},
    {"rst 38h", "FF", ""},
    {"rst 9", "CF", "V"},
    {"rst 57", "FF", "V"},
    {"rst 64", "07", "V"},
    {"rst -1", "BF", "V"},
    {"rst vec\nvec equ 38h", "FF", ""},

    // Input, output and interrupt mode.
    {"in a,(0feh)", "DB FE", ""},
    {"in a,(0)", "DB 00", ""},
    {"in a,(255)", "DB FF", ""},
    {"in a,(256)", "DB 00", "V"},
    {"in a,(-1)", "DB FF", "V"},
    {"in b,(5)", "", "F", REFUSED("IN reg, (expr) error")},
    {"in b,(c)", "ED 40", ""},
    {"in c,(c)", "ED 48", ""},
    {"in d,(c)", "ED 50", ""},
    {"in e,(c)", "ED 58", ""},
    {"in h,(c)", "ED 60", ""},
    {"in l,(c)", "ED 68", ""},
    {"in a,(c)", "ED 78", ""},
    {"in f,(c)", "ED 70", ""},
    {"out (5),a", "D3 05", ""},
    {"out (0),a", "D3 00", ""},
    {"out (255),a", "D3 FF", ""},
    {"out (256),a", "D3 00", "V"},
    {"out (-1),a", "D3 FF", "V"},
    {"out (c),b", "ED 41", ""},
    {"out (c),c", "ED 49", ""},
    {"out (c),d", "ED 51", ""},
    {"out (c),e", "ED 59", ""},
    {"out (c),h", "ED 61", ""},
    {"out (c),l", "ED 69", ""},
    {"out (c),a", "ED 79", ""},
    {"im 0", "ED 46", ""},
    {"im 1", "ED 56", ""},
    {"im 2", "ED 5E", ""},
    {"im 3", "", "V"},
    {"im -1", "", "V"},
    {"im mode\nmode equ 1", "ED 56", ""},
    // 0 in pass 1 gives two bytes there; pass 2 finds the mode out of range.
    {"im mode\nmode equ 3", "", "V"},

    // Combinations the grammar does not take: the statement error, with any
    // instruction already complete before the offending token.
    {"push sp", "", "F", STMTERR},
    {"pop sp", "", "F", STMTERR},
    {"ex hl,de", "", "F", STMTERR},
    {"ex de,ix", "", "F", STMTERR},
    {"ex (sp),de", "", "F", STMTERR},
    {"ex af,af", "", "F", STMTERR},
    {"in (c)", "", "F", STMTERR},
    {"out (5),b", "", "F", STMTERR},
    {"ld (5),b", "", "F", STMTERR},
    {"ld i,b", "", "F", STMTERR},
    {"inc (hl+1)", "", "F", STMTERR},
    {"jr pe,$", "18 FE", "EFV"},
    {"ld a,b,c", "78", "F", STMTERR},
    {"nop 5", "00", "F", STMTERR},
    // Where an expression may stand, the error is an expression of value 0.
    {"ld a,(hl+0)", "3A 00 00", "E", "t.z:2: Expression error\n"},
    {"ld (hl+0),a", "32 00 00", "E", "t.z:2: Expression error\n"},
    {"rst", "C7", "E", "t.z:2: Expression error\n"},
    {"in a,(bc)", "DB 00", "E", "t.z:2: Expression error\n"},
    {"jp (ix+0)", "C3 00 00", "EF", "statement error\nt.z:2: Expression error\nt.z:2: Format error\nstatement error\n"},
    {"jp (5)", "C3 00 00", "EF", "statement error\nt.z:2: Expression error\nt.z:2: Format error\nstatement error\n"},
    {"ld a,'ab'", "3E 00", "EF", "statement error\nt.z:2: Expression error\nt.z:2: Format error\nstatement error\n"},
    {"adc ix,bc", "CE 00", "EF", NONSTD "statement error\nt.z:2: Expression error\nt.z:2: Format error\n" NONSTD "statement error\n"},
    // A jr to address 0, out of reach from 0100h.
    {"jr po,x", "18 FE", "EFV"},
};

const std::vector<Form> kOnly8080 = {
    // Flagged: the 8080 lacks them.
    {"ex af,af'", "08", "Z"},
    {"djnz $", "10 FE", "Z"},
    {"jr $", "18 FE", "Z"},
    {"jr nz,$", "20 FE", "Z"},
    {"jr z,$", "28 FE", "Z"},
    {"jr nc,$", "30 FE", "Z"},
    {"jr c,$", "38 FE", "Z"},
    {"exx", "D9", "Z"},
    {"rlc b", "CB 00", "Z"},
    {"srl (hl)", "CB 3E", "Z"},
    {"bit 0,a", "CB 47", "Z"},
    {"set 7,(iy+1)", "FD CB 01 FE", "Z"},
    {"neg", "ED 44", "Z"},
    {"reti", "ED 4D", "Z"},
    {"rld", "ED 6F", "Z"},
    {"ldir", "ED B0", "Z"},
    {"otdr", "ED BB", "Z"},
    {"im 1", "ED 56", "Z"},
    {"ld a,i", "ED 57", "Z"},
    {"ld r,a", "ED 4F", "Z"},
    {"in a,(c)", "ED 78", "Z"},
    {"in f,(c)", "ED 70", "Z"},
    {"out (c),e", "ED 59", "Z"},
    {"adc hl,bc", "ED 4A", "Z"},
    {"sbc hl,sp", "ED 72", "Z"},
    {"ld bc,(5)", "ED 4B 05 00", "Z"},
    {"ld (5),de", "ED 53 05 00", "Z"},
    {"ld sp,(5)", "ED 7B 05 00", "Z"},
    {"ld a,(ix+1)", "DD 7E 01", "Z"},
    {"ld (iy-1),5", "FD 36 FF 05", "Z"},
    {"inc (ix)", "DD 34 00", "Z"},
    {"cp (iy+2)", "FD BE 02", "Z"},
    {"ld ix,5", "DD 21 05 00", "Z"},
    {"ld (5),iy", "FD 22 05 00", "Z"},
    {"ld sp,ix", "DD F9", "Z"},
    {"push ix", "DD E5", "Z"},
    {"pop iy", "FD E1", "Z"},
    {"add ix,bc", "DD 09", "Z"},
    {"inc iy", "FD 23", "Z"},
    {"jp (ix)", "DD E9", "Z"},
    {"ex (sp),iy", "FD E3", "Z"},
    // Kept: what the 8080 has, whatever the mnemonic.
    {"nop", "00", ""},
    {"halt", "76", ""},
    {"ld b,c", "41", ""},
    {"ld (hl),5", "36 05", ""},
    {"ld a,(bc)", "0A", ""},
    {"ld a,(5)", "3A 05 00", ""},
    {"ld hl,(5)", "2A 05 00", ""},
    {"ld (5),hl", "22 05 00", ""},
    {"ld sp,hl", "F9", ""},
    {"add hl,bc", "09", ""},
    {"inc de", "13", ""},
    {"in a,(5)", "DB 05", ""},
    {"out (5),a", "D3 05", ""},
    {"ex de,hl", "EB", ""},
    {"ex (sp),hl", "E3", ""},
    {"jp (hl)", "E9", ""},
    {"jp 5", "C3 05 00", ""},
    {"call z,5", "CC 05 00", ""},
    {"ret c", "D8", ""},
    {"rst 38h", "FF", ""},
    {"push af", "F5", ""},
    {"rla", "17", ""},
    {"sub 18h", "D6 18", ""},
    // Data never counts, and an instruction without bytes has no first byte.
    {"defb 0cbh,18h,0edh", "CB 18 ED", ""},
    {"defw 0ddh", "DD 00", ""},
    {"im 3", "", "V"},
};

// A bracket or parenthesis still open, or a comma not given, when the line
// ends: the statement error at that line, nothing of its statement beyond
// what it had emitted, and the nop of the next line assembled as usual.
#define OPENERR "statement error\nt.z:2: Expression error\nt.z:2: Format error\nstatement error\n"
const std::vector<Form> kOpenAtLineEnd = {
    {"ld a,[5\nnop", "00", "EF", OPENERR},
    {"ld a,[[1+2]\nnop", "00", "EF", OPENERR},
    {"ld a,[5 6\nnop", "00", "EF", OPENERR},
    {"ld a,[5+\nnop", "00", "EF", OPENERR},
    {"ld a,(5\nnop", "00", "EF", OPENERR},
    {"ld a,(ix+5\nnop", "00", "EF", OPENERR},
    {"ld (iy-1\nnop", "00", "EF", OPENERR},
    {"ld hl,(5\nnop", "00", "EF", OPENERR},
    {"in a,(5\nnop", "00", "EF", OPENERR},
    {"out (5\nnop", "00", "EF", OPENERR},
    {"bit 3\nnop", "00", "EF", OPENERR},
    {"set 3,(ix+1\nnop", "00", "EF", OPENERR},
    {"x max 3\nnop", "00", "EF", OPENERR},
    {"x min 1+\nnop", "00", "EF", OPENERR},
    {"defb 1,[2\nnop", "01 00", "EF", OPENERR},
    {"defw 1,[2\nnop", "01 00 00", "EF", OPENERR},
};
// clang-format on

TEST(Encode, EveryInstructionForm) { check(kForms); }

TEST(Encode, Only8080FlagsWhatThe8080Lacks) { check(kOnly8080, {"-z"}); }

TEST(Encode, AnOperandOpenAtTheLineEndIsThatLinesError) { check(kOpenAtLineEnd); }

}  // namespace
