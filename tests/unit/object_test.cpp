#include "output/object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "platform/hostfile.h"
#include "support.h"

using quarl::Assembler;
using quarl::FatalExit;
using quarltest::Capture;
using quarltest::TempDir;

namespace {

enum class Form { binary, hex, amsdos };

// Pass 2 of a run writing prog.bin in a temporary directory. The helpers
// play the parts of listcode and of the org and defs actions.
struct ObjFixture {
  TempDir dir;
  Capture out, err;
  Assembler a;
  std::string path = dir.file("prog.bin");

  explicit ObjFixture(Form form = Form::binary, bool objout = true) {
    a.out = out.stream();
    a.errout = err.stream();
    a.list.stream = a.out;
    a.pass2 = 1;
    a.opt.objout = objout;
    a.opt.hexout = form == Form::hex;
    a.opt.amsdos = form == Form::amsdos;
    a.opt.objname = "prog.bin";
    if (objout) {
      a.obj.stream = quarl::createfile(path);
      quarl::objstart(a);
    }
  }

  void code(const std::vector<int>& bytes) {
    for (int b : bytes) {
      quarl::putobj(a, static_cast<std::uint8_t>(b));
      ++a.stmt.loccnt;
      a.obj.begun = a.obj.begun || realaddr(a.stmt) != 0;
    }
  }
  void org(std::uint16_t v) {
    if (a.stmt.firstorg) a.stmt.loadaddr = v;
    a.stmt.firstorg = false;
    if (v != a.stmt.loccnt) quarl::objorg(a, v);
    a.stmt.loccnt = v;
    a.obj.begun = a.obj.begun || v != 0;
  }
  void phase(std::uint16_t v) {
    a.stmt.phaseon = true;
    a.stmt.phasesave = a.stmt.loccnt;
    a.stmt.phasebase = a.stmt.loccnt = v;
  }
  void defs(std::int16_t n) {
    quarl::objdefs(a, n);
    a.stmt.loccnt = static_cast<std::uint16_t>(a.stmt.loccnt + n);
  }
  bool gflag() const { return a.err.errflags[quarl::ErrG] != 0; }

  std::string finish() {
    quarl::objfinish(a);
    return contents();
  }
  std::string contents() const {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
      std::fclose(f);
    }
    return s;
  }
};

std::string bytes(const std::vector<int>& v) { return std::string(v.begin(), v.end()); }

TEST(ObjectEmit, BufferHoldsTwoHundredBytesAndTheNextIsFatal) {
  ObjFixture f;
  for (int i = 0; i < 50; ++i)
    quarl::emitdata(f.a, {4 * i, 4 * i + 1, 4 * i + 2, 0x100 + 4 * i + 3});
  ASSERT_EQ(f.a.obj.emitlen, 200u);
  EXPECT_EQ(f.a.obj.emitbuf[0], 0);
  EXPECT_EQ(f.a.obj.emitbuf[199], 199);  // 0x100 + 199: the low 8 bits

  EXPECT_THROW(quarl::emit(f.a, {0}), FatalExit);
  EXPECT_EQ(f.err.text(), "emit buffer overflow\n");
}

TEST(ObjectEmit, OverflowIsCheckedPerByteNotPerCall) {
  ObjFixture f;
  for (int i = 0; i < 198; ++i) quarl::emitdata(f.a, {i});
  EXPECT_THROW(quarl::emit(f.a, {0xDD, 0x77, 0x05}), FatalExit);
  EXPECT_EQ(f.a.obj.emitlen, 200u);
  EXPECT_EQ(f.a.obj.emitbuf[199], 0x77);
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
    a.opt.only8080 = c.only8080;
    if (c.data) {
      for (int b : c.bytes) quarl::emitdata(a, {b});
    } else if (c.bytes.size() == 1) {
      quarl::emit(a, {c.bytes[0]});
    } else if (c.bytes.size() == 2) {
      quarl::emit(a, {c.bytes[0], c.bytes[1]});
    } else {
      quarl::emit(a, {c.bytes[0], c.bytes[1], c.bytes[2]});
    }
    EXPECT_EQ(a.err.errflags[quarl::ErrZ] != 0, c.z) << std::hex << c.bytes[0];
  }
}

