#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "diagnostics/errors.h"
#include "source/cond.h"
#include "parser/statements.h"
#include "platform/clock.h"
#include "support.h"

using quarl::Assembler;
using quarl::FatalExit;
using quarltest::Capture;
using quarltest::TempDir;

namespace {

TEST(Timestamp, TwentyFourCharactersWithZeroPaddedDay) {
  struct Case {
    const char* epoch;
    const char* text;
  };
  const Case cases[] = {
      {"0", "Thu Jan 01 00:00:00 1970"},
      {"795171900", "Tue Mar 14 09:05:00 1995"},
      {"1796929199", "Thu Dec 10 18:59:59 2026"},
  };
  for (const Case& c : cases) {
    std::tm when{};
    ASSERT_EQ(quarl::readclock(c.epoch, when), quarl::ClockStatus::ok);
    char text[25];
    quarl::timestamp(when, text);
    EXPECT_STREQ(text, c.text);
  }
}

// Pass 1 may end in the middle of things: a character pushed back, a line
// half read, bytes of a statement cut short, flags raised. Pass 2's first
// line must still be read, numbered, listed and flagged as it would be
// from a clean start.
TEST(PassStart, PassTwosFirstLineOwesNothingToWherePassOneStopped) {
  quarltest::StatementFixture f("\tnop\n\tdefb 7\n", 0);
  f.readline();
  for (int c = quarl::srcgetc(f.a); c != '\n'; c = quarl::srcgetc(f.a)) {
  }
  quarl::pushback(f.a.src, '\n');  // as the lexer leaves the newline after "7"
  f.bytes({1, 2});
  f.raise({quarl::ErrV});

  f.a.pass2 = 1;
  quarl::rewindsource(f.a.src);
  quarl::passreset(f.a);
  f.readline();
  f.bytes({0});
  quarl::listcode(f.a, f.a.stmt.loccnt());

  EXPECT_EQ(f.out.text(), "   1:\t0000  00      \t\tnop\n");
  EXPECT_EQ(f.err.text(), "");
  EXPECT_EQ(f.a.stmt.loccnt(), 1);
}

// Whatever condition stack and replay position a pass ends with, the next
// one begins at the base level, assembling, and pass 2 replays pass 1's
// outcomes from the first if on.
TEST(PassStart, ConditionsStartAtTheBaseAndReplayFromTheFirstIf) {
  namespace pa = quarl::parseractions;
  quarltest::StatementFixture f("\tif 1\n\tif 0\n", 0);
  auto ifline = [&f](std::int16_t v) {
    f.readline();
    pa::ifstmt(f.a, pa::exprnum(v));
  };
  ifline(1);
  ifline(0);  // pass 1 stops skipping, two levels deep
  ASSERT_TRUE(quarl::skipping(f.a.cond));

  f.a.pass2 = 1;
  quarl::passreset(f.a);
  EXPECT_FALSE(quarl::skipping(f.a.cond));
  ifline(1);
  ifline(0);  // pass 2 stops as pass 1 did
  quarl::passreset(f.a);
  EXPECT_FALSE(quarl::skipping(f.a.cond));
  ifline(1);  // the first outcome again: no Phase error
  EXPECT_FALSE(quarl::skipping(f.a.cond));
  EXPECT_EQ(f.err.text(), "");
}

void setline(Assembler& a, const char* text) {
  quarl::TestPeer::linelen(a.src) = std::strlen(text);
  std::memcpy(quarl::TestPeer::linebuf(a.src).data(), text, a.src.linelen());
}

struct FatalCase {
  const char* what;
  bool listingisfile;
  std::function<void(Assembler&)> call;
  std::string listing, err;
};

TEST(Fatal, WritesWhatEachKindOwesThenEndsTheRun) {
  const FatalCase cases[] = {
      {"fatal to a file", true, [](Assembler& a) { quarl::fatal(a, "line buffer overflow"); },
       "\tld a,(ix\n", "line buffer overflow\n"},
      {"fatal to stdout", false, [](Assembler& a) { quarl::fatal(a, "item table overflow"); },
       "\tld a,(ix\n", "item table overflow\n"},
      {"fatalname to a file", true,
       [](Assembler& a) { quarl::fatalname(a, "Cannot open include file", "inc\\x.z"); },
       "\tld a,(ix\n", "Cannot open include file `inc\\x.z'\n"},
      {"fatalname to stdout", false,
       [](Assembler& a) { quarl::fatalname(a, "Cannot open source file", "x.z"); }, "",
       "Cannot open source file `x.z'\n"},
      {"fatalmsg", true,
       [](Assembler& a) { quarl::fatalmsg(a, "Unknown option or missing argument"); }, "",
       "Unknown option or missing argument\n"},
  };
  for (const FatalCase& c : cases) {
    Capture out, err, file;
    Assembler a;
    a.out = out.stream();
    a.errout = err.stream();
    quarl::setliststream(a.list, c.listingisfile ? file.stream() : a.out);
    setline(a, "\tld a,(ix");
    EXPECT_THROW(c.call(a), FatalExit) << c.what;
    EXPECT_EQ((c.listingisfile ? file : out).text(), c.listing) << c.what;
    EXPECT_EQ(err.text(), c.err) << c.what;
  }
}

TEST(Fatal, LineTextStopsAtANul) {
  Capture file, err;
  Assembler a;
  a.errout = err.stream();
  quarl::setliststream(a.list, file.stream());
  for (char c : std::string_view("ab\0cd", 5)) quarl::lineput(a, c);
  EXPECT_THROW(quarl::fatal(a, "m"), FatalExit);
  EXPECT_EQ(file.text(), "ab\n");
}

TEST(RewindSource, PassTwoStartsAtTheMainFileWithIncludesClosed) {
  quarltest::SourceFixture f("main\n");
  Assembler& a = f.a;
  for (int i = 1; i <= 2; ++i) {
    quarl::SourceEntry& e = quarl::TestPeer::srcstack(a.src)[i];
    ASSERT_TRUE(e.file.open(f.files.openread(f.put("inc" + std::to_string(i) + ".z", "inc\n"))));
    e.name = "inc";
    e.lineno = 1;
  }
  // main was unlisted when it included inc1; inc1 was listed when it
  // included inc2, and inc2 is unlisted under -i.
  quarl::TestPeer::srcstack(a.src)[0].listoffmark = true;
  quarl::TestPeer::depth(a.src) = 2;
  quarl::setlistoff(a.src, true);
  while (quarl::TestPeer::srcstack(a.src)[0].file.get() != -1) {
  }

  quarl::rewindsource(a.src);

  EXPECT_EQ(a.src.depth(), 0);
  EXPECT_TRUE(a.src.listoff());  // main's own state comes back
  EXPECT_FALSE(quarl::TestPeer::srcstack(a.src)[0].listoffmark);
  EXPECT_FALSE(quarl::TestPeer::srcstack(a.src)[1].file.isopen());
  EXPECT_FALSE(quarl::TestPeer::srcstack(a.src)[2].file.isopen());
  EXPECT_EQ(quarl::TestPeer::srcstack(a.src)[0].file.get(), 'm');
}

TEST(RewindSource, ListingStateOfTheMainFileIsRestoredWhenItWasListed) {
  quarltest::SourceFixture f("main\n");
  Assembler& a = f.a;
  ASSERT_TRUE(quarl::TestPeer::srcstack(a.src)[1].file.open(f.files.openread(f.put("inc.z", "x\n"))));
  quarl::TestPeer::depth(a.src) = 1;
  quarl::setlistoff(a.src, true);  // set by -i on entering inc.z
  quarl::rewindsource(a.src);
  EXPECT_FALSE(a.src.listoff());
}

// -o and -x may name a file that pass 1 reads (an include file, an rsym
// file). Such a run is refused by the output's name, and leaves every file
// as it found it: the input intact, an output it had created removed, an
// older output untouched.
TEST(Outputs, AnOutputThatIsAnInputIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::vector<std::string> opts;
    std::string extra;  // source lines before the end
    int status;
    std::string err;
    std::optional<std::string> bin, lst;  // t.bin and t.lst afterwards; none: absent
    bool oldlisting;                      // t.lst exists before the run
  };
  const std::string amsdos =
      std::string(1, '\0') + "FILENAMEBIN" + std::string(6, '\0') + "\x02" + std::string(2, '\0') +
      std::string(3, '\0') + "\x02" + std::string(3, '\0') + std::string(36, '\0') + "\x02" +
      std::string(2, '\0') + "\x20\x03" + std::string(59, '\0') + "\x02\x01\x1a";
  const std::optional<std::string> none;
  const Case cases[] = {
      {"-o names the include", {"-o", "inc.z"}, "", 1, "Cannot create binary file `inc.z'\n", none,
       none, false},
      {"-x names the include", {"-x", "inc.z"}, "", 1, "Cannot create list file `inc.z'\n", none,
       none, false},
      {"-o names the rsym file", {"-o", "r.sym"}, "", 1, "Cannot create binary file `r.sym'\n",
       none, none, false},
      {"-x names the rsym file", {"-x", "r.sym"}, "", 1, "Cannot create list file `r.sym'\n", none,
       none, false},
      {"an older listing stays", {"-o", "inc.z"}, "", 1, "Cannot create binary file `inc.z'\n",
       none, "old listing\n", true},
      {"listing on standard output", {"-x", "-", "-o", "inc.z"}, "", 1,
       "Cannot create binary file `inc.z'\n", none, none, false},
      {"a fatal end in pass 1 after the include", {"-o", "inc.z"},
       "; " + std::string(248, 'x') + "\n", 1, "line buffer overflow\n", none, none, false},
      {"devices are no files to keep", {"-o", "/dev/null", "-x", "/dev/null"}, "", 0, "", none,
       none, false},
      {"outputs that are no inputs", {"-l", "-e"}, "", 0, "", std::string("\x02\x01", 2), none,
       false},
      {"the AMSDOS header is reserved and filled", {"-A", "-l", "-e"}, "", 0, "", amsdos, none,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string src = "\tinclude\tinc.z\n\trsym\tr.sym\n\tdefb\t1\n" + c.extra + "\tend\n";
    quarltest::Run run;
    run.put("inc.z", "\tdefb\t2\n").put("r.sym", "not a symbol file\n").put("t.z", src);
    if (c.oldlisting) run.put("t.lst", "old listing\n");
    std::vector<std::string> args = c.opts;
    args.push_back("t");
    run.withhost().run(args);  // /dev/null is the host's

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.text(), c.err);
    EXPECT_EQ(run.out.text(), "");
    EXPECT_EQ(run.file("inc.z"), "\tdefb\t2\n");
    EXPECT_EQ(run.file("r.sym"), "not a symbol file\n");
    EXPECT_EQ(run.file("t.z"), src);
    EXPECT_EQ(run.file("t.bin"), c.bin);
    EXPECT_EQ(run.file("t.lst"), c.lst);
  }
}

