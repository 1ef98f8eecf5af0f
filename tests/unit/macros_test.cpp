#include "macros/macros.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "parser/statements.h"
#include "support.h"

using quarl::Mio;
using quarltest::SourceFixture;

namespace {

std::string readback(Mio& m) {
  std::string s;
  for (int c; (c = m.mget()) != -1;) s += static_cast<char>(c);
  return s;
}

// The store only answers with a status; its callers write the messages
// (the runs below check them on standard error).
TEST(MacroStore, GrowsInStepsAndKeepsItsBytes) {
  Mio m;
  ASSERT_TRUE(m.mcreate());
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(m.mput(i % 251), i % 251);
  EXPECT_EQ(m.capacity(), 10000u);
  m.mput(7);
  EXPECT_EQ(m.capacity(), 20000u);
  m.mseek(0);
  std::string back = readback(m);
  ASSERT_EQ(back.size(), 10001u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(static_cast<unsigned char>(back[i]), i % 251);
  EXPECT_EQ(back[10000], 7);
}

TEST(MacroStore, WritingTruncatesAndReadingStopsAtTheEnd) {
  Mio m;
  ASSERT_TRUE(m.mcreate());
  for (char c : std::string("abc")) m.mput(c);
  m.mseek(1);
  m.mput('x');
  m.mseek(0);
  EXPECT_EQ(readback(m), "ax");
  EXPECT_EQ(m.mget(), -1);
  EXPECT_EQ(m.position(), 2);  // a read at the end leaves the position
  m.mseek(5);                  // past the end: nothing to read there
  EXPECT_EQ(m.mget(), -1);
  EXPECT_EQ(m.position(), 5);
  m.mseek(0x10001);  // only the low 16 bits place it
  EXPECT_EQ(m.mget(), 'x');
}

TEST(MacroStore, BlockReadAndAppendingBlockWrite) {
  Mio m;
  ASSERT_TRUE(m.mcreate());
  std::string data(150, 'd');
  EXPECT_EQ(m.mblkwrite(data.data(), 1, data.size()), 150);
  m.mseek(0);
  char buf[200];
  EXPECT_EQ(m.mblkread(buf, 1, 200), 150u);
  m.mseek(0);
  EXPECT_EQ(m.mblkwrite("ef", 1, 2), 2);  // appends at the end
  EXPECT_EQ(m.position(), 152);
  EXPECT_EQ(m.end(), 152);
}

TEST(MacroStore, StopsGrowingBelow64K) {
  Mio m;
  ASSERT_TRUE(m.mcreate());
  for (std::size_t i = 0; i < quarl::kMioLimit; ++i) ASSERT_EQ(m.mput('z'), 'z');
  EXPECT_EQ(m.mput('z'), -1);
  EXPECT_EQ(m.end(), quarl::kMioLimit);  // nothing wrapped around
  EXPECT_EQ(m.mput('z'), -1);             // and it stays full
}

// Block writes hold what mput holds, so that a store written out whole
// (by wsym) can be appended whole (by rsym): exactly the limit fits, one
// byte more does not, and a block that does not fit keeps the whole items
// written before it.
TEST(MacroStore, BlockWritesFillTheStoreToTheLimitAsBytesDo) {
  const struct {
    std::size_t size;
    long result;
    std::size_t end;
  } cases[] = {
      {quarl::kMioLimit - 1, static_cast<long>(quarl::kMioLimit - 1), quarl::kMioLimit - 1},
      {quarl::kMioLimit, static_cast<long>(quarl::kMioLimit), quarl::kMioLimit},
      {quarl::kMioLimit + 1, -1, quarl::kMioLimit},
  };
  for (const auto& c : cases) {
    Mio b;
    ASSERT_TRUE(b.mcreate());
    std::string big(c.size, 'b');
    EXPECT_EQ(b.mblkwrite(big.data(), 1, big.size()), c.result) << c.size;
    EXPECT_EQ(b.end(), c.end) << c.size;
  }
  // Items of 2 bytes fill it to the limit too.
  Mio w;
  ASSERT_TRUE(w.mcreate());
  std::string odd(quarl::kMioLimit + 1, 'w');
  EXPECT_EQ(w.mblkwrite(odd.data(), 2, odd.size() / 2), static_cast<long>(quarl::kMioLimit / 2));
  EXPECT_EQ(w.end(), quarl::kMioLimit);
  EXPECT_EQ(w.mblkwrite("x", 1, 1), -1);
}

// A definition whose body (with its endm line) is stored in exactly the
// given number of bytes, a call of it and the end: comment lines of short
// words, so that nothing in them is a long name, then defb 7.
std::string bigbody(std::size_t stored) {
  const std::string tail = "\tdefb\t7\n\tendm";  // stored with "\n\n\0" after it
  std::size_t comments = stored - tail.size() - 3;
  std::string body;
  while (comments - body.size() > 100) body += ";" + std::string(98, ' ') + "\n";
  std::size_t last = comments - body.size();  // 2 to 100 bytes
  body += ";" + std::string(last - 2, ' ') + "\n";
  return "mm\tmacro\n" + body + tail + "\n\tmm\n\tend\n";
}

TEST(MacroStore, ABodyThatDoesNotFitEndsTheRun) {
  // The store holds 60,000 bytes: a body one byte longer, or the 61,400
  // bytes of comment lines before a defb 7, ends the run with one message
  // and nothing on the listing (standard output here).
  const struct {
    std::size_t stored;
    int status;
    const char* err;
    std::string object;
  } cases[] = {
      {60000, 0, "", "\x07"},
      {60001, 1, "mio: out of memory\n", ""},
      {61400, 1, "mio: out of memory\n", ""},
  };
  for (const auto& c : cases) {
    quarltest::Run r(bigbody(c.stored), {"-x", "-", "t.z"});
    EXPECT_EQ(r.status, c.status) << c.stored;
    EXPECT_EQ(r.err.text(), c.err) << c.stored;
    EXPECT_EQ(r.bytes("t.bin"), c.object) << c.stored;
    if (c.status != 0) {
      EXPECT_EQ(r.out.text(), "") << c.stored;
    }
  }
}

// A NUL ends the input wherever it stands, also where the reader would
// otherwise read on to the line's end: in a comment, in a skipped line,
// after a call's arguments. Nothing after it is assembled in either pass.
TEST(Input, ANulEndsTheInputWhereverItStands) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string source;
    int status;
    const char* err;
    std::string object;
  } cases[] = {
      {"line start", "\tdefb 1\n\0\tdefb 2\n"s, 0, "", "\x01"},
      {"comment", "\tdefb 1 ; a\0b\n\tdefb 2\n"s, 0, "", "\x01"},
      // The if is left open where the input ends.
      {"skipped line", "\tif 0\n\tx\0\n\tendif\n\tdefb 2\n"s, 1, "t.z:1: Balance error\n", ""},
      {"call arguments", "mm\tmacro val\n\tdefb val\n\tendm\n\tmm 3 ; \0\n\tdefb 2\n"s, 0, "", "\x03"},
  };
  for (const auto& c : cases) {
    quarltest::Run r(c.source, {"-l", "-e", "t.z"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err.text(), c.err) << c.what;
    EXPECT_EQ(r.bytes("t.bin"), c.object) << c.what;
  }
}

// A macro body stored at position 0, expanded with the given arguments.
void expand(SourceFixture& f, const std::string& body, std::vector<const char*> args, int seq) {
  ASSERT_TRUE(quarl::storecreate(f.a.store));
  for (char c : body) ASSERT_TRUE(quarl::storebyte(f.a.store, static_cast<unsigned char>(c)));
  auto frame = std::make_unique<quarl::MacFrame>();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!args[i]) continue;
    std::size_t n = std::strlen(args[i]) + 1;
    frame->args[i] = std::make_unique<char[]>(n);
    std::memcpy(frame->args[i].get(), args[i], n);
  }
  frame->seq = seq;
  quarl::pushbody(f.a, std::move(frame), 0);
}

