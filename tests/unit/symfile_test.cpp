#include "symbols/symfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "symbols/tokens.h"
#include "support.h"

using quarl::Assembler;
using quarltest::Capture;
using quarltest::TempDir;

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
  quarl::TestPeer::mio(a.store).mseek(0);
  for (int c; (c = quarl::TestPeer::mio(a.store).mget()) != -1;) s += static_cast<char>(c);
  return s;
}

const quarl::Item* lookup(Assembler& a, const std::string& name) {
  return quarl::itemfind(a, name, 0);
}

// A run with no listing and no report ("quarl -l -e NAME"), its files
// in memory, standard output and standard error captured.
using NamedFiles = std::vector<std::pair<std::string, std::string>>;
std::unique_ptr<quarltest::Run> assembly(const std::string& source, const std::string& name = "t.z",
                                         const NamedFiles& files = {}) {
  auto run = std::make_unique<quarltest::Run>();
  for (const auto& [n, bytes] : files) run->put(n, bytes);
  run->put(name, source).run({"-l", "-e", name});
  return run;
}

// An assembler for the reader alone: macro store ready, messages captured,
// its files in memory.
struct Reader {
  quarl::MemoryFiles files;
  Capture out, err;
  Assembler a;
  Reader() {
    a.out = out.stream();
    a.errout = err.stream();
    quarl::setliststream(a.list, a.out);
    a.files = &files;
    quarl::storecreate(a.store);
  }
  // A file as it stands; none when absent.
  std::optional<std::string> file(const std::string& name) const {
    const std::string* b = files.get(name);
    if (!b) return std::nullopt;
    return *b;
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
std::string writersource() {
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
         "\twsym\tlib.sym\n"
         "\tend\n";
}

// Runs the writer source; twice is the one name in error (a label on a
// defl symbol), which makes it MULTISYM: M on line 7 in pass 1, and on
// line 6 in pass 2, where the defl meets that MULTISYM.
std::unique_ptr<quarltest::Run> writelib() {
  auto run = assembly(writersource());
  EXPECT_EQ(run->status, 1);
  EXPECT_EQ(run->err.text(), "t.z:7: Mult. def. error\nt.z:6: Mult. def. error\n");
  return run;
}

// The file that writelib() wrote.
std::string libsym() {
  std::optional<std::string> lib = writelib()->file("lib.sym");
  EXPECT_TRUE(lib.has_value());
  return lib.value_or("");
}

TEST(WriteSym, HeaderRecordsInSlotOrderThenTheMacroStore) {
  Reader r;
  Assembler& a = r.a;
  // "ab" and "ba" share slot 195, so "ba" lands in 196; "q" is slot 113;
  // "zz" (244) stays undefined and must leave the file.
  quarl::TestPeer::value(*quarl::itemfind(a, "ab", quarl::LABELSYM)) = 0x1234;
  quarl::TestPeer::value(*quarl::itemfind(a, "ba", quarl::EQUSYM)) = -1;
  quarl::TestPeer::value(*quarl::itemfind(a, "zz", quarl::UNDEFSYM)) = 7;
  quarl::TestPeer::value(*quarl::itemfind(a, "q", quarl::MACROSYM)) = 0;
  quarl::TestPeer::mio(a.store).mblkwrite("xy", 1, 3);
  quarl::writesym(a, "out.sym", "t");

  std::string expected = hexbytes("74") + zeros(40) + hexbytes("83 0E 03 00") +  //
                         hexbytes("71") + zeros(40) + hexbytes("00 00 3D 01") +  //
                         hexbytes("61 62") + zeros(39) + hexbytes("34 12 2D 01") +
                         hexbytes("62 61") + zeros(39) + hexbytes("FF FF 2E 01") +
                         hexbytes("78 79 00");
  EXPECT_EQ(r.file("out.sym"), expected);
  EXPECT_EQ(a.items.itemcount(), 3);
  EXPECT_EQ(lookup(a, "zz"), nullptr);
  EXPECT_EQ(r.err.text(), "");
}

// The names of the records a symbol file holds, in file order.
std::vector<std::string> recordnames(const std::string& file) {
  std::vector<std::string> names;
  if (file.size() < 45) return names;
  const unsigned count = static_cast<unsigned char>(file[43]) | static_cast<unsigned char>(file[44]) << 8;
  for (unsigned i = 1; i <= count && 45 * (i + 1) <= file.size(); ++i)
    names.push_back(file.substr(45 * i, 41).c_str());
  return names;
}

// A name a call invented is local to its expansion: the file leaves it out
// (and the header counts only the records written), so that a program
// that reads the file and calls the same macro invents it afresh. A name
// of the same form that no call invented is the program's own and stays.
TEST(WriteSym, NamesThatCallsInventedAreLeftOut) {
  auto writer = assembly(
      "loc\tmacro\t?l\n"
      "?l:\tnop\n"
      "\tjr\t?l\n"
      "\tendm\n"
      "\tloc\n"
      "\tloc\n"
      "?a0005:\tnop\n"
      "start:\tnop\n"
      "\twsym\tlib.sym\n"
      "\tend\n");
  EXPECT_EQ(writer->status, 0);
  EXPECT_EQ(writer->err.text(), "");
  std::optional<std::string> lib = writer->file("lib.sym");
  ASSERT_TRUE(lib.has_value());
  std::vector<std::string> names = recordnames(*lib);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"?a0005", "loc", "start"}));
  // The invented labels stay in the table all the same.
  EXPECT_NE(lookup(writer->a, "?a0001"), nullptr);

  auto reader = assembly("\trsym\tlib.sym\n\tloc\n\tloc\n\tend\n", "u.z", {{"lib.sym", *lib}});
  EXPECT_EQ(reader->status, 0);
  EXPECT_EQ(reader->err.text(), "");
  EXPECT_EQ(reader->file("u.bin"), hexbytes("00 18 FD 00 18 FD"));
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
    Reader r;
    quarl::writesym(r.a, "h.sym", c.title);
    EXPECT_EQ(r.file("h.sym"), c.field + hexbytes("83 0E 00 00"));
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
    std::string src = "x:\tnop\n\tif\t0\nghost:\tnop\n\tendif\nmac\tmacro\tprm\n\tendm\n";
    if (c.wsym) src += "\twsym\tu.sym\n";
    auto run = assembly(src + "\tend\n");
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->a.items.itemcount(), c.itemcount);
    if (c.wsym) {
      std::string file = run->bytes("u.sym");
      ASSERT_GE(file.size(), 45u);
      EXPECT_EQ(file.substr(43, 2), hexbytes("02 00"));
      EXPECT_EQ(file.find("ghost"), std::string::npos);
    }
  }
}

