// Where a run finds the files its source names (-I), and the make rule of
// what it read (--MD).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/deps.h"
#include "support.h"

namespace {

// A symbol file defining val = 5, as a run with wsym writes it.
std::string valsym() {
  quarltest::Run w("val\tequ\t5\n\twsym\tv.sym\n\tend\n", {"-b", "-l", "-e", "t.z"});
  EXPECT_EQ(w.status, 0);
  return w.bytes("v.sym");
}

// Each file holds one defb of its own value, so the object tells which
// one the run read.
TEST(Search, WorkingDirectoryFirstThenEachDirectoryInOrder) {
  struct Case {
    std::vector<std::string> present;  // files holding "defb <their index + 1>"
    std::string include;               // as the source writes it
    std::string object;                // empty: the run ends at the include
  };
  const std::vector<std::string> dirs = {"-I", "one", "-Itwo\\deep"};
  const Case cases[] = {
      {{"x.z", "one/x.z", "two/deep/x.z"}, "x.z", "\x01"},
      {{"one/x.z", "two/deep/x.z"}, "x.z", "\x01"},
      {{"two/deep/x.z"}, "x.z", "\x01"},
      {{"one/sub/x.z", "two/deep/sub/x.z"}, "sub/x.z", "\x01"},
      // The second directory is searched when the first lacks the file.
      {{"one/y.z", "two/deep/x.z"}, "x.z", "\x02"},
      // Names that no directory goes in front of.
      {{"one/c:x.z"}, "c:x.z", ""},
      {{"one//x.z"}, "/x.z", ""},  // on a host, one//x.z is one/x.z
      {{"three/x.z"}, "x.z", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include + " in " + c.present[0]);
    quarltest::Run r;
    for (std::size_t i = 0; i < c.present.size(); ++i)
      r.put(c.present[i], "\tdefb\t" + std::to_string(i + 1) + "\n");
    r.put("t.z", "\tinclude\t" + c.include + "\n\tend\n");
    std::vector<std::string> args = dirs;
    args.insert(args.end(), {"-l", "-e", "t.z"});
    r.run(args);
    if (c.object.empty()) {
      std::string written = c.include;
      std::replace(written.begin(), written.end(), '/', '\\');
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.text(), "Cannot open include file `" + written + "'\n");
    } else {
      EXPECT_EQ(r.status, 0) << r.err.text();
      EXPECT_EQ(r.bytes("t.bin"), c.object);
    }
  }
}

TEST(Search, RsymLooksWhereIncludeLooksAndStillIgnoresAFileFoundNowhere) {
  std::string sym = valsym();
  quarltest::Run found;
  found.put("lib/v.sym", sym).put("t.z", "\trsym\tv.sym\n\tdefb\tval\n\tend\n");
  found.run({"-I", "lib", "-l", "-e", "t.z"});
  EXPECT_EQ(found.err.text(), "");
  EXPECT_EQ(found.bytes("t.bin"), "\x05");

  // Not found: nothing entered, no message of its own; val is undeclared.
  quarltest::Run lost;
  lost.put("else/v.sym", sym).put("t.z", "\trsym\tv.sym\n\tdefb\tval\n\tend\n");
  lost.run({"-I", "lib", "-l", "-e", "t.z"});
  EXPECT_EQ(lost.err.text(), "t.z:2: Undeclared error\n");
}

// The listing and the messages are the same wherever the file was found.
TEST(Search, BannersAndMessagesNameTheFileAsTheSourceDoes) {
  quarltest::Run r;
  r.put("lib/sub/e.z", "\tdefb\t300\n").put("t.z", "\tinclude\tsub/e.z\n\tend\n");
  r.run({"-Ilib", "-b", "-s", "-e", "-x", "-", "t.z"});
  EXPECT_EQ(r.err.text(), "sub\\e.z:1: Value error\n");
  EXPECT_NE(r.out.text().find("**** sub\\e.z ****\n"), std::string::npos) << r.out.text();
  EXPECT_EQ(r.out.text().find("lib"), std::string::npos);
}