// Pass 2 can read an input that pass 1 did not. Pass 1 refuses the first
// definition line of twice (its string runs off the line) and skips its
// body, so the call after it is no call yet and the second definition line
// is the definition; pass 2 takes the first line for the stored
// definition, so the call expands the body with the include. An output
// that is such an input is refused once pass 2 is over, and every file is
// left as the run found it.
const std::string kPassTwoInclude =
    "\tnop\ntwice\tmacro\t\"\n\tendm\n\ttwice\ntwice\tmacro\n\tinclude\tinc.z\n\tendm\n";
const std::string kPassOneErrors =
    "statement error\nt.z:2: Balance error\nt.z:2: Format error\nstatement error\nt.z:4: Format "
    "error\n";
// Pass 2 meets the second definition line of twice when it knows twice.
const std::string kPassTwoMultDef = "t.z:5: Mult. def. error\n";
const std::string kOverflow = "; " + std::string(248, 'x') + "\n";  // a fatal line

TEST(Outputs, AnInputOnlyPassTwoReadsIsRefusedToo) {
  struct Case {
    const char* what;
    std::vector<std::string> opts;
    std::string inc;  // what inc.z holds
    std::string err;
    std::optional<std::string> bin, lst;  // t.bin and t.lst afterwards; none: absent
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {"-o names it",
       {"-o", "inc.z"},
       "\tdefb\t2\n",
       kPassTwoMultDef + "Cannot create binary file `inc.z'\n",
       none,
       none},
      {"-x names it",
       {"-x", "inc.z"},
       "\tdefb\t2\n",
       kPassTwoMultDef + "Cannot create list file `inc.z'\n",
       none,
       none},
      {"older files stay",
       {"-x", "inc.z"},
       "\tdefb\t2\n",
       kPassTwoMultDef + "Cannot create list file `inc.z'\n",
       "older object\n",
       "older listing\n"},
      {"a fatal end in pass 2 inside it",
       {"-o", "inc.z"},
       "\tdefb\t2\n" + kOverflow,
       "line buffer overflow\n",
       none,
       none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quarltest::Run run;
    run.put("inc.z", c.inc).put("t.z", kPassTwoInclude);
    if (c.bin) run.put("t.bin", *c.bin);
    if (c.lst) run.put("t.lst", *c.lst);
    std::vector<std::string> args = c.opts;
    args.push_back("t");
    run.run(args);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.text(), kPassOneErrors + c.err);
    EXPECT_EQ(run.file("inc.z"), c.inc);
    EXPECT_EQ(run.file("t.z"), kPassTwoInclude);
    EXPECT_EQ(run.file("t.bin"), c.bin);
    EXPECT_EQ(run.file("t.lst"), c.lst);
  }
}

