// symlist: the sorted three-column symbol table that ends the listing.
#include "output/symlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "symbols/tokens.h"
#include "support.h"

namespace {

constexpr char kHeading[] = "\n\n\nSymbol Table:\n\n";

// An item table after pass 2, filled by hand; the listing is captured.
struct SymlistFixture {
  quarltest::Capture out, err;
  quarl::Assembler a;

  SymlistFixture() {
    a.out = out.stream();
    a.errout = err.stream();
    quarl::setliststream(a.list, out.stream());
    a.pass2 = 1;
    quarl::setstamp(a.list, "Thu Jan 01 00:00:00 1970");
    quarl::settitle(a.list, "prog");
  }
  void add(const std::string& name, int kind = quarl::LABELSYM, int value = 0x12, int refs = 1) {
    quarl::Item* it = quarl::itemfind(a, name, kind);
    quarl::TestPeer::value(*it) = static_cast<std::int16_t>(value);
    quarl::TestPeer::refs(*it) = static_cast<std::int16_t>(refs);
  }
};

// One entry as the table shows it: the name padded to 15 columns, the
// equate marker, four columns of hex value, the use marker, four blanks.
std::string cell(const std::string& name, char equate, const char* hex4, char use) {
  std::string s = name;
  if (s.size() < 15) s.append(15 - s.size(), ' ');
  return s + equate + hex4 + use + "    ";
}
std::string cell(const std::string& name) { return cell(name, ' ', "  12", ' '); }

std::string row(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += cell(n);
  return s + "\n";
}

struct LayoutCase {
  const char* name;
  std::vector<std::string> symbols;            // in the order they are entered
  std::vector<std::vector<std::string>> rows;  // as listed
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SymbolColumns : public testing::TestWithParam<LayoutCase> {};

TEST_P(SymbolColumns, SortedNamesFillThreeColumnsTopToBottom) {
  const LayoutCase& c = GetParam();
  SymlistFixture f;
  for (const std::string& s : c.symbols) f.add(s);
  quarl::symlist(f.a);
  std::string expected = kHeading;
  for (const auto& r : c.rows) expected += row(r);
  EXPECT_EQ(f.out.text(), expected);
  EXPECT_EQ(f.a.items.itemcount(), static_cast<int>(c.symbols.size()));
}

// rows = (count + 3) / 3: a count divisible by 3 leaves the third column short.
INSTANTIATE_TEST_SUITE_P(
    Symlist, SymbolColumns,
    testing::Values(LayoutCase{"one", {"a"}, {{"a"}}},
                    LayoutCase{"three", {"ef", "ab", "cd"}, {{"ab", "ef"}, {"cd"}}},
                    LayoutCase{
                        "five", {"s5", "s3", "s1", "s4", "s2"}, {{"s1", "s3", "s5"}, {"s2", "s4"}}},
                    LayoutCase{"six",
                               {"s6", "s1", "s5", "s2", "s4", "s3"},
                               {{"s1", "s4"}, {"s2", "s5"}, {"s3", "s6"}}},
                    LayoutCase{"seven",
                               {"s7", "s6", "s1", "s5", "s2", "s4", "s3"},
                               {{"s1", "s4", "s7"}, {"s2", "s5"}, {"s3", "s6"}}},
                    // Byte order: '?' < '@' < '_' < letters; a prefix first.
                    LayoutCase{"byteOrder",
                               {"zzz", "a1", "_x", "?q", "@r", "a"},
                               {{"?q", "a"}, {"@r", "a1"}, {"_x", "zzz"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Symlist, EntryShowsKindMarkerHexValueAndUseMarker) {
  const struct {
    const char* what;
    int kind, value, refs;
    std::string entry;
  } cases[] = {
      {"used label", quarl::LABELSYM, 0x100, 1,
       "lab            "
       " "
       " 100"
       " "
       "    "},
      {"unused label", quarl::LABELSYM, 0x100, 0,
       "lab            "
       " "
       " 100"
       "+"
       "    "},
      {"equ ffff", quarl::EQUSYM, -1, 3,
       "lab            "
       "="
       "ffff"
       " "
       "    "},
      {"defl", quarl::DEFLSYM, 7, 0,
       "lab            "
       "="
       "   7"
       "+"
       "    "},
      // An equ that pass 2 did not define again is no longer EQUSYM.
      {"previous-pass equ", quarl::OLDEQUSYM, 5, 1,
       "lab            "
       " "
       "   5"
       " "
       "    "},
      {"multiple", quarl::MULTISYM, 3, 1,
       "lab            "
       " "
       "   3"
       " "
       "    "},
      {"macro", quarl::MACROSYM, 0x1b, 2,
       "lab            "
       " "
       "  1b"
       " "
       "    "},
  };
  for (const auto& c : cases) {
    SymlistFixture f;
    f.add("lab", c.kind, c.value, c.refs);
    quarl::symlist(f.a);
    EXPECT_EQ(f.out.text(), kHeading + c.entry + "\n") << c.what;
  }
}

TEST(Symlist, LongNameIsWrittenWholeAndShiftsItsRow) {
  SymlistFixture f;
  f.add("abcdefghijklmnopqrst", quarl::LABELSYM, 1);
  f.add("b", quarl::LABELSYM, 2);
  quarl::symlist(f.a);
  EXPECT_EQ(f.out.text(), std::string(kHeading) +
                              "abcdefghijklmnopqrst"
                              " "
                              "   1"
                              " "
                              "    "
                              "b              "
                              " "
                              "   2"
                              " "
                              "    "
                              "\n");
}

TEST(Symlist, UndefinedNamesAreDroppedAndNoLongerCounted) {
  SymlistFixture f;
  f.add("b");
  f.add("u", quarl::UNDEFSYM);
  f.add("a");
  f.add("v", quarl::UNDEFSYM);
  ASSERT_EQ(f.a.items.itemcount(), 4);
  quarl::symlist(f.a);
  EXPECT_EQ(f.out.text(), kHeading + row({"a", "b"}));
  EXPECT_EQ(f.a.items.itemcount(), 2);
  EXPECT_EQ(f.a.list.pagetitle(), quarl::kSymbolTableTitle);
}

TEST(Symlist, EmptyTableWritesNothing) {
  SymlistFixture f;
  quarl::symlist(f.a);
  EXPECT_EQ(f.out.text(), "");
  EXPECT_EQ(f.a.list.pagetitle(), "prog");
}

TEST(Symlist, TableOfUndefinedNamesOnlyGetsTheHeadingAndOneEmptyRow) {
  SymlistFixture f;
  f.add("u", quarl::UNDEFSYM);
  f.add("w", quarl::UNDEFSYM);
  quarl::symlist(f.a);
  EXPECT_EQ(f.out.text(), std::string(kHeading) + "\n");
  EXPECT_EQ(f.a.items.itemcount(), 0);
}

// A name entered from a symbol file may hold any byte, even ones that sort
// after "{". Packed in slot order the table is "\xff" (slot 255), "zzz"
// (slot 366): the sort's scan from the pivot "\xff" must stop at the slot
// after the range, not run on into the empty slots.
TEST(Symlist, NamesSortingAfterEveryLetterStayInsideTheSort) {
  SymlistFixture f;
  f.add("\xff");
  f.add("zzz");
  quarl::symlist(f.a);
  EXPECT_EQ(f.out.text(), kHeading + row({"zzz", "\xff"}));
}

std::string symbolheader(int page) {
  return "\n\nJan 01 00:00 1970\t**  Symbol Table  **\t Page " + std::to_string(page) + "\n\n\n";
}

TEST(Symlist, PagedTableStartsANewPageWhenItDoesNotFit) {
  const struct {
    int pageline;
    std::string listing;
    int after;
  } cases[] = {
      // Two rows: 2 + 53 + 5 = 60 still fits; lines 54 to 60.
      {53, kHeading + row({"ab", "ef"}) + row({"cd"}), 60},
      {54, "\f" + symbolheader(1) + kHeading + row({"ab", "ef"}) + row({"cd"}), 11},
  };
  for (const auto& c : cases) {
    SymlistFixture f;
    quarl::TestPeer::opt(f.a).continuous = false;
    quarl::TestPeer::pageline(f.a.list) = c.pageline;
    for (const char* s : {"ab", "cd", "ef"}) f.add(s);
    quarl::symlist(f.a);
    EXPECT_EQ(f.out.text(), c.listing) << c.pageline;
    EXPECT_EQ(f.a.list.pageline(), c.after) << c.pageline;
  }
}

TEST(Symlist, LongTableContinuesOnTheNextPageWithWholeRows) {
  SymlistFixture f;
  quarl::TestPeer::opt(f.a).continuous = false;
  quarl::TestPeer::opt(f.a).formfeed = 0;
  char name[8];
  for (int i = 0; i < 180; ++i) {
    std::snprintf(name, sizeof name, "s%03d", i);
    f.add(name);
  }
  quarl::symlist(f.a);
  const std::string text = f.out.text();
  // 61 rows: the heading ends on line 9 of the new page, rows 0 to 50 take
  // lines 10 to 60, and row 51 (s051, s112, s173) opens page 2.
  // The eject makes the page not yet begun a whole blank sheet of 66 lines.
  const std::string page1 = std::string(66, '\n') + symbolheader(1) + kHeading;
  ASSERT_EQ(text.substr(0, page1.size()), page1);
  const std::string break2 = "\n\n\n\n\n" + symbolheader(2) + row({"s051", "s112", "s173"});
  const std::size_t at = text.find(break2);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(at - row({"s050", "s111", "s172"}).size(), 4), "s050");
  EXPECT_EQ(text.substr(text.size() - row({"s060", "s121"}).size()), row({"s060", "s121"}));
  EXPECT_EQ(f.a.list.pageline(), 14);
}

}  // namespace
