// Runs a program that quarl assembled on the libz80ex emulator under a
// small imitation of its system, and writes what it prints on standard
// output, byte for byte, so that a test can compare it.
//
//   traprun cpm <program.com>
//       CP/M: the program is loaded at 0100h and started there. A call of
//       0005h performs BDOS function 2 (character in E) or 9 (string at DE
//       up to '$'); any other function fails the run. The BDOS returns
//       like CP/M 2.2: A = L and B = H = 0, with C, D and E spoilt, so a
//       program that expects them kept fails. The run ends well when the
//       program reaches 0000h: jp 0, or ret to the 0000h pushed before the
//       start.
//   traprun cpc <program> <load address in hex>
//       Amstrad CPC: the image is loaded at the address and called there.
//       A call of TXT OUTPUT (0BB5Ah) prints the character in A and keeps
//       every register, as the firmware does. The run ends well when the
//       program returns to the 0000h pushed before the start.
//
// Any other way out fails with a message on standard error and status 1:
// a HALT, too many steps, a write to the system's own memory, a call of
// an address the imitation does not provide.

#include <z80ex.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr long kStepLimit = 1'000'000;
constexpr unsigned kCpmLoad = 0x0100;
constexpr unsigned kBdos = 0x0005;
constexpr unsigned kBdosEntry = 0xfe06;  // where 0005h jumps, as on a real system
constexpr unsigned kCpmStack = 0xfe00;
constexpr unsigned kTxtOutput = 0xbb5a;
constexpr unsigned kCpcFirmware = 0xbb00;  // the jumpblock and above
constexpr unsigned kCpcStack = kCpcFirmware;
constexpr unsigned kSpoilt = 0xa5;

struct Range {
  unsigned first, last;
};

struct Machine {
  std::array<std::uint8_t, 0x10000> mem{};
  Range writable{};
  std::vector<unsigned> strayWrites;
};

Z80EX_BYTE memRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* user) {
  return static_cast<Machine*>(user)->mem[addr];
}

void memWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* user) {
  auto* m = static_cast<Machine*>(user);
  if (addr < m->writable.first || addr > m->writable.last) m->strayWrites.push_back(addr);
  m->mem[addr] = value;
}

Z80EX_BYTE portRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xff; }
void portWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE intRead(Z80EX_CONTEXT*, void*) { return 0xff; }

int fail(const char* what, unsigned pc) {
  std::fflush(stdout);
  std::fprintf(stderr, "traprun: %s (pc %04xh)\n", what, pc);
  return 1;
}

// Does what RET does: the trap has run in place of the routine.
void returnFromTrap(Z80EX_CONTEXT* cpu, const Machine& m) {
  unsigned sp = z80ex_get_reg(cpu, regSP);
  unsigned ret = m.mem[sp] | m.mem[(sp + 1) & 0xffff] << 8;
  z80ex_set_reg(cpu, regSP, static_cast<Z80EX_WORD>(sp + 2));
  z80ex_set_reg(cpu, regPC, static_cast<Z80EX_WORD>(ret));
}

void push(Z80EX_CONTEXT* cpu, Machine& m, unsigned word) {
  unsigned sp = (z80ex_get_reg(cpu, regSP) - 2) & 0xffff;
  m.mem[sp] = word & 0xff;
  m.mem[(sp + 1) & 0xffff] = word >> 8;
  z80ex_set_reg(cpu, regSP, static_cast<Z80EX_WORD>(sp));
}

// BDOS functions 2 and 9; for anything else, what went wrong.
const char* bdos(Z80EX_CONTEXT* cpu, const Machine& m) {
  unsigned bc = z80ex_get_reg(cpu, regBC);
  unsigned de = z80ex_get_reg(cpu, regDE);
  switch (bc & 0xff) {
    case 2:
      std::putchar(de & 0xff);
      break;
    case 9: {
      // A string without '$' would run round memory for ever.
      unsigned n = 0;
      while (m.mem[(de + n) & 0xffff] != '$')
        if (++n == 0x10000) return "BDOS function 9 on a string without '$'";
      for (unsigned i = 0; i < n; ++i) std::putchar(m.mem[(de + i) & 0xffff]);
      break;
    }
    default:
      return "BDOS function not provided";
  }
  unsigned af = z80ex_get_reg(cpu, regAF);
  z80ex_set_reg(cpu, regAF, static_cast<Z80EX_WORD>(af & 0x00ff));  // A = L = 0
  z80ex_set_reg(cpu, regHL, 0);
  z80ex_set_reg(cpu, regBC, kSpoilt);
  z80ex_set_reg(cpu, regDE, kSpoilt << 8 | kSpoilt);
  return nullptr;
}

