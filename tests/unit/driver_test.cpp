#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "driver/assembler.h"
#include "driver/run.h"
#include "output/errors.h"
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

TEST(PassReset, RestoresThePassStartState) {
  Assembler a;
  a.src.backchar = 'x';
  a.src.depth = 2;
  a.src.srcstack[2].lineno = 40;
  a.src.srcstack[0].lineno = 7;
  a.src.linelen = 12;
  a.src.blankcount = 3;  // a last line "\tend\t; done" without a line feed
  a.mac.callseq = 3;
  a.obj.emitlen = 4;
  a.cond.condtop = 3;
  a.cond.condstack[0] = 1;
  a.cond.ifpos = 9;
  a.stmt.loccnt = 0x1234;
  a.obj.objaddr = 0x100;
  a.stmt.phaseon = true;
  a.err.errflags.fill(1);
  a.err.errcounts[0] = 5;
  a.opt.errlist = false;
  a.obj.bytecount = 6;

  quarl::passreset(a);

  EXPECT_EQ(a.src.backchar, -1);
  EXPECT_EQ(a.src.srcstack[2].lineno, 0);  // the current entry only
  EXPECT_EQ(a.src.srcstack[0].lineno, 7);
  EXPECT_EQ(a.src.linelen, 0u);
  EXPECT_EQ(a.src.blankcount, 0);
  EXPECT_EQ(a.mac.callseq, 0);
  EXPECT_EQ(a.obj.emitlen, 0u);
  EXPECT_EQ(a.cond.condtop, 0);
  EXPECT_EQ(a.cond.condstack[0], 0);
  EXPECT_EQ(a.cond.ifpos, 0);
  EXPECT_EQ(a.stmt.loccnt, 0);
  EXPECT_EQ(a.obj.objaddr, 0);
  EXPECT_FALSE(a.stmt.phaseon);
  for (auto f : a.err.errflags) EXPECT_EQ(f, 0);
  // Run-long state carries into pass 2.
  EXPECT_EQ(a.err.errcounts[0], 5);
  EXPECT_FALSE(a.opt.errlist);
  EXPECT_EQ(a.obj.bytecount, 6);
}

void setline(Assembler& a, const char* text) {
  a.src.linelen = std::strlen(text);
  std::memcpy(a.src.linebuf.data(), text, a.src.linelen);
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
    a.list.stream = c.listingisfile ? file.stream() : a.out;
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
  a.list.stream = file.stream();
  a.src.linelen = 5;
  std::memcpy(a.src.linebuf.data(), "ab\0cd", 5);
  EXPECT_THROW(quarl::fatal(a, "m"), FatalExit);
  EXPECT_EQ(file.text(), "ab\n");
}

TEST(RewindSource, PassTwoStartsAtTheMainFileWithIncludesClosed) {
  TempDir dir;
  Assembler a;
  ASSERT_TRUE(quarl::opensource(a, dir.write("main.z", "main\n")));
  for (int i = 1; i <= 2; ++i) {
    quarl::SourceEntry& e = a.src.srcstack[i];
    ASSERT_TRUE(e.file.open(dir.write("inc" + std::to_string(i) + ".z", "inc\n")));
    e.name = "inc";
    e.lineno = 1;
  }
  // main was unlisted when it included inc1; inc1 was listed when it
  // included inc2, and inc2 is unlisted under -i.
  a.src.srcstack[0].listoffmark = true;
  a.src.depth = 2;
  a.src.listoff = true;
  while (a.src.srcstack[0].file.get() != -1) {
  }

  quarl::rewindsource(a);

  EXPECT_EQ(a.src.depth, 0);
  EXPECT_TRUE(a.src.listoff);  // main's own state comes back
  EXPECT_FALSE(a.src.srcstack[0].listoffmark);
  EXPECT_FALSE(a.src.srcstack[1].file.isopen());
  EXPECT_FALSE(a.src.srcstack[2].file.isopen());
  EXPECT_EQ(a.src.srcstack[0].file.get(), 'm');
}

TEST(RewindSource, ListingStateOfTheMainFileIsRestoredWhenItWasListed) {
  TempDir dir;
  Assembler a;
  ASSERT_TRUE(quarl::opensource(a, dir.write("main.z", "main\n")));
  ASSERT_TRUE(a.src.srcstack[1].file.open(dir.write("inc.z", "x\n")));
  a.src.depth = 1;
  a.src.listoff = true;  // set by -i on entering inc.z
  quarl::rewindsource(a);
  EXPECT_FALSE(a.src.listoff);
}

}  // namespace