// Pass 2 writes the object and listing aside and the files get them at the
// end: a file that held more before ends up exactly as a fresh run leaves
// it, also after a fatal end in pass 2 and with the AMSDOS header written
// last.
TEST(Outputs, OlderOutputsAreReplacedWhole) {
  struct Case {
    const char* what;
    std::vector<std::string> opts;
    std::string inc;
    const char* object;  // the object's name
  };
  const Case cases[] = {
      {"binary", {}, "\tdefb\t2\n", "t.bin"},
      {"AMSDOS", {"-A"}, "\tdefb\t2\n", "t.bin"},
      {"Intel hex", {"-h"}, "\tdefb\t2\n", "t.hex"},
      {"a fatal end in pass 2", {}, "\tdefb\t2\n" + kOverflow, "t.bin"},
  };
  const std::string older(300, '#');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.opts;
    args.push_back("t");
    quarltest::Run fresh, again;
    for (quarltest::Run* r : {&fresh, &again}) r->put("inc.z", c.inc).put("t.z", kPassTwoInclude);
    again.put(c.object, older).put("t.lst", older);
    fresh.run(args);
    again.run(args);

    EXPECT_EQ(again.status, fresh.status);
    EXPECT_EQ(again.err.text(), fresh.err.text());
    ASSERT_TRUE(fresh.file(c.object) && fresh.file("t.lst"));
    EXPECT_EQ(again.file(c.object), fresh.file(c.object));
    EXPECT_EQ(again.file("t.lst"), fresh.file("t.lst"));
    if (fresh.status == 0) {
      EXPECT_NE(fresh.file("t.lst")->find("include\tinc.z"), std::string::npos);
    }
  }
  quarltest::Run run;
  run.put("inc.z", "\tdefb\t2\n").put("t.z", kPassTwoInclude).put("t.bin", older);
  // nop; the call of twice in pass 2, its body the include.
  EXPECT_EQ(run.run({"t"}), 1);
  EXPECT_EQ(run.file("t.bin"), std::string("\x00\x02", 2));
}