TEST(Expansion, MarkersInsertArgumentsOrInventedNames) {
  SourceFixture f("after\n");
  // Parameters x (index 0) and ?l (index 1), one argument, call number 0.
  expand(f, std::string("ld a,\1A\n\2B: jr \2B\n\1B\n") + '\0', {"5"}, 0);
  std::string text;
  for (int c; (c = quarl::nexttoken(f.a)) != 0;) {
    if (c == quarl::UNDEFSYM)
      text += f.a.lex.tokval().item->name();
    else if (c == quarl::NUMLIT)
      text += std::to_string(f.a.lex.tokval().num);
    else if (c < 256)
      text += static_cast<char>(c);
    else
      text += "<" + std::to_string(c) + ">";
  }
  // ld a,5 / ?b0000: jr ?b0000 / (nothing for a plain missing argument) / after
  EXPECT_EQ(text, "<274><281>,5\n?b0000:<273>?b0000\n\nafter\n");
  EXPECT_EQ(f.a.exp.inventcount(), 2);
  EXPECT_EQ(f.a.exp.macdepth(), 0);  // the body's 0 ended the expansion
  EXPECT_EQ(f.err.text(), "");
}

TEST(Expansion, ReadingPastTheStoredBodyEndsTheExpansionAndFailsTheRun) {
  SourceFixture f("x\n");
  expand(f, "nop", {}, 0);
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::NOARGOP);
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::UNDEFSYM);  // back in the file
  EXPECT_EQ(f.err.text(), "bad macro read\n");
  EXPECT_EQ(f.a.err.exitstatus(), 1);
}

