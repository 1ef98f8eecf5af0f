// Runs a Z80 program that quarl assembled (tests/emu/selftest.z) on the
// libz80ex emulator and compares the results area it leaves in memory
// with the values worked out by hand from the program.
//
//   emutest <binary> <load address in hex>
//
// The binary is loaded into 64 KiB of zeroed memory and run from its load
// address until HALT. The check fails when the program does not halt
// within the instruction limit, writes outside its work areas, ends with
// the stack pointer off 0000h, or leaves any byte of the results area
// (8000h-81ffh) different from the table below; bytes the table does not
// name must still be 0.
//
// Ports: every port is a latch that reads back the last byte written to
// it (by the low byte of the port address); a port never written reads as
// the complement of that low byte.

#include <z80ex.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The results area that the table describes; from here it runs kResultsSize bytes, up to 81ffh,
// which is exactly the first range in kWritable.
constexpr unsigned kResults = 0x8000;
constexpr unsigned kResultsSize = 0x200;
// Counts calls of z80ex_step. A program still running after this many is reported as not halting,
// and its results are still compared.
constexpr long kStepLimit = 2'000'000;

// One expectation: bytes that must appear one after another from offset. main reports every byte
// of an entry that overlaps an earlier entry or runs past kResultsSize as a failure.
struct Check {
  unsigned offset;  // from kResults
  std::vector<std::uint8_t> bytes;
  // Printed beside each byte that differs, so a failure names the instruction being tested.
  const char* what;
};