bool readImage(const char* name, std::vector<char>& image) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool cpm = argc == 3 && std::strcmp(argv[1], "cpm") == 0;
  bool cpc = argc == 4 && std::strcmp(argv[1], "cpc") == 0;
  if (!cpm && !cpc) {
    std::fprintf(stderr, "usage: traprun cpm program.com | traprun cpc program load-address-hex\n");
    return 2;
  }
  unsigned load = kCpmLoad;
  if (cpc) {
    char* end = nullptr;
    unsigned long v = std::strtoul(argv[3], &end, 16);
    if (*argv[3] == '\0' || *end != '\0' || v > 0xffff) {
      std::fprintf(stderr, "traprun: bad load address %s\n", argv[3]);
      return 2;
    }
    load = static_cast<unsigned>(v);
  }
  std::vector<char> image;
  if (!readImage(argv[2], image)) {
    std::fprintf(stderr, "traprun: cannot read %s\n", argv[2]);
    return 2;
  }

  auto* m = new Machine;
  // The program's memory, where it may write and run: above page 0 and
  // below the BDOS on CP/M, above the restarts and below the firmware on
  // the CPC. Each stack lies at its top.
  m->writable = cpm ? Range{kCpmLoad, kCpmStack - 1} : Range{0x0040, kCpcFirmware - 1};
  if (image.empty() || load < m->writable.first || load + image.size() > m->writable.last + 1) {
    std::fprintf(stderr, "traprun: %zu bytes at %04xh do not fit in the program's memory\n",
                 image.size(), load);
    delete m;
    return 2;
  }
  for (std::size_t i = 0; i < image.size(); ++i)
    m->mem[load + i] = static_cast<std::uint8_t>(image[i]);

  Z80EX_CONTEXT* cpu =
      z80ex_create(memRead, m, memWrite, m, portRead, m, portWrite, m, intRead, nullptr);
  if (cpm) {
    // jp BDOS at 0005h: programs read the top of their memory from 0006h.
    m->mem[kBdos] = 0xc3;
    m->mem[kBdos + 1] = kBdosEntry & 0xff;
    m->mem[kBdos + 2] = kBdosEntry >> 8;
    z80ex_set_reg(cpu, regSP, kCpmStack);
  } else {
    z80ex_set_reg(cpu, regSP, kCpcStack);
  }
  push(cpu, *m, 0x0000);
  z80ex_set_reg(cpu, regPC, static_cast<Z80EX_WORD>(load));

  int status = 0;
  long steps = 0;
  for (;;) {
    unsigned pc = z80ex_get_reg(cpu, regPC);
    if (pc == 0x0000) break;
    if (cpm && pc == kBdos) {
      if (const char* error = bdos(cpu, *m)) {
        status = fail(error, pc);
        break;
      }
      returnFromTrap(cpu, *m);
      continue;
    }
    if (cpc && pc == kTxtOutput) {
      std::putchar(z80ex_get_reg(cpu, regAF) >> 8);
      returnFromTrap(cpu, *m);
      continue;
    }
    if (pc < m->writable.first || pc > m->writable.last) {
      status = fail("call into the system at an address it does not provide", pc);
      break;
    }
    if (z80ex_doing_halt(cpu)) {
      status = fail("HALT", pc);
      break;
    }
    if (++steps > kStepLimit) {
      status = fail("no end within the step limit", pc);
      break;
    }
    z80ex_step(cpu);
    if (!m->strayWrites.empty()) {
      char what[80];
      std::snprintf(what, sizeof what, "write to %04xh, outside the program's memory",
                    m->strayWrites.front());
      status = fail(what, pc);
      break;
    }
  }
  z80ex_destroy(cpu);
  delete m;
  std::fflush(stdout);
  return status;
}