TEST(Expansion, MarkersNamingNoParameterInsertNothing) {
  // Symbol-file data may hold any byte after a marker byte; only 'A' to
  // 'Y' name a parameter, whichever the marker.
  for (const char* body : {"\x02Z", "\x02@", "\x02\xff", "\x01Z", "\x01@"}) {
    SourceFixture f("after\n");
    expand(f, std::string("<") + body + ">\n" + '\0', {"arg"}, 7);
    std::string text;
    for (int c; (c = quarl::srcgetc(f.a)) != '\n';) text += static_cast<char>(c);
    EXPECT_EQ(text, "<>") << body;
    EXPECT_EQ(f.a.exp.inventcount(), 0u) << body;
  }
}

TEST(Expansion, AnIncludeInABodyIsReadWhereItStands) {
  SourceFixture f("main\n");
  expand(f, std::string("b1\nb2\n") + '\0', {}, 0);
  auto readline = [&] {
    std::string s;
    for (int c; (c = quarl::srcgetc(f.a)) != '\n' && c != 0;) s += static_cast<char>(c);
    return s;
  };
  EXPECT_EQ(readline(), "b1");
  // The include statement ends the line b1; its file comes next, its
  // lines counted as its own, and within it a further call expands.
  quarl::pushsource(f.a, f.put("inc.z", "i1\ni2"));
  EXPECT_EQ(readline(), "i1");
  EXPECT_FALSE(quarl::expanding(f.a));
  quarl::pushbody(f.a, std::make_unique<quarl::MacFrame>(), 3);  // the stored text b2
  EXPECT_EQ(readline(), "b2");
  EXPECT_EQ(quarl::srcgetc(f.a), 0);  // that body's end
  quarl::macpop(f.a);
  EXPECT_EQ(readline(), "i2");  // its missing line feed supplied
  EXPECT_EQ(f.a.src.current().lineno, 2);
  // At its end the first body goes on, then the main file.
  EXPECT_EQ(readline(), "b2");
  EXPECT_EQ(f.a.src.depth(), 0);
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::UNDEFSYM);  // the body's 0 is passed over
  EXPECT_STREQ(f.a.lex.tokval().item->name(), "main");
  EXPECT_EQ(f.a.exp.macdepth(), 0);
  EXPECT_EQ(f.err.text(), "");
}

TEST(Expansion, ANulInAFileThatABodyIncludedEndsThatFile) {
  // As the file's end would: its line ends there, the body that included
  // it goes on, then the main file; nothing after the NUL is read.
  SourceFixture f("main\n");
  expand(f, std::string("b1\n") + '\0', {}, 0);
  quarl::pushsource(f.a, f.put("inc.z", std::string("q\0zz\n", 5)));
  std::vector<std::string> tokens;
  for (int t; (t = quarl::nexttoken(f.a)) != 0;)
    tokens.push_back(t == quarl::UNDEFSYM ? f.a.lex.tokval().item->name() : std::string(1, static_cast<char>(t)));
  EXPECT_EQ(tokens, (std::vector<std::string>{"q", "\n", "b1", "\n", "main", "\n"}));
  EXPECT_EQ(f.a.exp.macdepth(), 0);
  EXPECT_EQ(f.a.src.depth(), 0);
  EXPECT_EQ(quarl::findname(f.a, "zz", 0), 0);  // never read as a name
  EXPECT_EQ(f.err.text(), "");
}

TEST(PassStart, NoExpansionAndTheArgumentReaderAsAtTheStart) {
  SourceFixture f(",5\n");
  expand(f, std::string("x\n") + '\0', {"5"}, 3);
  quarl::inserttext(f.a.src, quarl::TestPeer::framestack(f.a.exp)[0]->args[0].get());
  quarl::macroactions::callstart(f.a);
  quarl::macroactions::argument(f.a, "a");
  quarl::TestPeer::argseen(f.a.lex) = 2;  // as a call line's two arguments leave it
  quarl::TestPeer::callseq(f.a.mac) = 40000;
  quarl::passreset(f.a);
  EXPECT_EQ(f.a.exp.macdepth(), 0);
  EXPECT_EQ(quarl::TestPeer::framestack(f.a.exp)[0], nullptr);
  EXPECT_EQ(f.a.mac.pending(), nullptr);
  EXPECT_EQ(f.a.src.pendtext(), nullptr);
  EXPECT_FALSE(f.a.lex.argmode());
  EXPECT_EQ(f.a.mac.argcount(), 0);
  EXPECT_EQ(f.a.mac.callseq(), 0u);
  // A leading comma is an empty argument, as at the start of the run.
  quarl::setargmode(f.a.lex, true);
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::MACROARG);
  EXPECT_STREQ(f.a.lex.tokval().str, "");
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::MACROARG);
  EXPECT_STREQ(f.a.lex.tokval().str, "5");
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
    quarl::setargmode(f.a.lex, true);
    std::vector<std::string> got;
    for (int i = 0; i < 10; ++i) {
      int t = quarl::nexttoken(f.a);
      if (t == quarl::MACROARG)
        got.push_back(f.a.lex.tokval().str);
      else if (t == ',')
        got.push_back(",");
      else if (t == '\n')
        got.push_back("NL");
      else
        got.push_back("?" + std::to_string(t));
      if (t == '\n' || t == 0) break;
    }
    EXPECT_EQ(got, c.tokens) << c.line;
    EXPECT_EQ(f.a.err.flags()[quarl::ErrB] != 0, c.flags == "B") << c.line;
  }
}