// Offsets and values as the comments of selftest.z derive them.
const Check kChecks[] = {
    // 8-bit loads
    {0x00, {0x78}, "ld a,n"},
    {0x01, {0x12}, "ld a,b then ld l,a"},
    {0x02, {0x67}, "ld h,l"},
    {0x03, {0x56}, "ld e,h"},
    {0x04, {0x45}, "ld d,e"},
    {0x05, {0x34}, "ld c,d"},
    {0x06, {0x23}, "ld b,c"},
    {0x07, {0xc3}, "ld a,(bc)"},
    {0x08, {0xd4}, "ld a,(de)"},
    {0x09, {0xb2}, "ld a,(nn)"},
    {0x0a, {0xa1, 0xb2, 0xc3, 0xd4}, "ld c/e/d/b,(hl) then ld (hl),c/e/d/b"},
    {0x0e, {0xc3}, "ld l,(hl)"},
    {0x0f, {0xb2}, "ld h,(hl)"},
    {0x10, {0xe7}, "ld (hl),n"},
    {0x11, {0x5c}, "ld (bc),a"},
    {0x12, {0xc5}, "ld (de),a"},
    {0x13, {0x13}, "ld (hl),l"},
    {0x14, {0x80}, "ld (hl),h"},
    // 16-bit loads, push and pop
    {0x20, {0xbc, 0x9a}, "ld (nn),hl"},
    {0x22, {0x78, 0x56}, "ld (nn),de"},
    {0x24, {0x34, 0x12}, "ld (nn),bc"},
    {0x26, {0x5a, 0xa5}, "ld hl,(nn); ld sp,hl; ld (nn),sp"},
    {0x28, {0x3c, 0xc3}, "ld de,(nn)"},
    {0x2a, {0x0f, 0xf0}, "ld bc,(nn)"},
    {0x2c, {0x44, 0x33}, "push de; pop bc"},
    {0x2e, {0x22, 0x11}, "push bc; pop hl"},
    {0x30, {0x80, 0xd4}, "pop af; adc a,n with carry; push af"},
    // 8-bit arithmetic (flags masked with 0d7h)
    {0x40, {0x10}, "add a,b"},
    {0x41, {0x01}, "add a,b flags"},
    {0x42, {0x90}, "adc a,n"},
    {0x43, {0x94}, "adc a,n flags"},
    {0x44, {0xf0}, "sub (hl)"},
    {0x45, {0x83}, "sub (hl) flags"},
    {0x46, {0x7f}, "sbc a,c"},
    {0x47, {0x16}, "sbc a,c flags"},
    {0x48, {0x34}, "and n"},
    {0x49, {0x10}, "and n flags"},
    {0x4a, {0xf5}, "or b"},
    {0x4b, {0x84}, "or b flags"},
    {0x4c, {0xe0}, "xor (hl)"},
    {0x4d, {0x80}, "xor (hl) flags"},
    {0x4e, {0xb0}, "add/adc/sbc/cp (hl)"},
    {0x4f, {0x44}, "xor a flags"},
    {0x50, {0xd2}, "cp with jr/jp c, z, m, pe, p, nc"},
    {0x51, {0x80}, "inc d"},
    {0x52, {0x95}, "inc d flags, carry kept"},
    {0x53, {0x7f}, "dec d"},
    {0x54, {0x17}, "dec d flags, carry kept"},
    {0x55, {0xff}, "inc (hl), dec (hl)"},
    {0x56, {0x13}, "inc and dec on every register"},
    {0x57, {0x42}, "daa after add"},
    {0x58, {0x27}, "daa after sub"},
    {0x59, {0xff}, "daa carry out"},
    {0x5a, {0xfd}, "neg"},
    {0x5b, {0x93}, "neg flags"},
    {0x5c, {0xa5}, "cpl"},
    {0x5d, {0x21}, "scf, ccf, ccf; adc a,a"},
    {0x5e, {0x83}, "add/adc/sbc/sub with every register"},
    {0x5f, {0xab}, "xor l; or e"},
    // 16-bit arithmetic
    {0x60, {0xff, 0xff}, "add hl,bc"},
    {0x62, {0xff}, "add hl,de carry"},
    {0x63, {0x42, 0x86}, "add hl,hl"},
    {0x65, {0x42, 0xf6}, "add hl,sp"},
    {0x67, {0x00, 0x80}, "adc hl,de"},
    {0x69, {0x94}, "adc hl,de flags"},
    {0x6a, {0x42}, "sbc hl,bc to zero flags"},
    {0x6b, {0x00, 0xf0}, "sbc hl,bc below zero"},
    {0x6d, {0x83}, "sbc hl,bc below zero flags"},
    {0x6e, {0xff, 0xef}, "sbc hl,de with borrow"},
    {0x70, {0x92}, "sbc hl,de with borrow flags"},
    {0x71, {0x55}, "inc bc leaves zero flag"},
    {0x72, {0xff, 0xff}, "dec de"},
    {0x74, {0xfe, 0x7f}, "inc hl; dec hl"},
    {0x76, {0xfe, 0xff}, "dec sp"},
    // index registers
    {0x80, {0x11}, "ld (ix-5),n"},
    {0x81, {0x22}, "ld (ix),n"},
    {0x82, {0x33}, "ld (ix+7),n"},
    {0x83, {0x44}, "ld (iy-128),n"},
    {0x84, {0x55}, "ld (iy+127),n"},
    {0x88, {0x11, 0x22, 0x33, 0x44, 0x55, 0x33}, "ld r,(ix/iy+d); ld (ix+d),r"},
    {0x8e, {0x34}, "inc (ix+7)"},
    {0x8f, {0x10}, "dec (ix-5)"},
    {0x90, {0x1f}, "add/sub/adc/sbc/xor/or/and/cp on (ix+d), (iy+d)"},
    {0x91, {0x05}, "set/res on (ix+1) and (iy-3fh)"},
    {0x92, {0xb7, 0x4c}, "ld ix,(nn); add ix,bc; add ix,ix; inc ix; ld (nn),ix"},
    {0x94, {0xb6, 0x4c}, "push ix; pop iy; dec iy; ld (nn),iy"},
    {0x96, {0x3c, 0xc3}, "ld iy,(nn)"},
    {0x98, {0x57, 0x13}, "ex (sp),ix: ix"},
    {0x9a, {0x68, 0x24}, "ex (sp),ix: stack"},
    {0x9c, {0xb2}, "ld sp,iy; push"},
    {0x9d, {0x03}, "bit on (iy-3fh), (ix+1)"},
    // rotates and shifts
    {0xa0, {0x03}, "rlca"},
    {0xa1, {0xc0}, "rrca"},
    {0xa2, {0x03}, "rla"},
    {0xa3, {0xc0}, "rra"},
    {0xa4, {0x87, 0x80, 0x01, 0x80, 0x82, 0xc0, 0x81},
     "rlc b, rrc c, rl d, rr e, sla h, sra l, srl a + sll a"},
    {0xab, {0xa6}, "rotates and shifts on (hl)"},
    {0xac, {0x97}, "rotates and shifts on (ix+3)"},
    {0xad, {0x13}, "rld: a"},
    {0xae, {0x42}, "rld: (hl)"},
    {0xaf, {0x52}, "rrd: a"},
    {0xb0, {0x64}, "rrd: (hl)"},
    // bit operations
    {0xc0, {0x89, 0x6e, 0x04, 0x20, 0xfd, 0x40, 0xf7}, "set/res on b, c, d, e, h, l, a"},
    {0xc8, {0x39}, "bit on a, (hl), (ix+0)"},
    {0xc9, {0xe1}, "set/res on (iy-3)"},
    {0xca, {0x02}, "set/res on (hl)"},
    // block moves and searches
    {0xd0, {0x45, 0x90}, "ldir: de"},
    {0xd2, {0x50}, "ldir: last byte"},
    {0xd3, {0xff, 0xff}, "ldir: bc = 0"},
    {0xd5, {0x41, 0x90}, "lddr: de"},
    {0xd8, {0x10, 0x20, 0x10, 0x20, 0x30, 0x40, 0x50}, "ldir and overlapping lddr"},
    {0xe0, {0x44}, "ldi with bc left: flags"},
    {0xe1, {0x40}, "ldi to bc = 0: flags"},
    {0xe2, {0x52, 0x90}, "ldi: de"},
    {0xe4, {0x20, 0x30}, "ldi: bytes"},
    {0xe6, {0x01, 0x00}, "cpir found: bc"},
    {0xe8, {0x5a}, "cpir found: zero"},
    {0xe9, {0x04}, "cpir found: hl"},
    {0xea, {0xb1}, "cpir not found: no zero"},
    {0xeb, {0x05}, "cpir not found: hl"},
    // loops, jumps, calls
    {0x100, {0x37}, "djnz loop"},
    {0x101, {0x12}, "jr forwards and backwards"},
    {0x102, {0x8f, 0x00}, "mul8 13 * 11"},
    {0x104, {0x50, 0xc3}, "mul8 200 * 250"},
    {0x106, {0x8e, 0x00}, "1000 / 7 quotient"},
    {0x108, {0x06, 0x00}, "1000 / 7 remainder"},
    {0x10a, {0xbe}, "rst 08h, rst 38h"},
    {0x10b, {0x07}, "jp (hl), jp (ix), jp (iy), jp nn, jp nz"},
    {0x10c, {0x96}, "call cc"},
    {0x10d, {0x95}, "ret cc"},
    // exchanges
    {0x120, {0x78, 0x56}, "ex de,hl: de"},
    {0x122, {0x34, 0x12}, "ex de,hl: hl"},
    {0x124, {0x22}, "ex af,af' twice"},
    {0x125, {0x11}, "ex af,af' three times"},
    {0x126, {0xb2, 0xb1, 0xd2, 0xd1, 0xe2, 0xe1}, "exx twice: first set"},
    {0x12c, {0xb4, 0xb3, 0xd4, 0xd3, 0xe4, 0xe3}, "exx: second set"},
    {0x132, {0xcd, 0xab}, "ex (sp),hl"},
    {0x134, {0x57, 0x13}, "ex (sp),iy: iy"},
    {0x136, {0xdf, 0x9b}, "ex (sp),iy: stack"},
    // in and out, misc
    {0x140, {0xed}, "in a,(n) from an unwritten port"},
    {0x141, {0x77}, "out (n),a; in d,(c)"},
    {0x142, {0x99}, "out (c),e; in a,(n)"},
    {0x143, {0x5c}, "ld i,a; ld a,i"},
    {0x144, {0x0f}, "expression [2+3]*4-40/8"},
    {0x145, {0x04}, "defs 4 between two labels"},
    {0x1ff, {0xa5}, "end marker"},
};

