#include "output/listing.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "driver/assembler.h"
#include "output/errors.h"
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
  f.a.opt.linenums = c.linenums;
  f.a.opt.allhex = c.allhex;
  f.readline();
  f.bytes({0x01, 0x2B, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x8A, 0x9F});
  quarl::listcode(f.a, 0xAB0C);
  EXPECT_EQ(f.out.text(), c.listing);
  EXPECT_EQ(f.a.stmt.loccnt, 9);
  EXPECT_EQ(f.a.obj.emitlen, 0u);
  EXPECT_EQ(f.a.src.linelen, 0u);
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
  f.a.stmt.loccnt = 0x10;
  f.readline();
  quarl::listcode(f.a, 0x0010);
  EXPECT_EQ(f.out.text(), "   1:\t0010          \tlab:\n");
  EXPECT_EQ(f.a.stmt.loccnt, 0x10);
}

TEST(Listing, LineWithoutAddressIsIndentedToTheCodeColumn) {
  StatementFixture f("; note\n");
  f.readline();
  quarl::listline(f.a);
  EXPECT_EQ(f.out.text(), "   1:\t\t\t; note\n");
  EXPECT_EQ(f.a.src.linelen, 0u);
}

TEST(Listing, PassOneListsNothingButKeepsTheCounterAndBuffersInStep) {
  StatementFixture f("\tnop\n", 0);
  f.a.stmt.loccnt = 0x100;
  f.readline();
  f.bytes({0x00, 0x00});
  quarl::listcode(f.a, 0x100);
  f.readline();
  quarl::listline(f.a);
  EXPECT_EQ(f.out.text(), "");
  EXPECT_EQ(f.a.stmt.loccnt, 0x102);
  EXPECT_EQ(f.a.obj.emitlen, 0u);
  EXPECT_EQ(f.a.src.linelen, 0u);
}

TEST(Listing, UnlistedLineWritesNothingButStillAdvances) {
  StatementFixture f("\tnop\n");
  f.a.opt.nolisting = 1;
  f.readline();
  f.bytes({0x00});
  quarl::listcode(f.a, 0);
  EXPECT_EQ(f.out.text(), "");
  EXPECT_EQ(f.a.stmt.loccnt, 1);
}

struct AdvanceCase {
  std::uint16_t start;
  int count;
  std::uint16_t after;
  bool begun;
};

TEST(Listing, LocationCounterWrapsAt64K) {
  const AdvanceCase cases[] = {
      {0xFFFE, 3, 0x0001, true},   // past the top: a real, non-zero address
      {0xFFFE, 2, 0x0000, false},  // exactly back to 0: nothing has begun
      {0x0000, 0, 0x0000, false},  // a label at 0 moves nothing
  };
  for (const AdvanceCase& c : cases) {
    for (int pass2 : {0, 1}) {
      SCOPED_TRACE(testing::Message()
                   << std::hex << c.start << "+" << c.count << " pass " << pass2);
      StatementFixture f("x\n", pass2);
      f.a.stmt.loccnt = c.start;
      f.readline();
      for (int i = 0; i < c.count; ++i) f.bytes({0x76});
      quarl::listcode(f.a, c.start);
      EXPECT_EQ(f.a.stmt.loccnt, c.after);
      EXPECT_EQ(f.a.obj.begun, c.begun);
    }
  }
}

}  // namespace