TEST(MakeRule, GccQuotingAndLayout) {
  struct Case {
    std::string target;
    std::vector<std::string> deps;
    std::string rule;
  };
  const std::string l31(31, 'l');
  const Case cases[] = {
      {"t.bin", {"t.z"}, "t.bin: t.z\n"},
      {"o o", {"a b", "c\td", "e#f", "g$h", "i:j"}, "o\\ o: a\\ b c\\\td e\\#f g$$h i\\:j\n"},
      // Backslashes before a blank are doubled; elsewhere they stay.
      {"o", {"a\\ b", "c\\d"}, "o: a\\\\\\ b c\\d\n"},
      // A name goes on a new line when the columns so far ("o:" and two
      // names of 31 with their blanks: 66) and its length pass 72.
      {"o", {l31, l31, "abcdef"}, "o: " + l31 + " " + l31 + " abcdef\n"},
      {"o", {l31, l31, "abcdefg"}, "o: " + l31 + " " + l31 + " \\\n abcdefg\n"},
  };
  for (const Case& c : cases) {
    std::string rule, bad;
    ASSERT_TRUE(quarl::makerule(c.target, c.deps, rule, bad)) << c.rule;
    EXPECT_EQ(rule, c.rule);
  }
}

TEST(MakeRule, NamesNoRuleCanHoldAreRefused) {
  for (const std::string name : {"a;b", "a\nb"}) {
    std::string rule, bad;
    EXPECT_FALSE(quarl::makerule("o", {"t.z", name}, rule, bad));
    EXPECT_EQ(bad, name);
    EXPECT_FALSE(quarl::makerule(name, {"t.z"}, rule, bad));
    EXPECT_EQ(bad, name);
  }
}

// Everything read, as opened, once, first read first: the main source,
// includes (one found along -I, one read twice), the symbol file, an
// include inside the included file.
TEST(DepFile, NamesTheObjectAndEveryFileTheRunRead) {
  quarltest::Run r;
  r.put("my lib/a.z", "\tinclude\tin/b.z\n")
      .put("my lib/in/b.z", "\tnop\n")
      .put("in/b.z", "\tdefb\t2\n")
      .put("v.sym", valsym())
      .put("t.z",
           "\tinclude\ta.z\n\trsym\tv.sym\n\tinclude\ta.z\n"
           "\tif\t0\n\tinclude\tno.z\n\tendif\n\tend\n");
  r.run({"-I", "my lib", "--MD", "t.d", "-o", "out.bin", "-l", "-e", "t.z"});
  EXPECT_EQ(r.err.text(), "");
  EXPECT_EQ(r.bytes("out.bin"), "\x02\x02");
  EXPECT_EQ(r.bytes("t.d"), "out.bin: t.z my\\ lib/a.z in/b.z v.sym\n");
}

// The rule comes with a run that reaches its end with an object, errors in
// the source or not; a fatal end or -b leaves the file as it was.
TEST(DepFile, WrittenOnlyWhenTheRunEndsWithItsObject) {
  struct Case {
    std::string source;
    std::vector<std::string> options;
    std::string dep;  // what t.d holds after the run
    int status;
  };
  const Case cases[] = {
      {"\tdefb\t300\n\tend\n", {}, "t.bin: t.z\n", 1},
      {"\tnop\n\tend\n", {"-b"}, "old", 0},
      {"\tinclude\tgone.z\n\tend\n", {}, "old", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    quarltest::Run r;
    r.put("t.d", "old").put("t.z", c.source);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--MD=t.d", "-l", "-e", "t.z"});
    r.run(args);
    EXPECT_EQ(r.status, c.status) << r.err.text();
    EXPECT_EQ(r.bytes("t.d"), c.dep);
  }
}

// A mistyped --MD must not write over what the run read or wrote, nor a
// rule go out that make would misread.
TEST(DepFile, RefusedForTheRunsOwnFilesAndForNamesNoRuleCanHold) {
  struct Case {
    std::vector<std::string> options;
    std::string include;  // where inc.z is
    std::string err;
  };
  const Case cases[] = {
      {{"--MD", "t.z"}, "inc.z", "Cannot create dependency file `t.z'\n"},
      {{"--MD", "inc.z"}, "inc.z", "Cannot create dependency file `inc.z'\n"},
      {{"--MD", "t.bin"}, "inc.z", "Cannot create dependency file `t.bin'\n"},
      {{"--MD", "s.sym"}, "inc.z", "Cannot create dependency file `s.sym'\n"},
      {{"--MD", "t.d", "-I", "a;b"}, "a;b/inc.z", "Cannot name in a make rule `a;b/inc.z'\n"},
      {{"--MD", "t.d", "-o", "a;b"}, "inc.z", "Cannot name in a make rule `a;b'\n"},
  };
  const std::string source = "\tinclude\tinc.z\n\twsym\ts.sym\n\tend\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    quarltest::Run r;
    r.put(c.include, "\tnop\n").put("t.z", source);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-l", "-e", "t.z"});
    r.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.text(), c.err);
    EXPECT_EQ(r.bytes("t.z"), source);
    EXPECT_EQ(r.bytes(c.include), "\tnop\n");
    EXPECT_FALSE(r.file("t.d").has_value());
  }
}

}  // namespace