// The word macro as the first argument of a call whose name began the
// line is the keyword (the line defines the name once more), as the lexer
// would read it: folded, its '$' passed over, ended by what ends a name.
// Quoted, after a label, or as a later argument, it is an argument.
TEST(GetArg, MacroFirstAfterALineStartNameIsTheKeyword) {
  const struct {
    std::string line;
    bool atstart;
    std::vector<std::string> tokens;
  } cases[] = {
      {"macro a\n", true, {"MACROOP"}},
      {"Mac$ro,x\n", true, {"MACROOP"}},
      {"macro;c\n", true, {"MACROOP"}},
      {"macro a\n", false, {"macro", "a", "NL"}},
      {"'macro'\n", true, {"macro", "NL"}},
      {"macros\n", true, {"macros", "NL"}},
      {",macro\n", true, {"", "macro", "NL"}},
      {"a,macro\n", true, {"a", ",", "macro", "NL"}},
  };
  for (const auto& c : cases) {
    SourceFixture f(c.line);
    quarl::startargs(f.a.lex, c.atstart);
    std::vector<std::string> got;
    for (int i = 0; i < 10; ++i) {
      int t = quarl::nexttoken(f.a);
      if (t == quarl::MACROARG)
        got.push_back(f.a.lex.tokval().str);
      else if (t == quarl::MACROOP)
        got.push_back("MACROOP");
      else if (t == ',')
        got.push_back(",");
      else if (t == '\n')
        got.push_back("NL");
      else
        got.push_back("?" + std::to_string(t));
      if (t == '\n' || t == 0 || t == quarl::MACROOP) break;
    }
    EXPECT_EQ(got, c.tokens) << c.line;
  }
}

// An argument fills the string buffer up to 198 characters, quoted or not;
// the 199th ends the run, each kind with its own message.
TEST(GetArg, ArgumentsHoldAtMost198Characters) {
  struct Case {
    std::string arg;      // as written on the call line
    std::string text;     // the argument read, when it fits
    std::string message;  // the fatal message, when it does not
  };
  const std::string x198(198, 'x');
  const Case cases[] = {
      {"'" + x198 + "'", x198, ""},
      {"'" + x198 + "x'", "", "Symbol too long\n"},
      {x198, x198, ""},
      {x198 + "x", "", std::string(quarl::kMsgArgRunaway) + "\n"},
  };
  for (const Case& c : cases) {
    SourceFixture f(c.arg + "\n");
    quarl::startcapture(f.a.src);  // such a line is longer than the line buffer
    quarl::setargmode(f.a.lex, true);
    if (c.message.empty()) {
      ASSERT_EQ(quarl::nexttoken(f.a), quarl::MACROARG) << c.arg;
      EXPECT_EQ(std::string(f.a.lex.tokval().str), c.text) << c.arg;
      EXPECT_EQ(quarl::nexttoken(f.a), '\n') << c.arg;
    } else {
      EXPECT_THROW(quarl::nexttoken(f.a), quarl::FatalExit) << c.arg;
    }
    EXPECT_EQ(f.err.text(), c.message) << c.arg;
  }
}

// The item of a name, inserted when new.
quarl::Item* item(SourceFixture& f, const std::string& name) {
  quarl::findname(f.a, name, quarl::UNDEFSYM);
  return f.a.lex.tokval().item;
}

// The whole macro store, from position 0.
std::string stored(SourceFixture& f) {
  quarl::TestPeer::mio(f.a.store).mseek(0);
  return readback(quarl::TestPeer::mio(f.a.store));
}

// A definition whose formals have been read: the body comes from the
// source; the parameters get their indexes in order.
quarl::Item* define(SourceFixture& f, std::vector<std::string> params) {
  quarl::Item* mac = item(f, "mac");
  quarl::macroactions::defstart(f.a, mac);
  for (const std::string& p : params) quarl::macroactions::parameter(f.a, item(f, p));
  quarl::parseractions::macdefine(f.a, mac);
  return mac;
}

