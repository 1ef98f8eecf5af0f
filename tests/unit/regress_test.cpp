// Whole runs through what an ordinary file does not give: an object that
// cannot seek back (a pipe, the host's /dev/fd/N), and an include whose
// text is gone at its second read (in memory, changed between the passes).

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "diagnostics/errors.h"
#include "support.h"


namespace {

// A pipe whose ends are closed at the end of the test; /dev/fd/N names an
// end for the run, which opens it again as a file.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    closewriter();
    if (fds[0] >= 0) ::close(fds[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return fds[0] >= 0; }
  std::string reader() const { return "/dev/fd/" + std::to_string(fds[0]); }
  std::string writer() const { return "/dev/fd/" + std::to_string(fds[1]); }
  void closewriter() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  bool put(const std::string& s) {
    return ::write(fds[1], s.data(), s.size()) == static_cast<ssize_t>(s.size());
  }
  // Everything written so far; the writing end must be closed.
  std::string drain() {
    std::string s;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) s.append(buf, n);
    return s;
  }
};

// The AMSDOS header is written over the reserved first 128 bytes at the
// end of the run. Into a pipe (quarl -A -o /dev/stdout | ...) that seek
// fails: the object is not what it claims to be, so the run must fail and
// say which file, not end with status 0.
TEST(ObjectFile, AmsdosHeaderThatCannotBeWrittenBackFailsTheRun) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  std::string obj = pipe.writer();
  quarltest::Run run;
  run.put("t.z", "\tdefb\t1,2,3\n\tend\n").withhost().run({"-A", "-l", "-e", "-o", obj, "t.z"});
  pipe.closewriter();
  std::string piped = pipe.drain();

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.text(), "Cannot write binary file `" + obj + "'\n");
  EXPECT_EQ(run.out.text(), "");
  // What went out before the seek, and nothing after it: the room for the
  // header, the three bytes, and the ^Z after a length that is not a
  // multiple of 128. The header does not follow the data.
  std::string written = std::string(128, '\0') + "\x01\x02\x03\x1A";
  EXPECT_EQ(piped, written);
}

// A run whose include file changes under it: emptied once pass 1 has
// read it, so pass 2 opens it again and finds nothing.
struct ChangingInclude : quarl::Sink {
  quarl::MemoryFiles mem;
  const quarl::Assembler* a = nullptr;
  int statements = 0;
  void line(const quarl::LineRecord&) override {
    // Pass 1's second statement is the included end: the file is open and
    // read by then.
    if (!a->pass2 && ++statements == 2) mem.put("inc.z", "");
  }
};

// Pass 2 replays the if outcomes that pass 1 recorded. Here the included
// text ends pass 1 before any if is evaluated, and is gone when pass 2
// reads the include again, so pass 2 meets an if that pass 1 never saw: it
// is a Phase error, and the line is assembled by its own condition, not by
// a record past those that pass 1 wrote.
TEST(Conditionals, IfThatPassOneNeverRecordedIsPhaseAndUsesItsOwnValue) {
  quarltest::Capture out, err;
  quarl::Assembler a;
  ChangingInclude change;
  change.a = &a;
  a.consumers.push_back(&change);
  a.out = out.stream();
  a.errout = err.stream();
  a.files = &change.mem;
  change.mem.put("inc.z", "\tend\n");
  change.mem.put("t.z",
            "\tinclude\tinc.z\n"
            "\tif\t0\n"
            "\tdefb\t1\n"
            "\telse\n"
            "\tdefb\t2\n"
            "\tendif\n"
            "\tend\n");
  quarltest::Args words({"quarl", "-l", "-e", "-o", "t.bin", "t.z"});
  const int status = quarl::quarlmain(a, words.argc(), words.argv());

  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.text(), "t.z:2: Phase error\n");
  EXPECT_EQ(a.err.counts()[quarl::ErrP], 1u);
  // if 0 skips defb 1; the else branch gives 2.
  ASSERT_NE(change.mem.get("t.bin"), nullptr);
  EXPECT_EQ(*change.mem.get("t.bin"), "\x02");
}

}  // namespace

