// Macro bodies as input: the reader takes its characters from the body of
// each call in progress, with the call's arguments put in for the
// parameter markers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "diagnostics/messages.h"
#include "diagnostics/sink.h"

namespace quarl {

struct SourceLayer;

constexpr int kMacParams = 25;          // formal parameters and argument slots
constexpr int kMacDepth = 25;           // nested expansions
constexpr std::size_t kInventLen = 24;  // "?", a letter and a call number

// Parameter markers in a stored body: the marker, then 'A' + index.
constexpr int kMarkParam = 1;
constexpr int kMarkLocal = 2;  // a '?' parameter: invented name when no argument

// Where a macro was defined: the host path of the file and the line of
// the macro statement (its body starts on the next line).
struct BodySource {
  std::string path;
  long line = 0;
};

// One call: its arguments (absent: null), where the body that called it
// was reading, and its number among the pass's calls.
struct MacFrame {
  std::array<std::unique_ptr<char[]>, kMacParams> args;
  const BodySource* source = nullptr;  // none: the definition's place is not known
  // Newlines read from the body, and whether the last byte was one: the
  // body line being read, as a file's line is counted.
  long newlines = 0;
  bool atlinestart = true;
  std::uint16_t savedpos = 0;
  unsigned long seq = 0;
  Origin from;  // the call (its columns and macro set by the caller)
};

class Expansion {
 public:
  // The expansions in progress.
  int macdepth() const { return macdepth_; }
  // Names invented in both passes (they invent the same ones).
  unsigned long inventcount() const { return inventcount_; }
  // The innermost call's frame; null when no body is being read.
  // The frame of the i-th expansion entered, 0 the outermost.
  const MacFrame* frameat(int i) const { return framestack_[i].get(); }
  const MacFrame* current() const {
    return macdepth_ > 0 ? framestack_[macdepth_ - 1].get() : nullptr;
  }

  friend int macinput(SourceLayer& a);
  friend void pushbody(SourceLayer& a, std::unique_ptr<MacFrame> frame, std::uint16_t start);
  friend void macpop(SourceLayer& a);
  friend void exppassstart(SourceLayer& a);
  friend const char* inventname(Expansion& e, int index, unsigned long seq);

 private:
  friend struct TestPeer;
  std::uint16_t readpos_ = 0;  // the next body byte to read
  int macdepth_ = 0;
  std::array<std::unique_ptr<MacFrame>, kMacDepth> framestack_;
  unsigned long inventcount_ = 0;
  char invented_[kInventLen] = {};
};

// What macinput returns after inserting text in the reader: it starts over.
constexpr int kStartOver = -2;

// One step of the expansion input, while a body is being read: the next
// body byte, or kStartOver once a parameter marker has installed its text.
int macinput(SourceLayer& a);

// Starts reading the body stored at start for a call whose arguments are
// in frame (fatal past kMacDepth expansions is the caller's check).
void pushbody(SourceLayer& a, std::unique_ptr<MacFrame> frame, std::uint16_t start);

// Ends the innermost expansion.
void macpop(SourceLayer& a);

// Start of a pass: no expansion, and the text being inserted from one gone.
void exppassstart(SourceLayer& a);

// The invented name for parameter index of call seq: "?" letter number.
const char* inventname(Expansion& e, int index, unsigned long seq);

}  // namespace quarl