TEST(WriteSym, ASlashInTheNameSeparatesADirectory) {
  // The source names the file with '/'; it becomes '\' and the files map
  // it to their own separator.
  auto run = assembly("\twsym\tsub/s.sym\n\tend\n");
  EXPECT_EQ(run->status, 0);
  EXPECT_EQ(run->err.text(), "");
  EXPECT_EQ(run->bytes("sub/s.sym").size(), 45u);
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
    const char* name;
  };
  const Case cases[] = {
      {"a directory", "sub"},
      {"the source", "t.z"},
      {"the object", "t.bin"},
      {"an include file", "inc.z"},
      {"an rsym file", "r.sym"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ghost stays undefined: a file written would drop it from the count.
    const std::string src = std::string("\tinclude\tinc.z\n\trsym\tr.sym\n") +
                            "\tif\t0\nghost:\tnop\n\tendif\nx:\tnop\n\twsym\t" + c.name +
                            "\n\tend\n";
    auto run = assembly(src, "t.z",
                        {{"inc.z", "; included\n"},
                         {"r.sym", "not a symbol file\n"},
                         {"sub/keep.z", "in a directory\n"}});
    EXPECT_EQ(run->status, 1);
    EXPECT_EQ(run->err.text(), std::string("Cannot create symbol file `") + c.name + "'\n");
    EXPECT_EQ(run->a.items.itemcount(), 2);
    EXPECT_EQ(run->file("t.z"), src);
    EXPECT_EQ(run->file("inc.z"), "; included\n");
    EXPECT_EQ(run->file("r.sym"), "not a symbol file\n");
    EXPECT_EQ(run->file("t.bin"), std::string(1, '\0'));  // the nop
    EXPECT_EQ(run->file("sub"), std::nullopt);
    EXPECT_EQ(run->file("sub/keep.z"), "in a directory\n");
  }
}