TEST(Capture, ParametersBecomeMarkersUpToTheWordEndm) {
  SourceFixture f("?l:\tld\ta,x ; x, xy\n\tdefb\t0ffh,ffh,'x'\x01\x02\n\tENDM junk\nafter\n");
  ASSERT_TRUE(quarl::storecreate(f.a.store));
  quarl::Item* mac = define(f, {"x", "?l", "ffh"});
  // ?l is index 1 with the '?' marker; x (0) and ffh (2) with the plain
  // one, in the comment and the string too, but not in xy or 0ffh; the
  // marker bytes 1 and 2 are dropped; endm is kept as written, the rest
  // of its line not.
  std::string body = std::string(
                         "\x02"
                         "B:\tld\ta,\x01"
                         "A ; \x01"
                         "A, xy\n\tdefb\t0ffh,\x01"
                         "C,'\x01"
                         "A'\n\tENDM\n\n") +
                     '\0';
  EXPECT_EQ(stored(f), body);
  EXPECT_EQ(f.a.store.macbytes(), static_cast<std::int16_t>(body.size()));
  EXPECT_EQ(mac->kind(), quarl::MACROSYM);
  EXPECT_EQ(mac->value(), 0);
  for (const char* p : {"x", "?l", "ffh"}) EXPECT_EQ(item(f, p)->kind(), quarl::UNDEFSYM) << p;
  EXPECT_EQ(f.a.mac.argcount(), 0);
  EXPECT_FALSE(f.a.src.capturing());
  EXPECT_EQ(f.a.src.linelen(), 0u);  // nothing of the body entered the line buffer
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::UNDEFSYM);
  EXPECT_STREQ(f.a.lex.tokval().item->name(), "after");

  // The next body starts where this one ends.
  SourceFixture g("\tnop\n\tendm\n");
  ASSERT_TRUE(quarl::storecreate(g.a.store));
  quarl::TestPeer::macbytes(g.a.store) = 7;
  for (int i = 0; i < 7; ++i) quarl::TestPeer::mio(g.a.store).mput('s');
  EXPECT_EQ(define(g, {})->value(), 7);
  EXPECT_EQ(stored(g), std::string("sssssss\tnop\n\tendm\n\n") + '\0');
  EXPECT_EQ(f.err.text() + g.err.text(), "");
}

TEST(Capture, LongNamesInABody) {
  // Looked up by their first 40 characters, with one warning for each
  // character beyond them; the name is stored whole.
  std::string p(40, 'p');
  SourceFixture f(p + "qq " + p + "rst\n\tendm\n");
  ASSERT_TRUE(quarl::storecreate(f.a.store));
  define(f, {p});
  EXPECT_EQ(stored(f), std::string("\x01"
                                   "A \x01"
                                   "A\n\tendm\n\n") +
                           '\0');
  std::string warning = "main.z:1: warning: Symbol length exceeded\n";
  EXPECT_EQ(f.err.text(), warning + warning + warning + warning + warning);

  // 157 characters are stored (with 117 warnings); the 158th ends the run.
  std::string warnings;
  for (int i = 0; i < 117; ++i) warnings += warning;
  std::string n157(157, 'n');
  SourceFixture ok(n157 + "\n\tendm\n");
  ASSERT_TRUE(quarl::storecreate(ok.a.store));
  define(ok, {});
  EXPECT_EQ(stored(ok), n157 + "\n\tendm\n\n" + '\0');
  EXPECT_EQ(ok.err.text(), warnings);

  SourceFixture toolong(n157 + "n\n\tendm\n");
  ASSERT_TRUE(quarl::storecreate(toolong.a.store));
  EXPECT_THROW(define(toolong, {}), quarl::FatalExit);
  EXPECT_EQ(toolong.err.text(), warnings + "Symbol too long\n");
}

TEST(Capture, TheEndOfTheInputEndsTheBody) {
  SourceFixture f("\tnop\n");
  ASSERT_TRUE(quarl::storecreate(f.a.store));
  define(f, {});
  EXPECT_EQ(stored(f), std::string("\tnop\n\n\n") + '\0');
  EXPECT_EQ(quarl::nexttoken(f.a), 0);
}

TEST(Capture, ANulEndsTheInputInTheBodyOrOnTheEndmLine) {
  const struct {
    std::string text, body;
  } cases[] = {
      {std::string("\tnop\0\tendm\nafter\n", 15), "\tnop"},
      {std::string("\tnop\n\tendm ; \0\nafter\n", 19), "\tnop\n\tendm"},
  };
  for (const auto& c : cases) {
    SourceFixture f(c.text);
    ASSERT_TRUE(quarl::storecreate(f.a.store));
    define(f, {});
    EXPECT_EQ(stored(f), c.body + "\n\n" + '\0');
    EXPECT_EQ(quarl::nexttoken(f.a), 0) << c.body;  // not the name after
  }
}