// A run writes its outputs over older, longer files: each ends up byte for
// byte as a fresh run leaves it, in memory and on the host. A fatal end
// leaves the files it did not reach as they were.
TEST(Outputs, OlderFilesAreReplacedByExactlyTheNewOnes) {
  struct Case {
    const char* what;
    std::vector<std::string> opts;
    std::string tail;  // after the lines that write and include
    const char* object;
    std::size_t size;  // of the object
  };
  // The image: 01 02 03, the include's 04, last's address 0004.
  const Case cases[] = {
      {"binary", {}, "", "t.bin", 6},
      {"AMSDOS", {"-A"}, "", "t.bin", 128 + 6 + 1},  // header, image, Ctrl-Z
      {"Intel hex", {"-h"}, "", "t.hex", sizeof ":06000000010203040400EC\n:0000000000\n" - 1},
      {"a fatal end in pass 1", {"-A"}, kOverflow, "t.bin", 128},  // the header's room
  };
  const std::string older(3000, '#');
  for (bool host : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (host ? " on the host" : " in memory"));
      TempDir dir;
      auto name = [&](const std::string& n) { return host ? dir.file(n) : n; };
      const std::string source = "\tdefb\t1,2,3\n\twsym\t" + name("t.sym") +
                                 "\n\tinclude\tinc.z\nlast:\tdefw\tlast\n" + c.tail;
      std::vector<std::string> args = c.opts;
      for (std::string opt : {"-o", "-x", "--MD"}) {
        args.push_back(opt);
        args.push_back(name(opt == "-o" ? c.object : opt == "-x" ? "t.lst" : "t.d"));
      }
      args.push_back("t");
      const std::vector<std::string> outputs = {c.object, "t.lst", "t.sym", "t.d"};
      auto files = [&](quarltest::Run& r) {
        std::vector<std::optional<std::string>> got;
        for (const std::string& o : outputs) {
          if (!host)
            got.push_back(r.file(o));
          else if (std::filesystem::exists(name(o)))
            got.push_back(quarltest::readfile(name(o)));
          else
            got.push_back(std::nullopt);
        }
        return got;
      };

      quarltest::Run fresh;
      fresh.put("inc.z", "\tdefb\t4\n").put("t.z", source).withhost().run(args);
      fresh.file(c.object);  // closes what a fatal end left open
      const auto want = files(fresh);
      for (const std::string& o : outputs) {
        if (host)
          dir.write(o, older);
        else
          fresh.put(o, older);
      }
      quarltest::Run again;
      again.put("inc.z", "\tdefb\t4\n").put("t.z", source);
      for (const std::string& o : outputs)
        if (!host) again.put(o, older);
      again.withhost().run(args);
      again.file(c.object);

      EXPECT_EQ(again.status, fresh.status);
      EXPECT_EQ(again.err.text(), fresh.err.text());
      const auto got = files(again);
      ASSERT_TRUE(want[0] && want[1]);
      EXPECT_EQ(want[0]->size(), c.size);
      for (std::size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(outputs[i]);
        ASSERT_TRUE(got[i]);
        if (want[i]) {
          EXPECT_LT(want[i]->size(), older.size());
          EXPECT_EQ(*got[i], *want[i]);
        } else {
          EXPECT_EQ(*got[i], older);
        }
      }
    }
  }
}