// The same refusal where the host's file system makes the case: a
// directory that does not exist, a real directory, the source under a
// second name (a hard link).
TEST(WriteSym, AHostNameThatCannotBeCreatedOrIsTheSourceIsRefused) {
  struct Case {
    const char* what;
    const char* name;  // in the run's directory
  };
  const Case cases[] = {
      {"a missing directory", "none/s.sym"},
      {"a directory", "sub"},
      {"the source by another name", "link.z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;  // the host's: directories and a second name for one file
    std::filesystem::create_directory(dir.file("sub"));
    const std::string src = "\tif\t0\nghost:\tnop\n\tendif\nx:\tnop\n\twsym\t" +
                            dir.file(c.name) + "\n\tend\n";
    std::filesystem::create_hard_link(dir.write("t.z", src), dir.file("link.z"));

    quarltest::Run run;
    run.withhost().run({"-l", "-e", dir.file("t.z")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.text(), "Cannot create symbol file `" + dosname(dir.file(c.name)) + "'\n");
    EXPECT_EQ(run.a.items.itemcount(), 2);
    EXPECT_EQ(quarltest::readfile(dir.file("t.z")), src);
    EXPECT_EQ(quarltest::readfile(dir.file("t.bin")), std::string(1, '\0'));  // the nop
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
  }
}

TEST(WriteSym, AnExistingFileThatIsNoneOfTheRunsIsReplacedWhole) {
  Reader r;
  r.files.put("s.sym", std::string(100, 'o'));
  r.files.put("other", "x");
  quarl::writesym(r.a, "s.sym", "t", {r.files.id("other")});
  EXPECT_EQ(r.file("s.sym"), "t" + zeros(40) + hexbytes("83 0E 00 00"));
  EXPECT_EQ(r.file("other"), "x");
  EXPECT_EQ(r.err.text(), "");
}

TEST(WriteSym, AFailedWriteIsReportedAndFailsTheRun) {
  quarltest::Run run;  // /dev/full is the host's
  run.put("t.z", "x:\tnop\n\twsym\t/dev/full\n\tend\n").withhost().run({"-l", "-e", "t.z"});
  EXPECT_EQ(run.status, 1);
  // The name as the source's '/' became '\'.
  EXPECT_EQ(run.err.text(), "Cannot write symbol file `\\dev\\full'\n");
}

TEST(SymbolFile, RoundTripGivesEverySymbolItsKindAndValue) {
  std::unique_ptr<quarltest::Run> writer = writelib();

  Reader r;
  r.files.put("lib.sym", writer->bytes("lib.sym"));
  quarl::readsym(r.a, "lib.sym");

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
    EXPECT_EQ(it->kind(), w.kind);
    EXPECT_EQ(it->value(), w.value);
  }
  EXPECT_EQ(lookup(r.a, "x"), nullptr);
  EXPECT_EQ(lookup(r.a, "ghost"), nullptr);
  EXPECT_EQ(r.a.items.itemcount(), 5);
  EXPECT_EQ(storedata(r.a), kPutvalBody);
  EXPECT_EQ(r.a.store.macbytes(), static_cast<std::int16_t>(kPutvalBody.size()));
  EXPECT_EQ(r.err.text(), "");

  // Every symbol the writer kept comes back exactly.
  for (const quarl::Item& w : writer->a.items.slots()) {
    if (w.kind() == 0) continue;
    SCOPED_TRACE(w.name());
    const quarl::Item* it = lookup(r.a, w.name());
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->kind(), w.kind());
    EXPECT_EQ(it->value(), w.value());
  }
}

