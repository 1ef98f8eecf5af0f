#include "output/listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "driver/assembler.h"
#include "diagnostics/errors.h"
#include "source/source.h"
#include "support.h"

namespace {

// One statement's end: its line read from the source, its bytes in the
// emit buffer, no object file.
using quarltest::StatementFixture;

struct LongStatementCase {
  const char* name;
  bool linenums, allhex;
  const char* listing;
};

class ListCodeLayout : public testing::TestWithParam<LongStatementCase> {};

TEST_P(ListCodeLayout, NineBytesSpreadOverContinuationLines) {
  const LongStatementCase& c = GetParam();
  StatementFixture f("\tdefb\tx\n");
  quarl::TestPeer::opt(f.a).linenums = c.linenums;
  quarl::TestPeer::allhex(f.a.list) = c.allhex;
  f.readline();
  f.bytes({0x01, 0x2B, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x8A, 0x9F});
  quarl::listcode(f.a, 0xAB0C);
  EXPECT_EQ(f.out.text(), c.listing);
  EXPECT_EQ(f.a.stmt.loccnt(), 9);
  EXPECT_EQ(f.a.emit.len(), 0u);
  EXPECT_EQ(f.a.src.linelen(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Listing, ListCodeLayout,
                         testing::Values(LongStatementCase{"numbered", true, true,
                                                           "   1:\tAB0C  012BC3D4\t\tdefb\tx\n"
                                                           "\t      E5F6078A\n"
                                                           "\t      9F\n"},
                                         LongStatementCase{"unnumbered", false, true,
                                                           "AB0C  012BC3D4\t\tdefb\tx\n"
                                                           "      E5F6078A\n"
                                                           "      9F\n"},
                                         LongStatementCase{"codeLineOnly", true, false,
                                                           "   1:\tAB0C  012BC3D4\t\tdefb\tx\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Listing, LabelAloneGetsTheAddressAndEmptyBytePlaces) {
  StatementFixture f("lab:\n");
  quarl::TestPeer::loccnt(f.a.stmt) = 0x10;
  f.readline();
  quarl::listcode(f.a, 0x0010);
  EXPECT_EQ(f.out.text(), "   1:\t0010          \tlab:\n");
  EXPECT_EQ(f.a.stmt.loccnt(), 0x10);
}

TEST(Listing, LineWithoutAddressIsIndentedToTheCodeColumn) {
  StatementFixture f("; note\n");
  f.readline();
  quarl::listline(f.a);
  EXPECT_EQ(f.out.text(), "   1:\t\t\t; note\n");
  EXPECT_EQ(f.a.src.linelen(), 0u);
}

TEST(Listing, PassOneListsNothingButKeepsTheCounterAndBuffersInStep) {
  StatementFixture f("\tnop\n", 0);
  quarl::TestPeer::loccnt(f.a.stmt) = 0x100;
  f.readline();
  f.bytes({0x00, 0x00});
  quarl::listcode(f.a, 0x100);
  f.readline();
  quarl::listline(f.a);
  EXPECT_EQ(f.out.text(), "");
  EXPECT_EQ(f.a.stmt.loccnt(), 0x102);
  EXPECT_EQ(f.a.emit.len(), 0u);
  EXPECT_EQ(f.a.src.linelen(), 0u);
}

TEST(Listing, UnlistedLineWritesNothingButStillAdvances) {
  StatementFixture f("\tnop\n");
  quarl::TestPeer::opt(f.a).nolisting = 1;
  f.readline();
  f.bytes({0x00});
  quarl::listcode(f.a, 0);
  EXPECT_EQ(f.out.text(), "");
  EXPECT_EQ(f.a.stmt.loccnt(), 1);
}

// A listing line always ends with a line end, also when the source line
// had none (the last line of a file, or one cut by a NUL): what follows it
// (continuation bytes, error lines, a banner) starts a line of its own.
TEST(Listing, LineWithoutLineEndGetsOne) {
  struct Case {
    const char* name;
    const char* text;  // the line buffer's text
    bool code;         // ended by listcode rather than listline
    int bytes;
    bool error;
    const char* listing;
  };
  const Case cases[] = {
      {"continuation", "\tdefb 1,2,3,4,5", true, 5, false,
       "   1:\t0000  01020304\t\tdefb 1,2,3,4,5\n\t      05\n"},
      {"errorLine", "\tdefb 300", true, 1, true,
       "   1:\t0000  01      \t\tdefb 300\n*** Value error ***\n"},
      {"withoutAddress", "; the end", false, 0, false, "   1:\t\t\t; the end\n"},
      {"emptyText", "", false, 0, false, "   1:\t\t\t\n"},
      // A line that has its line end keeps it alone.
      {"ownLineEnd", "\tnop\n", true, 1, false, "   1:\t0000  01      \t\tnop\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatementFixture f("x\n");
    f.readline();
    quarl::TestPeer::linelen(f.a.src) = std::strlen(c.text);
    std::memcpy(quarl::TestPeer::linebuf(f.a.src).data(), c.text, f.a.src.linelen());
    for (int i = 1; i <= c.bytes; ++i) f.bytes({i});
    if (c.error) f.raise({quarl::ErrV});
    if (c.code)
      quarl::listcode(f.a, 0);
    else
      quarl::listline(f.a);
    EXPECT_EQ(f.out.text(), c.listing);
  }
}

struct AdvanceCase {
  const char* name;
  std::uint16_t start;
  std::int32_t wraps;  // times the counter has already run past FFFFh
  int count;
  std::uint16_t after;
  std::int32_t wrapsafter;
  bool begun;
  bool value;  // V: the bytes pass FFFFh
};

// The counter wraps at 64K, but bytes that pass FFFFh, and every byte once
// it has passed, are a Value error; the bytes still count.
TEST(Listing, LocationCounterWrapsAt64KAndBytesPastFFFFAreV) {
  const AdvanceCase cases[] = {
      {"pastTheTop", 0xFFFE, 0, 3, 0x0001, 1, true, true},
      {"exactlyToTheTop", 0xFFFE, 0, 2, 0x0000, 1, false, false},
      {"labelAtZero", 0x0000, 0, 0, 0x0000, 0, false, false},
      // At 10000h (the counter shows 0): the next byte is past FFFFh ...
      {"afterLandingOnTheTop", 0x0000, 1, 1, 0x0001, 1, true, true},
      // ... but a label there has no bytes.
      {"labelOnTheTop", 0x0000, 1, 0, 0x0000, 1, false, false},
      {"belowTheTop", 0xFFF0, 0, 4, 0xFFF4, 0, true, false},
  };
  for (const AdvanceCase& c : cases) {
    for (int pass2 : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << " pass " << pass2 + 1);
      StatementFixture f("x\n", pass2);
      quarl::TestPeer::loccnt(f.a.stmt) = c.start;
      quarl::TestPeer::locwrap(f.a.stmt) = c.wraps;
      f.readline();
      for (int i = 0; i < c.count; ++i) f.bytes({0x76});
      quarl::listcode(f.a, c.start);
      EXPECT_EQ(f.a.stmt.loccnt(), c.after);
      EXPECT_EQ(f.a.stmt.locwrap(), c.wrapsafter);
      EXPECT_EQ(f.a.stmt.begun(), c.begun);
      // Pass 1 leaves V for pass 2, which lists, counts and reports it.
      if (pass2) {
        EXPECT_EQ(f.a.err.counts()[quarl::ErrV], c.value ? 1u : 0u);
        EXPECT_EQ(f.err.text(), c.value ? "main.z:1: Value error\n" : "");
      } else {
        EXPECT_EQ(f.err.text(), "");
      }
    }
  }
}

// Inside a phase the code has two addresses, the phased one and the one it
// really goes to; bytes that pass FFFFh at either are V.
TEST(Listing, PhasedBytesPastFFFFAtEitherAddressAreV) {
  const struct {
    const char* name;
    std::uint16_t real, phased;
    bool value;
  } cases[] = {
      {"neither", 0x1000, 0x8000, false},
      {"realPasses", 0xFFFF, 0x0100, true},
      {"phasedPasses", 0x0000, 0xFFFF, true},
      {"realReachesTheTop", 0xFFFE, 0x0100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatementFixture f("x\n", 1);
    quarl::setfullloc(f.a.stmt, c.real);
    quarl::openphase(f.a.stmt, c.phased);
    f.readline();
    f.bytes({0x00, 0x00});
    quarl::listcode(f.a, f.a.stmt.loccnt());
    EXPECT_EQ(f.a.err.counts()[quarl::ErrV], c.value ? 1u : 0u);
  }
}

}  // namespace
