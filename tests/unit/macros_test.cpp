#include "macros/macros.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "support.h"

using quarl::Mio;
using quarltest::Capture;
using quarltest::SourceFixture;

namespace {

std::string readback(Mio& m) {
  std::string s;
  for (int c; (c = m.mget()) != -1;) s += static_cast<char>(c);
  return s;
}

TEST(MacroStore, GrowsInStepsAndKeepsItsBytes) {
  Capture err;
  Mio m;
  ASSERT_TRUE(m.mcreate());
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(m.mput(i % 251, err.stream()), i % 251);
  EXPECT_EQ(m.capacity(), 10000u);
  m.mput(7, err.stream());
  EXPECT_EQ(m.capacity(), 20000u);
  m.mseek(0, 0, err.stream());
  std::string back = readback(m);
  ASSERT_EQ(back.size(), 10001u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(static_cast<unsigned char>(back[i]), i % 251);
  EXPECT_EQ(back[10000], 7);
  EXPECT_EQ(err.text(), "");
}

TEST(MacroStore, WritingTruncatesAndReadingStopsAtTheEnd) {
  Capture err;
  Mio m;
  ASSERT_TRUE(m.mcreate());
  for (char c : std::string("abc")) m.mput(c, err.stream());
  m.mseek(1, 0, err.stream());
  m.mput('x', err.stream());
  m.mseek(0, 0, err.stream());
  EXPECT_EQ(readback(m), "ax");
  EXPECT_EQ(m.mget(), -1);
  EXPECT_EQ(m.position(), 2);  // a read at the end leaves the position
  EXPECT_EQ(m.mseek(0, 1, err.stream()), -1);
  EXPECT_EQ(err.text(), "mseek() only implemented with 0 origin");
}

TEST(MacroStore, BlockReadAndAppendingBlockWrite) {
  Capture err;
  Mio m;
  ASSERT_TRUE(m.mcreate());
  std::string data(150, 'd');
  EXPECT_EQ(m.mblkwrite(data.data(), 1, data.size(), err.stream()), 150);
  m.mseek(0, 0, err.stream());
  char buf[200];
  EXPECT_EQ(m.mblkread(buf, 1, 200), 150u);
  m.mseek(0, 0, err.stream());
  EXPECT_EQ(m.mblkwrite("ef", 1, 2, err.stream()), 2);  // appends at the end
  EXPECT_EQ(m.position(), 152);
  EXPECT_EQ(m.end(), 152);
}

TEST(MacroStore, StopsGrowingBelow64K) {
  Capture err;
  Mio m;
  ASSERT_TRUE(m.mcreate());
  for (std::size_t i = 0; i < quarl::kMioLimit; ++i) ASSERT_EQ(m.mput('z', err.stream()), 'z');
  EXPECT_EQ(m.mput('z', err.stream()), -1);
  EXPECT_EQ(err.text(), "mio: out of memory\n");
  EXPECT_EQ(m.end(), quarl::kMioLimit);  // nothing wrapped around
}

// A macro body stored at position 0, expanded with the given arguments.
void expand(SourceFixture& f, const std::string& body, std::vector<const char*> args, int seq) {
  quarl::MacroState& m = f.a.mac;
  ASSERT_TRUE(m.store.mcreate());
  for (char c : body) m.store.mput(static_cast<unsigned char>(c), f.err.stream());
  m.store.mseek(0, 0, f.err.stream());
  auto frame = std::make_unique<quarl::MacFrame>();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!args[i]) continue;
    std::size_t n = std::strlen(args[i]) + 1;
    frame->args[i] = std::make_unique<char[]>(n);
    std::memcpy(frame->args[i].get(), args[i], n);
  }
  frame->seq = seq;
  m.framestack[0] = std::move(frame);
  m.macdepth = 1;
}

TEST(Expansion, MarkersInsertArgumentsOrInventedNames) {
  SourceFixture f("after\n");
  // Parameters x (index 0) and ?l (index 1), one argument, call number 0.
  expand(f, std::string("ld a,\1A\n\2B: jr \2B\n\1B\n") + '\0', {"5"}, 0);
  std::string text;
  for (int c; (c = quarl::nexttoken(f.a)) != 0;) {
    if (c == quarl::UNDEFSYM)
      text += f.a.lex.tokval.item->name;
    else if (c == quarl::NUMLIT)
      text += std::to_string(f.a.lex.tokval.num);
    else if (c < 256)
      text += static_cast<char>(c);
    else
      text += "<" + std::to_string(c) + ">";
  }
  // ld a,5 / ?b0000: jr ?b0000 / (nothing for a plain missing argument) / after
  EXPECT_EQ(text, "<274><281>,5\n?b0000:<273>?b0000\n\nafter\n");
  EXPECT_EQ(f.a.mac.inventcount, 2);
  EXPECT_EQ(f.a.mac.macdepth, 0);  // the body's 0 ended the expansion
  EXPECT_EQ(f.err.text(), "");
}

TEST(Expansion, ReadingPastTheStoredBodyEndsTheExpansion) {
  SourceFixture f("x\n");
  expand(f, "nop", {}, 0);
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::NOARGOP);
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::UNDEFSYM);  // back in the file
  EXPECT_EQ(f.err.text(), "bad macro read\n");
}

TEST(GetArg, ArgumentsCommasAndQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
    std::string flags = "";
  };
  const Case cases[] = {
      {"a, b c\n", {"a", ",", "b", "c", "NL"}},
      {"'a, b'\n", {"a, b", "NL"}},
      {"'it''s'\n", {"it's", "NL"}},
      {"\n", {"NL"}},
      {"a,,\n", {"a", ",", "", "NL"}},
      {",b\n", {"", "b", "NL"}},
      {"x;y\n", {"x;y", "NL"}},
      {"x ;comment\n", {"x", "NL"}},
      {"\"q\"\r\n", {"\"q\"", "NL"}},  // CR LF is read as one line end
      {"'open\n", {"open", "NL"}, "B"},
  };
  for (const Case& c : cases) {
    SourceFixture f(c.line);
    f.a.mac.argmode = true;
    std::vector<std::string> got;
    for (int i = 0; i < 10; ++i) {
      int t = quarl::nexttoken(f.a);
      if (t == quarl::MACROARG)
        got.push_back(f.a.lex.tokval.str);
      else if (t == ',')
        got.push_back(",");
      else if (t == '\n')
        got.push_back("NL");
      else
        got.push_back("?" + std::to_string(t));
      if (t == '\n' || t == 0) break;
    }
    EXPECT_EQ(got, c.tokens) << c.line;
    EXPECT_EQ(f.a.err.errflags[quarl::ErrB] != 0, c.flags == "B") << c.line;
  }
}

}  // namespace
