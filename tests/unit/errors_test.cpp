#include "diagnostics/errors.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "output/listing.h"
#include "source/cond.h"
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
  quarl::TestPeer::opt(f.a).terse = c.terse;
  quarl::TestPeer::opt(f.a).nolisting = c.nolisting;
  f.readline();
  quarl::listline(f.a);
  f.readline();
  f.raise({quarl::ErrV, quarl::ErrU});
  f.bytes({0x01, 0x00, 0x00});
  quarl::listcode(f.a, 0);

  EXPECT_EQ(f.out.text(), c.listing);
  EXPECT_EQ(f.err.text(), "main.z:2: Undeclared error\nmain.z:2: Value error\n");
  EXPECT_EQ(f.a.err.counts()[quarl::ErrU], 1u);
  EXPECT_EQ(f.a.err.counts()[quarl::ErrV], 1u);
  EXPECT_FALSE(f.anyflag());
  EXPECT_EQ(f.a.err.exitstatus(), 1);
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

TEST(Errors, PassOneReportsBalanceToMultDefAndClearsEveryFlag) {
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
    EXPECT_EQ(f.a.err.flags()[k], 0);    // P to G are pass 2's to report
    EXPECT_EQ(f.a.err.counts()[k], 0u);  // and counting is pass 2's
  }
  EXPECT_EQ(f.out.text(), "");
  EXPECT_EQ(f.a.err.exitstatus(), 1);
}

TEST(Errors, BalanceRaisedOnlyInPassTwoIsListedCountedAndFailsTheRun) {
  StatementFixture f("\tnop\n\tendif\n");
  f.readline();
  quarl::listline(f.a);
  EXPECT_EQ(f.a.err.exitstatus(), 0);  // a clean line changes nothing

  f.readline();
  f.raise({quarl::ErrB});
  quarl::listline(f.a);
  EXPECT_EQ(f.out.text(), "   1:\t\t\t\tnop\n   2:\t\t\t\tendif\n*** Balance error ***\n");
  EXPECT_EQ(f.err.text(), "main.z:2: Balance error\n");  // pass 1 wrote none for it
  EXPECT_EQ(f.a.err.counts()[quarl::ErrB], 1u);
  EXPECT_EQ(f.a.err.exitstatus(), 1);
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
    quarl::TestPeer::opt(f.a).showline = true;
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
  // ended; the listing line gets the line end the source line lacks, so
  // its error line stands on a line of its own.
  EXPECT_EQ(f.out.text(),
            "   1:\t0000  00      \t\tnop\n"
            "**** main.z ****\n"
            "   2:\t0001  C30000  \t\tjp far\n"
            "*** Undeclared error ***\n");
  EXPECT_EQ(f.err.text(), "main.z:2: Undeclared error\n");
}