TEST(ObjectHex, RecordsOfSixteenThenTheRestSixteenHigher) {
  ObjFixture f(Form::hex);
  f.org(0x100);
  f.code({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // 10+01+00+00+(0+..+15 = 78) = 89 -> 77; 01+01+10+00+10 = 22 -> DE.
  EXPECT_EQ(f.finish(),
            ":10010000000102030405060708090A0B0C0D0E0F77\n"
            ":0101100010DE\n"
            ":0000000000\n");
  EXPECT_EQ(f.a.obj.bytecount, 17u);
  EXPECT_EQ(f.err.text(), "");
  EXPECT_EQ(f.a.err.exitstatus, 0);
}

TEST(ObjectHex, RecordEndsAtFFFFAndTheNextStartsAtZero) {
  ObjFixture f(Form::hex);
  f.org(0xFFFE);
  f.code({0xAA, 0xBB, 0xCC, 0xDD});
  // 02+FF+FE+00+AA+BB = 364 -> 9C; 02+00+00+00+CC+DD = 1AB -> 55.
  EXPECT_EQ(f.finish(),
            ":02FFFE00AABB9C\n"
            ":02000000CCDD55\n"
            ":0000000000\n");
}

TEST(ObjectHex, EndRecordCarriesTheStartAddress) {
  struct Case {
    bool startset;
    std::uint16_t start;
    const char* record;
  };
  const Case cases[] = {
      {true, 0x1234, ":00123401B9\n"},
      {true, 0xFFFF, ":00FFFF0101\n"},  // FF-FF-FF wraps to 01
      {true, 0x0000, ":00000001FF\n"},
      {false, 0x1234, ":0000000000\n"},
  };
  for (const Case& c : cases) {
    ObjFixture f(Form::hex);
    f.a.stmt.startset = c.startset;
    f.a.stmt.startaddr = c.start;
    EXPECT_EQ(f.finish(), c.record);
  }
}

TEST(ObjectHex, DefsInsidePhaseKeepsTheRealAddress) {
  ObjFixture f(Form::hex);
  f.org(0x100);
  f.phase(0x8000);
  f.code({1, 2});
  f.defs(2);
  f.code({3});
  // 02+01+00+00+01+02 = 06 -> FA; 01+01+04+00+03 = 09 -> F7.
  EXPECT_EQ(f.finish(),
            ":020100000102FA\n"
            ":0101040003F7\n"
            ":0000000000\n");
}

TEST(ObjectBinary, ImageStartsAtTheFirstOrgAndForwardGapsAreZeroFilled) {
  ObjFixture f;
  f.org(0x100);  // nothing assembled yet: no fill
  f.code({1, 2, 3});
  f.org(0x110);
  f.code({4});
  EXPECT_EQ(f.finish(), bytes({1, 2, 3}) + std::string(13, '\0') + bytes({4}));
  EXPECT_EQ(f.a.obj.bytecount, 4u);  // fill is not counted
  EXPECT_FALSE(f.gflag());
}

TEST(ObjectBinary, DefsFillsPositiveSizesOnly) {
  ObjFixture f;
  f.code({1});
  f.defs(3);
  f.code({2});
  f.defs(-2);  // back over the 0 bytes: nothing written
  f.defs(0);
  f.code({5});
  EXPECT_EQ(f.finish(), bytes({1, 0, 0, 0, 2, 5}));
  EXPECT_EQ(f.a.obj.bytecount, 3u);
}

TEST(ObjectBinary, RetrogradeOrgIsGInTheImageFormsOnly) {
  struct Case {
    Form form;
    bool objout;
    bool g;
  };
  const Case cases[] = {
      {Form::binary, true, true}, {Form::amsdos, true, true},
      {Form::hex, true, false},   {Form::binary, false, true},  // -b: the form still decides
      {Form::hex, false, false},
  };
  for (const Case& c : cases) {
    ObjFixture f(c.form, c.objout);
    f.org(0x100);
    f.code({1, 2});
    f.org(0x80);
    f.code({3});
    EXPECT_EQ(f.gflag(), c.g) << static_cast<int>(c.form) << c.objout;
    std::string file = f.finish();
    if (!c.objout) {
      EXPECT_EQ(file, "");
    } else if (c.form == Form::binary) {
      EXPECT_EQ(file, bytes({1, 2, 3}));  // appended, no fill
    } else if (c.form == Form::hex) {
      EXPECT_EQ(file, ":020100000102FA\n:01008000037C\n:0000000000\n");
    }
  }
}

TEST(ObjectBinary, OrgAfterTheCounterWrappedToZeroIsRetrograde) {
  ObjFixture f;
  f.org(0xFFF0);
  f.code(std::vector<int>(16, 0x55));
  ASSERT_EQ(f.a.stmt.loccnt, 0);
  f.org(0x100);
  EXPECT_TRUE(f.gflag());
  EXPECT_EQ(f.finish(), std::string(16, '\x55'));
}

TEST(ObjectBinary, NothingReachesTheFileInPassOne) {
  ObjFixture f;
  f.a.pass2 = 0;
  f.code({1, 2, 3});
  f.org(0x10);
  f.defs(4);
  quarl::flushobj(f.a);
  EXPECT_FALSE(f.gflag());
  EXPECT_EQ(f.contents(), "");
  EXPECT_EQ(f.a.obj.bytecount, 0u);
}

TEST(ObjectBinary, ByteCountGoesPastSixtyFourK) {
  ObjFixture f(Form::hex);
  f.code(std::vector<int>(70000, 0xE5));
  quarl::objfinish(f.a);
  EXPECT_EQ(f.a.obj.bytecount, 70000u);
}

// The header bytes that are not 0, by offset.
using HeaderBytes = std::map<std::size_t, int>;

TEST(ObjectAmsdos, HeaderFieldsAndEndMarker) {
  // "FILENAMEBIN" sums to 794, the type adds 2.
  const HeaderBytes name = {{1, 'F'}, {2, 'I'}, {3, 'L'}, {4, 'E'},  {5, 'N'},  {6, 'A'},
                            {7, 'M'}, {8, 'E'}, {9, 'B'}, {10, 'I'}, {11, 'N'}, {18, 2}};
  struct Case {
    std::uint16_t org;
    int size;
    std::uint16_t phaseat;  // phase opened after the first 3 bytes; 0: none
    HeaderBytes fields;     // beside the name and type
    bool ctrlz;
  };
  const Case cases[] = {
      // 796 + 2*(34+12) + 2*64 = 1136 = 470h
      {0x1234,
       100,
       0,
       {{21, 0x34}, {22, 0x12}, {24, 100}, {26, 0x34}, {27, 0x12}, {64, 100}, {67, 0x70}, {68, 4}},
       true},
      // 796 + 140 + 2*1 = 938 = 3AAh
      {0x1234,
       256,
       0,
       {{21, 0x34}, {22, 0x12}, {25, 1}, {26, 0x34}, {27, 0x12}, {65, 1}, {67, 0xAA}, {68, 3}},
       false},
      // 3 bytes, phase C000h, nop: length 4; 796 + 2*40 + 2*4 = 932 = 3A4h
      {0x4000, 4, 0xC000, {{22, 0x40}, {24, 4}, {27, 0x40}, {64, 4}, {67, 0xA4}, {68, 3}}, true},
  };
  for (const Case& c : cases) {
    ObjFixture f(Form::amsdos);
    f.org(c.org);
    std::vector<int> data;
    for (int i = 0; i < c.size; ++i) data.push_back(i & 0xFF);
    if (c.phaseat) {
      f.code({data.begin(), data.begin() + 3});
      f.phase(c.phaseat);
      f.code({data.begin() + 3, data.end()});
    } else {
      f.code(data);
    }
    std::string file = f.finish();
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

TEST(ObjectFinish, WriteFailureIsReportedOnceWithStatusOne) {
  for (Form form : {Form::binary, Form::hex, Form::amsdos}) {
    ObjFixture f(form);
    f.a.obj.stream.reset(std::fopen("/dev/full", "wb"));
    ASSERT_TRUE(f.a.obj.stream);
    quarl::objstart(f.a);
    f.org(0x100);
    f.code(std::vector<int>(40, 0x11));
    f.org(0x200);
    f.defs(8);
    quarl::objfinish(f.a);
    EXPECT_EQ(f.err.text(), "Cannot write binary file `prog.bin'\n") << static_cast<int>(form);
    EXPECT_EQ(f.a.err.exitstatus, 1);
    EXPECT_FALSE(f.a.obj.stream);
  }
}

}  // namespace
