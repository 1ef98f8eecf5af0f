// Located diagnostics as a consumer of the run gets them: each message
// with its kind, the file as written and the host path opened, the line,
// the columns of what is at fault, and the chain of includes and calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/formats.h"
#include "driver/assembler.h"
#include "driver/run.h"
#include "support.h"

namespace {

std::string columns(quarl::Columns c) {
  return std::to_string(c.start) + "-" + std::to_string(c.end);
}

std::string place(const quarl::Place& p) {
  return std::string(p.file) + "|" + std::string(p.path) + ":" + std::to_string(p.line) + "." +
         columns(p.at);
}

// Every diagnostic of both passes, one line each:
// "severity rule file|path:line.start-end message|detail|subject", then
// "  note kind macro file|path:line.start-end" for each note.
struct Located final : quarl::Sink {
  explicit Located(quarltest::Run& r) {
    r.a.consumers.push_back(this);
    r.a.outputs = false;
  }
  std::vector<std::string> seen;
  void diagnostic(const quarl::Diagnostic& d) override {
    static const char* const kSeverity[] = {"error", "warning", "fatal"};
    std::string s = std::string(kSeverity[static_cast<int>(d.severity)]) + " " +
                    std::string(d.rule) + " " + place(d.at) + " " + std::string(d.message) + "|" +
                    std::string(d.detail) + "|" + std::string(d.subject);
    seen.push_back(s);
    for (const quarl::Note& n : d.notes)
      seen.push_back(std::string("  note ") +
                     (n.kind == quarl::Origin::Kind::call ? "call " : "include ") +
                     std::string(n.macro) + " " + place(n.at));
  }
};

TEST(Located, EachMessageHasItsPlaceColumnsAndChain) {
  quarltest::Run r;
  Located c(r);
  // Found along -I, named in the source with a backslash: messages name it
  // as written, the host path is the file opened.
  r.put("lib/sub/defs.z", "\tnop\n\tjp\tmissing\n");
  r.put("t.z",
        "\tinclude\tsub\\defs.z\n"  // 1
        "ldv\tmacro\tx\n"           // 2
        "\tld\ta,x\n"               // 3
        "\tld\tb,nope\n"            // 4
        "\tendm\n"                  // 5
        "start:\tld\ta,nothere\n"   // 6
        "\tld\ta,300\n"             // 7
        "\tld\ta,,1\n"              // 8
        "\tldv\t5\n"                // 9
        "lab:\tnop\n"               // 10
        "lab:\tnop\n"               // 11
        "\tcmp\tb\n"                // 12
        "\tif\t1\n"                 // 13
        "\tend\n");                 // 14
  EXPECT_EQ(r.run({"-l", "-I", "lib", "t.z"}), 1);
  const std::vector<std::string> want = {
      // Pass 1: kinds B to M at their lines, the warning of a keyword
      // (given as the keyword is read: the instruction so far is the
      // keyword), and the if still open at the end.
      "error E t.z|t.z:8.7-8 Expression error||,",
      "error F t.z|t.z:8.7-8 Format error|statement error|,",
      "error M t.z|t.z:11.1-4 Mult. def. error||lab",
      "warning non-standard t.z|t.z:12.2-5 Non-standard syntax||",
      "error B t.z|t.z:13.2-6 Balance error||if\t1",
      // Pass 2.
      "error U sub\\defs.z|lib/sub/defs.z:2.5-12 Undeclared error||missing",
      "  note include  t.z|t.z:1.2-20",
      "error U t.z|t.z:6.13-20 Undeclared error||nothere",
      // A value out of range that an action finds: the operands.
      "error V t.z|t.z:7.5-10 Value error||a,300",
      // In a macro body: the call's statement, the name from the
      // expanded text.
      "error U t.z|t.z:9.2-7 Undeclared error||nope",
      "  note call ldv t.z|t.z:9.2-7",
      "error M t.z|t.z:10.1-4 Mult. def. error||lab",
      "warning non-standard t.z|t.z:12.2-5 Non-standard syntax||",
  };
  EXPECT_EQ(c.seen, want);
}

TEST(Located, FatalMessagesStandAtTheirStatementOrNowhere) {
  {
    quarltest::Run r;
    Located c(r);
    r.put("t.z", "\tnop\n\tinclude\tgone.z\n\tnop\n");
    EXPECT_EQ(r.run({"-l", "t.z"}), 1);
    // The include line was listed before the file was looked for.
    const std::vector<std::string> want = {
        "fatal fatal t.z|t.z:2.2-16 Cannot open include file `gone.z'||"};
    EXPECT_EQ(c.seen, want);
  }
  {
    quarltest::Run r;
    Located c(r);
    EXPECT_EQ(r.run({"-l", "none.z"}), 1);
    const std::vector<std::string> want = {"fatal fatal |:0.0-0 Cannot open source file `none.z'||"};
    EXPECT_EQ(c.seen, want);
  }
  {
    // A limit met inside a body: the call that was being expanded, with
    // its chain.
    quarltest::Run r;
    Located c(r);
    r.put("t.z", "deep\tmacro\n\tdeep\n\tendm\n\tdeep\n\tend\n");
    EXPECT_EQ(r.run({"-l", "t.z"}), 1);
    ASSERT_FALSE(c.seen.empty());
    EXPECT_EQ(c.seen[0], "fatal fatal t.z|t.z:4.2-6 Macro expansion level||");
    EXPECT_EQ(c.seen[1], "  note call deep t.z|t.z:4.2-6");
  }
}

TEST(Located, TheTextOnStandardErrorIsTheSameWithAConsumer) {
  // A consumer is told; standard error keeps the text form.
  const std::string src = "\tld\ta,nothere\n\tend\n";
  quarltest::Run plain(src, {"-l", "t.z"});
  quarltest::Run told;
  Located c(told);
  told.put("t.z", src);
  told.run({"-l", "t.z"});
  EXPECT_EQ(told.err.text(), plain.err.text());
  EXPECT_EQ(told.err.text(), "t.z:1: Undeclared error\n");
  EXPECT_EQ(c.seen.size(), 1u);
}

TEST(Located, WideColumnsCountCharactersAndTabStops) {
  const struct {
    const char* text;
    quarl::Columns bytes;
    quarl::WideColumns want;
  } cases[] = {
      {"\tld\ta,x", {5, 8}, {5, 8, 17, 20}},
      {"start:\tld", {8, 10}, {8, 10, 9, 11}},
      // "é" is two bytes, one character, one place on the screen.
      {"\xC3\xA9\tnop", {4, 7}, {3, 6, 9, 12}},
      {"abc", {0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const quarl::WideColumns got = quarl::widecolumns(c.text, c.bytes);
    EXPECT_TRUE(got.start == c.want.start && got.end == c.want.end &&
                got.shownstart == c.want.shownstart && got.shownend == c.want.shownend)
        << c.text << ": " << got.start << "-" << got.end << " shown " << got.shownstart << "-"
        << got.shownend;
  }
}

TEST(Located, JsonStringsAndUrisEscapeWhatTheirGrammarsRefuse) {
  const struct {
    std::string in, json;
  } strings[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"t\tn\n\x01", "\"t\\tn\\n\\u0001\""},
      {"\xC3\xA9", "\"\xC3\xA9\""},            // UTF-8 kept
      {"\xE9x", "\"\\ufffdx\""},               // a Latin-1 byte
      {"\xC0\x80", "\"\\ufffd\\ufffd\""},      // an overlong NUL
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
  };
  for (const auto& s : strings) EXPECT_EQ(quarl::jsonstring(s.in), s.json) << s.in;
  EXPECT_EQ(quarl::fileuri("lib/a b.z"), "lib/a%20b.z");
  EXPECT_EQ(quarl::fileuri("/w/x#1%.z"), "file:///w/x%231%25.z");
}

}  // namespace
