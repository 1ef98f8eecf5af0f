/*
 * Tests of the command-line front end and the file-name and option-scanning helpers beneath it.
 * Most tests build an argument vector and pass it through run() to quarl::commandline on a fresh
 * Assembler. They then check the returned CommandResult, whether a FatalExit was thrown, the text
 * captured from both streams, and the Options left in the Assembler through opt(). A fresh
 * Assembler per case keeps options and -D items from carrying over between cases. The last tests
 * call addext, setext, slashfix and scanopt directly; scanopt is called repeatedly with one
 * OptScanner that carries the scan position between calls.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "support.h"
#include "symbols/items.h"
#include "symbols/tokens.h"

using quarl::Assembler;
using quarl::CommandResult;
using quarl::FatalExit;
using quarl::Options;
using quarltest::Args;
using quarltest::Capture;

namespace {

// What one command line produced; result keeps its default of done when a FatalExit cuts the call
// short, so fatal is the field that tells a refusal apart.
struct Outcome {
  CommandResult result = CommandResult::done;
  bool fatal = false;
  std::string out, err;
};

// Points the assembler's out and errout at fresh captures before the call, so each case sees only
// its own text; the captures are read after the try, so a message written just before a FatalExit
// is still returned. Args keeps the words alive as argc/argv for the whole call.
Outcome run(Assembler& a, const std::vector<std::string>& words) {
  Capture out, err;
  a.out = out.stream();
  a.errout = err.stream();
  Args args(words);
  Outcome o;
  try {
    o.result = quarl::commandline(a, args.argc(), args.argv());
  } catch (const FatalExit&) {
    o.fatal = true;
  }
  o.out = out.text();
  o.err = err.text();
  return o;
}

// Only the first argument selects usage or version; words after it are never checked, so the -q in
// the last case, refused elsewhere, passes here. No argument at all also prints the usage; each
// case ends with done and leaves the error stream empty.
TEST(CommandLine, UsageAndVersionOnlyAsFirstArgument) {
  struct Case {
    std::vector<std::string> args;
    bool usage;
  };
  const Case cases[] = {
      {{"quarl"}, true},
      {{"quarl", "--help"}, true},
      {{"quarl", "--help", "x", "y"}, true},
      {{"quarl", "--version"}, false},
      {{"quarl", "--version", "-q", "--help"}, false},
  };
  for (const Case& c : cases) {
    Assembler a;
    Outcome o = run(a, c.args);
    EXPECT_EQ(o.result, CommandResult::done) << c.args.size();
    EXPECT_FALSE(o.fatal);
    EXPECT_EQ(o.out, c.usage ? std::string(quarl::kUsage) : "quarl 1.2\n");
    EXPECT_EQ(o.err, "");
  }
}

// Compares the head of the usage text, up to and including the line feed that follows
// "[filename[.z]]", then checks the line count and the -z text at the end.
TEST(CommandLine, UsageTextIsExact) {
  const std::string usage = quarl::kUsage;
  EXPECT_EQ(usage.substr(0, usage.find('\n', usage.find("[filename[.z]]")) + 1),
            "quarl 1.2, a Z80 macro cross-assembler.\n"
            "\n"
            "usage: quarl [--help] [--version] [-AbcdefghilLmnOpsStz]\n"
            "       [-o outfile] [-x listfile] [filename[.z]]\n");
  // 32 lines, each ending in a line feed, the last two about -z.
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 32);
  EXPECT_NE(usage.find("\n       -z      accept 8080-compatible instructions only; flag any\n"
                       "               Z80-specific ones as errors.\n"),
            std::string::npos);
  EXPECT_TRUE(usage.ends_with("Z80-specific ones as errors.\n"));
}

// Two messages separate a bad option or missing option value from a wrong count or placing of
// plain arguments. For example, "-x out.lst" takes out.lst as the listing name and leaves no
// source name, so it is the argument message. Every case is fatal and writes nothing to standard
// output.
TEST(CommandLine, RefusalsNameTheirReason) {
  const std::string badopt = "Unknown option or missing argument\n";
  const std::string badarg = "Missing, extra or mispositioned argument\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"quarl", "-b", "--help", "prog"}, badopt},  // --help is special only first
      {{"quarl", "--", "prog"}, badopt},
      {{"quarl", "-q", "prog"}, badopt},
      {{"quarl", "-bq", "prog"}, badopt},
      {{"quarl", "-x"}, badopt},
      {{"quarl", "-b", "-o"}, badopt},
      {{"quarl", "-x", "out.lst"}, badarg},  // the value leaves no file name
      {{"quarl", "prog", "-b"}, badarg},
      {{"quarl", "-b"}, badarg},
      {{"quarl", "one", "two"}, badarg},
      // -I and --MD want their value like -o and -x; --MD is a whole word.
      {{"quarl", "--MD"}, badopt},
      {{"quarl", "-b", "--MD"}, badopt},
      {{"quarl", "--MD=", "p"}, badopt},
      {{"quarl", "--MD", "", "p"}, badopt},
      {{"quarl", "--MDx", "p"}, badopt},
      {{"quarl", "-bI"}, badopt},
      {{"quarl", "-I", "inc"}, badarg},
      {{"quarl", "p", "-Iinc"}, badarg},
      // -D takes its value as -I does.
      {{"quarl", "-D"}, badopt},
      {{"quarl", "-bD"}, badopt},
      {{"quarl", "-D", "x"}, badarg},
      {{"quarl", "p", "-Dx"}, badarg},
  };
  for (const Case& c : cases) {
    Assembler a;
    Outcome o = run(a, c.args);
    // Labels a failure with the first option word, which differs between the cases.
    EXPECT_TRUE(o.fatal) << c.args[1];
    EXPECT_EQ(o.err, c.err) << c.args[1];
    EXPECT_EQ(o.out, "");
  }
}

// A bare argument may be at most 1019 characters, because the derived .tmp name adds 4 and must
// fit 1023 characters; 1020 would need 1024 and is refused. The values of -o and -x are checked by
// their own length: 1023 characters pass, while 1022 plus ".b" is 1024 and is refused.
TEST(CommandLine, NamesLongerThanTheFieldsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    bool refused;
  };
  const std::string n1019(1019, 'p'), n1020(1020, 'p'), n1022(1022, 'p');
  const Case cases[] = {
      {{"quarl", n1019}, false},        // n.tmp is 1023 characters
      {{"quarl", n1020}, true},         // n.tmp would be 1024
      {{"quarl", n1022 + ".z"}, true},  // the argument alone is too long
      {{"quarl", "-o", n1022 + ".b", "p"}, true},
      {{"quarl", "-x", n1022 + ".b", "p"}, true},
      {{"quarl", "-o", std::string(1023, 'o'), "p"}, false},
  };
  for (const Case& c : cases) {
    Assembler a;
    Outcome o = run(a, c.args);
    EXPECT_EQ(o.fatal, c.refused) << c.args.back().size();
    EXPECT_EQ(o.err, c.refused ? "File name too long\n" : "");
  }
}

// Each case pairs a command line with a predicate over the resulting Options and a label for
// failures. Repeated letters count or toggle: -ff makes falselistopt 2, -n -n and -pp undo
// themselves, and the last of -h and -A wins and picks the object extension. 256 -l letters bring
// nolisting back to 0.
TEST(CommandLine, OptionsSetTheirState) {
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const Options&)> holds;
    const char* what;
  };
  const Case cases[] = {
      {{"quarl", "p"},
       [](const Options& o) {
         // The defaults the later cases are measured against: object output, continuous mode,
         // error and full-hex listing, line numbers and form feeds on, everything else off.
         return o.objout && !o.hexout && !o.amsdos && o.continuous && o.errlistopt && o.allhexopt &&
                !o.falselistopt && !o.maclistopt && o.linenums == 1 && o.formfeed == 1 && !o.nolisting &&
                !o.liststdout && !o.only8080 && !o.optimhints;
       },
       "defaults"},
      {{"quarl", "-b", "p"}, [](const Options& o) { return !o.objout; }, "-b"},
      {{"quarl", "-h", "-A", "p"},
       [](const Options& o) { return o.amsdos && !o.hexout && o.objname == "p.bin"; },
       "-h -A"},
      {{"quarl", "-A", "-h", "p"},
       [](const Options& o) { return o.hexout && !o.amsdos && o.objname == "p.hex"; },
       "-A -h"},
      {{"quarl", "-d", "p"}, [](const Options& o) { return !o.continuous; }, "-d"},
      {{"quarl", "-dc", "p"}, [](const Options& o) { return o.continuous; }, "-dc"},
      {{"quarl", "-e", "p"}, [](const Options& o) { return !o.errlistopt; }, "-e"},
      {{"quarl", "-ff", "p"},
       [](const Options& o) { return o.falselistopt == 2; },
       "-ff"},
      {{"quarl", "-g", "p"}, [](const Options& o) { return !o.allhexopt; }, "-g"},
      {{"quarl", "-i", "p"}, [](const Options& o) { return o.noinclist; }, "-i"},
      {{"quarl", "-l", "p"},
       [](const Options& o) { return o.nolisting == 1 && o.listname.empty(); },
       "-l"},
      {{"quarl", "-L", "p"}, [](const Options& o) { return o.forcelist == 1; }, "-L"},
      {{"quarl", "-m", "p"},
       [](const Options& o) { return o.maclistopt == 1; },
       "-m"},
      {{"quarl", "-n", "p"}, [](const Options& o) { return o.linenums == 0; }, "-n"},
      {{"quarl", "-n", "-n", "p"}, [](const Options& o) { return o.linenums != 0; }, "-n -n"},
      {{"quarl", "-p", "p"}, [](const Options& o) { return o.formfeed == 0; }, "-p"},
      {{"quarl", "-pp", "p"}, [](const Options& o) { return o.formfeed != 0; }, "-pp"},
      {{"quarl", "-O", "-s", "-S", "-t", "-z", "p"},
       [](const Options& o) {
         return o.optimhints && o.nosymtab == 1 && o.showline && o.terse && o.only8080;
       },
       "-O -s -S -t -z"},
      {{"quarl", "-ofoo", "bar", "prog"},
       [](const Options& o) { return o.objname == "bar" && o.srcname == "prog.z"; },
       "-ofoo bar"},
      {{"quarl", "-bo", "out", "prog"},
       [](const Options& o) { return !o.objout && o.objname == "out"; },
       "-bo out"},
      {{"quarl", "-x", "-", "p"},
       [](const Options& o) { return o.liststdout == 1 && o.listname.empty(); },
       "-x -"},
      {{"quarl", "-x", "my.lst", "p"},
       [](const Options& o) { return !o.liststdout && o.listname == "my.lst"; },
       "-x my.lst"},
      {{"quarl", "-o", "-", "p"}, [](const Options& o) { return o.objname == "-"; }, "-o -"},
      {{"quarl", "-I", "a", "-Ib", "-bI", "c d", "--MD", "x.d", "--MD=y.d", "p"},
       [](const Options& o) {
         // -I takes its value attached, as the next word, or after grouped letters as in -bI; the
         // directories keep their order and a space stays inside one. The later --MD=y.d replaces
         // the earlier x.d.
         return o.incdirs == std::vector<std::string>{"a", "b", "c d"} && !o.objout &&
                o.depname == "y.d";
       },
       "-I and --MD"},
      // The values of -o and -x are taken as before, whatever they look like.
      {{"quarl", "-o", "--MD", "-x", "-Iinc", "p"},
       [](const Options& o) {
         return o.objname == "--MD" && o.listname == "-Iinc" && o.incdirs.empty() &&
                o.depname.empty();
       },
       "-o --MD -x -Iinc"},
      // -D is no letter of its own before it: -d and grouped letters keep
      // their meaning, and the values of -o and -x are taken as before.
      {{"quarl", "-dDx", "-bD", "y=2", "p"},
       [](const Options& o) {
         // In -dDx, d clears continuous and D takes the rest of the word, "x", as a define with
         // value 1. In -bD, b clears objout and D takes the next word "y=2".
         return !o.continuous && !o.objout &&
                o.defines == std::vector<quarl::Define>{{"x", 1}, {"y", 2}};
       },
       "-dDx -bD y=2"},
      {{"quarl", "-o", "-Dx", "-x", "-Dy", "p"},
       [](const Options& o) {
         return o.objname == "-Dx" && o.listname == "-Dy" && o.defines.empty();
       },
       "-o -Dx -x -Dy"},
      {{"quarl", std::string(256, 'l').insert(0, "-"), "p"},
       [](const Options& o) { return o.nolisting == 0; },
       "-l 256 times wraps"},
  };
  // Every case must succeed and ask for assembly before its predicate is checked, so a refusal
  // shows its message instead of a failed predicate.
  for (const Case& c : cases) {
    Assembler a;
    Outcome o = run(a, c.args);
    ASSERT_FALSE(o.fatal) << c.what << ": " << o.err;
    EXPECT_EQ(o.result, CommandResult::assemble) << c.what;
    EXPECT_TRUE(c.holds(a.opt())) << c.what;
  }
}

// The debugger's files: --sym, --sym-format and --sld take their value as
// --MD does, each a whole word; a missing or empty value, another word
// and an unknown layout are refused.
TEST(CommandLine, DebugFileOptions) {
  // An empty sym or sld name means the option was not given; equ is the format when none is named.
  struct Case {
    std::vector<std::string> args;
    std::string sym, sld;
    quarl::SymFormat format;
  };
  using F = quarl::SymFormat;
  // The value after '=' is taken whole, so --sym=a=b names "a=b", and "-" is accepted as a name. A
  // later --sym-format replaces an earlier one: caprice then noice leaves noice.
  const Case good[] = {
      {{"quarl", "p"}, "", "", F::equ},
      {{"quarl", "--sym", "a.sym", "--sld", "a.sld", "p"}, "a.sym", "a.sld", F::equ},
      {{"quarl", "--sym=a=b", "--sld=-", "p"}, "a=b", "-", F::equ},
      {{"quarl", "--sym-format", "link80", "p"}, "", "", F::link80},
      {{"quarl", "--sym-format=winape", "p"}, "", "", F::winape},
      {{"quarl", "--sym-format=caprice", "--sym-format", "noice", "p"}, "", "", F::noice},
      {{"quarl", "--sym-format", "equ", "-b", "p"}, "", "", F::equ},
      // The values of -o and -x are taken as before.
      {{"quarl", "-o", "--sym", "-x", "--sld", "p"}, "", "", F::equ},
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.args[1]);
    Assembler a;
    Outcome o = run(a, c.args);
    ASSERT_FALSE(o.fatal) << o.err;
    EXPECT_EQ(a.opt().symname, c.sym);
    EXPECT_EQ(a.opt().sldname, c.sld);
    EXPECT_EQ(a.opt().symformat, c.format);
  }
  // A missing or empty value, a longer or differently cased option word, and a format name matched
  // case-sensitively ("EQU") are all refused; only an unknown format quotes its value.
  const std::string badopt = "Unknown option or missing argument\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } bad[] = {
      {{"quarl", "--sym"}, badopt},
      {{"quarl", "-l", "--sld"}, badopt},
      {{"quarl", "--sym=", "p"}, badopt},
      {{"quarl", "--sld", "", "p"}, badopt},
      {{"quarl", "--symbols", "a", "p"}, badopt},
      {{"quarl", "--SYM", "a", "p"}, badopt},
      {{"quarl", "--sym-format"}, badopt},
      {{"quarl", "--sym-format", "EQU", "p"}, "Unknown symbol file format `EQU'\n"},
      {{"quarl", "--sym-format=sjasm", "p"}, "Unknown symbol file format `sjasm'\n"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.args.back());
    Assembler a;
    Outcome o = run(a, c.args);
    EXPECT_TRUE(o.fatal);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
}

// The expected name is the stored spelling: lower-cased and with '$' dropped. Values are 16-bit
// signed, so 65535 and 0ffffh both read as -1. A suffix or prefix picks the radix: "101b" is 5,
// "17o" and "17Q" are 15, "&FF" is 255. itemfind then checks that the item exists as EQUSYM with
// that value.
TEST(CommandLine, DefinesReadNamesAndNumbersAsTheSourceDoes) {
  struct Case {
    std::string arg, name;
    std::int16_t value;
  };
  const std::string n40(40, 'n');
  const Case cases[] = {
      {"x", "x", 1},  // no value: true to an if
      {"VERSION=0103h", "version", 0x103},
      {"a$b=1$0", "ab", 10},  // '$' is ignored in names and numbers
      {"?q=&FF", "?q", 0xFF},
      {"@q=101b", "@q", 5},
      {"_q=17o", "_q", 15},
      {"q9=17Q", "q9", 15},
      {"q&=99d", "q&", 99},
      {"q=65535", "q", -1},
      {"q=0ffffh", "q", -1},
      {"q=0", "q", 0},
      {"q=" + std::string(199, '0'), "q", 0},  // as long as a number may be
      {n40 + "$=7", n40, 7},                   // 40 characters once '$' is dropped
  };
  for (const Case& c : cases) {
    Assembler a;
    // Each argument is given as a separate word after -D, then a source name, so only the define
    // can cause a refusal.
    Outcome o = run(a, {"quarl", "-D", c.arg, "p"});
    ASSERT_FALSE(o.fatal) << c.arg << ": " << o.err;
    const std::vector<quarl::Define> defined{{c.name, c.value}};
    EXPECT_EQ(a.opt().defines, defined) << c.arg;
    // Defined before pass 1 as an equ is.
    const quarl::Item* it = quarl::itemfind(a, c.name, 0);
    ASSERT_NE(it, nullptr) << c.arg;
    EXPECT_EQ(it->kind(), quarl::EQUSYM) << c.arg;
    EXPECT_EQ(it->value(), c.value) << c.arg;
  }
}

// Each message ends with the whole argument in `...'. The cases cover bad name starts and
// characters, a 41-character name against the 40 allowed, keywords in any case, and values that
// are empty, signed, spaced, out of 16 bits, 200 digits long or not numbers.
TEST(CommandLine, DefinesRefusedWithTheArgument) {
  const std::string name = "Not a name in -D";
  const std::string toolong = "Name too long in -D";
  const std::string reserved = "Reserved word in -D";
  const std::string number = "Not a number in -D";
  struct Case {
    std::string arg, msg;
  };
  const Case cases[] = {
      {"9x", name},
      {"", name},
      {"=1", name},
      {"&x", name},
      {"$x", name},
      {"a-b", name},
      {"a b", name},
      {"a.b=1", name},
      {std::string(41, 'n'), toolong},
      {"ld", reserved},
      {"A=5", reserved},
      {"If", reserved},
      {"v", reserved},  // a non-standard spelling is a keyword too
      {"defb=1", reserved},
      {"x=", number},
      {"x=12g", number},
      {"x=0x1f", number},
      {"x=-1", number},
      {"x=65536", number},   // Value
      {"x=10000h", number},  // Value
      {"x=12ab", number},    // radix 2: Digit
      {"x=1e", number},      // Digit
      {"x=&", number},
      {"x=ffh", number},  // a name
      {"x= 1", number},
      {"x=1=2", number},
      {"x=" + std::string(200, '0'), number},  // longer than the string buffer takes
  };
  for (const Case& c : cases) {
    Assembler a;
    Outcome o = run(a, {"quarl", "-D", c.arg, "p"});
    EXPECT_TRUE(o.fatal) << c.arg;
    EXPECT_EQ(o.err, c.msg + " `" + c.arg + "'\n") << c.arg;
    EXPECT_EQ(o.out, "");
  }

  // x and X=2 clash, so names are compared after lower-casing; the message quotes the second
  // argument, which is the one refused.
  Assembler a;
  Outcome o = run(a, {"quarl", "-D", "x", "-DX=2", "p"});
  EXPECT_TRUE(o.fatal);
  EXPECT_EQ(o.err, "Name defined twice by -D `X=2'\n");
}

TEST(CommandLine, DefinesFillTheItemTableUpToItsLimit) {
  // kItemMax defines fit exactly, and one more is fatal with the item table's own overflow
  // message, so -D names take entries in that table.
  for (int n : {quarl::kItemMax, quarl::kItemMax + 1}) {
    std::vector<std::string> words{"quarl"};
    for (int i = 0; i < n; ++i) words.push_back("-Dn" + std::to_string(i));
    words.push_back("p");
    Assembler a;
    Outcome o = run(a, words);
    EXPECT_EQ(o.fatal, n > quarl::kItemMax) << n;
    EXPECT_EQ(o.err, n > quarl::kItemMax ? "item table overflow\n" : "") << n;
  }
}

// .z is added only when the last path component has no dot; the other names replace that
// component's extension. Both '\\' and '/' end a component, so the dots in "dir.d" or "my.prog"
// are never taken as extensions.
TEST(FileNames, DerivedFromTheArgumentAsTyped) {
  struct Case {
    std::string arg, src, obj, list, tmp;
  };
  const Case cases[] = {
      {"prog", "prog.z", "prog.bin", "prog.lst", "prog.tmp"},
      {"prog.z", "prog.z", "prog.bin", "prog.lst", "prog.tmp"},
      {"a.b", "a.b", "a.bin", "a.lst", "a.tmp"},
      {"a.b.z", "a.b.z", "a.b.bin", "a.b.lst", "a.b.tmp"},
      {"dir.d\\prog", "dir.d\\prog.z", "dir.d\\prog.bin", "dir.d\\prog.lst", "dir.d\\prog.tmp"},
      {"dir\\my.prog\\x", "dir\\my.prog\\x.z", "dir\\my.prog\\x.bin", "dir\\my.prog\\x.lst",
       "dir\\my.prog\\x.tmp"},
      {"dir.d/prog", "dir.d/prog.z", "dir.d/prog.bin", "dir.d/prog.lst", "dir.d/prog.tmp"},
      {".\\x.y/z", ".\\x.y/z.z", ".\\x.y/z.bin", ".\\x.y/z.lst", ".\\x.y/z.tmp"},
  };
  for (const Case& c : cases) {
    Assembler a;
    Outcome o = run(a, {"quarl", c.arg});
    ASSERT_FALSE(o.fatal) << c.arg;
    EXPECT_EQ(a.opt().filearg, c.arg);
    EXPECT_EQ(a.opt().srcname, c.src);
    EXPECT_EQ(a.opt().objname, c.obj);
    EXPECT_EQ(a.opt().listname, c.list);
    EXPECT_EQ(a.opt().tmpname, c.tmp);
  }
}

// addext leaves any name with a dot in its last component alone, even a bare trailing dot as in
// "prog."; setext replaces from that dot, so ".hidden" becomes ".bin" and "" becomes ".bin".
// slashfix turns every '/' into '\\'.
TEST(FileNames, ExtensionHelpers) {
  struct Case {
    std::string name, added, set;
  };
  const Case cases[] = {
      {"prog", "prog.z", "prog.bin"},
      {"prog.z", "prog.z", "prog.bin"},
      {"prog.", "prog.", "prog.bin"},
      {"a.b.z", "a.b.z", "a.b.bin"},
      {"dir.d\\prog", "dir.d\\prog.z", "dir.d\\prog.bin"},
      {"dir.d/prog", "dir.d/prog.z", "dir.d/prog.bin"},
      {".hidden", ".hidden", ".bin"},
      {"", ".z", ".bin"},
  };
  for (const Case& c : cases) {
    std::string added = c.name, set = c.name;
    quarl::addext(added, "z");
    quarl::setext(set, "bin");
    EXPECT_EQ(added, c.added) << c.name;
    EXPECT_EQ(set, c.set) << c.name;
  }
  std::string path = "inc/sub/file.z";
  quarl::slashfix(path);
  EXPECT_EQ(path, "inc\\sub\\file.z");
}

// x takes a value, so after "-bx" the next word "list" becomes optvalue. The scan returns -1 at
// "prog", the first word not starting with '-', and leaves nextarg at 4; the "-s" after it is
// never scanned.
TEST(ScanOpt, StopsAtTheFirstNonOptionAndGroupsLetters) {
  Args args({"quarl", "-bx", "list", "-n", "prog", "-s"});
  quarl::OptScanner s;
  EXPECT_EQ(quarl::scanopt(args.argc(), args.argv(), quarl::kOptString, s), 'b');
  EXPECT_EQ(quarl::scanopt(args.argc(), args.argv(), quarl::kOptString, s), 'x');
  EXPECT_STREQ(s.optvalue, "list");
  EXPECT_EQ(quarl::scanopt(args.argc(), args.argv(), quarl::kOptString, s), 'n');
  EXPECT_EQ(quarl::scanopt(args.argc(), args.argv(), quarl::kOptString, s), -1);
  EXPECT_EQ(s.nextarg, 4);  // "prog" is where the scan stopped
}

// An unknown letter returns '?' and leaves nextarg at argument 1 and nextchar at character 1
// instead of moving past it.
TEST(ScanOpt, UnknownLetterDoesNotMoveOn) {
  Args args({"quarl", "-q"});
  quarl::OptScanner s;
  EXPECT_EQ(quarl::scanopt(args.argc(), args.argv(), quarl::kOptString, s), '?');
  EXPECT_EQ(s.nextarg, 1);
  EXPECT_EQ(s.nextchar, 1);
}

}  // namespace
