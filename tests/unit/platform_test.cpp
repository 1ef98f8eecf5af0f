#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/hostfile.h"
#include "platform/outfile.h"
#include "basics.h"

using quarl::ClockStatus;
using quarl::TextReader;
using quarltest::TempDir;

namespace {

std::string readall(TextReader& r) {
  std::string s;
  for (int c; (c = r.get()) != -1;) s += static_cast<char>(c);
  return s;
}

TEST(TextReader, ReadsLikeDosTextMode) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"ld a,b\r\nnop\r\n", "ld a,b\nnop\n"},
      {"a\rb\r\r\n", "a\rb\r\n"},           // only the CR right before LF goes
      {"x\r", "x\r"},                       // a CR at the very end stays
      {"one\ntwo\x1Athree\n", "one\ntwo"},  // Ctrl-Z ends the file
      {"\x1A", ""},
      {"a\r\x1A\n", "a\r"},
      {std::string("a\0b\xff\n", 5), std::string("a\0b\xff\n", 5)},  // NUL and high bytes pass
  };
  TempDir dir;  // the host's: TextReader::open(name) reads a host file
  for (const Case& c : cases) {
    TextReader r;
    ASSERT_TRUE(r.open(dir.write("t.z", c.bytes)));
    EXPECT_EQ(readall(r), c.text);
    EXPECT_EQ(r.get(), -1);  // the end persists
  }
}

TEST(TextReader, CrLfSplitAcrossBufferFillsIsOneLineEnd) {
  std::string bytes(TextReader::kBufferSize - 1, 'x');
  bytes += "\r\nyz\r";
  bytes += std::string(TextReader::kBufferSize, 'w');
  bytes += "\r\n";
  TempDir dir;  // the host's: TextReader::open(name) reads a host file
  TextReader r;
  ASSERT_TRUE(r.open(dir.write("t.z", bytes)));
  std::string text = readall(r);
  std::string expected(TextReader::kBufferSize - 1, 'x');
  expected += "\nyz\r" + std::string(TextReader::kBufferSize, 'w') + "\n";
  EXPECT_EQ(text, expected);
}

TEST(TextReader, RewindStartsOverAfterTheEnd) {
  TempDir dir;  // the host's: TextReader::open(name) reads a host file
  TextReader r;
  ASSERT_TRUE(r.open(dir.write("t.z",
                               "ab\x1A"
                               "cd")));
  EXPECT_EQ(readall(r), "ab");
  r.rewind();
  EXPECT_EQ(r.get(), 'a');
  r.rewind();
  EXPECT_EQ(readall(r), "ab");
}

TEST(TextReader, OpensBackslashNamesOnThisHost) {
  TempDir dir;  // the host's: a DOS name mapped to this host's separator
  std::filesystem::create_directories(dir.file("my.dir"));
  dir.write("my.dir/x.z", "hi\n");
  TextReader r;
  EXPECT_TRUE(r.open(dir.file("my.dir") + "\\x.z"));
  EXPECT_EQ(readall(r), "hi\n");
  EXPECT_FALSE(r.open(dir.file("absent.z")));
  EXPECT_FALSE(r.isopen());
}

TEST(TextReader, AFileThatCannotBeReadIsNotOpened) {
  TempDir dir;  // the host's: a real directory where a file is expected
  std::filesystem::create_directories(dir.file("sub.z"));
  TextReader r;
  EXPECT_FALSE(r.open(dir.file("sub.z")));
  EXPECT_FALSE(r.isopen());
  // Opens, but its first read fails (nothing is mapped at address 0).
  if (std::filesystem::exists("/proc/self/mem")) {
    EXPECT_FALSE(r.open("/proc/self/mem"));
  }
  EXPECT_TRUE(r.open(dir.write("empty.z", "")));
  EXPECT_EQ(r.get(), -1);
  EXPECT_FALSE(r.failed());
}

// The stream's descriptor is replaced by a directory's after the first
// block, so the next read fails with EISDIR.
void breakreads(TextReader& r, const TempDir& dir) {
  std::filesystem::create_directories(dir.file("d"));
  int d = ::open(dir.file("d").c_str(), O_RDONLY);
  ASSERT_GE(d, 0);
  ASSERT_GE(::dup2(d, fileno(r.stream())), 0);
  ::close(d);
}

