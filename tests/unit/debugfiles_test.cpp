// The files for debuggers: the symbol file of --sym in each layout of
// --sym-format, and the SLD line map of --sld, read back as DeZog reads it
// and held against the listing of the same run.

#include "output/debugfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using quarl::DebugSymbol;
using quarl::SymFormat;

// A table of names as the run keeps them (lower case; names that differ
// only in case cannot exist, so the characters a name may hold besides
// letters stand in for them), sorted as the run sorts them: the lowest
// and highest value, two names on one value, a name past every cut.
const std::vector<DebugSymbol> kTable = {
    {"?q", 0x0000, false},   {"a_1", 0x0000, true},
    {"@x&y", 0x1234, false}, {"longname_of_label", 0xFFFF, false},
    {"z9", 0xFFFF, true},
};

TEST(DebugSymbols, EachLayoutWritesTheTableByItsGrammar) {
  const struct {
    SymFormat format;
    const char* what;
    std::string want;
  } cases[] = {
      {SymFormat::equ, "equ",
       "?q: equ 0x0000\n"
       "a_1: equ 0x0000\n"
       "@x&y: equ 0x1234\n"
       "longname_of_label: equ 0xFFFF\n"
       "z9: equ 0xFFFF\n"},
      // Four to a line, tab between, CR LF after the fourth and the last,
      // names in capitals cut to six, ^Z to end.
      {SymFormat::link80, "link80",
       "0000 ?Q\t0000 A_1\t1234 @X&Y\tFFFF LONGNA\r\n"
       "FFFF Z9\r\n\x1a"},
      {SymFormat::winape, "winape",
       "?Q #0000\n"
       "A_1 #0000\n"
       "@X&Y #1234\n"
       "LONGNAME_OF_LABEL #FFFF\n"
       "Z9 #FFFF\n"},
      {SymFormat::caprice, "caprice",
       "al  $0000 .?q\n"
       "al  $0000 .a_1\n"
       "al  $1234 .@x&y\n"
       "al  $ffff .longname_of_label\n"
       "al  $ffff .z9\n"},
      {SymFormat::noice, "noice",
       "DEF ?q 0x0000\n"
       "DEF a_1 0x0000\n"
       "DEF @x&y 0x1234\n"
       "DEF longname_of_label 0xFFFF\n"
       "DEF z9 0xFFFF\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quarl::symboltext(kTable, c.format), c.want);
    // An empty table: no line, only the end of a CP/M file.
    EXPECT_EQ(quarl::symboltext({}, c.format), c.format == SymFormat::link80 ? "\x1a" : "");
  }
  // A full line of four ends with CR LF and no empty line follows it.
  const std::vector<DebugSymbol> four(kTable.begin(), kTable.begin() + 4);
  EXPECT_EQ(quarl::symboltext(four, SymFormat::link80),
            "0000 ?Q\t0000 A_1\t1234 @X&Y\tFFFF LONGNA\r\n\x1a");
}

// Which names a run puts in the file, with which value, in which order.
TEST(DebugSymbols, LabelsEqusAndDeflsWithTheirFinalValuesSortedByValueThenName) {
  quarltest::Run r;
  r.put("inc.z", "incl:\tnop\n")
      .put("t.z",
           "\torg\t100h\n"
           "zeta:\tnop\n"       // 100h
           "alpha:\tnop\n"      // 101h
           "beta\tequ\t100h\n"  // the value of zeta: by name, first
           "cnt\tdefl\t1\n"
           "cnt\tdefl\tcnt+4\n"  // the last value, 5
           "twice:\tnop\n"       // 102h
           "twice:\tnop\n"       // defined twice: left out
           "mac\tmacro\t?l\n"    // a macro: left out
           "?l:\tnop\n"
           "\tendm\n"
           "\tmac\n"             // 104h, an invented name: left out
           "\tmac\tmine\n"       // 105h, a name the call gives: kept
           "\tinclude\tinc.z\n"  // 106h
           "top\tequ\t0ffffh\n"
           "\tdefw\tnowhere\n"  // never defined: left out
           "\tend\n");
  EXPECT_EQ(r.run({"-l", "-e", "-D", "dv=7", "--sym", "t.sym", "t"}), 1);
  EXPECT_EQ(r.file("t.sym"),
            "cnt: equ 0x0005\n"
            "dv: equ 0x0007\n"
            "beta: equ 0x0100\n"
            "zeta: equ 0x0100\n"
            "alpha: equ 0x0101\n"
            "mine: equ 0x0105\n"
            "incl: equ 0x0106\n"
            "top: equ 0xFFFF\n");
}

// The listing's code lines: for each file (as its banner names it) and
// line number, the addresses that showed bytes there.
std::map<std::pair<std::string, long>, std::set<unsigned>> listedcode(const std::string& listing,
                                                                      const std::string& main) {
  std::map<std::pair<std::string, long>, std::set<unsigned>> code;
  const std::regex banner(R"(^\*\*\*\* (.+) \*\*\*\*$)");
  // "  12:\t010D  110000  \t..." : line, address, bytes.
  const std::regex listed(R"(^ *([0-9]+):\t([0-9A-F]{4})  ([0-9A-F]+) *\t.*$)");
  std::istringstream in(listing);
  std::string file = main, line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, banner))
      file = m[1];
    else if (std::regex_match(line, m, listed))
      code[{file, std::stol(m[1])}].insert(static_cast<unsigned>(std::stoul(m[2], nullptr, 16)));
  }
  return code;
}

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t at; (at = s.find(by, from)) != std::string::npos; from = at + 1)
    fields.push_back(s.substr(from, at - from));
  fields.push_back(s.substr(from));
  return fields;
}

