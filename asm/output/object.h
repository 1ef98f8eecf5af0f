// The emit buffer that collects a statement's bytes, and the object file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/hostfile.h"

namespace quarl {

struct Assembler;

constexpr std::size_t kEmitMax = 200;       // bytes of one statement
constexpr std::size_t kObjRecord = 16;      // bytes of one hex data record
constexpr std::size_t kAmsdosHeader = 128;  // reserved at the start of an AMSDOS file

constexpr char kMsgEmitOverflow[] = "emit buffer overflow";
constexpr char kMsgObjectWrite[] = "Cannot write binary file";

struct ObjectState {
  FilePtr stream;  // the object file; null under -b
  std::array<std::uint8_t, kEmitMax> emitbuf{};
  std::size_t emitlen = 0;
  std::array<std::uint8_t, kObjRecord> objbuf{};
  std::size_t objlen = 0;
  std::uint16_t objaddr = 0;    // address of the first byte in objbuf
  std::uint32_t bytecount = 0;  // bytes written through objbuf
  // The real location counter has left its pass-start 0 (by code, org or
  // defs) in this pass; a wrap back to 0 does not undo it.
  bool begun = false;
  bool writefailed = false;  // some write to the object file failed
};

// Start of every pass: no statement bytes, and the image not yet begun at
// address 0. The object file and its counts carry on.
void objpassstart(ObjectState& o);

// After loccnt changed: the real image has begun once its address is not 0.
void noteloc(Assembler& a);

// Right after the object file is created: room for the AMSDOS header.
void objstart(Assembler& a);

// One instruction: its bytes (1 to 4, low 8 bits of each) into the emit
// buffer, with the 8080 check on the first byte under -z.
void emit(Assembler& a, std::initializer_list<int> bytes);
// Data bytes: the same without the 8080 check.
void emitdata(Assembler& a, std::initializer_list<int> bytes);

// A byte of the statement leaving the emit buffer, in pass 2.
void putobj(Assembler& a, std::uint8_t b);
// Writes and empties the object buffer.
void flushobj(Assembler& a);
// Two upper-case hex digits.
void hexbyte(std::FILE* f, int b);

// org to v while a.stmt.loccnt still holds the old value: flush, zero fill
// or G in the binary forms, new object address.
void objorg(Assembler& a, std::uint16_t v);
// defs of n after the statement was listed: flush, object address advanced
// by n, zero fill in the binary forms. loccnt is the statement's business.
void objdefs(Assembler& a, std::int16_t n);
// After pass 2: last record, hex end record or AMSDOS header, flush; a
// failed write anywhere is reported here.
void objfinish(Assembler& a);

}  // namespace quarl
