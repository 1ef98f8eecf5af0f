#include "output/object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "support.h"

using quarl::Assembler;
using quarl::FatalExit;
using quarltest::Capture;

namespace {

// The emit buffer on its own: an assembler with standard error captured.
struct EmitFixture {
  Capture out, err;
  Assembler a;
  EmitFixture() {
    a.out = out.stream();
    a.errout = err.stream();
    quarl::setliststream(a.list, a.out);
  }
};

TEST(ObjectEmit, BufferHoldsTwoHundredBytesAndTheNextIsFatal) {
  EmitFixture f;
  for (int i = 0; i < 50; ++i)
    quarl::emitdata(f.a, {4 * i, 4 * i + 1, 4 * i + 2, 0x100 + 4 * i + 3});
  ASSERT_EQ(f.a.emit.len(), 200u);
  EXPECT_EQ(f.a.emit.bytes()[0], 0);
  EXPECT_EQ(f.a.emit.bytes()[199], 199);  // 0x100 + 199: the low 8 bits

  EXPECT_THROW(quarl::emit(f.a, {0}), FatalExit);
  EXPECT_EQ(f.err.text(), "emit buffer overflow\n");
}

TEST(ObjectEmit, OverflowIsCheckedPerByteNotPerCall) {
  EmitFixture f;
  for (int i = 0; i < 198; ++i) quarl::emitdata(f.a, {i});
  EXPECT_THROW(quarl::emit(f.a, {0xDD, 0x77, 0x05}), FatalExit);
  EXPECT_EQ(f.a.emit.len(), 200u);
  EXPECT_EQ(f.a.emit.bytes()[199], 0x77);
}

TEST(ObjectEmit, EightyEightyCheckLooksAtTheFirstByteOfAnInstructionOnly) {
  struct Case {
    std::vector<int> bytes;
    bool data;      // through emitdata
    bool only8080;  // -z
    bool z;
  };
  std::vector<Case> cases;
  for (int op : {0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0xCB, 0xD9, 0xDD, 0xED, 0xFD})
    cases.push_back({{op, 0}, false, true, true});
  cases.push_back({{0x118}, false, true, true});         // low 8 bits are 18
  cases.push_back({{0x00}, false, true, false});         // nop
  cases.push_back({{0xC3, 0, 0}, false, true, false});   // jp
  cases.push_back({{0xD3, 0x10}, false, true, false});   // out (10h),a: only the first counts
  cases.push_back({{0x3E, 0x18}, false, true, false});   // ld a,18h
  cases.push_back({{0x18}, true, true, false});          // defb 18h
  cases.push_back({{0xED, 0xB0}, true, true, false});    // data never checked
  cases.push_back({{0x18, 0xFE}, false, false, false});  // without -z
  for (const Case& c : cases) {
    Assembler a;
    quarl::TestPeer::opt(a).only8080 = c.only8080;
    if (c.data) {
      for (int b : c.bytes) quarl::emitdata(a, {b});
    } else if (c.bytes.size() == 1) {
      quarl::emit(a, {c.bytes[0]});
    } else if (c.bytes.size() == 2) {
      quarl::emit(a, {c.bytes[0], c.bytes[1]});
    } else {
      quarl::emit(a, {c.bytes[0], c.bytes[1], c.bytes[2]});
    }
    EXPECT_EQ(a.err.flags()[quarl::ErrZ] != 0, c.z) << std::hex << c.bytes[0];
  }
}

// The object writers below are fed by whole runs: the org, phase, defs,
// defb and end statements of a small source decide what reaches the file.

enum class Form { binary, hex, amsdos };

const char* formname(Form f) {
  switch (f) {
    case Form::hex: return "hex";
    case Form::amsdos: return "amsdos";
    default: return "binary";
  }
}

struct Outcome {
  int status = 0;
  std::string out, err;
  bool exists = false;  // the object file was created
  std::string object;
};

// quarl -l [-h|-A] [-b] -o t.obj t.z: no listing, so standard output holds
// only the error report or the statistics. A device (/dev/full) may stand
// for t.obj; it is the host's, and not read back.
Outcome assemble(const std::string& source, Form form, bool objout = true,
                 const std::string& device = "") {
  std::string obj = device.empty() ? "t.obj" : device;
  std::vector<std::string> words = {"-l"};
  if (form == Form::hex) words.push_back("-h");
  if (form == Form::amsdos) words.push_back("-A");
  if (!objout) words.push_back("-b");
  words.insert(words.end(), {"-o", obj, "t.z"});
  quarltest::Run run;
  run.put("t.z", source);
  if (!device.empty()) run.withhost();
  run.run(words);
  Outcome r;
  r.status = run.status;
  r.out = run.out.text();
  r.err = run.err.text();
  if (device.empty()) {
    std::optional<std::string> file = run.file(obj);
    r.exists = file.has_value();
    r.object = file.value_or("");
  }
  return r;
}

std::string bytes(const std::vector<int>& v) { return std::string(v.begin(), v.end()); }

// defb lines of at most 16 items, each in decimal.
std::string defb(const std::vector<int>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); i += 16) {
    s += "\tdefb\t";
    for (std::size_t j = i; j < v.size() && j < i + 16; ++j)
      s += (j == i ? "" : ",") + std::to_string(v[j]);
    s += "\n";
  }
  return s;
}

