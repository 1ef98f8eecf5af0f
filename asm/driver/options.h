// The command line of quarl: options, the source file name and the names
// derived from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/errors.h"
#include "diagnostics/messages.h"
#include "diagnostics/options.h"

namespace quarl {

struct Assembler;

constexpr std::size_t kNameMax = 1023;  // longest file name a run accepts
// The value of -D NAME without one: true to an if, as other assemblers'
// -D gives it.
constexpr std::int16_t kDefineValue = 1;
constexpr char kOptString[] = "AbcdefghilLmno:OpsStx:z";
constexpr char kVersionLine[] = "quarl 1.2\n";
extern const char kUsage[];

// getopt-style scanner state over argv.
struct OptScanner {
  int nextarg = 1;
  int nextchar = 1;
  const char* optvalue = nullptr;
  int lastopt = 0;
};

// Next option letter, '?' for a letter not in optstring, ':' for a value
// option without its value, -1 when the options have ended.
int scanopt(int argc, const char* const* argv, const char* optstring, OptScanner& s);

// The options beyond the letters of kOptString, spelt as the other
// assemblers spell them: -I DIR or -IDIR and -D NAME[=VALUE] or
// -DNAME[=VALUE] (also after grouped letters, as in -bIinc), and the long
// words --MD, --sym, --sym-format, --sld and --diagnostics, each with its value as the
// next argument or after '=' (--sym=FILE), never empty. Returns 'I', 'D',
// one of the kOpt codes, ':' for a missing value, or 0 when the scanner
// does not stand on one of them (scanopt goes on from there). None was
// valid before, so every older command line keeps its meaning.
constexpr int kOptDeps = 0x100;
constexpr int kOptSym = 0x101;
constexpr int kOptSymFormat = 0x102;
constexpr int kOptSld = 0x103;
// --diagnostics FORMAT or --diagnostics=FORMAT, read the same way.
constexpr int kOptDiagnostics = 0x104;
int scanext(int argc, const char* const* argv, OptScanner& s);

// The layout --sym-format names; none for a word that is no layout.
std::optional<SymFormat> symformat(std::string_view word);

// Adds ".ext" when the last component of name has no period.
void addext(std::string& name, std::string_view ext);
// Replaces the last component's extension (or adds one) with ".ext".
void setext(std::string& name, std::string_view ext);

enum class CommandResult { assemble, done };

// The driver's way to the run's settings, which the other layers only read.
struct CommandLine {
  static Options& settings(DiagLayer& a) { return a.opt_; }
};

// Reads the command line into the run's settings. Answers --help and --version itself
// (result done); refuses a bad command line through fatalmsg.
CommandResult commandline(Assembler& a, int argc, const char* const* argv);

}  // namespace quarl
