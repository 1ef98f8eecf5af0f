// The files a debugger, an emulator or a disassembler reads beside the
// object: a symbol file in one of the layouts of --sym-format, and the
// source-line map of --sld (the SLD layout, version 1, that DeZog reads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagnostics/options.h"
#include "diagnostics/sink.h"

namespace quarl {

struct SymbolLayer;

// A name as a debugger takes it: its final value and whether it is an
// address (a label) or a number (an equ, a defl, a -D name).
struct DebugSymbol {
  const char* name = nullptr;  // as the table keeps it: lower case
  std::uint16_t value = 0;
  bool equ = false;
};

// The characters of a name that the link80 layout keeps: Microsoft's
// relocatable format, whose LINK-80 writes the layout, keeps six, so a
// loader of it never meets more.
constexpr std::size_t kLink80Name = 6;

// Every label, equ and defl of the run with its value after pass 2 (a
// defl's last), sorted by value then by name. Left out: names never
// defined, macros, the names calls invented, and names defined twice (an
// M error), whose value would be only the first definition's.
std::vector<DebugSymbol> debugsymbols(const SymbolLayer& a);

// The whole symbol file in layout f.
std::string symboltext(const std::vector<DebugSymbol>& syms, SymFormat f);

// Pass 2's source-line map: a T record for each statement that emitted
// bytes, at the address the listing shows for it, and the place where
// each name was first defined, for its L record.
class LineMapSink final : public Sink {
 public:
  void line(const LineRecord& r) override;
  void symbol(const SymbolEvent& e) override;

  // The whole map: the version and memory model, the keywords DeZog looks
  // for in comments, an L record for each of syms, then the T records.
  // False, with bad set to it, when a file's name holds '|' or a line
  // end, which no field can hold.
  bool text(const std::vector<DebugSymbol>& syms, std::string& out, std::string& bad) const;

 private:
  struct Place {
    std::string file;  // as messages name it
    long line = 0;
  };
  // The path of a file by the name messages give it, for the L records,
  // whose definitions come as message places.
  std::string_view pathof(const std::string& file) const;

  std::string tlines_;
  std::string bad_;  // the first path no field can hold
  std::unordered_map<std::string, std::string> paths_;
  std::string lastfile_;                           // the file of the last line, whose path is known
  std::unordered_map<std::string, Place> places_;  // by name, the first definition
};

}  // namespace quarl
