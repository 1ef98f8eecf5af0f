/*
 * Reads quarl's command line into the run's settings. commandline answers --help and --version
 * itself, then walks argv with one OptScanner shared by scanext (long words, -I, -D) and scanopt
 * (the letters of kOptString), so that grouped letters carry on across both. Each option found
 * goes to adddefine, setsymformat, setdiagformat or applyopt, and anything those do not take fails
 * through fatalmsg. Once exactly one file argument is left, derivenames builds and length-checks
 * every name the run may use, before anything is opened.
 */
#include "driver/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "driver/assembler.h"
#include "platform/hostfile.h"
#include "source/lexer.h"
#include "symbols/items.h"
#include "symbols/keywords.h"

namespace quarl {

const char kUsage[] =
    "quarl 1.2, a Z80 macro cross-assembler.\n"
    "\n"
    "usage: quarl [--help] [--version] [-AbcdefghilLmnOpsStz]\n"
    "       [-o outfile] [-x listfile] [filename[.z]]\n"
    "\n"
    "       --help  give this usage help.\n"
    "       --version  report version number.\n"
    "       -A      output AMSDOS binary file rather than default binary file.\n"
    "       -b      don't generate the m/c output at all.\n"
    "       -c      make the listing continuous, i.e. don't generate any\n"
    "               page breaks or page headers. (This is the default.)\n"
    "       -d      make the listing discontinuous.\n"
    "       -e      omit the `error report' section in the listing.\n"
    "       -f      list instructions not assembled due to `if' expressions being\n"
    "               false. (Normally these are not shown in the listing.)\n"
    "       -g      list only the first line of equivalent hex for a source line.\n"
    "       -h      output CP/M-ish Intel hex format (using extension `.hex')\n"
    "               rather than default binary file (extension `.bin').\n"
    "       -i      don't list files included with `include'.\n"
    "       -l      don't generate a listing at all.\n"
    "       -L      generate listing; overrides any conflicting options.\n"
    "       -m      list macro expansions.\n"
    "       -n      omit line numbers from listing.\n"
    "       -o      assemble output to `outfile'.\n"
    "       -O      suggest possible optimisations (as warnings).\n"
    "       -p      use linefeeds for page break in listing rather than ^L.\n"
    "       -s      omit the symbol table from the listing.\n"
    "       -S      show relevant line when reporting errors.\n"
    "       -t      give terse (single-letter) error codes in listing.\n"
    "       -x      generate listing to `listfile' (`-' for stdout).\n"
    "       -z      accept 8080-compatible instructions only; flag any\n"
    "               Z80-specific ones as errors.\n";

// nextchar indexes into the current argument, so grouped letters come out one per call: for
// {"quarl","-bo","out.bin","src"} the first call gives 'b' (nextchar 2), the second gives 'o' with
// value "out.bin" and moves to argument 3, and the third meets "src" and gives -1.
int scanopt(int argc, const char* const* argv, const char* optstring, OptScanner& s) {
  if (s.nextarg >= argc) return -1;
  const char* arg = argv[s.nextarg];
  // A lone "-" and any argument not starting with '-' end the options and are left for the file
  // argument.
  if (arg[0] != '-' || arg[1] == '\0') return -1;
  const char* found = std::strchr(optstring, arg[s.nextchar]);
  // The scanner does not advance here, so the caller must stop on '?'; commandline does so through
  // fatalmsg.
  if (!found) return '?';
  s.lastopt = static_cast<unsigned char>(*found);
  if (found[1] == ':') {
    // A value option given as the last argument has no value; the scanner stays where it is.
    if (s.nextarg == argc - 1) return ':';
    s.optvalue = argv[s.nextarg + 1];
    s.nextchar = 1;
    s.nextarg += 2;
  } else if (arg[++s.nextchar] == '\0') {
    s.nextchar = 1;
    ++s.nextarg;
  }
  return s.lastopt;
}

namespace {

struct LongOption {
  std::string_view word;
  int code;
};
// Matched against the text before any '=', and only in full, so "--sym" never matches
// "--sym-format".
constexpr LongOption kLongOptions[] = {
    {"--MD", kOptDeps},
    {"--sym", kOptSym},
    {"--sym-format", kOptSymFormat},
    {"--sld", kOptSld},
    {"--diagnostics", kOptDiagnostics},
};

constexpr struct {
  std::string_view word;
  SymFormat format;
} kSymFormats[] = {
    {"equ", SymFormat::equ},         {"link80", SymFormat::link80}, {"winape", SymFormat::winape},
    {"caprice", SymFormat::caprice}, {"noice", SymFormat::noice},
};

}  // namespace

std::optional<SymFormat> symformat(std::string_view word) {
  for (const auto& f : kSymFormats)
    if (f.word == word) return f.format;
  return std::nullopt;
}

int scanext(int argc, const char* const* argv, OptScanner& s) {
  if (s.nextarg >= argc) return 0;
  std::string_view arg = argv[s.nextarg];
  if (arg.size() < 2 || arg[0] != '-') return 0;
  // Every match resets nextchar to 1 and skips one argument (value joined) or two (value in the
  // next argument).
  auto take = [&s](const char* value, int skip) {
    s.optvalue = value;
    s.nextchar = 1;
    s.nextarg += skip;
  };
  // Long words are only recognised at the start of an argument, not inside a group of letters.
  if (s.nextchar == 1 && arg.starts_with("--")) {
    // For "--sym=out.sym" the word is "--sym", joined is true and the value starts just after the
    // '='; for "--sym out.sym" it is the whole next argument.
    const std::string_view word = arg.substr(0, arg.find('='));
    const auto* known = std::find_if(std::begin(kLongOptions), std::end(kLongOptions),
                                     [word](const LongOption& o) { return word == o.word; });
    // An unknown long word returns 0, and scanopt then looks up '-' itself, which fails as '?'.
    if (known == std::end(kLongOptions)) return 0;
    const bool joined = word.size() < arg.size();
    if (!joined && s.nextarg == argc - 1) return ':';
    const char* value = joined ? argv[s.nextarg] + word.size() + 1 : argv[s.nextarg + 1];
    // An empty value is none: missing, as when it is absent.
    if (!*value) return ':';
    take(value, joined ? 1 : 2);
    return s.lastopt = known->code;
  }
  // Inside a group, as "-bIinc": scanopt has already taken 'b' and left nextchar at 2, so this
  // sees 'I' and takes "inc" as the joined value.
  const char letter = arg[static_cast<std::size_t>(s.nextchar)];
  if (letter != 'I' && letter != 'D') return 0;
  const char* joined = argv[s.nextarg] + s.nextchar + 1;
  if (*joined) {
    take(joined, 1);
  } else {
    if (s.nextarg == argc - 1) return ':';
    take(argv[s.nextarg + 1], 2);
  }
  return s.lastopt = letter;
}

namespace {

// Start of the last component: just after the last directory separator.
std::size_t lastcomponent(const std::string& name) {
  // A separator is whatever isdirsep accepts; a name without one returns 0, so the whole name is
  // the last component.
  std::size_t i = name.size();
  while (i > 0 && !isdirsep(name[i - 1])) --i;
  return i;
}

}  // namespace

void addext(std::string& name, std::string_view ext) {
  // Only a period in the last component counts: "dir.d/prog" becomes "dir.d/prog.z".
  if (name.find('.', lastcomponent(name)) != std::string::npos) return;
  name += '.';
  name += ext;
}

void setext(std::string& name, std::string_view ext) {
  std::size_t dot = name.rfind('.');
  // "dir.d/prog" has its last period before the separator, so nothing is cut and it becomes
  // "dir.d/prog.lst"; "a.b.z" loses only ".z".
  if (dot == std::string::npos || dot < lastcomponent(name)) dot = name.size();
  name.resize(dot);
  name += '.';
  name += ext;
}

namespace {

Counter step(Counter c, int by) { return static_cast<Counter>(c + by); }

void checkname(Assembler& a, const std::string& name) {
  // Empty names pass, so an option left unset is never refused here.
  if (name.size() > kNameMax) fatalmsg(a, kMsgNameTooLong);
}

// -D NAME[=VALUE]: the name and the number as the source would read them.
// The name is defined at once, before pass 1, as an equ before the first
// line would define it; so it is refused before any file is created.
void adddefine(Assembler& a, std::string_view arg) {
  const std::size_t eq = arg.find('=');
  const std::string name = nametext(arg.substr(0, eq));
  if (name.empty()) fatalmsg(a, kMsgDefineName, arg);
  // Cut as the lexer cuts names, it could meet another name's definition.
  if (name.size() > kNameLen) fatalmsg(a, kMsgDefineLong, arg);
  if (findkeyword(name)) fatalmsg(a, kMsgDefineReserved, arg);
  // Without '=' the name gets kDefineValue (1).
  std::optional<std::uint16_t> value = static_cast<std::uint16_t>(kDefineValue);
  if (eq != std::string_view::npos) value = numbertext(arg.substr(eq + 1));
  if (!value) fatalmsg(a, kMsgDefineValue, arg);
  // The 16-bit value is kept as signed: 65535 becomes -1.
  const auto v = static_cast<std::int16_t>(*value);
  // predefine refuses a second definition of the same name, as in -DX -DX.
  if (!predefine(a, name, v)) fatalmsg(a, kMsgDefineTwice, arg);
  // Kept so that assemble can define the names again before pass 2.
  CommandLine::settings(a).defines.push_back({name, v});
}

void setsymformat(Assembler& a, const char* word) {
  std::optional<SymFormat> f = symformat(word);
  if (!f) fatalmsg(a, kMsgSymFormat, word);
  CommandLine::settings(a).symformat = *f;
}

// --diagnostics: the form of the messages on standard error, and the
// writer of the located ones, which takes every message from here on.
void setdiagformat(Assembler& a, std::string_view name) {
  constexpr struct {
    std::string_view name;
    DiagFormat format;
  } kFormats[] = {{"text", DiagFormat::text},
                  {"gnu", DiagFormat::gnu},
                  {"json", DiagFormat::json},
                  {"sarif", DiagFormat::sarif}};
  for (const auto& f : kFormats) {
    if (f.name != name) continue;
    // "quarl 1.2\n" gives "1.2": what follows the first blank, up to the line end.
    std::string_view version = kVersionLine;
    version = version.substr(version.find(' ') + 1);
    version = version.substr(0, version.find('\n'));
    a.diagwriter = diagnosticwriter(f.format, a.errout, ToolInfo{"quarl", version, workingdir()});
    CommandLine::settings(a).diagformat = f.format;
    // Located diagnostics are on only when a writer was actually made for the format.
    a.diagnose = a.diagwriter != nullptr;
    return;
  }
  fatalmsg(a, kMsgDiagFormat, name);
}

// Applies one option letter; false for a letter without an entry.
bool applyopt(Options& o, int letter, const char* value) {
  switch (letter) {
    // -A and -h each clear the other, so the later of the two on the command line wins.
    case 'A':
      o.amsdos = true;
      o.hexout = false;
      break;
    case 'b': o.objout = false; break;
    case 'c': o.continuous = true; break;
    case 'd': o.continuous = false; break;
    case 'e': o.errlistopt = false; break;
    case 'f': o.falselistopt = step(o.falselistopt, 1); break;
    case 'g': o.allhexopt = false; break;
    case 'h':
      o.hexout = true;
      o.amsdos = false;
      break;
    case 'i': o.noinclist = true; break;
    case 'l': o.nolisting = step(o.nolisting, 1); break;
    case 'L': o.forcelist = step(o.forcelist, 1); break;
    case 'm': o.maclistopt = step(o.maclistopt, 1); break;
    case 'n': o.linenums = step(o.linenums, -1); break;
    case 'o': o.objname = value; break;
    case 'O': o.optimhints = true; break;
    case 'p': o.formfeed = step(o.formfeed, -1); break;
    case 's': o.nosymtab = step(o.nosymtab, 1); break;
    case 'S': o.showline = true; break;
    case 't': o.terse = true; break;
    case 'x':
      // "-x -" sends the listing to standard output instead of naming a file.
      if (std::strcmp(value, "-") == 0)
        o.liststdout = step(o.liststdout, 1);
      else
        o.listname = value;
      break;
    case 'z': o.only8080 = true; break;
    case 'I': o.incdirs.emplace_back(value); break;
    case kOptDeps: o.depname = value; break;
    case kOptSym: o.symname = value; break;
    case kOptSld: o.sldname = value; break;
    // Also reached for '?' and ':' from the scanners, which commandline then refuses as a bad
    // option.
    default: return false;
  }
  return true;
}

// Every name the run may open or name in a message is derived here, so a
// name that does not fit is refused before anything is opened or created.
void derivenames(Assembler& a) {
  Options& o = CommandLine::settings(a);
  o.srcname = o.filearg;
  addext(o.srcname, "z");
  checkname(a, o.srcname);
  // Derived after all options are read, so -h anywhere on the line decides between ".hex" and
  // ".bin".
  if (o.objname.empty()) {
    o.objname = o.filearg;
    setext(o.objname, o.hexout ? "hex" : "bin");
  }
  checkname(a, o.objname);
  // A listing name is made only when the listing goes to a file.
  if (!o.nolisting && !o.liststdout && o.listname.empty()) {
    o.listname = o.filearg;
    setext(o.listname, "lst");
  }
  checkname(a, o.listname);
  o.tmpname = o.filearg;
  setext(o.tmpname, "tmp");
  checkname(a, o.tmpname);
  checkname(a, o.depname);
  checkname(a, o.symname);
  checkname(a, o.sldname);
}

}  // namespace

CommandResult commandline(Assembler& a, int argc, const char* const* argv) {
  // With no arguments at all, the usage is printed and nothing is assembled.
  if (argc <= 1 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, a.out);
    return CommandResult::done;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs(kVersionLine, a.out);
    return CommandResult::done;
  }
  // The listing goes to standard output until a listing file is opened.
  setliststream(a.list, a.out);
  Options& o = CommandLine::settings(a);
  // Both names start empty, so derivenames can tell whether -o or -x named them.
  o.objname.clear();
  o.listname.clear();
  OptScanner s;
  // scanext is tried first at each position; only when it returns 0 does scanopt read the letter.
  for (int letter; (letter = scanext(argc, argv, s)) != 0 ||
                   (letter = scanopt(argc, argv, kOptString, s)) != -1;) {
    if (letter == 'D')
      adddefine(a, s.optvalue);
    else if (letter == kOptSymFormat)
      setsymformat(a, s.optvalue);
    else if (letter == kOptDiagnostics)
      setdiagformat(a, s.optvalue);
    else if (!applyopt(o, letter, s.optvalue))
      fatalmsg(a, kMsgBadOption);
  }
  // Exactly one argument must remain after the options: none, or a second file name, is refused.
  if (s.nextarg != argc - 1) fatalmsg(a, kMsgBadArgument);
  o.filearg = argv[s.nextarg];
  derivenames(a);
  return CommandResult::assemble;
}

}  // namespace quarl