TEST(TextReader, AReadThatFailsLaterIsReportedAndNeverAnEnd) {
  for (bool handled : {true, false}) {
    SCOPED_TRACE(handled);
    TempDir dir;  // the host's: the read is made to fail through the descriptor
    std::string bytes(TextReader::kBufferSize + 10, 'x');
    TextReader r;
    ASSERT_TRUE(r.open(dir.write("big.z", bytes)));
    int calls = 0;
    if (handled) r.onfailure([&calls] { ++calls; });
    breakreads(r, dir);
    std::size_t n = 0;
    while (r.get() != -1) ++n;
    EXPECT_EQ(n, TextReader::kBufferSize);  // the block read before the failure
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(calls, handled ? 1 : 0);
    EXPECT_EQ(r.get(), -1);  // and it stays failed, without a second call
    EXPECT_EQ(calls, handled ? 1 : 0);
  }
}

// The names in a directory, sorted, to see that nothing stray is left.
std::vector<std::string> names(const TempDir& dir, const std::string& sub = "") {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir.file(sub)))
    found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

mode_t modeof(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Both ways a host output waits for its name: a file with no name, and a
// hidden name beside the output's where a file system has no unnamed
// files.
class HostOutput : public ::testing::TestWithParam<bool> {
 protected:
  quarl::OutputFile create(const std::string& path) {
    return quarl::createoutput(path, GetParam());
  }
};

TEST_P(HostOutput, ReplacesTheFileTheNameLeadsToAndNothingElse) {
  TempDir dir;
  const std::string old = dir.write("old.bin", "an older, longer file");
  ::chmod(old.c_str(), 0640);
  dir.write("copy.bin", "");
  std::filesystem::remove(dir.file("copy.bin"));
  std::filesystem::create_hard_link(old, dir.file("copy.bin"));
  std::filesystem::create_symlink("old.bin", dir.file("link.bin"));
  std::filesystem::create_symlink("new.bin", dir.file("dangling.bin"));

  struct Case {
    const char* name;      // written
    const char* replaced;  // holds the new bytes afterwards
  };
  const Case cases[] = {
      {"old.bin", "old.bin"}, {"link.bin", "old.bin"}, {"dangling.bin", "new.bin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quarl::OutputFile w = create(dir.file(c.name));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.aside());
    std::fputs(c.name, w.stream());
    ASSERT_EQ(std::fflush(w.stream()), 0);
    EXPECT_TRUE(w.commit());
    EXPECT_EQ(quarltest::readfile(dir.file(c.replaced)), c.name);
  }
  // The link is kept; the older file's bits stay; a second name of the
  // older file keeps its bytes; nothing else is left in the directory.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bin")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.bin")));
  EXPECT_EQ(modeof(old), 0640u);
  EXPECT_EQ(quarltest::readfile(dir.file("copy.bin")), "an older, longer file");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(modeof(dir.file("new.bin")), 0666u & ~mask);
  EXPECT_EQ(names(dir), (std::vector<std::string>{"copy.bin", "dangling.bin", "link.bin", "new.bin",
                                                  "old.bin"}));
}

TEST_P(HostOutput, AGivenUpOutputLeavesNothingBehind) {
  TempDir dir;
  const std::string old = dir.write("old.bin", "keep me");
  {
    quarl::OutputFile w = create(old);
    quarl::OutputFile n = create(dir.file("new.bin"));
    ASSERT_TRUE(w && n);
    std::fputs("lost", w.stream());
    std::fputs("lost", n.stream());
    n.discard();
  }
  EXPECT_EQ(quarltest::readfile(old), "keep me");
  EXPECT_EQ(names(dir), std::vector<std::string>{"old.bin"});
}

// Ended by a signal between its writes, a run leaves neither the new file
// nor anything beside it.
TEST_P(HostOutput, ASignalLeavesNothingBehind) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const std::string old = dir.write("old.bin", "keep me");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      quarl::OutputFile w = create(old);
      quarl::OutputFile n = create(dir.file("new.bin"));
      std::fputs("lost", w.stream());
      std::fflush(w.stream());
      std::raise(sig);
      _exit(3);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(quarltest::readfile(old), "keep me");
    EXPECT_EQ(names(dir), std::vector<std::string>{"old.bin"});
  }
}

INSTANTIATE_TEST_SUITE_P(Host, HostOutput, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "unnamed" : "hidden"; });

