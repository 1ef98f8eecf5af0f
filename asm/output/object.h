// The emit buffer that collects a statement's bytes, and the object file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/hostfile.h"

namespace quarl {

struct Assembler;

constexpr std::size_t kEmitMax = 200;       // bytes of one statement
constexpr std::size_t kObjRecord = 16;      // bytes of one hex data record
constexpr std::size_t kAmsdosHeader = 128;  // reserved at the start of an AMSDOS file

struct ObjectState {
  FilePtr stream;  // the object file; null under -b
  std::array<std::uint8_t, kEmitMax> emitbuf{};
  std::size_t emitlen = 0;
  std::array<std::uint8_t, kObjRecord> objbuf{};
  std::size_t objlen = 0;
  std::uint16_t objaddr = 0;    // address of the first byte in objbuf
  std::uint16_t bytecount = 0;  // bytes written through objbuf
};

// Right after the object file is created: room for the AMSDOS header.
void objstart(Assembler& a);

}  // namespace quarl