// The last line of the statistics: the bytes written through the object
// buffer.
std::string bytesline(unsigned n) {
  char line[32];
  std::snprintf(line, sizeof line, "%6u\tbyte%s\n", n, n == 1 ? "" : "s");
  return line;
}

bool endswith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ObjectHex, RecordsOfSixteenThenTheRestSixteenHigher) {
  Outcome r =
      assemble("\torg\t100h\n" + defb({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) +
                   "\tend\n",
               Form::hex);
  // 10+01+00+00+(0+..+15 = 78) = 89 -> 77; 01+01+10+00+10 = 22 -> DE.
  EXPECT_EQ(r.object,
            ":10010000000102030405060708090A0B0C0D0E0F77\n"
            ":0101100010DE\n"
            ":0000000000\n");
  EXPECT_EQ(r.out, "\n\n\nStatistics:\n\n     0\tsymbols\n" + bytesline(17));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(ObjectHex, RecordEndsAtFFFFAndTheNextStartsAtZero) {
  Outcome r = assemble("\torg\t0FFFEh\n\tdefb\t0AAh,0BBh,0CCh,0DDh\n\tend\n", Form::hex);
  // 02+FF+FE+00+AA+BB = 364 -> 9C; 02+00+00+00+CC+DD = 1AB -> 55.
  EXPECT_EQ(r.object,
            ":02FFFE00AABB9C\n"
            ":02000000CCDD55\n"
            ":0000000000\n");
  // The bytes past FFFFh are written, but the line has run out of room.
  EXPECT_EQ(r.err, "t.z:2: Value error\n");
}

TEST(ObjectHex, EndRecordCarriesTheStartAddress) {
  const struct {
    const char* last;  // the source's last line, after org 100h
    const char* records;
  } cases[] = {
      {"\tend\t1234h\n", ":00123401B9\n"},
      {"\tend\t0FFFFh\n", ":00FFFF0101\n"},  // FF-FF-FF wraps to 01
      {"\tend\t0\n", ":00000001FF\n"},
      {"\tend\n", ":0000000000\n"},
      // No end statement at all; 01+01+00+00+00 = 02 -> FE.
      {"\tnop\n", ":0101000000FE\n:0000000000\n"},
  };
  for (const auto& c : cases) {
    Outcome r = assemble(std::string("\torg\t100h\n") + c.last, Form::hex);
    EXPECT_EQ(r.object, c.records) << c.last;
    EXPECT_EQ(r.status, 0) << c.last;
  }
}

TEST(ObjectHex, DefsInsidePhaseKeepsTheRealAddress) {
  Outcome r = assemble("\torg\t100h\n\tphase\t8000h\n\tdefb\t1,2\n\tdefs\t2\n\tdefb\t3\n\tend\n",
                       Form::hex);
  // 02+01+00+00+01+02 = 06 -> FA; 01+01+04+00+03 = 09 -> F7.
  EXPECT_EQ(r.object,
            ":020100000102FA\n"
            ":0101040003F7\n"
            ":0000000000\n");
  EXPECT_EQ(r.status, 0);
}

TEST(ObjectBinary, ImageStartsAtTheFirstOrgAndForwardGapsAreZeroFilled) {
  // org 100h before any code: no fill; org 110h after 103h: 13 zeros.
  Outcome r = assemble("\torg\t100h\n\tdefb\t1,2,3\n\torg\t110h\n\tdefb\t4\n\tend\n", Form::binary);
  EXPECT_EQ(r.object, bytes({1, 2, 3}) + std::string(13, '\0') + bytes({4}));
  EXPECT_TRUE(endswith(r.out, bytesline(4)));  // fill is not counted
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(ObjectBinary, DefsFillsPositiveSizesOnly) {
  // defs -2 goes back over two of the three zeros (V) and writes nothing,
  // so 5 follows 2 in the file; defs 0 does nothing.
  Outcome r = assemble("\tdefb\t1\n\tdefs\t3\n\tdefb\t2\n\tdefs\t-2\n\tdefs\t0\n\tdefb\t5\n\tend\n",
                       Form::binary);
  EXPECT_EQ(r.object, bytes({1, 0, 0, 0, 2, 5}));
  EXPECT_TRUE(endswith(r.out, bytesline(3)));
  EXPECT_EQ(r.err, "t.z:4: Value error\n");
}

TEST(ObjectBinary, RetrogradeOrgIsGInTheImageFormsOnly) {
  // 1,2 at 100h, then org 80h. AMSDOS: length (81h - 100h) mod 10000h =
  // FF81h is no multiple of 128, so 1A follows the data.
  struct Case {
    Form form;
    bool objout;
    bool g;
    const char* file;  // after the AMSDOS header; null: no file
  };
  const Case cases[] = {
      {Form::binary, true, true, "\x01\x02\x03"},  // appended, no fill
      {Form::amsdos, true, true, "\x01\x02\x03\x1A"},
      {Form::hex, true, false, ":020100000102FA\n:01008000037C\n:0000000000\n"},
      {Form::binary, false, true, nullptr},  // -b: the form still decides
      {Form::hex, false, false, nullptr},
  };
  for (const Case& c : cases) {
    Outcome r =
        assemble("\torg\t100h\n\tdefb\t1,2\n\torg\t80h\n\tdefb\t3\n\tend\n", c.form, c.objout);
    const std::string what = std::string(formname(c.form)) + (c.objout ? "" : " -b");
    EXPECT_EQ(r.err, c.g ? "t.z:3: Retrograde ORG error\n" : "") << what;
    EXPECT_EQ(r.status, c.g ? 1 : 0) << what;
    EXPECT_EQ(r.exists, c.file != nullptr) << what;
    if (c.file) {
      EXPECT_EQ(r.object.substr(c.form == Form::amsdos ? 128 : 0), c.file) << what;
    }
    if (!c.objout) {
      EXPECT_TRUE(endswith(r.out, bytesline(0))) << what;
    }
  }
}

TEST(ObjectBinary, OrgAfterTheCounterWrappedToZeroIsRetrograde) {
  Outcome r = assemble(
      "\torg\t0FFF0h\n" + defb(std::vector<int>(16, 0x55)) + "\torg\t100h\n\tdefb\t3\n\tend\n",
      Form::binary);
  EXPECT_EQ(r.err, "t.z:3: Retrograde ORG error\n");
  EXPECT_EQ(r.object, std::string(16, '\x55') + "\x03");
}

// A counter brought back to 0 (by a defs that goes back, or an org 0) is
// no place an org goes back from: the image goes on with the next byte, as
// before anything was assembled.
TEST(ObjectBinary, OrgFromACounterBroughtBackToZeroIsNotRetrograde) {
  const struct {
    const char* back;
    const char* err;  // the line that goes back has its own error
  } cases[] = {
      {"\tdefs\t-1\n", "t.z:2: Value error\n"},
      {"\torg\t0\n", "t.z:2: Retrograde ORG error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.back);
    Outcome r =
        assemble(std::string("\tnop\n") + c.back + "\torg\t100h\n\tdefb\t3\n\tend\n", Form::binary);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.object, bytes({0, 3}));
    EXPECT_EQ(r.status, 1);
  }
}

TEST(ObjectBinary, NothingReachesTheFileInPassOne) {
  // Code, an org gap and a defs gap, then a line longer than the line
  // buffer: the run ends in pass 1 and the file keeps only what the object
  // start wrote.
  const std::string source =
      "\tdefb\t1,2,3\n\torg\t10h\n\tdefs\t4\n;" + std::string(250, 'x') + "\n\tend\n";
  const struct {
    Form form;
    std::string file;
  } cases[] = {{Form::binary, ""}, {Form::hex, ""}, {Form::amsdos, std::string(128, '\0')}};
  for (const auto& c : cases) {
    Outcome r = assemble(source, c.form);
    EXPECT_EQ(r.status, 1) << formname(c.form);
    EXPECT_EQ(r.err, "line buffer overflow\n") << formname(c.form);
    EXPECT_TRUE(r.exists) << formname(c.form);
    EXPECT_EQ(r.object, c.file) << formname(c.form);
  }
}

TEST(ObjectBinary, ByteCountGoesPastSixtyFourK) {
  // 35000 bytes, back to 0 (no G in the hex form), 35000 more.
  const std::string line = "\tdefb\t'" + std::string(100, 'e') + "'\n";
  std::string block;
  for (int i = 0; i < 350; ++i) block += line;
  Outcome r = assemble(block + "\torg\t0\n" + block + "\tend\n", Form::hex);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "\n\n\nStatistics:\n\n     0\tsymbols\n" + bytesline(70000));
}

// The header bytes that are not 0, by offset.
using HeaderBytes = std::map<std::size_t, int>;

TEST(ObjectAmsdos, HeaderFieldsAndEndMarker) {
  // "FILENAMEBIN" sums to 794, the type adds 2.
  const HeaderBytes name = {{1, 'F'}, {2, 'I'}, {3, 'L'}, {4, 'E'},  {5, 'N'},  {6, 'A'},
                            {7, 'M'}, {8, 'E'}, {9, 'B'}, {10, 'I'}, {11, 'N'}, {18, 2}};
  struct Case {
    const char* org;
    int size;
    const char* phaseat;  // phase opened after the first 3 bytes; null: none
    HeaderBytes fields;   // beside the name and type
    bool ctrlz;
  };
  const Case cases[] = {
      // 796 + 2*(34+12) + 2*64 = 1136 = 470h
      {"1234h",
       100,
       nullptr,
       {{21, 0x34}, {22, 0x12}, {24, 100}, {26, 0x34}, {27, 0x12}, {64, 100}, {67, 0x70}, {68, 4}},
       true},
      // 796 + 140 + 2*1 = 938 = 3AAh
      {"1234h",
       256,
       nullptr,
       {{21, 0x34}, {22, 0x12}, {25, 1}, {26, 0x34}, {27, 0x12}, {65, 1}, {67, 0xAA}, {68, 3}},
       false},
      // 3 bytes, phase C000h, 1 byte: length 4; 796 + 2*40 + 2*4 = 932 = 3A4h
      {"4000h", 4, "0C000h", {{22, 0x40}, {24, 4}, {27, 0x40}, {64, 4}, {67, 0xA4}, {68, 3}}, true},
  };
  for (const Case& c : cases) {
    std::vector<int> data;
    for (int i = 0; i < c.size; ++i) data.push_back(i & 0xFF);
    std::string source = std::string("\torg\t") + c.org + "\n";
    if (c.phaseat) {
      source += defb({data.begin(), data.begin() + 3});
      source += std::string("\tphase\t") + c.phaseat + "\n";
      source += defb({data.begin() + 3, data.end()});
    } else {
      source += defb(data);
    }
    Outcome r = assemble(source + "\tend\n", Form::amsdos);
    EXPECT_EQ(r.status, 0) << c.size;
    const std::string& file = r.object;
    ASSERT_EQ(file.size(), 128u + c.size + (c.ctrlz ? 1 : 0)) << c.size;
    HeaderBytes want = name;
    want.insert(c.fields.begin(), c.fields.end());
    for (std::size_t i = 0; i < 128; ++i) {
      auto it = want.find(i);
      EXPECT_EQ(static_cast<unsigned char>(file[i]), it == want.end() ? 0 : it->second)
          << "size " << c.size << " offset " << i;
    }
    EXPECT_EQ(file.substr(128, c.size), bytes(data));
    if (c.ctrlz) {
      EXPECT_EQ(file.back(), '\x1A');
    }
  }
}

// The entry address is the end statement's start address when it has one,
// else the load address; the checksum covers it.
TEST(ObjectAmsdos, EntryIsTheStartAddressOfTheEnd) {
  const struct {
    const char* end;
    int lo, hi;    // entry address at offsets 26 and 27
    int checksum;  // 796 + 40h (load) + 2*4 (length) + lo + hi
  } cases[] = {
      {"\tend\n", 0x00, 0x40, 0x3A4},
      {"\tend\tmain\n", 0x03, 0x40, 0x3A7},
      {"\tend\t0\n", 0x00, 0x00, 0x364},  // a start at 0 is a start all the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    Outcome r =
        assemble(std::string("\torg\t4000h\n\tdefb\t1,2,3\nmain:\tret\n") + c.end, Form::amsdos);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.object.size(), 128u + 4 + 1);
    auto at = [&r](std::size_t i) { return static_cast<unsigned char>(r.object[i]); };
    EXPECT_EQ(at(21) | at(22) << 8, 0x4000);  // the load address stays the org's
    EXPECT_EQ(at(26), c.lo);
    EXPECT_EQ(at(27), c.hi);
    EXPECT_EQ(at(67) | at(68) << 8, c.checksum);
    EXPECT_EQ(r.object.substr(128), bytes({1, 2, 3, 0xC9, 0x1A}));
  }
}

TEST(ObjectFinish, WriteFailureIsReportedOnceWithStatusOne) {
  const std::string source =
      "\torg\t100h\n" + defb(std::vector<int>(40, 0x11)) + "\torg\t200h\n\tdefs\t8\n\tend\n";
  for (Form form : {Form::binary, Form::hex, Form::amsdos}) {
    Outcome r = assemble(source, form, true, "/dev/full");
    EXPECT_EQ(r.err, "Cannot write binary file `/dev/full'\n") << formname(form);
    EXPECT_EQ(r.status, 1) << formname(form);
  }
}

}  // namespace
