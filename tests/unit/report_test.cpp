// finalreport: the error report or statistics heading, the counts with
// their plurals, the macro lines, and where the blocks break the page.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "diagnostics/errors.h"
#include "support.h"

namespace {

// A run after pass 2 with its counts set by hand; the listing goes to a
// captured stream.
struct ReportFixture {
  quarltest::Capture out;
  quarl::Assembler a;

  ReportFixture() {
    a.out = out.stream();
    quarl::setliststream(a.list, out.stream());
    a.pass2 = 1;
    quarl::setstamp(a.list, "Thu Jan 01 00:00:00 1970");
    quarl::settitle(a.list, "t");
  }
  void paged(bool formfeed = true) {
    quarl::TestPeer::opt(a).continuous = false;
    quarl::TestPeer::opt(a).formfeed = formfeed;
  }
};

std::string header(int page) {
  return "\n\nJan 01 00:00 1970\tt\t Page " + std::to_string(page) + "\n\n\n";
}

TEST(FinalReport, CleanRunGetsTheStatisticsHeading) {
  ReportFixture f;
  quarl::TestPeer::itemcount(f.a.items) = 1;
  quarl::TestPeer::bytecount(f.a.obj) = 0;
  quarl::finalreport(f.a);
  // One symbol is singular; no bytes at all still takes the plural.
  EXPECT_EQ(f.out.text(),
            "\n\n\nStatistics:\n"
            "\n     1\tsymbol\n"
            "     0\tbytes\n");
}

struct ErrorReportCase {
  const char* name;
  bool terse;
  std::vector<std::pair<quarl::ErrKind, std::uint32_t>> counts;
  const char* report;
};
void PrintTo(const ErrorReportCase& c, std::ostream* os) { *os << c.name; }

class ErrorReport : public testing::TestWithParam<ErrorReportCase> {};

TEST_P(ErrorReport, TotalThenOneLinePerKindInKindOrder) {
  const ErrorReportCase& c = GetParam();
  ReportFixture f;
  quarl::TestPeer::opt(f.a).terse = c.terse;
  for (auto [kind, n] : c.counts) quarl::TestPeer::errcounts(f.a.err)[kind] = n;
  quarl::TestPeer::itemcount(f.a.items) = 2;
  quarl::TestPeer::bytecount(f.a.obj) = 1;
  quarl::finalreport(f.a);
  EXPECT_EQ(f.out.text(), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Report, ErrorReport,
    testing::Values(ErrorReportCase{"namesAndPlurals",
                                    false,
                                    {{quarl::ErrU, 1}, {quarl::ErrF, 2}},
                                    "\n\n\nError report:\n\n"
                                    "     3 errors\n"
                                    "     2 Format errors\n"
                                    "     1 Undeclared error\n"
                                    "\n     2\tsymbols\n"
                                    "     1\tbyte\n"},
                    ErrorReportCase{"terseLettersWithoutPlural",
                                    true,
                                    {{quarl::ErrU, 1}, {quarl::ErrF, 2}},
                                    "\n\n\nError report:\n\n"
                                    "     3 errors\n"
                                    "     2 F -- Format error\n"
                                    "     1 U -- Undeclared error\n"
                                    "\n     2\tsymbols\n"
                                    "     1\tbyte\n"},
                    ErrorReportCase{"singleErrorIsSingular",
                                    false,
                                    {{quarl::ErrG, 1}},
                                    "\n\n\nError report:\n\n"
                                    "     1 error\n"
                                    "     1 Retrograde ORG error\n"
                                    "\n     2\tsymbols\n"
                                    "     1\tbyte\n"},
                    // Each kind counts past 65535, as the total does.
                    ErrorReportCase{"kindCountsPast16Bits",
                                    false,
                                    {{quarl::ErrU, 65536}, {quarl::ErrV, 65536}},
                                    "\n\n\nError report:\n\n"
                                    "131072 errors\n"
                                    " 65536 Undeclared errors\n"
                                    " 65536 Value errors\n"
                                    "\n     2\tsymbols\n"
                                    "     1\tbyte\n"},
                    // Counts saturate at the 32-bit limit each; their sum must not
                    // wrap to a small number, or to 0 and the heading of a clean run.
                    ErrorReportCase{"totalOfSaturatedCountsDoesNotWrap",
                                    false,
                                    {{quarl::ErrB, UINT32_MAX}, {quarl::ErrE, 1}},
                                    "\n\n\nError report:\n\n"
                                    "4294967296 errors\n"
                                    "4294967295 Balance errors\n"
                                    "     1 Expression error\n"
                                    "\n     2\tsymbols\n"
                                    "     1\tbyte\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FinalReport, ByteCountIsPrintedAsAnUnsignedNumber) {
  const struct {
    std::uint32_t bytes;
    const char* line;
  } cases[] = {
      {32768, " 32768\tbytes\n"},
      {65535, " 65535\tbytes\n"},
      {70000, " 70000\tbytes\n"},
  };
  for (const auto& c : cases) {
    ReportFixture f;
    quarl::TestPeer::bytecount(f.a.obj) = c.bytes;
    quarl::finalreport(f.a);
    std::string text = f.out.text();
    EXPECT_EQ(text.substr(text.size() - std::strlen(c.line)), c.line) << c.bytes;
  }
}

TEST(FinalReport, MacroLinesOnlyWhenTheStoreHoldsBytes) {
  ReportFixture f;
  // Only the size of the macro store decides, not the other macro counts.
  quarl::TestPeer::callseq(f.a.mac) = 4;
  quarl::TestPeer::inventcount(f.a.exp) = 6;
  quarl::finalreport(f.a);
  EXPECT_EQ(f.out.text().find("macro"), std::string::npos);
}

TEST(FinalReport, MacroLinesCountCallsBytesAndHalfTheInventedNames) {
  const struct {
    std::int16_t calls, bytes, invented;
    const char* lines;
  } cases[] = {
      {2, 27, 8,
       "\n     2\tmacro calls\n"
       "    27\tmacro bytes\n"
       "     4\tinvented symbols\n"},
      // Singulars; an odd count of invented names rounds down.
      {1, 1, 3,
       "\n     1\tmacro call\n"
       "     1\tmacro byte\n"
       "     1\tinvented symbol\n"},
      // 16-bit counters past 32767 print as unsigned numbers.
      {0, -25536, 0,
       "\n     0\tmacro calls\n"
       " 40000\tmacro bytes\n"
       "     0\tinvented symbols\n"},
  };
  for (const auto& c : cases) {
    ReportFixture f;
    quarl::TestPeer::callseq(f.a.mac) = c.calls;
    quarl::TestPeer::macbytes(f.a.store) = c.bytes;
    quarl::TestPeer::inventcount(f.a.exp) = c.invented;
    quarl::finalreport(f.a);
    EXPECT_EQ(f.out.text(),
              std::string("\n\n\nStatistics:\n\n     0\tsymbols\n     0\tbytes\n") + c.lines);
  }
}

constexpr char kStatistics[] = "\n\n\nStatistics:\n";
constexpr char kTotals[] = "\n     0\tsymbols\n     0\tbytes\n";
constexpr char kMacros[] = "\n     0\tmacro calls\n     1\tmacro byte\n     0\tinvented symbols\n";

std::string kinds(int from, int to) {
  static const char* const lines[] = {
      "     1 Balance error\n",
      "     1 Expression error\n",
      "     1 Format error\n",
      "     1 Digit error\n",
      "     1 Mult. def. error\n",
      "     1 Phase error\n",
      "     1 Undeclared error\n",
      "     1 Value error\n",
      "     1 Phase/Dephase error\n",
      "     1 Forward ref. to EQU with forward ref. error\n",
      "     1 Z80-specific instruction error\n",
      "     1 Retrograde ORG error\n",
  };
  std::string s;
  for (int k = from; k < to; ++k) s += lines[k];
  return s;
}

struct PagingCase {
  const char* name;
  int pageline;  // where the report starts
  int kinds;     // the first this many kinds have one error each
  bool macros;
  bool continuous, formfeed;
  std::string listing;
  int pagelineAfter;
};
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class ReportPaging : public testing::TestWithParam<PagingCase> {};

TEST_P(ReportPaging, EachBlockStartsANewPageWhenItWouldNotFit) {
  const PagingCase& c = GetParam();
  ReportFixture f;
  if (!c.continuous) f.paged(c.formfeed);
  quarl::TestPeer::pageline(f.a.list) = c.pageline;
  for (int k = 0; k < c.kinds; ++k) quarl::TestPeer::errcounts(f.a.err)[k] = 1;
  if (c.macros) quarl::TestPeer::macbytes(f.a.store) = 1;
  quarl::finalreport(f.a);
  EXPECT_EQ(f.out.text(), c.listing);
  EXPECT_EQ(f.a.list.pageline(), c.pagelineAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Report, ReportPaging,
    testing::Values(
        // Line 51 is still free for the heading; past it the report starts a
        // page of its own.
        PagingCase{"at50OnThisPage", 50, 0, false, false, true, std::string(kStatistics) + kTotals,
                   57},
        PagingCase{"past50NewPage", 51, 0, false, false, true,
                   "\f" + header(1) + kStatistics + kTotals, 11},
        // A fresh page needs no eject, only its header.
        PagingCase{"unstartedPage", 0, 0, false, false, true, header(1) + kStatistics + kTotals,
                   11},
        // Heading and total take lines 51 to 56, the kinds 57 to 60; the
        // fifth kind breaks the page.
        PagingCase{"kindsRunOntoTheNextPage", 50, 12, false, false, true,
                   "\n\n\nError report:\n\n    12 errors\n" + kinds(0, 4) + "\f" + header(1) +
                       kinds(4, 12) + kTotals,
                   15},
        PagingCase{"kindsBreakWithLineFeedsUnderP", 50, 12, false, false, false,
                   "\n\n\nError report:\n\n    12 errors\n" + kinds(0, 4) + "\n\n\n\n\n" +
                       header(1) + kinds(4, 12) + kTotals,
                   15},
        // The kinds end on line 55 (9 kinds) or 56 (10): the totals stay or
        // move.
        PagingCase{"totalsStayAt55", 40, 9, false, false, true,
                   "\n\n\nError report:\n\n     9 errors\n" + kinds(0, 9) + kTotals, 58},
        PagingCase{
            "totalsMovePast55", 40, 10, false, false, true,
            "\n\n\nError report:\n\n    10 errors\n" + kinds(0, 10) + "\f" + header(1) + kTotals,
            7},
        // The totals end on line 53 or 54: the macro lines stay or move.
        PagingCase{"macrosStayAt53", 46, 0, true, false, true,
                   std::string(kStatistics) + kTotals + kMacros, 57},
        PagingCase{"macrosMovePast53", 47, 0, true, false, true,
                   std::string(kStatistics) + kTotals + "\f" + header(1) + kMacros, 8},
        // Continuous listings never break; the eject only restarts the count.
        PagingCase{"continuousNeverBreaks", 59, 12, true, true, true,
                   "\n\n\nError report:\n\n    12 errors\n" + kinds(0, 12) + kTotals + kMacros, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