// Memory files whose outputs of one name lose every write, as on a full
// disk.
class FullFor final : public quarltest::MemoryFilesBut {
 public:
  FullFor(quarl::MemoryFiles& m, std::string full) : MemoryFilesBut(m), full_(std::move(full)) {}
  quarl::OutputFile create(std::string_view name) override {
    quarl::OutputFile out = memory_.create(name);
    if (name != full_ || !out) return out;
    // A stream that takes no byte; were the name replaced all the same, it
    // would hold a torn file.
    static char none[1];
    quarl::FilePtr lost(fmemopen(none, sizeof none, "r"));
    struct Torn final : quarl::OutputFile::Place {
      quarl::MemoryFiles& memory;
      std::string name;
      Torn(quarl::MemoryFiles& m, std::string n) : memory(m), name(std::move(n)) {}
      bool replace(std::FILE*) override {
        memory.put(name, "torn");
        return true;
      }
    };
    return quarl::OutputFile(std::move(lost), std::make_unique<Torn>(memory_, full_),
                             out.target());
  }

 private:
  std::string full_;
};

// An output that lost a write is reported, fails the run and keeps the
// older file; the other outputs are written.
TEST(Outputs, AFailedWriteKeepsTheOlderFile) {
  struct Case {
    const char* full;
    const char* message;
  };
  const Case cases[] = {
      {"t.bin", "Cannot write binary file `t.bin'\n"},
      {"t.lst", "Cannot write list file `t.lst'\n"},
      {"t.sym", "Cannot write symbol file `t.sym'\n"},
      {"t.d", "Cannot write dependency file `t.d'\n"},
  };
  const std::string older = "the older file\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    quarltest::Run run;
    FullFor files(run.files, c.full);
    run.a.files = &files;
    run.put("t.z", "\tdefb\t1\n\twsym\tt.sym\n\tend\n");
    for (const char* o : {"t.bin", "t.lst", "t.sym", "t.d"}) run.put(o, older);
    EXPECT_EQ(run.run({"--MD", "t.d", "t"}), 1);
    EXPECT_EQ(run.err.text(), c.message);
    for (const char* o : {"t.bin", "t.lst", "t.sym", "t.d"}) {
      SCOPED_TRACE(o);
      if (std::string(o) == c.full)
        EXPECT_EQ(run.file(o), older);
      else
        EXPECT_NE(run.file(o), older);
    }
  }
}

std::string dosname(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// A directory, or a file whose first read fails, is refused as the file
// that cannot be opened; for the source, before any output is created.
TEST(Inputs, AFileThatCannotBeReadCannotBeOpened) {
  struct Case {
    const char* what;
    const char* name;  // of the source, or of the include file
    bool include;
    bool linux;  // the file is Linux's own
  };
  const Case cases[] = {
      {"a directory as the source", "src.z", false, false},
      {"a directory as an include file", "sub.z", true, false},
      {"an include file whose read fails", "/proc/self/mem", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.linux && !std::filesystem::exists(c.name)) continue;
    TempDir dir;  // the host's: real directories where files are expected
    std::filesystem::create_directory(dir.file("src.z"));
    std::filesystem::create_directory(dir.file("sub.z"));
    const std::string name = c.linux ? c.name : dir.file(c.name);
    std::string arg = dir.file("src");
    if (c.include) arg = dir.write("t.z", "\tinclude\t" + name + "\n\tend\n");

    quarltest::Run run;
    run.withhost().run({"-b", "-l", arg});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.text(), c.include ? "Cannot open include file `" + dosname(name) + "'\n"
                                        : "Cannot open source file `" + name + "'\n");
    EXPECT_EQ(run.out.text(), "");
    if (!c.include) {
      quarltest::Run listed;  // with an object and a listing file
      listed.withhost().run({arg});
      EXPECT_EQ(listed.status, 1);
      EXPECT_EQ(listed.err.text(), "Cannot open source file `" + name + "'\n");
      EXPECT_FALSE(std::filesystem::exists(dir.file("src.bin")));
      EXPECT_FALSE(std::filesystem::exists(dir.file("src.lst")));
    }
  }
}

