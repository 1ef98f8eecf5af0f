#include <gtest/gtest.h>

#include <string>

#include "source/layer.h"
#include "source/source.h"
#include "peer.h"
#include "sourcelayer.h"

using quarl::FatalExit;
using SourceFixture = quarltest::SourceLayerFixture;
using quarltest::readn;

namespace {

// Reads n lines, emptying the line buffer after each as the listing does.
void readlines(quarl::SourceLayer& a, int n) {
  for (int i = 0; i < n;) {
    if (quarl::srcgetc(a) == '\n') {
      ++i;
      quarl::endline(a.src);
    }
  }
}

std::string linetext(const quarl::SourceLayer& a) {
  return std::string(quarl::TestPeer::linebuf(a.src).data(), a.src.linelen());
}

TEST(Reader, DeliversFilesAsDosTextWithLineCounts) {
  SourceFixture f("ab\r\nc\rd\ne\x1Az\n");
  EXPECT_EQ(readn(f.a, 9), "ab\nc\rd\ne@");
  EXPECT_EQ(quarl::srcgetc(f.a), 0);  // the end persists
  EXPECT_EQ(f.a.src.current().lineno, 2);
}

// A NUL is the end of the input, not one character among others: what
// follows it is never read, also where a comment or a skipped line would
// read on to the line's end.
TEST(Reader, ANulEndsTheInputForGood) {
  SourceFixture f(std::string("ab\0cd\nef\n", 9));
  EXPECT_EQ(readn(f.a, 5), "ab@@@");
  EXPECT_EQ(quarl::skiprest(f.a, 'x'), '\n');
  EXPECT_EQ(quarl::srcgetc(f.a), 0);
  EXPECT_EQ(f.a.src.current().lineno, 0);
}

// A NUL ends the include file it stands in as the file's end would (a
// CP/M file padded with NULs, say): a line it cuts ends there, nothing
// after it in that file is read, and the file that included it goes on.
TEST(Reader, ANulEndsTheIncludeFileItStandsIn) {
  const struct {
    const char* what;
    std::string inc;
    std::string read;  // from the include on, to the end of the input
  } cases[] = {
      {"at a line start", std::string("i1\n\0i2\n", 7), "i1\nm2\n@"},
      {"within a line", std::string("i1\ni2\0i3\n", 9), "i1\ni2\nm2\n@"},
      {"as the first byte", std::string("\0i1\n", 4), "m2\n@"},
  };
  for (const auto& c : cases) {
    SourceFixture f("m1\nm2\n");
    readlines(f.a, 1);
    quarl::pushsource(f.a, f.put("inc.z", c.inc));
    EXPECT_EQ(readn(f.a, static_cast<int>(c.read.size())), c.read) << c.what;
    EXPECT_EQ(quarl::srcgetc(f.a), 0) << c.what;  // the end of the main file persists
    EXPECT_EQ(f.a.src.depth(), 0) << c.what;
    EXPECT_EQ(f.a.src.current().lineno, 2) << c.what;
  }
  // Nested: only the innermost file ends.
  SourceFixture f("m1\nm2\n");
  readlines(f.a, 1);
  quarl::pushsource(f.a, f.put("a.z", "a1\na2\n"));
  readlines(f.a, 1);
  quarl::pushsource(f.a, f.put("b.z", std::string("b\0x\n", 4)));
  EXPECT_EQ(readn(f.a, 9), "b\na2\nm2\n@");
}

// A UTF-8 byte-order mark at the start of a file is passed over: it is
// no text of the first line, whose blanks and line text start after it,
// in the main file (also once rewound for pass 2) and in an include.
// Anywhere else, or cut short, its bytes are text.
TEST(Reader, AByteOrderMarkAtAFileStartIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string text;
    std::string read;
  } cases[] = {
      {"at the start", bom + " a\n", " a\n@"},
      {"before a CR LF", bom + "\r\nb\n", "\nb\n@"},
      {"alone", bom, "@"},
      {"on the second line", "a\n" + bom + "\n", "a\n" + bom + "\n@"},
      {"twice", bom + bom + "\n", bom + "\n@"},
      {"cut short", "\xEF\xBB a\n", "\xEF\xBB a\n@"},
  };
  for (const auto& c : cases) {
    SourceFixture f(c.text);
    EXPECT_EQ(readn(f.a, static_cast<int>(c.read.size())), c.read) << c.what;
  }
  SourceFixture f(bom + " x\n");
  EXPECT_EQ(readn(f.a, 2), " x");
  EXPECT_EQ(f.a.src.blankcount(), 1);
  EXPECT_EQ(linetext(f.a), " x");
  quarl::rewindsource(f.a.src);
  quarl::srcpassstart(f.a.src);
  EXPECT_EQ(readn(f.a, 3), " x\n");
  EXPECT_EQ(f.a.src.current().lineno, 1);
  // An include's mark, in a file that has none.
  SourceFixture g("m\n");
  quarl::pushsource(g.a, g.put("inc.z", bom + "\ti\n"));
  EXPECT_EQ(readn(g.a, 3), "\ti\n");
  EXPECT_EQ(linetext(g.a), "\ti\n");
  EXPECT_EQ(readn(g.a, 3), "m\n@");
}

