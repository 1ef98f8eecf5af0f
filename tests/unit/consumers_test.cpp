// A run consumed without subclassing: a sink given to the run collects
// what it is told, over files held in memory, and the run writes nothing.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "support.h"

namespace {

// A consumer that sees pass 2 only, added to a run that writes no file.
struct PassTwoConsumer : quarl::Sink {
  explicit PassTwoConsumer(quarltest::Run& r) : a(r.a) {
    r.a.consumers.push_back(this);
    r.a.outputs = false;
  }
  const quarl::Assembler& a;
};

// Every symbol and macro event of pass 2, as "def|use name file:line"
// (with the value and the name's columns for a symbol), and every line's
// place.
struct Collector final : PassTwoConsumer {
  using PassTwoConsumer::PassTwoConsumer;
  std::vector<std::string> names;
  std::vector<std::string> lines;
  std::vector<std::string> chains;

  void symbol(const quarl::SymbolEvent& e) override {
    if (!a.pass2) return;
    names.push_back(std::string(e.definition ? "def " : "use ") + std::string(e.name) + "=" +
                    std::to_string(e.value) + " " + std::string(e.file) + ":" +
                    std::to_string(e.line) + "." + std::to_string(e.at.start) + "-" +
                    std::to_string(e.at.end));
  }
  void macro(const quarl::MacroEvent& e) override {
    if (!a.pass2) return;
    names.push_back(std::string(e.definition ? "macro " : "call ") + std::string(e.name) + " " +
                    std::string(e.file) + ":" + std::to_string(e.line));
  }
  void line(const quarl::LineRecord& r) override {
    if (!a.pass2 || r.kind == quarl::LineRecord::Kind::flags) return;
    lines.push_back(std::string(r.file) + ":" + std::to_string(r.line));
    std::string chain;
    for (const quarl::Origin& o : r.where->chain())
      chain += std::string(o.kind == quarl::Origin::Kind::call ? "call " : "include ") + o.file +
               ":" + std::to_string(o.line) + ";";
    chains.push_back(chain);
  }
};

TEST(Consumers, ASinkCollectsEveryDefinitionAndUseWithItsPlaceAndNothingIsWritten) {
  quarltest::Run r;
  Collector c(r);
  r.put("inc.z", "val\tequ\t5\n");
  r.put("t.z",
        "\tinclude\tinc.z\n"
        "ldv\tmacro\tx\n"
        "\tld\ta,x\n"
        "\tendm\n"
        "start:\tldv\tval\n"
        "\tjp\tstart\n"
        "\tend\n");
  EXPECT_EQ(r.run({"-l", "t.z"}), 0);
  EXPECT_EQ(r.err.text(), "");

  // The macro is defined in pass 1 only; its body is read where it is
  // called, so the argument's use is the call's line, at its columns in
  // the expanded text ("\tld\ta,val").
  const std::vector<std::string> names = {
      "def val=5 inc.z:1.1-4", "def start=0 t.z:5.1-6", "call ldv t.z:5",
      "use val=5 t.z:5.7-10",  "use start=0 t.z:6.5-10",
  };
  EXPECT_EQ(c.names, names);
  // The expansion's lines (the body's ld and endm, then the rest of the
  // call's line) carry the call's line number, as the listing shows them.
  const std::vector<std::string> lines = {"t.z:1", "inc.z:1", "t.z:2", "t.z:3",
                                          "t.z:4", "t.z:5",   "t.z:5", "t.z:5",
                                          "t.z:5", "t.z:6",   "t.z:7"};
  EXPECT_EQ(c.lines, lines);
  ASSERT_EQ(c.chains.size(), lines.size());
  EXPECT_EQ(c.chains[1], "include t.z:1;");
  EXPECT_EQ(c.chains[5], "");             // the call
  EXPECT_EQ(c.chains[6], "call t.z:5;");  // the body's ld
  EXPECT_EQ(c.chains[9], "");

  // Nothing was created: the files are the two the test gave.
  EXPECT_FALSE(r.files.get("t.bin"));
  EXPECT_FALSE(r.files.get("t.lst"));
}

// The token at fault of each flag, and the fields of the statement, by
// byte column of the line (1-based, end past the last byte).
struct Faults final : PassTwoConsumer {
  using PassTwoConsumer::PassTwoConsumer;
  std::vector<std::string> seen;
  void flag(const quarl::LineRecord& r, int kind) override {
    if (!a.pass2) return;
    const quarl::Columns at = (*r.faults)[kind];
    seen.push_back(std::to_string(r.line) + ":" + quarl::kErrLetters[kind] + " " +
                   std::to_string(at.start) + "-" + std::to_string(at.end));
  }
};

TEST(Consumers, EachFlagCarriesTheTokenAtFault) {
  quarltest::Run r;
  Faults f(r);
  // A flag raised as a token is read names that token; one that an action
  // raises once the parser has read past the operand names the token read
  // last, so only the first two kinds are checked here.
  r.put("t.z",
        "\tld\ta,nothere\n"  // undeclared: the name, columns 7 to 13
        "\tld\ta,,1\n"       // an expression and a statement error at the second comma
        "\tend\n");
  r.run({"-l", "t.z"});
  const std::vector<std::string> seen = {"1:U 7-14", "2:E 7-8", "2:F 7-8"};
  EXPECT_EQ(f.seen, seen);
}

TEST(Consumers, StatementColumnsSplitTheTextIntoItsFields) {
  const struct {
    const char* text;
    quarl::StatementColumns want;
  } cases[] = {
      {"val\tequ\t5\n", {{1, 4}, {5, 8}, {9, 10}}},
      {"\tld\ta,1 ; load\n", {{}, {2, 4}, {5, 8}}},
      {"loop:\tdjnz\tloop\n", {{1, 6}, {7, 11}, {12, 16}}},
      {"; only a comment\n", {}},
      {"\tnop\t\t; none\n", {{}, {2, 5}, {}}},
      {"\tdefb\t'a;b', 1\t;c\n", {{}, {2, 6}, {7, 15}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const quarl::StatementColumns got = quarl::statementcolumns(c.text);
    auto same = [](quarl::Columns x, quarl::Columns y) { return x.start == y.start && x.end == y.end; };
    EXPECT_TRUE(same(got.label, c.want.label) && same(got.operation, c.want.operation) &&
                same(got.operands, c.want.operands))
        << c.text << ": " << got.label.start << "-" << got.label.end << " "
        << got.operation.start << "-" << got.operation.end << " " << got.operands.start << "-"
        << got.operands.end;
  }
}

}  // namespace