TEST(HostFiles, AnOutputThatCannotBeWrittenIsRefusedUntouched) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("sub"));
  EXPECT_FALSE(quarl::createoutput(dir.file("sub")));
  EXPECT_FALSE(quarl::createoutput(dir.file("none/x.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
  if (::geteuid() != 0) {  // permissions do not hold for root
    const std::string ro = dir.write("ro.bin", "read only");
    ::chmod(ro.c_str(), 0444);
    EXPECT_FALSE(quarl::createoutput(ro));
    EXPECT_EQ(quarltest::readfile(ro), "read only");
  }
  std::vector<std::string> left = names(dir);
  left.erase(std::remove(left.begin(), left.end(), "ro.bin"), left.end());
  EXPECT_EQ(left, std::vector<std::string>{"sub"});
}

// Devices and pipes have nothing to replace: what is written reaches them
// as it is written.
TEST(HostFiles, ADeviceOrAPipeIsWrittenInPlace) {
  quarl::OutputFile null = quarl::createoutput("/dev/null");
  ASSERT_TRUE(null);
  EXPECT_FALSE(null.aside());
  EXPECT_TRUE(null.commit());

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  quarl::OutputFile p = quarl::createoutput("/dev/fd/" + std::to_string(fds[1]));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p.aside());
  std::fputs("through", p.stream());
  EXPECT_TRUE(p.commit());
  ::close(fds[1]);
  char buf[16] = {};
  EXPECT_EQ(::read(fds[0], buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "through");
  ::close(fds[0]);
}

TEST(Clock, SourceDateEpochIsReadInUtc) {
  struct Case {
    const char* epoch;
    ClockStatus status;
    int year = 0, mon = 0, mday = 0, hour = 0, min = 0, sec = 0, wday = 0;
  };
  const Case cases[] = {
      {"0", ClockStatus::ok, 1970, 0, 1, 0, 0, 0, 4},
      {"795171900", ClockStatus::ok, 1995, 2, 14, 9, 5, 0, 2},
      {"253402300799", ClockStatus::ok, 9999, 11, 31, 23, 59, 59, 5},
      {"253402300800", ClockStatus::badepoch},  // year 10000
      {"", ClockStatus::badepoch},
      {"12x", ClockStatus::badepoch},
      {"-1", ClockStatus::badepoch},
      {"+5", ClockStatus::badepoch},
      {" 5", ClockStatus::badepoch},
      {"99999999999999999999999", ClockStatus::badepoch},  // past time_t
      {"9223372036854775807", ClockStatus::badepoch},      // gmtime cannot split it
  };
  for (const Case& c : cases) {
    std::tm when{};
    ClockStatus status = quarl::readclock(c.epoch, when);
    EXPECT_EQ(status, c.status) << c.epoch;
    if (status != ClockStatus::ok || c.status != ClockStatus::ok) continue;
    EXPECT_EQ(when.tm_year + 1900, c.year) << c.epoch;
    EXPECT_EQ(when.tm_mon, c.mon) << c.epoch;
    EXPECT_EQ(when.tm_mday, c.mday) << c.epoch;
    EXPECT_EQ(when.tm_hour, c.hour) << c.epoch;
    EXPECT_EQ(when.tm_min, c.min) << c.epoch;
    EXPECT_EQ(when.tm_sec, c.sec) << c.epoch;
    EXPECT_EQ(when.tm_wday, c.wday) << c.epoch;
  }
}

// The local time of a second between the readings of the clock just
// before and just after, to the second: one comparison of instants, which
// a midnight or a new year between the readings cannot break.
TEST(Clock, WithoutTheVariableTheLocalTimeIsNow) {
  std::time_t before = std::time(nullptr);
  std::tm when{};
  ASSERT_EQ(quarl::readclock(nullptr, when), ClockStatus::ok);
  std::time_t after = std::time(nullptr);
  std::tm local = when;
  std::time_t at = std::mktime(&local);  // local time back to an instant
  EXPECT_LE(before, at);
  EXPECT_LE(at, after);
}

TEST(HostFiles, SameFileMeansSameRegularFile) {
  TempDir dir;  // the host's: a hard link is two names for one host file
  std::string a = dir.write("a.z", "x");
  std::string b = dir.write("b.z", "x");
  std::filesystem::create_hard_link(a, dir.file("link.z"));
  EXPECT_TRUE(quarl::samefile(quarl::fileid(a), quarl::fileid(dir.file("link.z"))));
  EXPECT_FALSE(quarl::samefile(quarl::fileid(a), quarl::fileid(b)));
  EXPECT_FALSE(quarl::samefile(quarl::fileid(a), quarl::fileid(dir.file("none"))));
  // Devices are not files a run could destroy: /dev/null twice is fine.
  EXPECT_FALSE(quarl::samefile(quarl::fileid("/dev/null"), quarl::fileid("/dev/null")));
}

// A socket bound to a name in the file system; -1 when none can be made.
int bindsocket(const std::string& name) {
  sockaddr_un addr{};
  if (name.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(s);
    s = -1;
  }
  return s;
}

// The name of a terminal (a pseudo-terminal's other end); empty when the
// host has none to give. master stays open while the name is used.
std::string terminalname(int& master) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return "";
  if (grantpt(master) != 0 || unlockpt(master) != 0) return "";
  const char* name = ptsname(master);
  return name ? name : "";
}

// An input is read once a pass, so only what can be read again from its
// start is opened; a FIFO is refused at once, not when a writer comes.
TEST(HostFiles, OnlyWhatCanBeReadAgainIsAnInput) {
  TempDir dir;  // the host's: FIFOs, sockets, terminals and devices
  std::string fifo = dir.file("fifo.z");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(dir.file("sub.z"));
  int sock = bindsocket(dir.file("sock.z"));
  int master = -1;
  std::string tty = terminalname(master);
  int pipefds[2];
  ASSERT_EQ(::pipe(pipefds), 0);
  ::close(pipefds[1]);  // empty and without a writer: reads never wait
  std::string pipe = "/dev/fd/" + std::to_string(pipefds[0]);

  struct Case {
    std::string name;
    bool opens;
  };
  std::vector<Case> cases = {
      {dir.write("a.z", "x"), true}, {"/dev/null", true},        {"/dev/zero", true},
      {dir.file("none.z"), false},   {dir.file("sub.z"), false}, {fifo, false},
  };
  if (sock >= 0) cases.push_back({dir.file("sock.z"), false});
  // A pipe named through /dev/fd cannot be read again either.
  if (std::filesystem::exists(pipe)) cases.push_back({pipe, false});
  if (!tty.empty()) cases.push_back({tty, false});

  using Opener = std::function<bool(const std::string&)>;
  const std::pair<const char*, Opener> openers[] = {
      {"openinput", [](const std::string& n) { return quarl::openinput(n) != nullptr; }},
      {"HostFiles::openread",
       [](const std::string& n) { return quarl::hostfiles().openread(n) != nullptr; }},
      {"TextReader::open", [](const std::string& n) { return TextReader().open(n); }},
  };
  for (const auto& [what, opener] : openers) {
    for (const Case& c : cases) {
      auto opened = std::async(std::launch::async, opener, c.name);
      if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << what << " waits on " << c.name;
        // A writer lets a waiting FIFO open go on.
        int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        opened.wait();
        if (w >= 0) ::close(w);
        continue;
      }
      EXPECT_EQ(opened.get(), c.opens) << what << " " << c.name;
    }
  }
  // What is opened reads as a file opened the ordinary way: reads wait.
  quarl::FilePtr f = quarl::openinput(dir.file("a.z"));
  ASSERT_TRUE(f);
  EXPECT_EQ(fcntl(fileno(f.get()), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(std::getc(f.get()), 'x');
  if (sock >= 0) ::close(sock);
  if (master >= 0) ::close(master);
  ::close(pipefds[0]);
}

// Runs in a child, whose standard descriptors the test may close: closes
// those in the mask, then checks what openstdstreams() made of them.
// Returns the child's status: 0, or the number of the first check failed.
int childstatus(int mask) {
  pid_t pid = fork();
  if (pid == 0) {
    struct stat before[3];
    for (int fd = 0; fd <= 2; ++fd) {
      if (mask & (1 << fd))
        ::close(fd);
      else if (fstat(fd, &before[fd]) != 0)
        _exit(10);
    }
    if (!quarl::openstdstreams()) _exit(1);
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat st;
      if (fstat(fd, &st) != 0) _exit(2);
      if (!(mask & (1 << fd))) {
        // An open one is left as it was.
        if (st.st_dev != before[fd].st_dev || st.st_ino != before[fd].st_ino) _exit(3);
        continue;
      }
      // Held by /dev/null, and a write fails as on the closed descriptor.
      if (!S_ISCHR(st.st_mode)) _exit(4);
      if (::write(fd, "x", 1) != -1 || errno != EBADF) _exit(5);
    }
    // The next file opened gets a number above the standard ones.
    int next = ::open("/dev/null", O_RDONLY);
    _exit(next > 2 ? 0 : 6);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(HostFiles, ClosedStandardStreamsAreHeldButStillFailWrites) {
  // Masks of closed descriptors: bit 0 standard input, 1 output, 2 error.
  for (int mask : {0, 1, 2, 4, 6, 7, 5}) EXPECT_EQ(childstatus(mask), 0) << "closed mask " << mask;
}

}  // namespace