TEST(Inputs, AnIncludeFileWhoseReadFailsLaterEndsTheRun) {
  quarltest::SourceFixture f("main\n");
  quarltest::MemoryAndHost files(f.files);
  f.a.files = &files;
  TempDir dir;  // the host's: the read is made to fail through the file's descriptor
  const std::string inc = dir.write("big.z", std::string(quarl::TextReader::kBufferSize + 10, ' '));
  quarl::pushsource(f.a, inc);
  EXPECT_EQ(quarl::srcgetc(f.a), ' ');
  // From here on each read of the file fails (EISDIR).
  std::filesystem::create_directory(dir.file("d"));
  int d = ::open(dir.file("d").c_str(), O_RDONLY);
  ASSERT_GE(d, 0);
  ASSERT_GE(::dup2(d, fileno(f.a.src.current().file.stream())), 0);
  ::close(d);
  try {
    // The rest of the first block, then the failing read: never the end.
    for (std::size_t i = 1; i < quarl::TextReader::kBufferSize; ++i) {
      quarl::endline(f.a.src);  // as the end of each statement would
      ASSERT_EQ(quarl::srcgetc(f.a), ' ');
    }
    quarl::srcgetc(f.a);
    ADD_FAILURE() << "the failed read was taken for data or an end";
  } catch (const FatalExit&) {
  }
  EXPECT_EQ(f.err.text(), "Cannot read include file `" + dosname(inc) + "'\n");
}