// JavaScript's parseInt on a field: the leading decimal digits.
long parseint(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }

// What DeZog's SLD reader takes from a map, checked as it checks it.
struct SldMap {
  struct Label {
    long value;
    bool equ;
  };
  std::map<std::string, Label> labels;
  // file, line field, address of each T record.
  std::vector<std::tuple<std::string, std::string, unsigned>> code;
  // The definition file and line of each T record, "|0" for none.
  std::vector<std::string> defs;
  std::set<std::string> keywords;
};

// Reads a map as DeZog does, failing the test where DeZog would refuse
// it or misread it: the version line first, every other line split on
// '|' into 8 fields (the keyword line into 5), the memory model's pages
// and slots, the type letter, and the data of labels and code.
void readsld(const std::string& text, SldMap& map) {
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> lines = split(text, '\n');
  lines.pop_back();
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return;
  const std::vector<std::string> version = split(lines[0], '|');
  EXPECT_EQ(version.size(), 3u);
  EXPECT_EQ(version.size() > 1 ? version[1] : "", "SLD.data.version");
  EXPECT_EQ(version.size() > 2 ? parseint(version[2]) : 0, 1);
  bool model = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> f = split(lines[i], '|');
    if (f.size() > 2 && f[2] == "K") {
      ASSERT_EQ(f.size(), 5u);
      EXPECT_EQ(f[3], "KEYWORDS");
      for (const std::string& k : split(f[4], ',')) map.keywords.insert(k);
      continue;
    }
    ASSERT_EQ(f.size(), 8u);
    const std::string& type = f[6];
    if (type == "Z") {
      EXPECT_FALSE(model);
      model = true;
      // "pages.size:N,pages.count:N,slots.count:N,slots.adr:A,A..."
      std::map<std::string, long> values;
      std::vector<long> slots;
      std::string key;
      for (const std::string& part : split(f[7], ',')) {
        const std::size_t colon = part.find(':');
        if (colon != std::string::npos) key = part.substr(0, colon);
        const long v = parseint(colon != std::string::npos ? part.substr(colon + 1) : part);
        if (key == "slots.adr")
          slots.push_back(v);
        else
          values[key] = v;
      }
      EXPECT_EQ(values["pages.size"] * values["pages.count"], 65536);
      EXPECT_EQ(values["slots.count"], static_cast<long>(slots.size()));
      EXPECT_EQ(slots, std::vector<long>{0});
      continue;
    }
    EXPECT_TRUE(model) << "the memory model comes before the records";
    const long value = parseint(f[5]);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 0xFFFF);
    if (type == "L") {
      // module,name,local[,traits]
      const std::vector<std::string> d = split(f[7], ',');
      ASSERT_GE(d.size(), 3u);
      const bool equ = d.size() > 3 && d[3] == "+equ";
      EXPECT_EQ(parseint(f[4]), equ ? -1 : 0);
      EXPECT_TRUE(map.labels.emplace(d[1], SldMap::Label{value, equ}).second) << d[1];
    } else if (type == "T") {
      EXPECT_EQ(f[4], "0");
      EXPECT_EQ(f[7], "");
      map.code.emplace_back(f[0], f[1], static_cast<unsigned>(value));
      map.defs.push_back(f[2] + "|" + f[3]);
    } else {
      ADD_FAILURE() << "a record of type " << type;
    }
  }
  EXPECT_TRUE(model);
}

// A program with code in the main file, in an include, in macro
// expansions (a body that includes a file too) and in a phase section.
const char kIncludeText[] = "bdos\tequ\t5\nputc:\tld\tc,2\n\tjp\tbdos\n";
const char kBodyInclude[] = "\tinc\tb\n";
const char kMainText[] =
    "\torg\t100h\n"            // 1
    "spin\tmacro\tn,?top\n"    // 2
    "?top:\tdec\ta\n"          // 3
    "\tjr\tnz,?top\n"          // 4
    "\tinclude\tbody.z\n"      // 5
    "\tendm\n"                 // 6
    "start:\tld\ta,3\t; go\n"  // 7: 0100
    "\tspin\t1\n"              // 8: 0102 dec, 0103 jr, 0105 inc b
    "\tcall\tmsg\n"            // 9: 0106
    "\tinclude\tinc.z\n"       // 10: 0109 ld c, 010B jp
    "msg:\tld\tde,text1\n"     // 11: 010E
    "\tret\n"                  // 12: 0111
    "\tphase\t8000h\n"         // 13
    "moved:\tnop\n"            // 14: 8000
    "\tjp\tmoved\n"            // 15: 8001
    "\tdephase\n"              // 16
    "text1:\tdefb\t'hi$'\n"    // 17: 0116
    "\tdefs\t3\n"              // 18: no bytes
    "\tspin\t2\n"              // 19: 011C
    "\tend\tstart\n";          // 20