TEST(SymbolFile, ALaterAssemblyUsesTheSymbolsAndMacrosInBothPasses) {
  // own's body (13 bytes) comes first, so putval's must be found after it.
  // count is a defl symbol and putval a macro: both lose their kind at the
  // change of pass and are usable in pass 2 only if rsym restores them.
  auto user = assembly(
      "own\tmacro\n\tnop\n\tendm\n"
      "\trsym\tlib.sym\n"
      "\tdefw\tstart\n"
      "\tdefb\tfive, count\n"
      "\tputval\t7\n"
      "\town\n"
      "\tend\n",
      "u.z", {{"lib.sym", libsym()}});
  EXPECT_EQ(user->err.text(), "");
  EXPECT_EQ(user->status, 0);
  EXPECT_EQ(user->file("u.bin"), hexbytes("2C 01 05 02 07 00"));
  const quarl::Item* putval = lookup(user->a, "putval");
  ASSERT_NE(putval, nullptr);
  EXPECT_EQ(putval->value(), 13);
  EXPECT_EQ(user->a.store.macbytes(), 13 + static_cast<int>(kPutvalBody.size()));
}

TEST(SymbolFile, RsymInsideAnExpansionLetsTheExpansionGoOn) {
  auto user = assembly(
      "getsyms\tmacro\n\trsym\tlib.sym\n\tdefb\t1\n\tendm\n"
      "\tgetsyms\n"
      "\tdefb\tfive\n"
      "\tputval\t3\n"
      "\tend\n",
      "u.z", {{"lib.sym", libsym()}});
  EXPECT_EQ(user->err.text(), "");
  EXPECT_EQ(user->status, 0);
  EXPECT_EQ(user->file("u.bin"), hexbytes("01 05 03"));
}

// Pass 2 meets the rsym statements in pass 1's order; each gives back
// the kinds its own pass-1 read entered, a file that was missing included.
// What wsym writes of a full macro store, rsym takes back whole: the store
// appends a block up to the size it stores byte by byte. One byte more
// than that does not fit.
TEST(SymbolFile, AFullMacroStoreIsReadBackWhole) {
  Reader w;
  std::string data;
  for (std::size_t i = 0; i < quarl::kMioLimit; ++i) data += static_cast<char>('a' + i % 26);
  for (char c : data) ASSERT_TRUE(quarl::storebyte(w.a.store, static_cast<unsigned char>(c)));
  EXPECT_FALSE(quarl::storebyte(w.a.store, 'z'));  // full
  quarl::writesym(w.a, "lib.sym", "t");
  std::optional<std::string> lib = w.file("lib.sym");
  ASSERT_TRUE(lib.has_value());
  EXPECT_EQ(*lib, header(0) + data);

  const struct {
    const char* what;
    std::string file;
    std::string err;
  } cases[] = {
      {"at the limit", *lib, ""},
      {"one byte past it", *lib + "z", "mio: out of memory\n"},
  };
  for (const auto& c : cases) {
    Reader r;
    r.files.put("lib.sym", c.file);
    quarl::readsym(r.a, "lib.sym");
    EXPECT_EQ(r.err.text(), c.err) << c.what;
    EXPECT_EQ(storedata(r.a), data) << c.what;
    EXPECT_EQ(static_cast<std::uint16_t>(r.a.store.macbytes()), quarl::kMioLimit) << c.what;
  }
}

TEST(ReplaySym, EachRsymRestoresWhatItsPass1ReadEntered) {
  Reader r;
  r.files.put("r.sym", header(3) + record("mm", 0, quarl::MACROSYM) +
                         record("dd", 4, quarl::DEFLSYM) + record("ee", 5, quarl::EQUSYM) + "body" +
                         zeros(1));
  Assembler& a = r.a;
  quarl::readsym(a, "missing.sym");
  quarl::readsym(a, "r.sym");
  quarl::TestPeer::value(*quarl::itemfind(a, "dd", 0)) = 8;  // a later defl in pass 1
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
    EXPECT_EQ(lookup(a, "mm")->kind(), s.mm);
    EXPECT_EQ(lookup(a, "dd")->kind(), s.dd);
    EXPECT_EQ(lookup(a, "dd")->value(), s.ddvalue);
    EXPECT_EQ(lookup(a, "ee")->kind(), quarl::OLDEQUSYM);
  }
  EXPECT_EQ(storedata(a), "body" + zeros(1));  // pass 2 appends nothing
}