// Whatever state pass 1 ends in, pass 2 starts where pass 1 started: its
// listing and object are those of the source read from a clean start.
TEST(PassStart, PassTwoIsNotSteeredByTheStatePassOneEndedIn) {
  struct Case {
    const char* what;
    std::vector<std::string> opts;
    std::string source;
    bool whole;           // listing is all of it, else only how it starts
    std::string listing;  // standard output up to the first empty line
    std::string err;
    int status;
    const char* objname;  // the object file to read; null: none
    std::string object;
  };
  const Case cases[] = {
      {"a phase still open, the counter past 8000h",
       {"-b"},
       "\tnop\n\tphase 8000h\n\tnop\n\tend\n",
       true,
       "   1:\t0000  00      \t\tnop\n"
       "   2:\t8000          \t\tphase 8000h\n"
       "   3:\t8000  00      \t\tnop\n"
       "   4:\t8001          \t\tend\n",
       "",
       0,
       nullptr,
       ""},
      {"a stray else skipping the rest, end included",
       {"-b"},
       "\tdefb 1\n\telse\n\tend\n",
       false,
       "   1:\t0000  01      \t\tdefb 1\n"
       "   2:\t\t\t\telse\n",
       "",
       0,
       nullptr,
       ""},
      {"a flag pass 1 does not report",
       {"-b"},
       "\tnop\n\tdefb 300\n\tend\n",
       true,
       "   1:\t0000  00      \t\tnop\n"
       "   2:\t0001  2C      \t\tdefb 300\n"
       "*** Value error ***\n"
       "   3:\t0002          \t\tend\n",
       "t.z:2: Value error\n",
       1,
       nullptr,
       ""},
      {"blanks of a last line without a line feed: and stays an instruction",
       {"-b"},
       "x:and 1\n\tend\t; done",
       false,
       "   1:\t0000  E601    \tx:and 1\n",
       "",
       0,
       nullptr,
       ""},
      {"the binary image begun: the first org only places it",
       {},
       "\torg 100h\n\tdefb 1\n\tend\n",
       true,
       "   1:\t0100          \t\torg 100h\n"
       "   2:\t0100  01      \t\tdefb 1\n"
       "   3:\t0101          \t\tend\n",
       "",
       0,
       "t.bin",
       "\x01"},
      {"the object address left at 100h",
       {"-h"},
       "\tdefb 1\n\torg 100h\n\tdefb 2\n\tend\n",
       true,
       "   1:\t0000  01      \t\tdefb 1\n"
       "   2:\t0100          \t\torg 100h\n"
       "   3:\t0100  02      \t\tdefb 2\n"
       "   4:\t0101          \t\tend\n",
       "",
       0,
       "t.hex",
       ":0100000001FE\n:0101000002FC\n:0000000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.opts;
    args.insert(args.end(), {"-x", "-", "t"});

    quarltest::Run run(c.source, args);
    const std::string out = run.out.text();
    if (c.whole) {
      EXPECT_EQ(out.substr(0, out.find("\n\n") + 1), c.listing);
      EXPECT_EQ(run.err.text(), c.err);
      EXPECT_EQ(run.status, c.status);
    } else {
      EXPECT_EQ(out.substr(0, c.listing.size()), c.listing);
    }
    if (c.objname) {
      EXPECT_EQ(run.file(c.objname), c.object);
    }
  }
}


// The files a whole run leaves, and where the listing goes, by the command
// line: the names are the file argument as typed with its extension set
// ("a.b" reads a.b and writes a.bin; '\' separates directories), -o and -x
// replace them, "-x -" and -l send the listing to standard output (-l only
// the statistics), -b writes no object, and of -A and -h the later wins.
TEST(FileNames, ARunLeavesItsFilesUnderTheNamesTheCommandLineGives) {
  const std::string source = "start:\tnop\n\tend\n";
  const std::string lines =
      "   1:\t0000  00      \tstart:\tnop\n"
      "   2:\t0001          \t\tend\n";
  auto statistics = [](const char* bytes) {
    return std::string("\n\n\nStatistics:\n\n     1\tsymbol\n") + bytes + "\n";
  };
  const std::string symbols = "\n\n\nSymbol Table:\n\nstart              0+    \n";
  const std::string listing = lines + statistics("     1\tbyte") + symbols;

  const std::string binary("\0", 1);
  const std::string hex = ":0100000000FF\n:0000000000\n";
  // The 128-byte AMSDOS header (type 2, length 1 in both length fields,
  // the checksum of bytes 0 to 66 at 67), the byte, and one 1Ah.
  std::string amsdos(128, '\0');
  amsdos.replace(1, 11, "FILENAMEBIN");
  amsdos[18] = 2;
  amsdos[24] = 1;
  amsdos[64] = 1;
  unsigned sum = 0;
  for (int i = 0; i < 67; ++i) sum += static_cast<unsigned char>(amsdos[i]);
  amsdos[67] = static_cast<char>(sum & 0xFF);
  amsdos[68] = static_cast<char>(sum >> 8);
  amsdos += std::string("\0\x1A", 2);

  struct Case {
    std::vector<std::string> args;
    std::string source;  // the name the source is stored under
    std::map<std::string, std::string> outputs;
    std::string out;
  };
  const Case cases[] = {
      {{"prog"}, "prog.z", {{"prog.bin", binary}, {"prog.lst", listing}}, ""},
      {{"prog.z"}, "prog.z", {{"prog.bin", binary}, {"prog.lst", listing}}, ""},
      {{"a.b"}, "a.b", {{"a.bin", binary}, {"a.lst", listing}}, ""},
      {{"dir\\my.prog\\x"},
       "dir/my.prog/x.z",
       {{"dir/my.prog/x.bin", binary}, {"dir/my.prog/x.lst", listing}},
       ""},
      {{"-A", "-h", "prog"}, "prog.z", {{"prog.hex", hex}, {"prog.lst", listing}}, ""},
      {{"-h", "-A", "prog"}, "prog.z", {{"prog.bin", amsdos}, {"prog.lst", listing}}, ""},
      {{"-b", "-h", "prog"},
       "prog.z",
       {{"prog.lst", lines + statistics("     0\tbytes") + symbols}},
       ""},
      {{"-o", "-", "prog"}, "prog.z", {{"-", binary}, {"prog.lst", listing}}, ""},
      {{"-ofoo", "bar", "prog"}, "prog.z", {{"bar", binary}, {"prog.lst", listing}}, ""},
      {{"-x", "out", "prog"}, "prog.z", {{"prog.bin", binary}, {"out", listing}}, ""},
      {{"-x", "-", "prog"}, "prog.z", {{"prog.bin", binary}}, listing},
      {{"-l", "prog"}, "prog.z", {{"prog.bin", binary}}, statistics("     1\tbyte")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    quarltest::Run run;
    run.put(c.source, source).run(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.text(), "");
    EXPECT_EQ(run.out.text(), c.out);

    std::vector<std::string> expected = {c.source};
    for (const auto& [name, bytes] : c.outputs) {
      expected.push_back(name);
      EXPECT_EQ(run.file(name), bytes) << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(run.files.names(), expected);
    EXPECT_EQ(run.file(c.source), source);
  }
}

// The debugger's files are outputs like the object: refused on an input
// or on another output, and then every output keeps what it held; after
// a failed write, a name no line map can hold, a fatal end or with no
// object, they keep what they held while the run's other files are
// written as usual.
TEST(DebugFiles, RefusedFailedOrCutShortTheyKeepTheOlderFile) {
  struct Case {
    const char* what;
    std::vector<std::string> opts;
    std::string tail;        // source lines before the end
    const char* full;        // an output that loses every write, or null
    int status;
    std::string err;
    bool written;            // t.bin and t.lst are the run's, not the older ones
    bool symkept, sldkept;   // t.sym and t.sld keep the older file
  };
  const std::string older = "the older file\n";
  const Case cases[] = {
      {"--sym names the include", {"--sym", "inc.z", "--sld", "t.sld"}, "", nullptr, 1,
       "Cannot create symbol file `inc.z'\n", false, true, true},
      {"--sld names the include", {"--sym", "t.sym", "--sld", "inc.z"}, "", nullptr, 1,
       "Cannot create line map file `inc.z'\n", false, true, true},
      {"--sld names the symbol file", {"--sym", "t.sym", "--sld", "t.sym"}, "", nullptr, 1,
       "Cannot create line map file `t.sym'\n", false, true, true},
      {"--sym names the object", {"--sym", "t.bin", "--sld", "t.sld"}, "", nullptr, 1,
       "Cannot create symbol file `t.bin'\n", false, true, true},
      {"the symbol file loses its writes", {"--sym", "t.sym", "--sld", "t.sld"}, "", "t.sym", 1,
       "Cannot write symbol file `t.sym'\n", true, true, false},
      {"the line map loses its writes", {"--sym", "t.sym", "--sld", "t.sld"}, "", "t.sld", 1,
       "Cannot write line map file `t.sld'\n", true, false, true},
      {"a path no field can hold", {"--sym", "t.sym", "--sld", "t.sld"},
       "\tinclude\tx|y.z\n", nullptr, 1, "Cannot name in a line map `x|y.z'\n", true, false, true},
      {"a fatal end in pass 2", {"--sym", "t.sym", "--sld", "t.sld"},
       "\tif\tlate\n; " + std::string(248, 'x') + "\n\tendif\nlate\tequ\t1\n", nullptr, 1,
       "line buffer overflow\n", true, true, true},
      {"no object", {"-b", "--sym", "t.sym", "--sld", "t.sld"}, "", nullptr, 0, "", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string src = "\tinclude\tinc.z\nhere:\tdefb\t1\n" + c.tail + "\tend\n";
    quarltest::Run run;
    FullFor files(run.files, c.full ? c.full : "");
    run.a.files = &files;
    run.put("inc.z", "\tdefb\t2\n").put("x|y.z", "\tnop\n").put("t.z", src);
    for (const char* o : {"t.bin", "t.lst", "t.sym", "t.sld"}) run.put(o, older);
    std::vector<std::string> args = c.opts;
    args.push_back("t");
    EXPECT_EQ(run.run(args), c.status);
    EXPECT_EQ(run.err.text(), c.err);
    EXPECT_EQ(run.file("inc.z"), "\tdefb\t2\n");
    EXPECT_EQ(run.file("t.z"), src);
    EXPECT_EQ(run.file("t.sym") == older, c.symkept);
    EXPECT_EQ(run.file("t.sld") == older, c.sldkept);
    EXPECT_EQ(run.file("t.lst") != older, c.written);
    const bool object = std::find(c.opts.begin(), c.opts.end(), "-b") == c.opts.end();
    EXPECT_EQ(run.file("t.bin") != older, c.written && object);
  }
}

// The make rule names the debugger's files beside the object: they are
// made from the same inputs. One written in place is no file to name; the
// wsym file may not write over them.
TEST(DebugFiles, TheMakeRuleNamesThemAndWsymSparesThem) {
  quarltest::Run r;
  r.put("inc.z", "\tdefb\t2\n").put("t.z", "\tinclude\tinc.z\n\twsym\tt.sym\n\tend\n");
  EXPECT_EQ(r.withhost().run({"-l", "-e", "--MD", "t.d", "--sym", "t.sym", "--sld", "t.sld", "t"}),
            1);
  EXPECT_EQ(r.err.text(), "Cannot create symbol file `t.sym'\n");  // the wsym statement's
  EXPECT_EQ(r.bytes("t.d"), "t.bin t.sym t.sld: t.z inc.z\n");
  EXPECT_EQ(r.bytes("t.sym"), "");  // no symbol: the equ layout's empty file

  quarltest::Run inplace;
  inplace.put("t.z", "\tdefb\t2\n\tend\n");
  EXPECT_EQ(inplace.withhost().run({"-l", "--MD", "t.d", "--sym", "/dev/null", "--sld", "t.sld", "t"}),
            0);
  EXPECT_EQ(inplace.bytes("t.d"), "t.bin t.sld: t.z\n");
}

}  // namespace