TEST(Capture, ABodyThatDoesNotFitLeavesTheStoredOnesWhole) {
  SourceFixture f("\tnop\n\tendm\n" + std::string(quarl::kMioLimit, ' ') + "\n\tendm\n");
  ASSERT_TRUE(quarl::storecreate(f.a.store));
  define(f, {});
  const std::string first = std::string("\tnop\n\tendm\n\n") + '\0';
  EXPECT_THROW(define(f, {}), quarl::FatalExit);
  EXPECT_EQ(f.err.text(), "mio: out of memory\n");
  EXPECT_EQ(f.out.text(), "");  // the listing gets nothing
  EXPECT_EQ(stored(f).substr(0, first.size()), first);
  EXPECT_EQ(static_cast<std::uint16_t>(f.a.store.macbytes()), quarl::kMioLimit);
}

TEST(Capture, ADefinitionInsideAnExpansionIsStoredAfterEverything) {
  // What is left of an expansion after a definition line: the body of the
  // new macro, then a line of the enclosing one.
  SourceFixture f("after\n");
  std::string outer = std::string("\thalt\n\tendm\n\tdi\n\n") + '\0';
  expand(f, outer, {}, 0);
  quarl::TestPeer::macbytes(f.a.store) = static_cast<std::int16_t>(outer.size());
  quarl::Item* inner = item(f, "inner");
  quarl::parseractions::macdefine(f.a, inner);
  EXPECT_EQ(inner->value(), static_cast<std::int16_t>(outer.size()));
  std::string body = std::string("\thalt\n\tendm\n\n") + '\0';
  EXPECT_EQ(stored(f), outer + body);  // the enclosing body is intact
  // The expansion goes on after the endm line, with no bad read.
  std::vector<int> tokens;
  for (int t; (t = quarl::nexttoken(f.a)) != 0;) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<int>{quarl::NOARGOP, '\n', '\n', quarl::UNDEFSYM, '\n'}));
  EXPECT_EQ(f.a.exp.macdepth(), 0);
  EXPECT_EQ(f.err.text(), "");
}

TEST(Calls, AnExpansionThatEndsWhileTheArgumentsAreReadLeavesTheCallWhole) {
  SourceFixture f("after\n");
  // The body of the macro called, at 0: its first argument.
  expand(f,
         std::string("\x01"
                     "A\n") +
             '\0',
         {"outer"}, 0);
  quarl::Item* mac = item(f, "mac");
  quarl::setkind(*mac, quarl::MACROSYM);
  quarl::TestPeer::callseq(f.a.mac) = 4;
  quarl::macroactions::callstart(f.a);
  EXPECT_TRUE(f.a.lex.argmode());
  quarl::macroactions::argument(f.a, "5");
  quarl::macpop(f.a);  // the enclosing expansion runs out meanwhile
  quarl::parseractions::maccall(f.a, mac);
  ASSERT_EQ(f.a.exp.macdepth(), 1);
  const quarl::MacFrame* frame = f.a.exp.current();
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->args[0].get(), "5");
  EXPECT_EQ(frame->args[1], nullptr);
  EXPECT_EQ(frame->seq, 4);
  EXPECT_EQ(f.a.mac.callseq(), 5);
  EXPECT_FALSE(f.a.lex.argmode());
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::NUMLIT);
  EXPECT_EQ(f.a.lex.tokval().num, 5);
  EXPECT_EQ(quarl::nexttoken(f.a), '\n');
  EXPECT_EQ(quarl::nexttoken(f.a), quarl::UNDEFSYM);  // after the body's 0
  EXPECT_EQ(f.a.exp.macdepth(), 0);
}

TEST(Calls, RejectedLinesLeaveNoCountAndNoParametersBehind) {
  SourceFixture f("\tdefb\tx1,x2\n\tendm\n");
  ASSERT_TRUE(quarl::storecreate(f.a.store));
  // A definition line rejected after its first formal, then a call line
  // rejected after two arguments.
  quarl::macroactions::defstart(f.a, item(f, "mq"));
  quarl::macroactions::parameter(f.a, item(f, "x1"));
  quarl::macroactions::callstart(f.a);
  quarl::macroactions::argument(f.a, "a");
  quarl::macroactions::argument(f.a, "b");
  quarl::setargmode(f.a.lex, false);
  EXPECT_EQ(f.a.mac.argcount(), 2);
  // The next definition numbers its formals from 0 and x1 is no parameter.
  define(f, {"x2"});
  EXPECT_EQ(stored(f), std::string("\tdefb\tx1,\x01"
                                   "A\n\tendm\n\n") +
                           '\0');
  // The next call fills its slots from 0.
  quarl::TestPeer::argcount(f.a.mac) = 3;
  quarl::macroactions::callstart(f.a);
  quarl::macroactions::argument(f.a, "7");
  quarl::parseractions::maccall(f.a, item(f, "mac"));
  EXPECT_STREQ(f.a.exp.current()->args[0].get(), "7");
}