TEST(ReadSym, ASecondReadEntersNothingButAppendsTheMacroDataAgain) {
  Reader r;
  r.files.put("lib.sym", libsym());
  quarl::readsym(r.a, "lib.sym");
  quarl::readsym(r.a, "lib.sym");
  EXPECT_EQ(r.a.items.itemcount(), 5);
  const quarl::Item* putval = lookup(r.a, "putval");
  ASSERT_NE(putval, nullptr);
  EXPECT_EQ(putval->value(), 0);  // the first read's body
  EXPECT_EQ(storedata(r.a), kPutvalBody + kPutvalBody);
  EXPECT_EQ(r.a.store.macbytes(), static_cast<std::int16_t>(2 * kPutvalBody.size()));
}

TEST(ReadSym, MacrosPointPastTheBodiesAlreadyStored) {
  const std::string data("ab\0cd\0", 6);
  std::string file =
      header(2) + record("m1", 0, quarl::MACROSYM) + record("m2", 3, quarl::OLDMACROSYM) + data;
  Reader r;
  r.files.put("m.sym", file);
  quarl::TestPeer::mio(r.a.store).mblkwrite("12345", 1, 5);
  quarl::TestPeer::macbytes(r.a.store) = 5;
  quarl::readsym(r.a, "m.sym");
  const quarl::Item* m1 = lookup(r.a, "m1");
  const quarl::Item* m2 = lookup(r.a, "m2");
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(m1->value(), 5);
  EXPECT_EQ(m2->value(), 8);
  EXPECT_EQ(m2->kind(), quarl::OLDMACROSYM);
  EXPECT_EQ(storedata(r.a), "12345" + data);
  EXPECT_EQ(r.a.store.macbytes(), 11);
}

TEST(ReadSym, OnlyNewOrUndefinedNamesTakeTheRecord) {
  Reader r;
  r.files.put("d.sym", header(3) + record("def", 9, quarl::EQUSYM) +
                           record("und", 3, quarl::EQUSYM) + record("ld", 4, quarl::LABELSYM));
  quarl::TestPeer::value(*quarl::itemfind(r.a, "def", quarl::LABELSYM)) = 5;
  quarl::itemfind(r.a, "und", quarl::UNDEFSYM);
  quarl::readsym(r.a, "d.sym");
  const quarl::Item* def = lookup(r.a, "def");
  const quarl::Item* und = lookup(r.a, "und");
  ASSERT_NE(def, nullptr);
  ASSERT_NE(und, nullptr);
  EXPECT_EQ(def->kind(), quarl::LABELSYM);
  EXPECT_EQ(def->value(), 5);
  EXPECT_EQ(und->kind(), quarl::EQUSYM);
  EXPECT_EQ(und->value(), 3);
  EXPECT_EQ(lookup(r.a, "ld"), nullptr);  // a keyword never enters the table
  EXPECT_EQ(r.a.items.itemcount(), 2);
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
    Reader r;
    if (c.bytes) r.files.put("f.sym", *c.bytes);
    quarl::readsym(r.a, "f.sym");
    EXPECT_EQ(r.a.items.itemcount(), static_cast<std::int16_t>(c.entered.size()));
    for (const std::string& name : c.entered) EXPECT_NE(lookup(r.a, name), nullptr) << name;
    EXPECT_EQ(storedata(r.a), c.macro);
    EXPECT_EQ(r.a.store.macbytes(), static_cast<std::int16_t>(c.macro.size()));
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
    auto run = assembly("\trsym\tbig.sym\n\tend\n", "t.z", {{"big.sym", c.bytes}});
    EXPECT_EQ(run->status, 1);
    EXPECT_EQ(run->err.text(), c.err);
  }
}

TEST(ReadSym, AStoreThatFillsUpKeepsItsSizeAndPositionsTrue) {
  Reader r;
  r.files.put("big.sym", header(0) + std::string(70000, 'x'));
  quarl::readsym(r.a, "big.sym");
  EXPECT_EQ(r.err.text(), "mio: out of memory\n");  // once, not once per block
  EXPECT_EQ(r.a.store.macbytes(), static_cast<std::int16_t>(quarl::TestPeer::mio(r.a.store).end()));
  EXPECT_GT(quarl::TestPeer::mio(r.a.store).end(), 59000);
}

}  // namespace