// Where the program may write: results, scratch and the stack.
struct Range {
  // Both bounds are inclusive.
  unsigned first, last;
};
// A write outside these ranges is recorded, not blocked. The program image itself lies below
// 8000h, so a store into its own code also counts as stray.
constexpr Range kWritable[] = {{0x8000, 0x81ff}, {0x9000, 0x93ff}, {0xff00, 0xffff}};

// Passed as the user pointer to every memory and port callback, so all of them share one instance.
struct Machine {
  std::array<std::uint8_t, 0x10000> mem{};
  // Indexed by the low byte of the port address; main fills each entry with the complement of its
  // index before the run.
  std::array<std::uint8_t, 0x100> latch{};
  // Every address written outside kWritable, in order and with repeats.
  std::vector<unsigned> strayWrites;
};

Z80EX_BYTE memRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* user) {
  return static_cast<Machine*>(user)->mem[addr];
}

// Checks each write against all of the ranges and then stores the value anyway, so later reads and
// the final comparison see it. For example, a write to 7fffh is recorded, and one to 9000h is not.
void memWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* user) {
  auto* m = static_cast<Machine*>(user);
  bool ok = false;
  for (const Range& r : kWritable) ok = ok || (addr >= r.first && addr <= r.last);
  if (!ok) m->strayWrites.push_back(addr);
  m->mem[addr] = value;
}

// Only the low byte selects the latch, so ports 0112h and 0012h share latch 12h.
Z80EX_BYTE portRead(Z80EX_CONTEXT*, Z80EX_WORD port, void* user) {
  return static_cast<Machine*>(user)->latch[port & 0xff];
}

void portWrite(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* user) {
  static_cast<Machine*>(user)->latch[port & 0xff] = value;
}