TEST(LineMap, DeZogReadsItAndEveryCodeRecordIsAtTheListingsAddress) {
  quarltest::Run r;
  r.put("inc.z", kIncludeText).put("body.z", kBodyInclude).put("t.z", kMainText);
  ASSERT_EQ(r.run({"-m", "--sld", "t.sld", "t"}), 0) << r.err.text();
  const std::optional<std::string> sld = r.file("t.sld");
  ASSERT_TRUE(sld);
  SldMap map;
  readsld(*sld, map);

  for (const char* k : {"WPMEM", "LOGPOINT", "ASSERTION"}) EXPECT_TRUE(map.keywords.count(k)) << k;

  // Each T record at a line the listing shows bytes for at that address,
  // and each such line of the listing has its record.
  auto listed = listedcode(r.bytes("t.lst"), "t.z");
  std::set<std::pair<std::string, long>> recorded;
  for (const auto& [file, line, addr] : map.code) {
    SCOPED_TRACE(file + "|" + line);
    const std::pair<std::string, long> at{file, parseint(line)};
    ASSERT_TRUE(listed.count(at));
    EXPECT_TRUE(listed[at].count(addr)) << std::hex << addr;
    recorded.insert(at);
  }
  for (const auto& [at, addrs] : listed)
    EXPECT_TRUE(recorded.count(at)) << at.first << ":" << at.second;

  // The records by hand: one per statement that emitted bytes, in order,
  // with the columns of the statement on its own line; the body's lines
  // at the call, without columns (their text is not the call's), and the
  // file a body includes at its own lines.
  std::vector<std::string> want = {
      "t.z|7:8:14|256", "t.z|8|258",         "t.z|8|259",         "body.z|1:2:7|261",
      "t.z|9:2:10|262", "inc.z|2:7:13|265",  "inc.z|3:2:9|267",   "t.z|11:6:17|270",
      "t.z|12:2:5|273", "t.z|14:8:11|32768", "t.z|15:2:10|32769", "t.z|17:8:18|278",
      "t.z|19|284",     "t.z|19|285",        "body.z|1:2:7|287",
  };
  std::vector<std::string> got;
  for (const auto& [file, line, addr] : map.code)
    got.push_back(file + "|" + line + "|" + std::to_string(addr));
  EXPECT_EQ(got, want);
  // A body's lines also name their own place in the definition (the
  // macro statement on line 2, its body from line 3).
  const std::vector<std::string> defs = {
      "|0", "t.z|3", "t.z|4", "|0", "|0", "|0", "|0", "|0",
      "|0", "|0",    "|0",    "|0", "t.z|3", "t.z|4", "|0",
  };
  EXPECT_EQ(map.defs, defs);

  // Labels at their addresses (the phased one in the phase), the equ as
  // one; the invented names of the two calls left out.
  const std::map<std::string, std::pair<long, bool>> labels = {
      {"bdos", {5, true}},     {"start", {0x100, false}}, {"putc", {0x109, false}},
      {"msg", {0x10E, false}}, {"text1", {0x116, false}}, {"moved", {0x8000, false}},
  };
  std::map<std::string, std::pair<long, bool>> gotlabels;
  for (const auto& [name, l] : map.labels) gotlabels[name] = {l.value, l.equ};
  EXPECT_EQ(gotlabels, labels);
}

// Each file by the path it was opened by (found along -I); each label
// where it was defined.
TEST(LineMap, FilesByTheirPathsAndLabelsAtTheirDefinitions) {
  quarltest::Run r;
  r.put("lib/inc.z", kIncludeText).put("t.z", "\tinclude\tinc.z\nhere:\tcall\tputc\n\tend\n");
  ASSERT_EQ(r.run({"-l", "-I", "lib", "--sld", "t.sld", "t"}), 0) << r.err.text();
  EXPECT_EQ(r.file("t.sld"),
            "|SLD.data.version|1\n"
            "|0||0|-1|-1|Z|pages.size:65536,pages.count:1,slots.count:1,slots.adr:0\n"
            "||K|KEYWORDS|WPMEM,LOGPOINT,ASSERTION\n"
            "lib/inc.z|2||0|0|0|L|,putc,\n"
            "lib/inc.z|1||0|-1|5|L|,bdos,,+equ\n"
            "t.z|2||0|0|5|L|,here,\n"
            "lib/inc.z|2:7:13||0|0|0|T|\n"
            "lib/inc.z|3:2:9||0|0|2|T|\n"
            "t.z|2:7:16||0|0|5|T|\n");
}

}  // namespace
