#include "symbols/symfile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "symbols/tokens.h"
#include "support.h"

using quarl::Assembler;
using quarltest::Args;
using quarltest::Capture;
using quarltest::TempDir;

using quarltest::readfile;

namespace {

// Bytes from hex pairs; blanks are ignored.
std::string hexbytes(const std::string& hex) {
  std::string s;
  std::string digits;
  for (char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    s += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return s;
}

std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// One record as the file lays it out: the name field, then value and kind
// low byte first. Used to build inputs; the writer's output is checked
// against literal bytes.
std::string record(const std::string& name, std::uint16_t value, std::uint16_t kind) {
  std::string r = name.substr(0, 41);
  r += zeros(41 - r.size());
  r += static_cast<char>(value & 0xFF);
  r += static_cast<char>(value >> 8);
  r += static_cast<char>(kind & 0xFF);
  r += static_cast<char>(kind >> 8);
  return r;
}

std::string header(std::uint16_t count, std::uint16_t mark = 3715) {
  return record("t", mark, count);
}

std::string storedata(Assembler& a) {
  std::string s;
  a.store.mio.mseek(0, 0);
  for (int c; (c = a.store.mio.mget()) != -1;) s += static_cast<char>(c);
  return s;
}

const quarl::Item* lookup(Assembler& a, const std::string& name) {
  return quarl::itemfind(a, name, 0);
}

// A run with no listing and no report ("quarl -l -e DIR/NAME"), standard
// output and standard error captured.
struct Assembly {
  Capture out, err;
  Assembler a;
  int status = 0;

  Assembly(const TempDir& dir, const std::string& source, const std::string& name = "t.z") {
    a.out = out.stream();
    a.errout = err.stream();
    a.list.stream = a.out;
    Args args({"quarl", "-l", "-e", dir.write(name, source)});
    status = quarl::quarlmain(a, args.argc(), args.argv());
  }
};

// An assembler for the reader alone: macro store ready, messages captured.
struct Reader {
  Capture out, err;
  Assembler a;
  Reader() {
    a.out = out.stream();
    a.errout = err.stream();
    a.list.stream = a.out;
    a.store.mio.mcreate();
  }
};

// The macro of the sources below as the store holds it: the parameter x
// becomes marker 1 and 'A', the body ends with endm, two newlines and 0.
const std::string kPutvalBody =
    "\tdefb\t\x01"
    "A\n\tendm\n\n" +
    zeros(1);

// Defines one symbol of each kind a file carries (after pass 2 a defl
// symbol is DEFLSYM and an equ symbol EQUSYM again), leaves the parameter
// x and the skipped line's ghost undefined.
std::string writersource(const TempDir& dir) {
  return "\torg\t300\n"
         "start:\tnop\n"
         "five\tequ\t5\n"
         "count\tdefl\t1\n"
         "count\tdefl\t2\n"
         "twice\tdefl\t1\n"
         "twice:\tnop\n"
         "putval\tmacro\tx\n"
         "\tdefb\tx\n"
         "\tendm\n"
         "\tif\t0\n"
         "ghost:\tnop\n"
         "\tendif\n"
         "\twsym\t" +
         dir.file("lib.sym") + "\n\tend\n";
}

// Runs the writer source; twice is the one M error it holds (a label on a
// defl symbol), which makes it MULTISYM.
std::unique_ptr<Assembly> writelib(const TempDir& dir) {
  auto run = std::make_unique<Assembly>(dir, writersource(dir));
  EXPECT_EQ(run->status, 1);
  EXPECT_EQ(run->err.text(), dir.file("t.z") + ":7: Mult. def. error\n");
  return run;
}

TEST(WriteSym, HeaderRecordsInSlotOrderThenTheMacroStore) {
  TempDir dir;
  Reader r;
  Assembler& a = r.a;
  // "ab" and "ba" share slot 195, so "ba" lands in 196; "q" is slot 113;
  // "zz" (244) stays undefined and must leave the file.
  quarl::itemfind(a, "ab", quarl::LABELSYM)->value = 0x1234;
  quarl::itemfind(a, "ba", quarl::EQUSYM)->value = -1;
  quarl::itemfind(a, "zz", quarl::UNDEFSYM)->value = 7;
  quarl::itemfind(a, "q", quarl::MACROSYM)->value = 0;
  a.store.mio.mblkwrite("xy", 1, 3);
  quarl::writesym(a, dir.file("out.sym"), "t");

  std::string expected = hexbytes("74") + zeros(40) + hexbytes("83 0E 03 00") +  //
                         hexbytes("71") + zeros(40) + hexbytes("00 00 3D 01") +  //
                         hexbytes("61 62") + zeros(39) + hexbytes("34 12 2D 01") +
                         hexbytes("62 61") + zeros(39) + hexbytes("FF FF 2E 01") +
                         hexbytes("78 79 00");
  EXPECT_EQ(readfile(dir.file("out.sym")), expected);
  EXPECT_EQ(a.items.itemcount, 3);
  EXPECT_EQ(lookup(a, "zz"), nullptr);
  EXPECT_EQ(r.err.text(), "");
}

TEST(WriteSym, HeaderNameIsTheFirst41CharactersOfTheTitle) {
  struct Case {
    std::string title;
    std::string field;  // the 41 bytes expected
  };
  const std::string forty(40, 'k');
  const Case cases[] = {
      {"prog", "prog" + zeros(37)},
      {forty, forty + zeros(1)},
      {forty + "L", forty + "L"},  // no terminator
      {forty + "LMNOPQRST", forty + "L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    Reader r;
    quarl::writesym(r.a, dir.file("h.sym"), c.title);
    EXPECT_EQ(readfile(dir.file("h.sym")), c.field + hexbytes("83 0E 00 00"));
  }
}

TEST(WriteSym, UndefinedNamesLeaveTheTableOnlyWhenAFileIsWritten) {
  struct Case {
    bool wsym;
    int itemcount;  // the "symbol" statistic
  };
  // Names: x and mac defined; prm (the parameter) and ghost (first word of
  // a skipped line) undefined.
  for (const Case& c : {Case{false, 4}, Case{true, 2}}) {
    SCOPED_TRACE(c.wsym);
    TempDir dir;
    std::string src = "x:\tnop\n\tif\t0\nghost:\tnop\n\tendif\nmac\tmacro\tprm\n\tendm\n";
    if (c.wsym) src += "\twsym\t" + dir.file("u.sym") + "\n";
    Assembly run(dir, src + "\tend\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.a.items.itemcount, c.itemcount);
    if (c.wsym) {
      std::string file = readfile(dir.file("u.sym"));
      ASSERT_GE(file.size(), 45u);
      EXPECT_EQ(file.substr(43, 2), hexbytes("02 00"));
      EXPECT_EQ(file.find("ghost"), std::string::npos);
    }
  }
}

TEST(WriteSym, SlashesInTheNameAreWrittenWithTheHostSeparator) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  // The source names the file with '/'; it becomes '\' and is mapped back.
  Assembly run(dir, "\twsym\t" + dir.file("sub") + "/s.sym\n\tend\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readfile(dir.file("sub/s.sym")).size(), 45u);
}

// The name as a message shows it: the source's '/' became '\'.
std::string dosname(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// A symbol file that cannot be created, or that would overwrite a file the
// run read or wrote, is refused by name; the run still ends normally, with
// status 1, and nothing is changed: not the file, not the symbol count.
TEST(WriteSym, ANameThatCannotBeCreatedOrIsTheRunsOwnFileIsRefused) {
  struct Case {
    const char* what;
    const char* name;  // in the run's directory
  };
  const Case cases[] = {
      {"a missing directory", "none/s.sym"},
      {"a directory", "sub"},
      {"the source", "t.z"},
      {"the source by another name", "link.z"},
      {"the object", "t.bin"},
      {"an include file", "inc.z"},
      {"an rsym file", "r.sym"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    const std::string inc = dir.write("inc.z", "; included\n");
    const std::string sym = dir.write("r.sym", "not a symbol file\n");
    // ghost stays undefined: a file written would drop it from the count.
    const std::string src = "\tinclude\t" + inc + "\n\trsym\t" + sym +
                            "\n\tif\t0\nghost:\tnop\n\tendif\nx:\tnop\n\twsym\t" +
                            dir.file(c.name) + "\n\tend\n";
    std::filesystem::create_hard_link(dir.write("t.z", src), dir.file("link.z"));

    Assembly run(dir, src);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.text(), "Cannot create symbol file `" + dosname(dir.file(c.name)) + "'\n");
    EXPECT_EQ(run.a.items.itemcount, 2);
    EXPECT_EQ(readfile(dir.file("t.z")), src);
    EXPECT_EQ(readfile(inc), "; included\n");
    EXPECT_EQ(readfile(sym), "not a symbol file\n");
    EXPECT_EQ(readfile(dir.file("t.bin")), std::string(1, '\0'));  // the nop
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
  }
}

TEST(WriteSym, AnExistingFileThatIsNoneOfTheRunsIsReplacedWhole) {
  TempDir dir;
  std::string old = dir.write("s.sym", std::string(100, 'o'));
  Reader r;
  quarl::writesym(r.a, old, "t", {quarl::fileid(dir.write("other", "x"))});
  EXPECT_EQ(readfile(old), "t" + zeros(40) + hexbytes("83 0E 00 00"));
  EXPECT_EQ(r.err.text(), "");
}

TEST(WriteSym, AFailedWriteIsReportedAndFailsTheRun) {
  TempDir dir;
  Assembly run(dir, "x:\tnop\n\twsym\t/dev/full\n\tend\n");
  EXPECT_EQ(run.status, 1);
  // The name as the source's '/' became '\'.
  EXPECT_EQ(run.err.text(), "Cannot write symbol file `\\dev\\full'\n");
}

TEST(SymbolFile, RoundTripGivesEverySymbolItsKindAndValue) {
  TempDir dir;
  std::unique_ptr<Assembly> writer = writelib(dir);

  Reader r;
  quarl::readsym(r.a, dir.file("lib.sym"));

  struct Want {
    const char* name;
    int kind;
    std::int16_t value;
  };
  const Want wants[] = {
      {"start", quarl::LABELSYM, 300}, {"five", quarl::EQUSYM, 5},     {"count", quarl::DEFLSYM, 2},
      {"twice", quarl::MULTISYM, 1},   {"putval", quarl::MACROSYM, 0},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const quarl::Item* it = lookup(r.a, w.name);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->kind, w.kind);
    EXPECT_EQ(it->value, w.value);
  }
  EXPECT_EQ(lookup(r.a, "x"), nullptr);
  EXPECT_EQ(lookup(r.a, "ghost"), nullptr);
  EXPECT_EQ(r.a.items.itemcount, 5);
  EXPECT_EQ(storedata(r.a), kPutvalBody);
  EXPECT_EQ(r.a.store.macbytes, static_cast<std::int16_t>(kPutvalBody.size()));
  EXPECT_EQ(r.err.text(), "");

  // Every symbol the writer kept comes back exactly.
  for (const quarl::Item& w : writer->a.items.slots) {
    if (w.kind == 0) continue;
    SCOPED_TRACE(w.name);
    const quarl::Item* it = lookup(r.a, w.name);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->kind, w.kind);
    EXPECT_EQ(it->value, w.value);
  }
}

TEST(SymbolFile, ALaterAssemblyUsesTheSymbolsAndMacrosInBothPasses) {
  TempDir dir;
  writelib(dir);

  // own's body (13 bytes) comes first, so putval's must be found after it.
  // count is a defl symbol and putval a macro: both lose their kind at the
  // change of pass and are usable in pass 2 only if rsym restores them.
  Assembly user(dir,
                "own\tmacro\n\tnop\n\tendm\n"
                "\trsym\t" +
                    dir.file("lib.sym") +
                    "\n"
                    "\tdefw\tstart\n"
                    "\tdefb\tfive, count\n"
                    "\tputval\t7\n"
                    "\town\n"
                    "\tend\n",
                "u.z");
  EXPECT_EQ(user.err.text(), "");
  EXPECT_EQ(user.status, 0);
  EXPECT_EQ(readfile(dir.file("u.bin")), hexbytes("2C 01 05 02 07 00"));
  const quarl::Item* putval = lookup(user.a, "putval");
  ASSERT_NE(putval, nullptr);
  EXPECT_EQ(putval->value, 13);
  EXPECT_EQ(user.a.store.macbytes, 13 + static_cast<int>(kPutvalBody.size()));
}

TEST(SymbolFile, RsymInsideAnExpansionLetsTheExpansionGoOn) {
  TempDir dir;
  writelib(dir);

  Assembly user(dir,
                "getsyms\tmacro\n\trsym\t" + dir.file("lib.sym") +
                    "\n\tdefb\t1\n\tendm\n"
                    "\tgetsyms\n"
                    "\tdefb\tfive\n"
                    "\tputval\t3\n"
                    "\tend\n",
                "u.z");
  EXPECT_EQ(user.err.text(), "");
  EXPECT_EQ(user.status, 0);
  EXPECT_EQ(readfile(dir.file("u.bin")), hexbytes("01 05 03"));
}

// Pass 2 meets the rsym statements in pass 1's order; each gives back
// the kinds its own pass-1 read entered, a file that was missing included.
TEST(ReplaySym, EachRsymRestoresWhatItsPass1ReadEntered) {
  TempDir dir;
  dir.write("r.sym", header(3) + record("mm", 0, quarl::MACROSYM) +
                         record("dd", 4, quarl::DEFLSYM) + record("ee", 5, quarl::EQUSYM) + "body" +
                         zeros(1));
  Reader r;
  Assembler& a = r.a;
  quarl::readsym(a, dir.file("missing.sym"));
  quarl::readsym(a, dir.file("r.sym"));
  quarl::itemfind(a, "dd", 0)->value = 8;  // a later defl in pass 1
  quarl::changepass(a.items);
  a.pass2 = 1;

  struct Step {
    int mm, dd;
    std::int16_t ddvalue;
  };
  const Step after[] = {
      {quarl::OLDMACROSYM, quarl::UNDEFSYM, 8},  // the missing file's rsym
      {quarl::MACROSYM, quarl::DEFLSYM, 4},      // r.sym's rsym
      {quarl::MACROSYM, quarl::DEFLSYM, 4},      // one more than pass 1 had
  };
  for (const Step& s : after) {
    quarl::replaysym(a);
    EXPECT_EQ(lookup(a, "mm")->kind, s.mm);
    EXPECT_EQ(lookup(a, "dd")->kind, s.dd);
    EXPECT_EQ(lookup(a, "dd")->value, s.ddvalue);
    EXPECT_EQ(lookup(a, "ee")->kind, quarl::OLDEQUSYM);
  }
  EXPECT_EQ(storedata(a), "body" + zeros(1));  // pass 2 appends nothing
}

TEST(ReadSym, ASecondReadEntersNothingButAppendsTheMacroDataAgain) {
  TempDir dir;
  writelib(dir);

  Reader r;
  quarl::readsym(r.a, dir.file("lib.sym"));
  quarl::readsym(r.a, dir.file("lib.sym"));
  EXPECT_EQ(r.a.items.itemcount, 5);
  const quarl::Item* putval = lookup(r.a, "putval");
  ASSERT_NE(putval, nullptr);
  EXPECT_EQ(putval->value, 0);  // the first read's body
  EXPECT_EQ(storedata(r.a), kPutvalBody + kPutvalBody);
  EXPECT_EQ(r.a.store.macbytes, static_cast<std::int16_t>(2 * kPutvalBody.size()));
}

TEST(ReadSym, MacrosPointPastTheBodiesAlreadyStored) {
  TempDir dir;
  const std::string data("ab\0cd\0", 6);
  std::string file =
      header(2) + record("m1", 0, quarl::MACROSYM) + record("m2", 3, quarl::OLDMACROSYM) + data;
  dir.write("m.sym", file);
  Reader r;
  r.a.store.mio.mblkwrite("12345", 1, 5);
  r.a.store.macbytes = 5;
  quarl::readsym(r.a, dir.file("m.sym"));
  const quarl::Item* m1 = lookup(r.a, "m1");
  const quarl::Item* m2 = lookup(r.a, "m2");
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(m1->value, 5);
  EXPECT_EQ(m2->value, 8);
  EXPECT_EQ(m2->kind, quarl::OLDMACROSYM);
  EXPECT_EQ(storedata(r.a), "12345" + data);
  EXPECT_EQ(r.a.store.macbytes, 11);
}

TEST(ReadSym, OnlyNewOrUndefinedNamesTakeTheRecord) {
  TempDir dir;
  dir.write("d.sym", header(3) + record("def", 9, quarl::EQUSYM) + record("und", 3, quarl::EQUSYM) +
                         record("ld", 4, quarl::LABELSYM));
  Reader r;
  quarl::itemfind(r.a, "def", quarl::LABELSYM)->value = 5;
  quarl::itemfind(r.a, "und", quarl::UNDEFSYM);
  quarl::readsym(r.a, dir.file("d.sym"));
  const quarl::Item* def = lookup(r.a, "def");
  const quarl::Item* und = lookup(r.a, "und");
  ASSERT_NE(def, nullptr);
  ASSERT_NE(und, nullptr);
  EXPECT_EQ(def->kind, quarl::LABELSYM);
  EXPECT_EQ(def->value, 5);
  EXPECT_EQ(und->kind, quarl::EQUSYM);
  EXPECT_EQ(und->value, 3);
  EXPECT_EQ(lookup(r.a, "ld"), nullptr);  // a keyword never enters the table
  EXPECT_EQ(r.a.items.itemcount, 2);
}

// Files that are not what wsym writes must never crash or read beyond
// what they hold, and must never put a token into the table that the
// parser cannot take from a name.
TEST(ReadSym, MalformedFilesEnterOnlyWholeValidRecords) {
  const std::string forty(40, 'n');
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // absent: no file at all
    std::vector<std::string> entered;  // names in the table afterwards
    std::string macro;                 // the macro store afterwards
  };
  const Case cases[] = {
      {"no file", std::nullopt, {}, ""},
      {"empty file", std::string(), {}, ""},
      {"header cut short", header(1).substr(0, 44), {}, ""},
      {"wrong mark", header(1, 3714) + record("la", 1, quarl::LABELSYM) + "zz", {}, ""},
      {"records cut short: the partial one is dropped",
       header(3) + record("la", 1, quarl::LABELSYM) +
           record("lb", 2, quarl::LABELSYM).substr(0, 20),
       {"la"},
       ""},
      {"more records than counted: the rest is macro data",
       header(1) + record("la", 1, quarl::LABELSYM) + record("lb", 2, quarl::LABELSYM),
       {"la"},
       record("lb", 2, quarl::LABELSYM)},
      {"kinds no writer leaves are skipped",
       header(7) + record("k1", 0, quarl::ALUOP) + record("k2", 0, quarl::MACROPARM) +
           record("k3", 0, quarl::UNDEFSYM) + record("k4", 0, 0) + record("k5", 0, 0xFFFF) +
           record("k6", 0, quarl::ENDMOP) + record("ok", 9, quarl::EQUSYM),
       {"ok"},
       ""},
      {"names the lexer cannot produce are skipped",
       header(9) + record("", 1, quarl::LABELSYM) + record("Up", 1, quarl::LABELSYM) +
           record("1ab", 1, quarl::LABELSYM) + record("a.b", 1, quarl::LABELSYM) +
           record("a?b", 1, quarl::LABELSYM) + record("\xC3\xA9", 1, quarl::LABELSYM) +
           record("?x", 1, quarl::LABELSYM) + record("@a", 1, quarl::LABELSYM) +
           record("_a&1", 1, quarl::LABELSYM),
       {"?x", "@a", "_a&1"},
       ""},
      {"a name field without a zero is skipped; 40 characters and a zero are a name",
       header(2) + forty + "x" + hexbytes("01 00 2D 01") +
           record(std::string(40, 'm'), 2, quarl::LABELSYM),
       {std::string(40, 'm')},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.bytes) dir.write("f.sym", *c.bytes);
    Reader r;
    quarl::readsym(r.a, dir.file("f.sym"));
    EXPECT_EQ(r.a.items.itemcount, static_cast<std::int16_t>(c.entered.size()));
    for (const std::string& name : c.entered) EXPECT_NE(lookup(r.a, name), nullptr) << name;
    EXPECT_EQ(storedata(r.a), c.macro);
    EXPECT_EQ(r.a.store.macbytes, static_cast<std::int16_t>(c.macro.size()));
    EXPECT_EQ(r.err.text(), "");
    EXPECT_EQ(r.out.text(), "");
  }
}

TEST(ReadSym, LimitsOfTheTableAndTheStoreEndTheRunAsTheyWouldInTheSource) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string err;
  };
  std::string names = header(1981);
  for (int i = 0; i < 1981; ++i) names += record("n" + std::to_string(i), 0, quarl::LABELSYM);
  const Case cases[] = {
      {"1981 names", names, "item table overflow\n"},
      {"more macro data than the store holds", header(0) + std::string(70000, 'x'),
       "mio: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("big.sym", c.bytes);
    Assembly run(dir, "\trsym\t" + dir.file("big.sym") + "\n\tend\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.text(), c.err);
  }
}

TEST(ReadSym, AStoreThatFillsUpKeepsItsSizeAndPositionsTrue) {
  TempDir dir;
  dir.write("big.sym", header(0) + std::string(70000, 'x'));
  Reader r;
  quarl::readsym(r.a, dir.file("big.sym"));
  EXPECT_EQ(r.err.text(), "mio: out of memory\n");  // once, not once per block
  EXPECT_EQ(r.a.store.macbytes, static_cast<std::int16_t>(r.a.store.mio.end()));
  EXPECT_GT(r.a.store.mio.end(), 59000);
}

}  // namespace