Z80EX_BYTE intRead(Z80EX_CONTEXT*, void*) { return 0xff; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: emutest binary load-address-hex\n");
    return 2;
  }
  char* end = nullptr;
  // An empty argument leaves end at its terminating NUL, and strtoul returns 0 for it. That is why
  // the emptiness test comes first: without it, an empty address would be accepted as 0000h.
  unsigned long load = std::strtoul(argv[2], &end, 16);
  if (*argv[2] == '\0' || *end != '\0' || load > 0xffff) {
    std::fprintf(stderr, "emutest: bad load address %s\n", argv[2]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "emutest: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<char> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The image must end at or below 7fffh so that it cannot cover the results area. For example,
  // 100h bytes at 7f00h reach 7fffh and fit, but 101h bytes do not. An empty file is refused as
  // well.
  if (image.empty() || load + image.size() > kResults) {
    std::fprintf(stderr, "emutest: %zu bytes at %04lxh do not fit below the results area\n",
                 image.size(), load);
    return 2;
  }

  // Held on the heap; the member initialisers zero all 64 KiB of memory and the latches before the
  // image is copied in.
  auto* m = new Machine;
  for (std::size_t i = 0; i < image.size(); ++i)
    m->mem[load + i] = static_cast<std::uint8_t>(image[i]);
  // Until it is written, port 12h reads edh.
  for (unsigned p = 0; p < 0x100; ++p) m->latch[p] = static_cast<std::uint8_t>(~p);

  // The same Machine is given to all four memory and port callbacks. intRead takes no user data.
  Z80EX_CONTEXT* cpu =
      z80ex_create(memRead, m, memWrite, m, portRead, m, portWrite, m, intRead, nullptr);
  // Only PC is set here, so execution starts at the load address.
  z80ex_set_reg(cpu, regPC, static_cast<Z80EX_WORD>(load));

  long steps = 0;
  // The HALT state is tested before each step, so a halted program stops the loop at once, and
  // steps holds the number of steps actually taken.
  while (!z80ex_doing_halt(cpu) && steps < kStepLimit) {
    z80ex_step(cpu);
    ++steps;
  }
  // Everything needed from the CPU is read out here, because the context is destroyed on the next
  // line.
  bool halted = z80ex_doing_halt(cpu);
  unsigned pc = z80ex_get_reg(cpu, regPC);
  unsigned sp = z80ex_get_reg(cpu, regSP);
  z80ex_destroy(cpu);

  int failures = 0;
  if (!halted) {
    std::printf("FAIL: no HALT after %ld steps (pc %04xh)\n", steps, pc);
    ++failures;
  }
  // A program that pushed or popped one time too many ends with SP somewhere other than 0000h.
  if (sp != 0) {
    std::printf("FAIL: sp is %04xh at the end, not 0000h (unbalanced stack)\n", sp);
    ++failures;
  }
  // At most ten stray writes are printed, but all of them are added to failures.
  for (std::size_t i = 0; i < m->strayWrites.size() && i < 10; ++i)
    std::printf("FAIL: write to %04xh, outside results, scratch and stack\n",
                m->strayWrites[i]);
  failures += static_cast<int>(m->strayWrites.size());

  // The expected image of the results area: the table, and 0 elsewhere.
  std::array<int, kResultsSize> expected;
  // Each byte's label, used in its failure message; bytes no entry names keep the default text.
  std::array<const char*, kResultsSize> what;
  expected.fill(0);
  what.fill("not written by the program");
  // Marks the bytes already claimed by an entry, so that a second claim is caught below.
  std::array<bool, kResultsSize> named{};
  for (const Check& c : kChecks) {
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      unsigned at = c.offset + static_cast<unsigned>(i);
      // For example, the entry at 0ah holds four bytes and covers 0ah-0dh. Another entry starting
      // at 0dh would be reported at +00dh. A byte at 200h or beyond is reported as an overrun.
      if (at >= kResultsSize || named[at]) {
        std::printf("FAIL: table entry \"%s\" at +%03xh overlaps or overruns\n", c.what, at);
        ++failures;
        // The byte keeps the value and label of the entry that claimed it first.
        continue;
      }
      named[at] = true;
      expected[at] = c.bytes[i];
      what[at] = c.what;
    }
  }
  int checked = 0;
  // All 512 bytes are compared, so a byte no entry names must still read 0.
  for (unsigned at = 0; at < kResultsSize; ++at) {
    unsigned got = m->mem[kResults + at];
    // Counts named bytes whether or not they match; the summary line reports this count.
    if (named[at]) ++checked;
    if (static_cast<int>(got) != expected[at]) {
      std::printf("FAIL: %04xh = %02xh, expected %02xh (%s)\n", kResults + at, got,
                  static_cast<unsigned>(expected[at]), what[at]);
      ++failures;
    }
  }
  // Freed only after the comparison, because the loop above still reads m->mem.
  delete m;

  std::printf("%ld steps, %d result bytes checked, %d failures\n", steps, checked, failures);
  // Any failure gives status 1; argument and file errors returned 2 earlier.
  return failures == 0 ? 0 : 1;
}
