// The command line's settings. The driver writes them once, before the
// run; every layer reads them. The listing's own switches, which statements
// change during pass 2, start from the *opt values (output/listing.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarl {

// Small signed counters: an option steps them and the feature is on while
// they are not zero, so a second -n turns line numbers back on.
using Counter = std::int8_t;

// A name the command line defines (-D), with the value an equ before the
// source's first line would give it.
struct Define {
  std::string name;  // as the source's names: lower case, '$' dropped
  std::int16_t value = 0;
  bool operator==(const Define&) const = default;
};

// The layouts of a symbol file for a debugger (--sym-format), each the one
// a tool reads: z80dasm's and openMSX's equ lines, the CP/M .SYM file of
// LINK-80 that SID, ZSID and Z8E load, WinAPE's, Caprice32's, NoICE's.
enum class SymFormat : std::uint8_t { equ, link80, winape, caprice, noice };
// How messages go to standard error (--diagnostics): as the text of each
// message (the default), or located, in the forms editors and tools read.
enum class DiagFormat : std::uint8_t { text, gnu, json, sarif };

struct Options {
  bool objout = true;
  bool hexout = false;
  bool amsdos = false;
  bool continuous = true;
  bool errlistopt = true;  // the elist, flist, glist and mlist switches start here
  Counter falselistopt = 0;
  bool allhexopt = true;
  bool noinclist = false;
  Counter nolisting = 0;
  Counter forcelist = 0;
  Counter maclistopt = 0;
  Counter linenums = 1;
  bool optimhints = false;
  Counter formfeed = 1;
  Counter nosymtab = 0;
  bool showline = false;
  bool terse = false;
  Counter liststdout = 0;
  bool only8080 = false;

  std::string filearg;  // the file name argument exactly as typed
  std::string srcname;
  std::string objname;
  std::string listname;
  std::string tmpname;

  std::vector<std::string> incdirs;  // -I: where include and rsym look after the working directory
  std::string depname;               // --MD: the file that takes the make rule
  std::vector<Define> defines;       // -D, in the order given
  std::string symname;               // --sym: the debugger's symbol file
  SymFormat symformat = SymFormat::equ;  // --sym-format
  std::string sldname;               // --sld: the source-line map
  DiagFormat diagformat = DiagFormat::text;
};

}  // namespace quarl
