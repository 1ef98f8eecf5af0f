// Page ends, blank lines and the listing-control statements' effects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "driver/assembler.h"
#include "output/listing.h"
#include "parser/statements.h"
#include "support.h"

namespace {

struct ListFixture {
  quarltest::Capture out;
  quarl::Assembler a;
  quarltest::PassSinks sinks{a};

  explicit ListFixture(int pass2 = 1) {
    a.sink = &sinks;
    a.out = out.stream();
    quarl::setliststream(a.list, out.stream());
    a.pass2 = pass2;
    quarl::setstamp(a.list, "Thu Jan 01 00:00:00 1970");
    quarl::settitle(a.list, "t");
  }
  void paged(bool formfeed = true) {
    quarl::TestPeer::opt(a).continuous = false;
    quarl::TestPeer::opt(a).formfeed = formfeed;
  }
  void listctl(int op, int n) {
    quarl::listctl(a, op, quarl::Val{static_cast<std::int16_t>(n), false, {nullptr}});
  }
};

const std::string kHeader = "\n\nJan 01 00:00 1970\tt\t Page 1\n\n\n";

struct PageCase {
  const char* name;
  bool paged, formfeed;
  int pass2;
  bool listoff;
  int pageline;
  std::string listing;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class EjectPage : public testing::TestWithParam<PageCase> {};

// The page end that the report, the symbol table and the run's end call:
// whenever the listing is paged, whatever the last line's listing state.
TEST_P(EjectPage, EndsThePageAndRestartsTheCount) {
  const PageCase& c = GetParam();
  ListFixture f(c.pass2);
  if (c.paged) f.paged(c.formfeed);
  quarl::setlistoff(f.a.src, c.listoff);
  quarl::TestPeer::pageline(f.a.list) = c.pageline;
  quarl::ejectpage(f.a);
  EXPECT_EQ(f.out.text(), c.listing);
  EXPECT_EQ(f.a.list.pageline(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Listing, EjectPage,
    testing::Values(PageCase{"formFeed", true, true, 1, false, 30, "\f"},
                    // Without form feeds the page is padded to line 65: with the
                    // header's first line that makes 66 lines.
                    PageCase{"lineFeedsToTheEnd", true, false, 1, false, 50, std::string(15, '\n')},
                    // A page not begun is a whole blank sheet of 66 lines.
                    PageCase{"lineFeedsOnAnUnstartedPage", true, false, 1, false, 0,
                             std::string(66, '\n')},
                    PageCase{"lineFeedsOnAFullPage", true, false, 1, false, 60,
                             std::string(5, '\n')},
                    PageCase{"continuousWritesNothing", false, true, 1, false, 30, ""},
                    PageCase{"passOneWritesNothing", true, true, 0, false, 30, ""},
                    PageCase{"unlistedStateStillEnds", true, true, 1, true, 30, "\f"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpaceCase {
  const char* name;
  bool paged;
  int pass2;
  bool listoff;
  int pageline, n;
  std::string listing;
  int after;
};
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }

class SpaceLines : public testing::TestWithParam<SpaceCase> {};

// Whether a space statement is listed at all is the listing control's
// (ListControl.EjectAndSpaceThatAreNotListedLeaveThePageAsItIs).
TEST_P(SpaceLines, BlankLinesGoThroughThePaging) {
  const SpaceCase& c = GetParam();
  ListFixture f(c.pass2);
  if (c.paged) f.paged();
  quarl::setlistoff(f.a.src, c.listoff);
  quarl::TestPeer::pageline(f.a.list) = c.pageline;
  quarl::spacelines(f.a, c.n);
  EXPECT_EQ(f.out.text(), c.listing);
  EXPECT_EQ(f.a.list.pageline(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Listing, SpaceLines,
    testing::Values(SpaceCase{"continuous", false, 1, false, 1, 3, "\n\n\n", 1},
                    SpaceCase{"zero", false, 1, false, 1, 0, "", 1},
                    SpaceCase{"negative", false, 1, false, 1, -2, "", 1},
                    SpaceCase{"firstOnAPage", true, 1, false, 0, 2, kHeader + "\n\n", 6},
                    SpaceCase{"acrossAPageBreak", true, 1, false, 59, 2, "\n\f" + kHeader + "\n",
                              5},
                    SpaceCase{"passOne", true, 0, false, 10, 3, "", 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListControl, IsNeverListedAndEmptiesTheLineBuffer) {
  for (int op : {int{quarl::ListList}, int{quarl::ListElist}, -1}) {
    ListFixture f;
    quarl::TestPeer::linelen(f.a.src) = 6;
    f.listctl(op, 1);
    EXPECT_EQ(f.out.text(), "") << op;
    EXPECT_EQ(f.a.src.linelen(), 0u) << op;
  }
}

// A switch statement first restores the command-line setting, then turns
// the switch off (< 0) or on (> 0); glist works the other way round.
TEST(ListControl, SwitchesRestoreTheirOptionThenFollowTheSign) {
  struct Switch {
    const char* name;
    int op;
    std::function<void(quarl::Assembler&, int opt, int now)> set;
    std::function<int(const quarl::Assembler&)> get;
  };
  const Switch elist{"elist", quarl::ListElist,
                     [](quarl::Assembler& a, int opt, int now) {
                       quarl::TestPeer::opt(a).errlistopt = opt;
                       quarl::TestPeer::errlist(a.list) = now;
                     },
                     [](const quarl::Assembler& a) { return int{a.list.errlist()}; }};
  const Switch flist{"flist", quarl::ListFlist,
                     [](quarl::Assembler& a, int opt, int now) {
                       quarl::TestPeer::opt(a).falselistopt = static_cast<quarl::Counter>(opt);
                       quarl::TestPeer::falselist(a.list) = static_cast<quarl::Counter>(now);
                     },
                     [](const quarl::Assembler& a) { return int{a.list.falselist()}; }};
  const Switch mlist{"mlist", quarl::ListMlist,
                     [](quarl::Assembler& a, int opt, int now) {
                       quarl::TestPeer::opt(a).maclistopt = static_cast<quarl::Counter>(opt);
                       quarl::TestPeer::maclist(a.list) = static_cast<quarl::Counter>(now);
                     },
                     [](const quarl::Assembler& a) { return int{a.list.maclist()}; }};
  const Switch glist{"glist", quarl::ListGlist,
                     [](quarl::Assembler& a, int opt, int now) {
                       quarl::TestPeer::opt(a).allhexopt = opt;
                       quarl::TestPeer::allhex(a.list) = now;
                     },
                     [](const quarl::Assembler& a) { return int{a.list.allhex()}; }};
  const struct {
    const Switch& sw;
    int opt, now, n, pass2, after;
  } cases[] = {
      {elist, 1, 1, -1, 1, 0}, {elist, 1, 0, 0, 1, 1},   // back to the default
      {elist, 1, 0, 1, 1, 1},  {elist, 0, 1, 0, 1, 0},   // back to -e
      {elist, 0, 0, 5, 1, 1},  {elist, 1, 1, -1, 0, 1},  // pass 1 changes nothing
      {flist, 2, 0, 0, 1, 2},                            // -f -f is restored as it was counted
      {flist, 2, 2, -1, 1, 0}, {flist, 0, 0, 1, 1, 1},
      {mlist, 0, 0, 1, 1, 1},  {mlist, 0, 1, 0, 1, 0},
      {mlist, 1, 1, -3, 1, 0}, {glist, 1, 1, 1, 1, 0},  // a positive argument acts like -g
      {glist, 1, 0, -1, 1, 1}, {glist, 1, 0, 0, 1, 1},
      {glist, 0, 1, 0, 1, 0},  // back to -g
      {glist, 0, 0, -1, 1, 1},
  };
  for (const auto& c : cases) {
    ListFixture f(c.pass2);
    c.sw.set(f.a, c.opt, c.now);
    f.listctl(c.sw.op, c.n);
    EXPECT_EQ(c.sw.get(f.a), c.after) << c.sw.name << " " << c.n << " with option " << c.opt
                                          << ", now " << c.now << ", pass " << c.pass2 + 1;
  }
}

TEST(ListControl, ListTurnsTheListingOffAndOnAndNolistDoesNothing) {
  const struct {
    int op, n, pass2;
    bool before, after;
  } cases[] = {
      {quarl::ListList, -1, 1, false, true},
      {quarl::ListList, 1, 1, true, false},
      {quarl::ListList, 0, 1, true, true},
      {quarl::ListList, 0, 1, false, false},
      {quarl::ListList, -1, 0, false, false},
      {-1, 1, 1, false, false},
      {-1, -1, 1, false, false},
      {-1, 1, 1, true, true},
  };
  for (const auto& c : cases) {
    ListFixture f(c.pass2);
    quarl::setlistoff(f.a.src, c.before);
    f.listctl(c.op, c.n);
    EXPECT_EQ(f.a.src.listoff(), c.after) << c.op << " " << c.n << " pass " << c.pass2 + 1;
  }
}

TEST(ListControl, EjectAndSpaceOnThePage) {
  const struct {
    const char* what;
    bool paged;
    int op, n, pageline;
    std::string listing;
    int after;
  } cases[] = {
      {"eject", true, quarl::ListEject, 1, 20, "\f", 0},
      {"eject 0", true, quarl::ListEject, 0, 20, "", 20},
      {"eject -1", true, quarl::ListEject, -1, 20, "\f", 0},
      // Ten lines from line 55 would pass 60: a new page instead.
      {"space 10 at 55", true, quarl::ListSpace, 10, 55, "\f", 0},
      {"space 5 at 55", true, quarl::ListSpace, 5, 55, std::string(5, '\n'), 60},
      // Continuous: the count is 1 after any line, so 59 lines are written
      // and 60 go to an eject that writes nothing.
      {"space 59 continuous", false, quarl::ListSpace, 59, 1, std::string(59, '\n'), 1},
      {"space 60 continuous", false, quarl::ListSpace, 60, 1, "", 0},
      {"eject continuous", false, quarl::ListEject, 1, 1, "", 0},
  };
  for (const auto& c : cases) {
    ListFixture f;
    if (c.paged) f.paged();
    quarl::TestPeer::pageline(f.a.list) = c.pageline;
    f.listctl(c.op, c.n);
    EXPECT_EQ(f.out.text(), c.listing) << c.what;
    EXPECT_EQ(f.a.list.pageline(), c.after) << c.what;
  }
}

// An eject or space on a line that is not listed changes nothing, the page
// count included: the next header must still come where the page is full.
TEST(ListControl, EjectAndSpaceThatAreNotListedLeaveThePageAsItIs) {
  const struct {
    const char* what;
    bool listoff;
    int macdepth;
    bool maclist;
    int op, n, pageline;
    std::string listing;
    int after;
  } cases[] = {
      {"eject under list -1", true, 0, false, quarl::ListEject, 1, 20, "", 20},
      {"space under list -1", true, 0, false, quarl::ListSpace, 3, 20, "", 20},
      {"space past the page under list -1", true, 0, false, quarl::ListSpace, 10, 55, "", 55},
      {"eject in an expansion", false, 1, false, quarl::ListEject, 1, 20, "", 20},
      {"space past the page in an expansion", false, 1, false, quarl::ListSpace, 10, 55, "", 55},
      // With -m the lines of an expansion are listed, and so act.
      {"eject in an expansion under -m", false, 1, true, quarl::ListEject, 1, 20, "\f", 0},
  };
  for (const auto& c : cases) {
    ListFixture f;
    f.paged();
    quarl::setlistoff(f.a.src, c.listoff);
    quarl::TestPeer::macdepth(f.a.exp) = c.macdepth;
    quarl::TestPeer::maclist(f.a.list) = c.maclist;
    quarl::TestPeer::pageline(f.a.list) = c.pageline;
    f.listctl(c.op, c.n);
    EXPECT_EQ(f.out.text(), c.listing) << c.what;
    EXPECT_EQ(f.a.list.pageline(), c.after) << c.what;
  }
}

// Without form feeds (-p) a page break is a whole page of lines, also for a
// page that has not begun: an eject first, or a second one in a row.
TEST(ListControl, EjectsWithoutFormFeedsFillWholePages) {
  ListFixture f;
  f.paged(false);
  f.listctl(quarl::ListEject, 1);
  EXPECT_EQ(f.out.text(), std::string(66, '\n'));
  quarl::TestPeer::pageline(f.a.list) = 20;
  f.listctl(quarl::ListEject, 1);
  f.listctl(quarl::ListEject, 1);
  EXPECT_EQ(f.out.text(), std::string(66 + 45 + 66, '\n'));
  EXPECT_EQ(f.a.list.pageline(), 0);
}

}  // namespace
