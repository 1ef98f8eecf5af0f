#include "output/errors.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "driver/assembler.h"
#include "output/listing.h"
#include "source/source.h"
#include "support.h"

using quarl::ErrKind;

namespace {

// Statements read from a source and ended by listcode or listline, with
// flags raised as the parser would; no object file.
using quarltest::StatementFixture;

struct ErrorLineCase {
  const char* name;
  bool terse, nolisting;
  const char* listing;
};

class ErrorLines : public testing::TestWithParam<ErrorLineCase> {};

// An undefined name and a value out of range on the second line.
TEST_P(ErrorLines, FollowTheLineInKindOrderAndAreReportedInPassTwo) {
  const ErrorLineCase& c = GetParam();
  StatementFixture f("; x\n\tld\tbc,nope\n");
  f.a.opt.terse = c.terse;
  f.a.opt.nolisting = c.nolisting;
  f.readline();
  quarl::listline(f.a);
  f.readline();
  f.raise({quarl::ErrV, quarl::ErrU});
  f.bytes({0x01, 0x00, 0x00});
  quarl::listcode(f.a, 0);

  EXPECT_EQ(f.out.text(), c.listing);
  EXPECT_EQ(f.err.text(), "main.z:2: Undeclared error\nmain.z:2: Value error\n");
  EXPECT_EQ(f.a.err.errcounts[quarl::ErrU], 1);
  EXPECT_EQ(f.a.err.errcounts[quarl::ErrV], 1);
  EXPECT_FALSE(f.anyflag());
  EXPECT_EQ(f.a.err.exitstatus, 1);
}

INSTANTIATE_TEST_SUITE_P(Errors, ErrorLines,
                         testing::Values(ErrorLineCase{"names", false, false,
                                                       "   1:\t\t\t; x\n"
                                                       "   2:\t0000  010000  \t\tld\tbc,nope\n"
                                                       "*** Undeclared error ***\n"
                                                       "*** Value error ***\n"},
                                         ErrorLineCase{"terse", true, false,
                                                       "   1:\t\t\t; x\n"
                                                       "   2:\t0000  010000  \t\tld\tbc,nope\n"
                                                       "U\n"
                                                       "V\n"},
                                         ErrorLineCase{"unlisted", false, true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Errors, PassOneReportsBalanceToMultDefAndKeepsTheRest) {
  StatementFixture f("\tendif\n", 0);
  f.readline();
  for (int k = 0; k < quarl::kErrKinds; ++k) f.raise({static_cast<ErrKind>(k)});
  quarl::listline(f.a);

  EXPECT_EQ(f.err.text(),
            "main.z:1: Balance error\n"
            "main.z:1: Expression error\n"
            "main.z:1: Format error\n"
            "main.z:1: Digit error\n"
            "main.z:1: Mult. def. error\n");
  for (int k = 0; k < quarl::kErrKinds; ++k) {
    SCOPED_TRACE(quarl::kErrLetters[k]);
    EXPECT_EQ(f.a.err.errflags[k] != 0, k >= quarl::ErrP);
    EXPECT_EQ(f.a.err.errcounts[k], 0);  // counting is pass 2's
  }
  EXPECT_EQ(f.out.text(), "");
  EXPECT_EQ(f.a.err.exitstatus, 1);
}

TEST(Errors, BalanceRaisedOnlyInPassTwoIsListedCountedAndFailsTheRun) {
  StatementFixture f("\tnop\n\tendif\n");
  f.readline();
  quarl::listline(f.a);
  EXPECT_EQ(f.a.err.exitstatus, 0);  // a clean line changes nothing

  f.readline();
  f.raise({quarl::ErrB});
  quarl::listline(f.a);
  EXPECT_EQ(f.out.text(), "   1:\t\t\t\tnop\n   2:\t\t\t\tendif\n*** Balance error ***\n");
  EXPECT_EQ(f.err.text(), "");  // its message belongs to pass 1
  EXPECT_EQ(f.a.err.errcounts[quarl::ErrB], 1);
  EXPECT_EQ(f.a.err.exitstatus, 1);
}

TEST(Errors, ShowLineWritesTheLineAfterEachMessage) {
  struct Case {
    int pass2;
    bool code;  // ended by listcode rather than listline
    ErrKind kind;
    const char* err;
  };
  // The line keeps its own line feed, so a blank line follows it.
  const Case cases[] = {
      {0, true, quarl::ErrE, "main.z:1: Expression error\n\tld a,(\n\n"},
      {1, false, quarl::ErrU, "main.z:1: Undeclared error\n\tld a,(\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    StatementFixture f("\tld a,(\n", c.pass2);
    f.a.opt.showline = true;
    f.readline();
    f.raise({c.kind});
    if (c.code)
      quarl::listcode(f.a, 0);
    else
      quarl::listline(f.a);
    EXPECT_EQ(f.err.text(), c.err);
  }
}

TEST(Errors, LastLineWithoutLineFeedIsNamedByItsOwnNumber) {
  StatementFixture f("\tnop\n\tjp far");
  f.readline();
  f.bytes({0x00});
  quarl::listcode(f.a, 0);
  f.readline();
  f.raise({quarl::ErrU});
  f.bytes({0xC3, 0x00, 0x00});
  quarl::listcode(f.a, 1);
  // Reading the end of the main file writes its banner before the line is
  // ended; the listing line ends where the source line does: without a
  // line feed.
  EXPECT_EQ(f.out.text(),
            "   1:\t0000  00      \t\tnop\n"
            "**** main.z ****\n"
            "   2:\t0001  C30000  \t\tjp far*** Undeclared error ***\n");
  EXPECT_EQ(f.err.text(), "main.z:2: Undeclared error\n");
}

// The input ended inside '[': the flags of the unfinished statement are
// still raised when the pass ends.
TEST(Errors, FlagsLeftAtTheEndOfAPassAreProcessedByThatPass) {
  struct Case {
    int pass2;
    const char* listing;
    const char* err;
    bool undeclaredleft;
    int counted;
  };
  const Case cases[] = {
      {0, "", "main.z:2: Balance error\n", true, 0},
      {1, "*** Balance error ***\n*** Undeclared error ***\n", "main.z:2: Undeclared error\n",
       false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass2);
    StatementFixture f("\tdefb\t[x\n\tnop\n", c.pass2);
    f.readline();
    f.readline();
    f.raise({quarl::ErrU, quarl::ErrB});
    quarl::passflags(f.a);
    EXPECT_EQ(f.out.text(), c.listing);
    EXPECT_EQ(f.err.text(), c.err);
    EXPECT_EQ(f.a.err.errflags[quarl::ErrB], 0);
    EXPECT_EQ(f.a.err.errflags[quarl::ErrU] != 0, c.undeclaredleft);
    EXPECT_EQ(f.a.err.errcounts[quarl::ErrB], c.counted);
    EXPECT_EQ(f.a.err.errcounts[quarl::ErrU], c.counted);
    EXPECT_EQ(f.a.err.exitstatus, 1);
  }
}

TEST(Errors, CountsStopAtTheirLimitRatherThanWrap) {
  StatementFixture f("x\n");
  f.a.err.errcounts[quarl::ErrF] = UINT16_MAX;
  f.raise({quarl::ErrF});
  quarl::listerrs(f.a, false);
  EXPECT_EQ(f.a.err.errcounts[quarl::ErrF], UINT16_MAX);
}

}  // namespace