// The input ended inside '[': the flags of the unfinished statement are
// still raised when the pass ends.
TEST(Errors, FlagsLeftAtTheEndOfAPassAreProcessedByThatPass) {
  struct Case {
    int pass2;
    const char* listing;
    const char* err;
    std::uint32_t counted;
  };
  const Case cases[] = {
      {0, "", "main.z:2: Balance error\n", 0},
      {1, "*** Balance error ***\n*** Undeclared error ***\n",
       "main.z:2: Balance error\nmain.z:2: Undeclared error\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass2);
    StatementFixture f("\tdefb\t[x\n\tnop\n", c.pass2);
    f.readline();
    f.readline();
    f.raise({quarl::ErrU, quarl::ErrB});
    quarl::passend(f.a);
    EXPECT_EQ(f.out.text(), c.listing);
    EXPECT_EQ(f.err.text(), c.err);
    EXPECT_EQ(f.a.err.flags()[quarl::ErrB], 0);
    EXPECT_EQ(f.a.err.flags()[quarl::ErrU], 0);
    EXPECT_EQ(f.a.err.counts()[quarl::ErrB], c.counted);
    EXPECT_EQ(f.a.err.counts()[quarl::ErrU], c.counted);
    EXPECT_EQ(f.a.err.exitstatus(), 1);
  }
}

// An error reported under a place of its own rather than the current
// line's: the message names that place, in the pass of its kind; pass 2
// lists it (by the ordinary rules for a line with an error) and counts it.
TEST(Errors, ErrorAtAPlaceIsReportedThereOnceAndListedAsAnErrorLine) {
  struct Case {
    const char* name;
    int pass2;
    ErrKind kind;
    bool terse, nolisting, listoff, errlist, showline;
    const char* listing;
    const char* err;
    std::uint32_t counted;
  };
  const Case cases[] = {
      {"balancePass1", 0, quarl::ErrB, false, false, false, true, false, "",
       "inc.z:7: Balance error\n", 0},
      // Under -S there is no line of that place to show.
      {"balancePass1ShowLine", 0, quarl::ErrB, false, false, false, true, true, "",
       "inc.z:7: Balance error\n", 0},
      // Pass 1 wrote no message for it here: pass 2 does.
      {"balancePass2", 1, quarl::ErrB, false, false, false, true, false, "*** Balance error ***\n",
       "inc.z:7: Balance error\n", 1},
      {"terse", 1, quarl::ErrB, true, false, false, true, false, "B\n", "inc.z:7: Balance error\n",
       1},
      {"noListing", 1, quarl::ErrB, false, true, false, true, false, "", "inc.z:7: Balance error\n",
       1},
      // With the listing off, a line with an error is listed while elist is.
      {"listOff", 1, quarl::ErrB, false, false, true, true, false, "*** Balance error ***\n",
       "inc.z:7: Balance error\n", 1},
      {"listOffWithoutElist", 1, quarl::ErrB, false, false, true, false, false, "",
       "inc.z:7: Balance error\n", 1},
      // A kind of pass 2 has its message there, and none in pass 1.
      {"phasePass1", 0, quarl::ErrP, false, false, false, true, false, "", "", 0},
      {"phasePass2", 1, quarl::ErrP, false, false, false, true, false, "*** Phase error ***\n",
       "inc.z:7: Phase error\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatementFixture f("\tnop\n", c.pass2);
    quarl::TestPeer::opt(f.a).terse = c.terse;
    quarl::TestPeer::opt(f.a).nolisting = c.nolisting;
    quarl::setlistoff(f.a.src, c.listoff);
    quarl::TestPeer::errlist(f.a.list) = c.errlist;
    quarl::TestPeer::opt(f.a).showline = c.showline;
    quarl::errorat(f.a, c.kind, "inc.z", 7);
    EXPECT_EQ(f.out.text(), c.listing);
    EXPECT_EQ(f.err.text(), c.err);
    EXPECT_EQ(f.a.err.counts()[c.kind], c.counted);
    EXPECT_FALSE(f.anyflag());
    EXPECT_EQ(f.a.err.exitstatus(), c.pass2 || c.kind == quarl::ErrB ? 1 : 0);
  }
}

// A message of kinds B to M that pass 1 wrote is not written again in
// pass 2; one pass 2 meets beyond those (a division by a symbol only pass
// 2 knows to be 0) is written there. The place is the message's file, line
// and kind, counted: a macro call's lines share the call's place.
TEST(Errors, PassTwoWritesTheMessagesPassOneDidNot) {
  struct Msg {
    const char* file;
    long line;
    ErrKind kind;
  };
  struct Case {
    const char* name;
    std::vector<Msg> passone, passtwo;
    const char* err;  // what pass 2 writes
  };
  const Case cases[] = {
      {"same place and kind", {{"t.z", 2, quarl::ErrE}}, {{"t.z", 2, quarl::ErrE}}, ""},
      {"only in pass 2", {}, {{"t.z", 2, quarl::ErrE}}, "t.z:2: Expression error\n"},
      {"another kind",
       {{"t.z", 2, quarl::ErrE}},
       {{"t.z", 2, quarl::ErrF}},
       "t.z:2: Format error\n"},
      {"another line",
       {{"t.z", 2, quarl::ErrE}},
       {{"t.z", 3, quarl::ErrE}},
       "t.z:3: Expression error\n"},
      {"another file",
       {{"inc.z", 2, quarl::ErrM}},
       {{"t.z", 2, quarl::ErrM}},
       "t.z:2: Mult. def. error\n"},
      {"one more at a call's place",
       {{"t.z", 5, quarl::ErrE}},
       {{"t.z", 5, quarl::ErrE}, {"t.z", 5, quarl::ErrE}},
       "t.z:5: Expression error\n"},
      {"as many as pass 1",
       {{"t.z", 5, quarl::ErrB}, {"t.z", 5, quarl::ErrB}},
       {{"t.z", 5, quarl::ErrB}, {"t.z", 5, quarl::ErrB}},
       ""},
      {"each kind of pass 2 in pass 2 only", {}, {{"t.z", 2, quarl::ErrP}}, "t.z:2: Phase error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatementFixture f("\tnop\n", 0);
    quarltest::Capture passone;
    f.a.errout = passone.stream();
    for (const Msg& m : c.passone) quarl::errmsgat(f.a, m.kind, m.file, m.line);
    f.a.pass2 = 1;
    f.a.errout = f.err.stream();
    for (const Msg& m : c.passtwo) quarl::errmsgat(f.a, m.kind, m.file, m.line);
    EXPECT_EQ(f.err.text(), c.err);
    EXPECT_EQ(f.a.err.exitstatus(), 1);
  }
}

// Under -S a message pass 2 writes shows its line as pass 1's do; one
// that pass 1 wrote already is not written again, nor its line.
TEST(Errors, ShowLineFollowsAMessageOfPassTwoOnly) {
  for (bool early : {false, true}) {
    SCOPED_TRACE(early);
    StatementFixture f("\tdefb\t1/x\n");
    quarl::TestPeer::opt(f.a).showline = true;
    quarltest::Capture passone;
    if (early) {
      f.a.pass2 = 0;
      f.a.errout = passone.stream();
      quarl::errmsgat(f.a, quarl::ErrE, "main.z", 1);
      f.a.errout = f.err.stream();
      f.a.pass2 = 1;
    }
    f.readline();
    f.raise({quarl::ErrE});
    f.bytes({0x01});
    quarl::listcode(f.a, 0);
    EXPECT_EQ(f.err.text(), early ? "" : "main.z:1: Expression error\n\tdefb\t1/x\n\n");
    EXPECT_EQ(f.out.text(), "   1:\t0000  01      \t\tdefb\t1/x\n*** Expression error ***\n");
    EXPECT_EQ(f.a.err.counts()[quarl::ErrE], 1u);
  }
}

// The end of a pass with ifs still open: one Balance error, at the
// innermost open if, after the flags of the statement the input ended in.
TEST(Errors, PassEndingInsideAnIfReportsTheInnermostOpenIf) {
  struct Case {
    int pass2;
    const char* listing;
    const char* err;
  };
  const Case cases[] = {
      {0, "", "main.z:3: Expression error\nmain.z:2: Balance error\n"},
      // Pass 1 did not run here, so pass 2 writes both messages.
      {1, "*** Expression error ***\n*** Balance error ***\n",
       "main.z:3: Expression error\nmain.z:2: Balance error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass2);
    StatementFixture f("\tif 1\n\tif 1\n\tdefb [\n", c.pass2);
    f.readline();
    quarl::condif(f.a, true);
    f.readline();
    quarl::condif(f.a, true);
    f.readline();
    f.raise({quarl::ErrE});
    quarl::passend(f.a);
    EXPECT_EQ(f.out.text(), c.listing);
    EXPECT_EQ(f.err.text(), c.err);
    EXPECT_EQ(f.a.cond.condtop(), 0);
    EXPECT_EQ(f.a.err.counts()[quarl::ErrB], c.pass2 ? 1u : 0u);
    EXPECT_EQ(f.a.err.exitstatus(), 1);
  }
}

// No if open: nothing to report. The else here is the conditionals' own
// operation, which records no place: only the else statement does, and a
// stray one the input ends skipping is reported at its line (the case
// quarl-cond-else-without-if).
TEST(Errors, PassEndingWithNoIfOpenReportsNothing) {
  for (int pass2 : {0, 1}) {
    SCOPED_TRACE(pass2);
    StatementFixture f("\tif 0\n\tendif\n\telse\n", pass2);
    f.readline();
    quarl::condif(f.a, false);
    f.readline();
    quarl::condendif(f.a.cond);
    f.readline();
    quarl::condelse(f.a.cond);  // an else without its if
    quarl::passend(f.a);
    EXPECT_EQ(f.out.text(), "");
    EXPECT_EQ(f.err.text(), "");
    EXPECT_EQ(f.a.err.counts()[quarl::ErrB], 0u);
    EXPECT_EQ(f.a.err.exitstatus(), 0);
  }
}

// Each kind counts in 32 bits, as the total does: 65,536 errors of one
// kind are 65,536, and only the 32-bit limit stops a count.
TEST(Errors, CountsGoPast65535AndStopAtTheir32BitLimit) {
  const struct {
    std::uint32_t before, after;
  } cases[] = {
      {UINT16_MAX, UINT16_MAX + 1u},
      {UINT32_MAX - 1, UINT32_MAX},
      {UINT32_MAX, UINT32_MAX},
  };
  for (const auto& c : cases) {
    StatementFixture f("x\n");
    quarl::TestPeer::errcounts(f.a.err)[quarl::ErrF] = c.before;
    f.raise({quarl::ErrF});
    quarl::handline(f.a, quarl::linerecord(f.a, quarl::LineRecord::Kind::control));
    EXPECT_EQ(f.a.err.counts()[quarl::ErrF], c.after) << c.before;
  }
}

// Messages with no file or line: one on a line of its own fails the run
// (a full macro store, a read past the stored bodies, a lost standard
// output). Nothing goes to the listing.
TEST(Errors, PlainMessagesEndTheirLinesAndFailTheRun) {
  StatementFixture f("x\n");
  quarl::plainmsg(f.a, "mio: out of memory");
  EXPECT_EQ(f.err.text(), "mio: out of memory\n");
  EXPECT_EQ(f.a.err.exitstatus(), 1);
  EXPECT_EQ(f.out.text(), "");
}

// A statement its action refuses: the message stands alone on its line,
// before the Format error that the line's end reports like any raised flag
// (a message in pass 1; listed and counted in pass 2, with a message there
// only when pass 1 wrote none, as here where pass 2 runs alone).
struct RefusalCase {
  const char* name;
  int pass2;
  const char* err;
  const char* listing;
  std::uint32_t count;
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, StandAloneThenReportedAsTheLinesFormatError) {
  const RefusalCase& c = GetParam();
  StatementFixture f("\tld\t(hl),(hl)\n", c.pass2);
  f.readline();
  quarl::refusal(f.a, "LD reg, reg error");
  EXPECT_EQ(f.err.text(), "LD reg, reg error\n");
  EXPECT_EQ(f.a.err.flags()[quarl::ErrF], 1);
  f.bytes({0x76});
  quarl::listcode(f.a, 0);

  EXPECT_EQ(f.err.text(), c.err);
  EXPECT_EQ(f.out.text(), c.listing);
  EXPECT_EQ(f.a.err.counts()[quarl::ErrF], c.count);
  EXPECT_FALSE(f.anyflag());
  EXPECT_EQ(f.a.err.exitstatus(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Refusals,
    testing::Values(RefusalCase{"passone", 0, "LD reg, reg error\nmain.z:1: Format error\n", "", 0},
                    RefusalCase{"passtwo", 1, "LD reg, reg error\nmain.z:1: Format error\n",
                                "   1:\t0000  76      \t\tld\t(hl),(hl)\n"
                                "*** Format error ***\n",
                                1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
