// The emit buffer that collects a statement's bytes, and the object file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "diagnostics/messages.h"
#include "diagnostics/sink.h"
#include "platform/outfile.h"

namespace quarl {

struct OutputLayer;

constexpr std::size_t kObjRecord = 16;      // bytes of one hex data record
constexpr std::size_t kAmsdosHeader = 128;  // reserved at the start of an AMSDOS file

class ObjectState {
 public:
  const OutputFile& file() const { return file_; }        // the object file; empty under -b
  long headerat() const { return headerat_; }             // where the AMSDOS header goes in it
  std::uint32_t bytecount() const { return bytecount_; }  // bytes written through the buffer
  bool writefailed() const { return writefailed_; }       // some write to the object file failed

  friend void objpassstart(ObjectState& o);
  friend void setobjfile(ObjectState& o, OutputFile f);
  friend OutputFile& objfile(ObjectState& o);
  friend void objwritefailed(ObjectState& o);
  friend void objstart(OutputLayer& a);
  friend void putobj(OutputLayer& a, std::span<const std::uint8_t> bytes);
  friend void flushobj(OutputLayer& a);
  friend class ObjectSink;

 private:
  friend struct TestPeer;
  OutputFile file_;
  long headerat_ = 0;
  std::array<std::uint8_t, kObjRecord> objbuf_{};
  std::size_t objlen_ = 0;
  std::uint16_t objaddr_ = 0;  // address of the first byte in objbuf
  std::uint32_t bytecount_ = 0;
  bool writefailed_ = false;
};

// Start of every pass: the object address at 0. The object file and its
// counts carry on.
void objpassstart(ObjectState& o);

// The object file the run writes, or none; taken back to be committed or
// refused.
inline void setobjfile(ObjectState& o, OutputFile f) { o.file_ = std::move(f); }
inline OutputFile& objfile(ObjectState& o) { return o.file_; }
// A write to the object that failed outside these writers: reported at
// the end with the rest.
inline void objwritefailed(ObjectState& o) { o.writefailed_ = true; }

// Before pass 2 writes the object: room for the AMSDOS header.
void objstart(OutputLayer& a);

// The bytes of a statement leaving the emit buffer, in pass 2.
void putobj(OutputLayer& a, std::span<const std::uint8_t> bytes);
// Writes and empties the object buffer.
void flushobj(OutputLayer& a);
// Two upper-case hex digits.
void hexbyte(std::FILE* f, int b);

// After pass 2: last record, hex end record or AMSDOS header, flush; a
// failed write anywhere is reported here.
void objfinish(OutputLayer& a);

// Pass 2's object writer: the bytes of each code line, the gaps an org or
// a defs leaves.
class ObjectSink final : public Sink {
 public:
  explicit ObjectSink(OutputLayer& a) : a_(a) {}
  void line(const LineRecord& r) override;
  void org(std::int64_t from, std::uint16_t to) override;
  void defs(std::int16_t n) override;

 private:
  OutputLayer& a_;
};

}  // namespace quarl
