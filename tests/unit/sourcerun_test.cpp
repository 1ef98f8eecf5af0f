// The reader, the lexer and the conditional sections as a whole run sees
// them: what they leave in the listing and the object, and how a run ends
// on a file that fails.
#include <gtest/gtest.h>
#include <stdio.h>  // fopencookie

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/assembler.h"
#include "source/source.h"
#include "sourcelayer.h"
#include "support.h"

using quarltest::readn;
using quarltest::SourceFixture;

namespace {

TEST(Reader, BannersInPassTwoWhenListed) {
  SourceFixture f("a\n");
  f.a.pass2 = 1;
  EXPECT_EQ(readn(f.a, 2), "a\n");
  quarl::pushsource(f.a, f.put("inc.z", "i\n"));
  EXPECT_EQ(readn(f.a, 4), "i\n@@");
  EXPECT_EQ(f.out.text(), "**** inc.z ****\n**** main.z ****\n**** main.z ****\n");
  // Nothing in pass 1.
  SourceFixture g("a\n");
  quarl::pushsource(g.a, g.put("inc.z", "i\n"));
  readn(g.a, 6);
  EXPECT_EQ(g.out.text(), "");
}

TEST(Reader, UnlistedIncludesRestoreTheListingState) {
  for (bool listoff : {false, true}) {
    SourceFixture f("a\nb\n");
    quarl::TestPeer::opt(f.a).noinclist = true;
    f.a.pass2 = 1;
    quarl::setlistoff(f.a.src, listoff);
    EXPECT_EQ(readn(f.a, 2), "a\n");
    quarl::pushsource(f.a, f.put("inc.z", "i\n"));
    EXPECT_TRUE(f.a.src.listoff());
    EXPECT_EQ(readn(f.a, 3), "i\nb");
    EXPECT_EQ(f.a.src.listoff(), listoff);
    // Both banners are listed while the including file is listed.
    std::string banners = listoff ? "" : "**** inc.z ****\n**** main.z ****\n";
    EXPECT_EQ(f.out.text(), banners);
  }
}

// Files in memory, except that one name opens as a stream that gives the
// file's bytes and then fails every further read (EIO), as a disk going
// bad under a file already open would.
class FailingRead final : public quarltest::MemoryFilesBut {
 public:
  FailingRead(quarl::MemoryFiles& memory, std::string name)
      : MemoryFilesBut(memory), name_(std::move(name)) {}

  quarl::FilePtr openread(std::string_view name) override {
    if (name != name_) return memory_.openread(name);
    auto* left = new std::string(*memory_.get(name));
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buf, std::size_t size) -> ssize_t {
      auto* rest = static_cast<std::string*>(c);
      if (rest->empty()) {
        errno = EIO;
        return -1;
      }
      std::size_t n = std::min(size, rest->size());
      std::memcpy(buf, rest->data(), n);
      rest->erase(0, n);
      return static_cast<ssize_t>(n);
    };
    io.close = [](void* c) {
      delete static_cast<std::string*>(c);
      return 0;
    };
    return quarl::FilePtr(fopencookie(left, "rb", io));
  }

 private:
  std::string name_;
};

// A file that opened and then cannot be read further is no end of file,
// nor a file that cannot be opened: the run ends with a read error that
// names it. The source has no end statement, so pass 1 reads each file to
// its end.
TEST(Reader, AReadThatFailsAfterTheOpenIsAReadErrorOfThatFile) {
  const struct {
    const char* failing;
    const char* err;
  } cases[] = {
      {"t.z", "Cannot read source file `t.z'\n"},
      {"inc.z", "Cannot read include file `inc.z'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    quarltest::Run run;
    run.put("t.z", "\tdefb\t1\n\tinclude\tinc.z\n\tdefb\t2\n").put("inc.z", "\tdefb\t3\n");
    FailingRead files(run.files, c.failing);
    run.a.files = &files;
    run.run({"-b", "-l", "t"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.text(), c.err);
    EXPECT_EQ(run.out.text(), "");
  }
}

// An else without if flips the base level: what follows is skipped up to
// the next else. When the input ends while it is skipped, the rest of the
// program is lost: a Balance error on that else, as on an if left open
// (only the innermost open level is reported). The bytes stay.
TEST(Conditionals, AnElseWithoutIfThatSkipsToTheEndIsABalanceError) {
  const struct {
    const char* what;
    std::string source;
    std::string inc;  // inc.z, when the source includes it
    int status;
    std::string err;
    std::string object;
  } cases[] = {
      {"to the end", "\tdefb\t1\n\telse\n\tdefb\t2\n\tend\n", "", 1, "t.z:2: Balance error\n",
       "\x01"},
      {"a second else ends it", "\tdefb\t1\n\telse\n\tdefb\t2\n\telse\n\tdefb\t3\n\tend\n", "", 0,
       "", "\x01\x03"},
      {"an if skipped inside", "\tdefb\t1\n\telse\n\tif\t1\n\tdefb\t2\n\tendif\n\tend\n", "", 1,
       "t.z:2: Balance error\n", "\x01"},
      {"an if skipped inside, left open", "\tdefb\t1\n\telse\n\tif\t1\n\tdefb\t2\n\tend\n", "", 1,
       "t.z:3: Balance error\n", "\x01"},
      {"in an include file", "\tdefb\t1\n\tinclude\tinc.z\n\tdefb\t2\n\tend\n", "\tnop\n\telse\n",
       1, "inc.z:2: Balance error\n", std::string("\x01\x00", 2)},
      {"an if's own else", "\tif\t1\n\tdefb\t1\n\telse\n\tdefb\t2\n\tendif\n\tend\n", "", 0, "",
       "\x01"},
  };
  for (const auto& c : cases) {
    quarltest::Run r;
    if (!c.inc.empty()) r.put("inc.z", c.inc);
    r.put("t.z", c.source).run({"-l", "t.z"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err.text(), c.err) << c.what;
    EXPECT_EQ(r.bytes("t.bin"), c.object) << c.what;
  }
}

}  // namespace