TEST(Calls, ArgumentsBeyondTheTwentyFifthAreDropped) {
  SourceFixture f("");
  ASSERT_TRUE(quarl::storecreate(f.a.store));
  quarl::macroactions::callstart(f.a);
  for (int i = 0; i < 40; ++i) quarl::macroactions::argument(f.a, std::to_string(i).c_str());
  quarl::Item* mac = item(f, "mac");
  quarl::setkind(*mac, quarl::MACROSYM);
  quarl::parseractions::maccall(f.a, mac);
  const quarl::MacFrame* frame = f.a.exp.current();
  for (int i = 0; i < quarl::kMacParams; ++i)
    EXPECT_STREQ(frame->args[i].get(), std::to_string(i).c_str());
  EXPECT_EQ(f.a.mac.argcount(), 0);
}

TEST(StoredDefinition, LinesAreListedWithoutTheLexersFlags) {
  // In pass 2 the body is read by the lexer without the parser: the quote
  // of af' then opens a string that the line end closes.
  quarltest::StatementFixture f("\n\tex\taf,af'\n\tendm\tignored\nnext\n");
  quarl::Item* mac = item(f, "mac");
  quarl::setkind(*mac, quarl::OLDMACROSYM);
  EXPECT_EQ(quarl::parseractions::macstored(f.a, mac), quarl::UNDEFSYM);
  EXPECT_STREQ(f.a.lex.tokval().item->name(), "next");
  EXPECT_EQ(mac->kind(), quarl::MACROSYM);
  EXPECT_EQ(f.out.text(),
            "   1:\t\t\t\n"
            "   2:\t\t\t\tex\taf,af'\n"
            "   3:\t\t\t\tendm\tignored\n");
  EXPECT_FALSE(f.anyflag());
  for (auto n : f.a.err.counts()) EXPECT_EQ(n, 0u);
  EXPECT_EQ(f.err.text(), "");
}

TEST(StoredDefinition, EndsWhereTheCaptureEndedTheBody) {
  using quarl::BodyEnd;
  const std::optional<BodyEnd> none;
  const struct {
    const char* name;
    std::string text;  // after the keyword macro
    std::optional<BodyEnd> pass1;  // where pass 1 ended the body, if it did
    std::string listed;
    int lookahead;
    long lines;  // newlines read: nothing after the definition is
  } cases[] = {
      // Pass 1's capture ended the body at the endm of the comment, on the
      // first line after the definition: the endm after it is the next
      // statement's.
      {"comment", "\n\tnop ; endm\n\tendm\nnext\n", BodyEnd{0, true},
       "   1:\t\t\t\n   2:\t\t\t\tnop ; endm\n", quarl::ENDMOP, 3},
      // And at the endm after end$m, which the lexer reads as endm.
      {"spelt with $", "\n\tend$m\n\tdefb 2\n\tendm\nnext\n", BodyEnd{2, true},
       "   1:\t\t\t\n   2:\t\t\t\tend$m\n   3:\t\t\t\tdefb 2\n   4:\t\t\t\tendm\n", quarl::UNDEFSYM, 5},
      // The input ended it: every line to the end is the body's, endm or
      // not, and the definition line has the Balance error pass 1 reported.
      {"no endm", "\n\tendm\n\tnop\n", BodyEnd{2, false},
       "   1:\t\t\t\n*** Balance error ***\n   2:\t\t\t\tendm\n   3:\t\t\t\tnop\n"
       "**** main.z ****\n   3:\t\t\t\n**** main.z ****\n",
       0, 3},
      // Without a note of pass 1 (it met fewer bodies), the first line with
      // endm among its tokens ends it, a label before it included.
      {"label", "\n\tnop\n?ok:\tendm\tx\nnext\n", none,
       "   1:\t\t\t\n   2:\t\t\t\tnop\n   3:\t\t\t?ok:\tendm\tx\n", quarl::UNDEFSYM, 4},
      // A NUL ends the input: its line is listed, nothing after it read.
      {"nul", std::string("\n\tnop\0\n\tendm\nnext\n", 17), BodyEnd{1, true},
       "   1:\t\t\t\n   2:\t\t\t\tnop\n", 0, 1},
      {"nul in the definition line", std::string("\0\n\tendm\nnext\n", 13), none, "   1:\t\t\t\n", 0, 0},
  };
  for (const auto& c : cases) {
    quarltest::StatementFixture f(c.text);
    if (c.pass1) quarl::TestPeer::bodyends(f.a.mac).push_back(*c.pass1);
    // The Balance message pass 1 wrote for a body the input ended.
    if (c.pass1 && !c.pass1->endm) quarl::TestPeer::earlymsgs(f.a.err)[{"main.z", 1, quarl::ErrB}] = 1;
    quarl::Item* mac = item(f, "mac");
    quarl::setkind(*mac, quarl::OLDMACROSYM);
    EXPECT_EQ(quarl::parseractions::macstored(f.a, mac), c.lookahead) << c.name;
    EXPECT_EQ(f.out.text(), c.listed) << c.name;
    EXPECT_EQ(f.a.src.current().lineno, c.lines) << c.name;
    EXPECT_EQ(f.err.text(), "") << c.name;
  }
}