TEST(Reader, PushBackAndPendingTextComeFirst) {
  SourceFixture f("f \n");
  quarl::pushback(f.a.src, 'b');
  const char pend[] = "p q";
  quarl::inserttext(f.a.src, pend);
  EXPECT_EQ(readn(f.a, 6), "bp qf ");
  // The pushed-back character was stored when first read, so it is not
  // stored again; inserted blanks are not counted as the file's blanks.
  EXPECT_EQ(linetext(f.a), "p qf ");
  EXPECT_EQ(f.a.src.blankcount(), 1);
  EXPECT_EQ(quarl::srcgetc(f.a), '\n');
  EXPECT_EQ(f.a.src.blankcount(), 0);
  EXPECT_EQ(f.a.src.current().lineno, 1);
}

TEST(Reader, SkipRestStopsAtTheLineEndOrTheEnd) {
  SourceFixture f("rest of line\nnext");
  EXPECT_EQ(quarl::skiprest(f.a, quarl::srcgetc(f.a)), '\n');
  EXPECT_EQ(quarl::srcgetc(f.a), 'n');
  EXPECT_EQ(quarl::skiprest(f.a, 'x'), '\n');  // stopped at the end of the input
  EXPECT_EQ(quarl::skiprest(f.a, '\n'), '\n');
}

TEST(Reader, ALineHoldsAtMost199Characters) {
  for (int len : {199, 200}) {
    std::string line(len - 1, 'x');
    SourceFixture f(line + "\n");
    readn(f.a, len);
    if (len == 199) {
      EXPECT_EQ(quarl::lineput(f.a, 0), 0);  // the terminator still fits
    } else {
      EXPECT_THROW(quarl::lineput(f.a, 0), FatalExit);
      EXPECT_EQ(f.err.text(), "line buffer overflow\n");
      // The listing (standard output here) gets the text read so far.
      EXPECT_EQ(f.out.text(), line + "\n\n");
    }
  }
  SourceFixture f(std::string(201, 'y'));
  EXPECT_THROW(readn(f.a, 201), FatalExit);
  EXPECT_EQ(f.out.text(), std::string(200, 'y') + "\n");
}

TEST(Reader, IncludesNestSevenDeep) {
  SourceFixture f("main\n");
  for (int i = 1; i <= 7; ++i) {
    ASSERT_NO_THROW(quarl::pushsource(f.a, f.put("i" + std::to_string(i) + ".z", "x\n")));
  }
  EXPECT_EQ(f.a.src.depth(), 7);
  EXPECT_THROW(quarl::pushsource(f.a, f.put("i8.z", "x\n")), FatalExit);
  EXPECT_EQ(f.err.text(), "Too many nested includes\n");
  // Reading runs through the innermost file and back out to the main file.
  std::string expected;
  for (int i = 0; i < 7; ++i) expected += "x\n";
  EXPECT_EQ(readn(f.a, 7 * 2 + 5), expected + "main\n");
  EXPECT_EQ(f.a.src.depth(), 0);
}

TEST(Reader, IncludeNamesUseBackslashes) {
  SourceFixture f("main\n");
  f.put("sub/inc.z", "inc\n");
  quarl::pushsource(f.a, "sub/inc.z");
  EXPECT_EQ(f.a.src.current().name, "sub\\inc.z");
  EXPECT_EQ(readn(f.a, 4), "inc\n");

  EXPECT_THROW(quarl::pushsource(f.a, "no/such.z"), FatalExit);
  EXPECT_EQ(f.err.text(), "Cannot open include file `no\\such.z'\n");
}

TEST(Reader, IncludeWithoutFinalLineFeedEndsItsOwnLine) {
  SourceFixture f("a\nb ; c\n");
  EXPECT_EQ(readn(f.a, 2), "a\n");
  quarl::pushsource(f.a, f.put("inc.z", "x ; comment"));
  // The comment in the include ends at its own end, not in main's next line.
  EXPECT_EQ(quarl::srcgetc(f.a), 'x');
  EXPECT_EQ(quarl::skiprest(f.a, quarl::srcgetc(f.a)), '\n');
  EXPECT_EQ(f.a.src.depth(), 1);
  EXPECT_EQ(f.a.src.current().lineno, 1);  // the line feed counts to the include
  EXPECT_EQ(readn(f.a, 8), "b ; c\n@@");
  EXPECT_EQ(f.a.src.current().lineno, 2);
  // An include that does end in a line feed gets nothing extra, and the
  // main file keeps ending where its bytes end.
  SourceFixture g("m");
  quarl::pushsource(g.a, g.put("inc.z", "x\n"));
  EXPECT_EQ(readn(g.a, 4), "x\nm@");
}

TEST(Reader, LineNumbersPast32767StayPositive) {
  SourceFixture f(std::string(40000, '\n') + "\tret nv\n");
  readlines(f.a, 40000);
  quarl::setlistoff(f.a.src, true);
  quarl::pushsource(f.a, f.put("inc.z", "i\n"));
  readlines(f.a, 1);
  readn(f.a, 5);
  EXPECT_TRUE(f.a.src.listoff());  // restored after the include
  quarl::warn(f.a, quarl::WarnNonStandard);
  EXPECT_EQ(f.err.text(), "main.z:40001: warning: Non-standard syntax\n");
}

}  // namespace
