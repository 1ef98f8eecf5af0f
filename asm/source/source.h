// The source files of a run: the main file and the nested include files,
// the push-back slot and the line buffer that keeps the current line for
// the listing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/hostfile.h"

namespace quarl {

struct Assembler;

constexpr int kSourceFiles = 8;        // the main file and 7 nested includes
constexpr std::size_t kLineMax = 200;  // line buffer; a line holds 199 and the terminator

struct SourceEntry {
  TextReader file;
  std::string name;          // as written, for messages and banners
  long lineno = 0;           // newlines read so far from this file
  bool listoffmark = false;  // listoff was set when this file included another
};

struct SourceState {
  std::array<SourceEntry, kSourceFiles> srcstack;
  int depth = 0;      // index of the current entry
  int backchar = -1;  // push-back slot; -1 is empty
  std::array<char, kLineMax + 1> linebuf{};
  std::size_t linelen = 0;
  int blankcount = 0;
  bool listoff = false;

  SourceEntry& current() { return srcstack[depth]; }
};

// Makes the main file entry 0; false when it cannot be opened.
bool opensource(Assembler& a, std::string_view name);

// Start of pass 2: pass 2 must read what pass 1 read, even when pass 1
// stopped inside an include file. Closes the include files still open,
// restoring listoff as their ends would, and rewinds the main file.
void rewindsource(Assembler& a);

}  // namespace quarl