// Pass 1 ends a body at the word endm wherever it stands; pass 2 reads
// bodies with the lexer, which sees that word neither in a comment nor in
// a string and reads end$m as endm. Both passes end each body on the same
// line, so the program is pass 1's reading in both.
TEST(StoredDefinition, BothPassesEndABodyOnTheSameLine) {
  const struct {
    const char* what;
    std::string source;
    int status;
    std::string err;
    std::string object;
  } cases[] = {
      // The body is the nop line; defb 1 and endm are the program's.
      {"endm in a comment", "mm\tmacro\n\tnop ; endm here\n\tdefb\t1\n\tendm\n\tmm\n\tdefb\t2\n\tend\n",
       0, "", std::string("\x01\x00\x02", 3)},
      // end$m is no endm to the capture, but an endm statement in the call.
      {"end$m", "mm\tmacro\n\tdefb\t1\n\tend$m\n\tdefb\t2\n\tendm\n\tmm\n\tend\n", 0, "", "\x01\x02"},
      // The body is defb 'endm, whose string the call's line end closes.
      {"endm in a string", "mm\tmacro\n\tdefb\t'endm'\n\tdefb\t1\n\tendm\n\tmm\n\tend\n", 1,
       "t.z:5: Balance error\n", "\x01" "endm"},
      {"endm after a label", "mm\tmacro\n\tdefb\t1\nx:\tendm\n\tmm\n\tend\n", 0, "", "\x01"},
  };
  for (const auto& c : cases) {
    quarltest::Run r(c.source, {"-l", "t.z"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err.text(), c.err) << c.what;
    EXPECT_EQ(r.bytes("t.bin"), c.object) << c.what;
  }
}

// A line of the shape "name macro" opens a body up to its endm even when
// it defines nothing: the name is a macro already (M), another symbol, or
// the formals cannot be read (the statement error). The body is skipped
// in both passes, neither stored nor assembled, and the first definition
// stays. Without endm the rest of the input is that body, a Balance error
// of the line, as for a definition.
TEST(Definitions, ARefusedDefinitionLineSkipsItsBody) {
  const std::string mm = "mm\tmacro\n\tdefb\t1\n\tendm\n";
  const std::string stmterror2 = "statement error\nt.z:2: Format error\nstatement error\n";
  const struct {
    const char* what;
    std::string source;
    int status;
    std::string err;
    std::string object;
  } cases[] = {
      {"a macro's name", mm + "mm\tmacro\ty\n\tdefb\t2\n\tendm\n\tmm\n\tend\n", 1,
       "t.z:4: Mult. def. error\n", "\x01"},
      {"a macro's name spelt with $", mm + "mm\tmac$ro\n\tdefb\t2\n\tendm\n\tmm\n\tend\n", 1,
       "t.z:4: Mult. def. error\n", "\x01"},
      {"a macro's name in capitals", mm + "MM\tMACRO\n\tdefb\t2\n\tendm\n\tmm\n\tend\n", 1,
       "t.z:4: Mult. def. error\n", "\x01"},
      {"a label's name", "lab:\tnop\nlab\tmacro\n\tdefb\t2\n\tendm\n\tend\n", 1, stmterror2, std::string(1, '\0')},
      {"an equ's name", "val\tequ\t1\nval\tmacro\n\tdefb\tval\n\tendm\n\tend\n", 1, stmterror2, ""},
      {"a reserved word as a parameter", "\tnop\nmq\tmacro\tc\n\tdefb\t2\n\tendm\n\tdefb\t3\n\tend\n", 1,
       stmterror2, std::string("\0\x03", 2)},
      {"a parameter twice", "\tnop\nmq\tmacro\tp,p\n\tdefb\tp\n\tendm\n\tdefb\t3\n\tend\n", 1,
       stmterror2, std::string("\0\x03", 2)},
      {"refused and without endm", "\tnop\nmq\tmacro\tc\n\tdefb\t2\n\tend\n", 1,
       "statement error\nt.z:2: Format error\nt.z:2: Balance error\nstatement error\n", std::string(1, '\0')},
      {"a definition without endm", "\tnop\nmq\tmacro\n\tdefb\t2\n\tend\n", 1, "t.z:2: Balance error\n",
       std::string(1, '\0')},
      // Not of that shape: calls with the argument macro, as they were.
      {"quoted", mm + "\tmm\t'macro'\n\tend\n", 0, "", "\x01"},
      {"after a label", mm + "lab:\tmm\tmacro\n\tend\n", 0, "", "\x01"},
  };
  for (const auto& c : cases) {
    quarltest::Run r(c.source, {"-l", "t.z"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err.text(), c.err) << c.what;
    EXPECT_EQ(r.bytes("t.bin"), c.object) << c.what;
  }
}

}  // namespace
