// caserunner: runs one end-to-end case (a folder of tests/cases, format in
// tests/cases/README.md) in a scratch directory and compares everything the
// run produced: standard output and error, exit status, the files it wrote,
// and that it left its inputs alone and created nothing else.
//
//   caserunner [--keep] [--crlf] --quarl PATH --stampgen PATH CASEDIR
//
// --crlf is for programs built for a host whose text files end lines in
// CR LF (Windows): each line feed of the expected standard output and
// error and of the expected files written out (not the .xd dumps, which
// are the binary outputs) stands for CR LF.
//
// Exit status: 0 the case passed, 1 it failed (every mismatch is printed),
// 2 the case folder is malformed or the program could not be started.
// The case folder is only ever read.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The runner's own environment; childEnvironment copies it, minus the names it overrides, into the
// program's environment.
extern char** environ;

namespace {

// Wall-clock limit of one run, checked with the steady clock in runProgram's polling loop; when it
// passes, the program's whole process group gets SIGKILL and the case fails as timed out.
constexpr int kTimeoutSeconds = 20;
// Outputs up to this many lines are printed in full when they differ; past
// that only the first difference is, so a runaway output stays readable.
constexpr std::size_t kFullListingLines = 40;
// A runaway program hits this (SIGXFSZ) long before it fills the disk.
constexpr rlim_t kMaxFileSize = rlim_t{256} << 20;

// The case folder does not follow the format.
struct CaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The runner could not do its own part (I/O error, program not startable).
struct SetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- display

// Control characters, backslashes and non-ASCII bytes are escaped so that a
// tab, a carriage return or a stray byte is visible in a report.
std::string visible(std::string_view s, bool escapeQuote = false) {
  // Example: the bytes a, tab and 0xE9 come out as the text a\t\xe9; a double quote is escaped
  // only when escapeQuote is set, which quoted uses so its own delimiters stay unambiguous.
  std::string r;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\t': r += "\\t"; break;
      case '\r': r += "\\r"; break;
      case '\n': r += "\\n"; break;
      case '"': r += escapeQuote ? "\\\"" : "\""; break;
      default:
        // DEL (0x7f) and every byte from 0x80 up are shown as hex escapes too, so UTF-8 text
        // appears byte by byte.
        if (c < 0x20 || c >= 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          r += buf;
        } else {
          r += ch;
        }
    }
  }
  return r;
}

// Wraps visible's output in double quotes with inner quotes escaped, so a name with spaces or a
// quote in it still reads as one value.
std::string quoted(std::string_view s) { return '"' + visible(s, true) + '"'; }

// plural(1, "line") gives "1 line"; plural(0, "line") gives "0 lines".
std::string plural(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// One argument of the command line as a reader would retype it.
std::string shellWord(std::string_view w) {
  // An empty word is never plain, so it prints as "" and stays visible as an argument.
  bool plain = !w.empty();
  for (char ch : w) {
    // Any byte outside letters, digits and the listed punctuation (a space, a quote, a dollar
    // sign) makes the whole word quoted.
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("_./=:,+-@%", ch)))
      plain = false;
  }
  return plain ? std::string(w) : quoted(w);
}

std::string sysError(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// ---------------------------------------------------------------- files

class Fd {
 public:
  // Move-only owner of one file descriptor: -1 means none, and reset or destruction closes a held
  // descriptor exactly once, so a throw anywhere in the runner leaves nothing open.
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // A moved-from Fd holds -1, so its destructor closes nothing.
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      // Closing the current descriptor first keeps the old one from leaking when another is moved
      // in.
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Every descriptor the runner opens is close-on-exec, so none reaches the program except the three
// standard streams dup2 sets up; an open interrupted by a signal is retried. Returns -1 with errno
// set on failure.
int openRaw(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Fd openOrThrow(const std::string& path, int flags, mode_t mode = 0) {
  int fd = openRaw(path, flags, mode);
  if (fd < 0) throw SetupError(sysError("cannot open " + quoted(path), errno));
  return Fd(fd);
}

// Reads until end of file in 64 KiB chunks, retrying reads interrupted by a signal; path serves
// only the error message.
std::string readFd(int fd, const std::string& path) {
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SetupError(sysError("cannot read " + quoted(path), errno));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

std::string readFile(const std::string& path) {
  Fd fd = openOrThrow(path, O_RDONLY);
  return readFd(fd.get(), path);
}

void writeFile(const std::string& path, std::string_view data, mode_t mode) {
  // O_EXCL makes the call fail rather than overwrite if the path already exists; the file starts
  // owner-only at 0600 until fchmod sets its final mode.
  Fd fd = openOrThrow(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  while (!data.empty()) {
    ssize_t n = ::write(fd.get(), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SetupError(sysError("cannot write " + quoted(path), errno));
    }
    // A short write only drops the bytes written, and the loop sends the rest.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  // Exact permission bits of the source, whatever the umask.
  if (::fchmod(fd.get(), mode) != 0)
    throw SetupError(sysError("cannot chmod " + quoted(path), errno));
}

// What lstat finds at a path; Symlink is reported as itself because the link is never followed.
enum class Kind { Missing, File, Dir, Symlink, Other };

// Uses lstat, so a symbolic link is classified as a link, not by its target. A missing entry or a
// path through a non-directory gives Missing rather than an error; out is filled in only when the
// path exists.
Kind kindOf(const std::string& path, struct stat* out = nullptr) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Kind::Missing;
    throw SetupError(sysError("cannot stat " + quoted(path), errno));
  }
  if (out) *out = st;
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Dir;
  if (S_ISLNK(st.st_mode)) return Kind::Symlink;
  return Kind::Other;
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Missing: return "nothing";
    case Kind::File: return "file";
    case Kind::Dir: return "directory";
    case Kind::Symlink: return "symbolic link";
    case Kind::Other: return "special file";
  }
  // Unreachable for the five enumerators; it keeps every control path returning a value.
  return "?";
}

// Entry names in byte order, so reports come out in a stable order.
std::vector<std::string> listDir(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) throw SetupError(sysError("cannot list " + quoted(path), errno));
  std::vector<std::string> names;
  // readdir returns null both at the end and on error, so errno is cleared before each call and
  // read afterwards to tell them apart.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  if (err) throw SetupError(sysError("cannot list " + quoted(path), err));
  std::sort(names.begin(), names.end());
  return names;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  // An empty dir means the root itself: joinPath("", "a") is "a", joinPath("a", "b") is "a/b".
  return dir.empty() ? name : dir + "/" + name;
}

// Best effort: a run may have left read-only directories behind.
void removeTree(const std::string& path) {
  struct stat st {};
  // Nothing there, or not reachable: there is nothing to remove and no error is raised.
  if (::lstat(path.c_str(), &st) != 0) return;
  // Adding owner read, write and search before listing lets a directory left at mode 0555 be
  // emptied; errors while listing or removing are ignored so the rest of the tree is still tried.
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    try {
      for (const auto& name : listDir(path)) removeTree(path + "/" + name);
    } catch (const SetupError&) {
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

std::string absolutePath(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  // getcwd fails with ERANGE while the buffer is too short, so it is doubled (4096, 8192, ...)
  // until the path fits; any other error is fatal.
  std::vector<char> buf(4096);
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) throw SetupError(sysError("getcwd", errno));
    buf.resize(buf.size() * 2);
  }
  // No normalisation is done: "x/../y" with working directory /w becomes "/w/x/../y".
  return std::string(buf.data()) + "/" + p;
}

// A tree of regular files and directories, by path relative to its root.
struct Tree {
  // content holds the exact bytes; mode keeps only the permission bits (07777) of the source file.
  struct File {
    std::string content;
    mode_t mode = 0644;
  };
  // Keyed by relative path such as "a/b.txt"; std::map and std::set keep byte order, which also
  // puts every directory before the paths beneath it.
  std::map<std::string, File> files;
  std::set<std::string> dirs;
};

// Depth-first: each directory is recorded in dirs before its contents are read. Anything that is
// neither a regular file nor a directory, symbolic links included because kindOf does not follow
// them, makes the case malformed; label prefixes the path in that message.
void readTreeInto(const std::string& root, const std::string& rel, Tree& tree,
                  const std::string& label) {
  for (const auto& name : listDir(joinPath(root, rel))) {
    std::string r = joinPath(rel, name);
    std::string full = root + "/" + r;
    struct stat st {};
    Kind k = kindOf(full, &st);
    if (k == Kind::Dir) {
      tree.dirs.insert(r);
      readTreeInto(root, r, tree, label);
    } else if (k == Kind::File) {
      tree.files[r] = {readFile(full), static_cast<mode_t>(st.st_mode & 07777)};
    } else {
      throw CaseError(label + "/" + visible(r) + " is a " + kindName(k) +
                      "; only files and directories are allowed");
    }
  }
}

Tree readTree(const std::string& root, const std::string& label) {
  Tree t;
  readTreeInto(root, "", t, label);
  return t;
}

// ---------------------------------------------------------------- case

struct ExpectedFile {
  // For a dump, content is the .xd text as written and is compared against a hex dump of the
  // actual file, never against raw bytes.
  std::string content;  // bytes, or the dump text when dump is set
  bool dump = false;
  std::string source;  // path under out/, for messages
};

// Everything loadCase reads from a case folder; args[0] is quarl or stampgen and picks which
// program path runCase uses.
struct Case {
  std::string dir;
  std::string name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  // Set only when the folder has a stdin file; otherwise the program reads /dev/null.
  std::optional<std::string> stdinPath;
  // Absolute path the program's standard output goes to instead of a captured file; when set,
  // standard output is not compared.
  std::optional<std::string> stdoutTo;
  // Expected standard output and error default to empty, so a case without those files demands no
  // output at all.
  std::string expStdout;
  std::string expStderr;
  // Expected exit status; 0 unless a status file says otherwise.
  int expStatus = 0;
  Tree in;
  // Keyed by the path the program must write; a .xd dump is stored under the name without the
  // suffix.
  std::map<std::string, ExpectedFile> out;
};

// Lines of a case file; an unterminated last line still counts.
std::vector<std::string> caseLines(const std::string& text) {
  // Example: "a\n\nb" gives "a", "", "b"; a final newline ends a line but adds no empty one, and
  // empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

Case loadCase(const std::string& dir) {
  Case c;
  c.dir = dir;
  // Trailing slashes are trimmed before the last component is taken: "/cases/foo/" gives the name
  // "foo"; with no slash at all, rfind's npos plus one wraps to 0 and the whole string is the
  // name.
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  c.name = trimmed.substr(trimmed.rfind('/') + 1);

  // kindOf does not follow links, so a symbolic link given as the case folder is rejected here.
  if (kindOf(dir) != Kind::Dir) throw CaseError("not a directory: " + quoted(dir));

  // A misspelt name ("stauts") would otherwise silently test less.
  static const std::set<std::string> fileEntries = {"args",   "env",    "stdin",    "stdout",
                                                    "stderr", "status", "stdout-to"};
  static const std::set<std::string> dirEntries = {"in", "out"};
  std::set<std::string> present;
  // Every entry must be one of the known names with the right kind; an unknown or misspelt one
  // aborts the load.
  for (const auto& name : listDir(dir)) {
    Kind k = kindOf(dir + "/" + name);
    if (fileEntries.count(name)) {
      if (k != Kind::File) throw CaseError(quoted(name) + " must be a file");
    } else if (dirEntries.count(name)) {
      if (k != Kind::Dir) throw CaseError(quoted(name) + " must be a directory");
    } else {
      throw CaseError("unknown entry " + quoted(name) + " in the case folder");
    }
    present.insert(name);
  }
  auto has = [&](const char* n) { return present.count(n) != 0; };
  auto read = [&](const char* n) { return readFile(dir + "/" + n); };

  if (!has("args")) throw CaseError("no args file");
  // Each line of args is one argument, taken verbatim including spaces; an empty line is an empty
  // argument.
  c.args = caseLines(read("args"));
  if (c.args.empty()) throw CaseError("args is empty: it must name the program");
  if (c.args[0] != "quarl" && c.args[0] != "stampgen")
    throw CaseError("unknown program " + quoted(c.args[0]) +
                    " in args (expected quarl or stampgen)");

  if (has("env")) {
    std::set<std::string> names;
    for (const auto& line : caseLines(read("env"))) {
      // Blank lines are skipped; the value is everything after the first '=', so "A=b=c" sets A to
      // "b=c".
      if (line.empty()) continue;
      std::size_t eq = line.find('=');
      if (eq == std::string::npos || eq == 0)
        throw CaseError("env line " + quoted(line) + " is not NAME=VALUE");
      std::string name = line.substr(0, eq);
      // A name set twice is an error rather than a silent override.
      if (!names.insert(name).second) throw CaseError("env sets " + quoted(name) + " twice");
      c.env.emplace_back(name, line.substr(eq + 1));
    }
  }

  if (has("stdin")) c.stdinPath = dir + "/stdin";

  if (has("stdout-to")) {
    if (has("stdout")) throw CaseError("stdout-to and stdout are both present");
    auto lines = caseLines(read("stdout-to"));
    // Only the first line counts, and it must start with '/'.
    if (lines.empty() || lines[0].empty() || lines[0][0] != '/')
      throw CaseError("stdout-to must hold an absolute path");
    c.stdoutTo = lines[0];
  }
  if (has("stdout")) c.expStdout = read("stdout");
  if (has("stderr")) c.expStderr = read("stderr");

  if (has("status")) {
    std::string s = read("status");
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    // At most three digits keeps stoi far from overflow; "256" passes this check but is rejected
    // below as above 255, and "007" is read as 7.
    bool ok = !s.empty() && s.size() <= 3 &&
              std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (ok) c.expStatus = std::stoi(s);
    if (!ok || c.expStatus > 255)
      throw CaseError("status " + quoted(s) + " is not a number from 0 to 255");
  }

  // in/ is read before out/ because out/ entries are checked against c.in.
  if (has("in")) c.in = readTree(dir + "/in", "in");
  if (has("out")) {
    Tree out = readTree(dir + "/out", "out");
    for (auto& [rel, file] : out.files) {
      // rfind returns npos for a top-level file, and npos plus one wraps to 0, so base is then the
      // whole path.
      std::string base = rel.substr(rel.rfind('/') + 1);
      // A file called just ".xd" is an ordinary expected file, not a dump of an empty name;
      // "img.png.xd" describes "img.png".
      bool dump = endsWith(base, ".xd") && base != ".xd";
      std::string target = dump ? rel.substr(0, rel.size() - 3) : rel;
      // Both "x" and "x.xd" map to the target "x", so whichever comes second in the map's order is
      // reported here.
      if (c.out.count(target))
        throw CaseError("out/ describes " + quoted(target) + " twice (as a file and a .xd dump)");
      if (c.in.files.count(target))
        throw CaseError(quoted(target) +
                        " is in both in/ and out/, but inputs must stay unchanged");
      c.out[target] = {std::move(file.content), dump, "out/" + rel};
    }
  }
  return c;
}

// ---------------------------------------------------------------- running

struct RunResult {
  // When set, waitStatus only records the SIGKILL the runner sent, and runCase reports the timeout
  // instead.
  bool timedOut = false;
  // Raw status from waitpid, decoded with the W* macros in runCase.
  int waitStatus = 0;
};

// Steps a child can fail at before its program starts; they start at 1, so the parent can name the
// step that failed.
enum ChildStage : int { kStageChdir = 1, kStageDup, kStageExec };

// Runs in the forked child: reports the failing stage and errno through the pipe as two ints, then
// leaves with _exit so no atexit handlers or stdio buffers copied from the parent run; 127 is the
// status the parent reaps.
[[noreturn]] void childFail(int pipeFd, int stage) {
  int msg[2] = {stage, errno};
  ssize_t ignored = ::write(pipeFd, msg, sizeof msg);
  (void)ignored;
  ::_exit(127);
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::string& workDir, int inFd,
                     int outFd, int errFd) {
  // Everything the child needs is prepared before fork.
  std::vector<char*> argv;
  // const_cast only satisfies execve's char* arrays; the strings in args and env stay alive until
  // runProgram returns.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // This pipe only reports child failures: the write end is close-on-exec, so a successful execve
  // closes it and the parent reads end of file, while a failure sends a message first.
  int p[2];
  if (::pipe(p) != 0) throw SetupError(sysError("pipe", errno));
  Fd errRead(p[0]), errWrite(p[1]);
  ::fcntl(p[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(p[1], F_SETFD, FD_CLOEXEC);
  // Caps the descriptor-closing loop in the child at 4096, also when sysconf reports no limit
  // (-1).
  long maxFd = ::sysconf(_SC_OPEN_MAX);
  if (maxFd < 0 || maxFd > 4096) maxFd = 4096;

  pid_t pid = ::fork();
  if (pid < 0) throw SetupError(sysError("fork", errno));
  // Only the child runs this branch; every failure path in it ends in childFail.
  if (pid == 0) {
    // Own process group, so a timeout also kills anything it started.
    ::setpgid(0, 0);
    // Ignored signals survive exec; the program must see the defaults.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Signal numbers 1 up to NSIG are reset one by one; SIGKILL and SIGSTOP are skipped because
    // their disposition cannot be changed.
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP) ::signal(s, SIG_DFL);
    // Soft and hard file-size limit of 256 MiB (268435456 bytes) for everything the program
    // writes.
    rlimit lim{kMaxFileSize, kMaxFileSize};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    // A failed chdir or dup2 is reported with its own stage number, so the parent's message names
    // the step.
    if (::chdir(workDir.c_str()) != 0) childFail(p[1], kStageChdir);
    if (::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
      childFail(p[1], kStageDup);
    // Descriptors inherited from whoever started the runner stay out.
    for (int fd = 3; fd < maxFd; ++fd)
      if (fd != p[1]) ::close(fd);
    ::execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve failed.
    childFail(p[1], kStageExec);
  }
  ::setpgid(pid, pid);  // also from here, so the group exists before any kill
  // The parent must drop its copy of the write end, or the read below would never see end of file.
  errWrite.reset();

  int msg[2] = {0, 0};
  std::size_t got = 0;
  // Reads up to the two ints; zero bytes means the child reached its program and the pipe closed.
  while (got < sizeof msg) {
    ssize_t n = ::read(errRead.get(), reinterpret_cast<char*>(msg) + got, sizeof msg - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Any bytes mean the child failed before or at execve: it is reaped, and the runner stops with a
  // setup error naming the stage and the child's errno.
  if (got > 0) {
    int st;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    const char* what = msg[0] == kStageChdir ? "cannot enter the working directory"
                       : msg[0] == kStageDup ? "cannot set up standard streams"
                                             : "cannot run";
    throw SetupError(sysError(std::string(what) + " " + quoted(program), msg[1]));
  }

  RunResult result;
  // Polling starts at 100 microseconds and doubles (0.1, 0.2, 0.4, ... 12.8 ms) up to a 20 ms
  // ceiling, so quick programs finish fast and long ones cost few wakeups.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  long delayNs = 100'000;
  for (;;) {
    // WNOWAIT leaves the child a zombie, which keeps its process group id
    // reserved for the kill below.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      throw SetupError(sysError("waitid", errno));
    }
    // si_pid stays 0 while the child is still running under WNOHANG.
    if (info.si_pid != 0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      // The negative pid in the kill below sends SIGKILL to the whole process group set up at
      // fork.
      result.timedOut = true;
      ::kill(-pid, SIGKILL);
      break;
    }
    timespec ts{0, delayNs};
    ::nanosleep(&ts, nullptr);
    delayNs = std::min(delayNs * 2, 20'000'000L);
  }
  // Whatever the program left running in the background goes too.
  ::kill(-pid, SIGKILL);
  // The real reap, after the group kill; it fills waitStatus, which records the SIGKILL when the
  // run timed out.
  while (::waitpid(pid, &result.waitStatus, 0) < 0) {
    if (errno != EINTR) throw SetupError(sysError("waitpid", errno));
  }
  return result;
}

// Gives "signal N", followed by the symbolic name in parentheses when N is in the table, for
// instance "signal 9 (SIGKILL)" where SIGKILL is 9.
std::string signalName(int sig) {
  static const std::pair<int, const char*> names[] = {
      {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
      {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
      {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
      {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
      {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
  };
  std::string r = "signal " + std::to_string(sig);
  for (const auto& [n, name] : names)
    if (n == sig) r += std::string(" (") + name + ")";
  return r;
}

// ---------------------------------------------------------------- comparing

struct Line {
  // text excludes the line feed; newline is false only for an unterminated last line.
  std::string text;
  bool newline = true;
  std::size_t number = 0;  // line number in the file it came from
};

// Example: "a\nb" gives {"a", newline, 1} and {"b", no newline, 2}; empty input gives no lines.
std::vector<Line> splitLines(std::string_view s) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t nl = s.find('\n', start);
    bool term = nl != std::string_view::npos;
    if (!term) nl = s.size();
    lines.push_back({std::string(s.substr(start, nl - start)), term, lines.size() + 1});
    start = nl + 1;
  }
  return lines;
}

// Sixteen bytes per line as a hex offset and uppercase hex pairs, for example "0010: 41 42" for
// two bytes at offset 16; the offset grows past four digits beyond 0xFFFF. Expected .xd files must
// match this text exactly.
std::vector<Line> hexDump(std::string_view data) {
  std::vector<Line> lines;
  char buf[32];
  for (std::size_t off = 0; off < data.size(); off += 16) {
    std::snprintf(buf, sizeof buf, "%04zX:", off);
    std::string line = buf;
    for (std::size_t i = off; i < std::min(off + 16, data.size()); ++i) {
      std::snprintf(buf, sizeof buf, " %02X", static_cast<unsigned char>(data[i]));
      line += buf;
    }
    lines.push_back({line, true, lines.size() + 1});
  }
  return lines;
}

// The expected dump as written: comment and blank lines carry no bytes, and
// a missing final newline does not matter.
std::vector<Line> expectedDump(std::string_view xd) {
  std::vector<Line> kept;
  for (auto& line : splitLines(xd)) {
    // Skipped lines do not count, but each kept line keeps its number in the .xd file so messages
    // can point at it.
    if (line.text.empty() || line.text[0] == '#') continue;
    // Every hexDump line ends with a newline, so forcing it here means a missing final newline in
    // the .xd never causes a difference.
    line.newline = true;
    kept.push_back(std::move(line));
  }
  return kept;
}

// Any NUL byte makes data binary; otherwise control bytes other than tab, LF, CR, FF, VT and ESC,
// plus DEL, must exceed one in sixteen. Example: 100 bytes with 7 such bytes give 112 > 100,
// binary; with 6 they give 96, text. Empty data is text.
bool looksBinary(std::string_view s) {
  std::size_t control = 0;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c == 0) return true;
    if ((c < 0x20 && !std::strchr("\t\n\r\f\v\x1b", ch)) || c == 0x7f) ++control;
  }
  return control * 16 > s.size();
}

// Line numbers are ignored, so a dump line matches whatever line it came from in the .xd file.
bool sameLine(const Line& a, const Line& b) { return a.text == b.text && a.newline == b.newline; }

// Each line gets its number right-aligned in four columns and its text escaped; an unterminated
// line gets an extra note.
void appendListing(std::string& out, const char* label, const std::vector<Line>& lines) {
  out += "  --- ";
  out += label;
  out += " (" + plural(lines.size(), "line") + ")\n";
  char num[32];
  for (const auto& l : lines) {
    std::snprintf(num, sizeof num, "  %4zu| ", l.number);
    out += num + visible(l.text) + "\n";
    if (!l.newline) out += "      (no newline at end)\n";
  }
}

// Describes how two texts, or two hex dumps, differ; empty when they don't.
// With dump set, line i stands for the bytes from offset 16*i.
std::string lineDiff(const std::string& title, const std::vector<Line>& exp,
                     const std::vector<Line>& act, bool dump, const std::string& expSource = "") {
  // i becomes the index of the first line that differs, or the shorter length when one list is a
  // prefix of the other.
  std::size_t i = 0;
  while (i < exp.size() && i < act.size() && sameLine(exp[i], act[i])) ++i;
  if (i == exp.size() && i == act.size()) return "";

  std::string r = title + " differs";
  char buf[64];
  if (dump) {
    std::snprintf(buf, sizeof buf, " at offset %04zX (dump line %zu)", i * 16, i + 1);
    r += buf;
  } else {
    r += " at line " + std::to_string(i + 1);
    if (i < exp.size() && i < act.size() && exp[i].text != act[i].text) {
      const auto& a = exp[i].text;
      const auto& b = act[i].text;
      // The column is where the texts first disagree over their common length; when one line is a
      // prefix of the other, as "abc" against "abcd", it is one past the shorter, column 4. Lines
      // that differ only in their final newline get no column.
      std::size_t col =
          std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
          a.begin();
      r += ", column " + std::to_string(col + 1);
    }
  }
  r += ":\n";
  // show describes the line at i on one side, or says that side has no line there.
  auto show = [&](const std::vector<Line>& lines, bool expected) {
    if (lines.empty()) return std::string("(nothing: empty)");
    if (i >= lines.size()) return "(nothing: ends after " + plural(lines.size(), "line") + ")";
    std::string s = quoted(lines[i].text);
    if (!lines[i].newline) s += " (no newline at end)";
    // expSource adds the line's own number in the .xd file, which differs from the dump line when
    // comments or blank lines come before it.
    if (expected && !expSource.empty())
      s += " (" + expSource + " line " + std::to_string(lines[i].number) + ")";
    return s;
  };
  r += "  expected: " + show(exp, true) + "\n";
  r += "  actual:   " + show(act, false) + "\n";
  // Both sides of up to 40 lines are listed in full; otherwise only the two line counts are added.
  if (exp.size() <= kFullListingLines && act.size() <= kFullListingLines) {
    appendListing(r, "expected", exp);
    appendListing(r, "actual", act);
  } else {
    r += "  expected " + plural(exp.size(), "line") + ", actual " + plural(act.size(), "line") +
         "\n";
  }
  return r;
}

// Text outputs line by line; binary ones as hex dumps.
std::string contentDiff(const std::string& title, const std::string& exp, const std::string& act) {
  // Equal bytes skip the classification and splitting.
  if (exp == act) return "";
  // Either side looking binary switches both to hex dumps, so they are compared in the same form.
  if (looksBinary(exp) || looksBinary(act))
    return lineDiff(title + " (binary, shown as hex dump)", hexDump(exp), hexDump(act), true);
  return lineDiff(title, splitLines(exp), splitLines(act), false);
}

std::string expectedDiff(const std::string& rel, const ExpectedFile& e, const std::string& actual) {
  // A dump expectation is always compared as hex, even when the actual file is text.
  if (e.dump)
    return lineDiff("file " + quoted(rel), expectedDump(e.content), hexDump(actual), true,
                    visible(e.source));
  return contentDiff("file " + quoted(rel), e.content, actual);
}

// Walks the working directory after the run: every entry must come from in/
// (unchanged) or be expected by out/ (and match).
struct WorkCheck {
  // Borrowed: the Case must outlive the check.
  const Case& c;
  std::string root;
  std::set<std::string> expectedDirs;  // directories the out/ files need
  // Paths of in/ files or out/ entries that were found, whatever their kind; finish reports the
  // others as removed or missing.
  std::set<std::string> seen;
  // Each message ends with a newline, or is a multi-line diff, ready to follow "- " in the report.
  std::vector<std::string> problems;

  WorkCheck(const Case& cs, std::string r) : c(cs), root(std::move(r)) {
    // Every ancestor of an expected file is allowed: "a/b/c.txt" adds "a" and "a/b".
    for (const auto& [rel, e] : c.out) {
      for (std::size_t slash = rel.find('/'); slash != std::string::npos;
           slash = rel.find('/', slash + 1))
        expectedDirs.insert(rel.substr(0, slash));
    }
  }

  void scan(const std::string& rel) {
    for (const auto& name : listDir(joinPath(root, rel))) {
      std::string r = joinPath(rel, name);
      Kind k = kindOf(root + "/" + r);
      // Only files of in/ and out/ count here; a path that should be a file but is found as a
      // directory falls into the not-a-file branch below.
      bool isIn = c.in.files.count(r) != 0;
      auto outIt = c.out.find(r);
      bool isOut = outIt != c.out.end();
      if (isIn || isOut) seen.insert(r);

      // A directory from in/ or on the way to an expected file is descended; any other is reported
      // once, without listing its contents.
      if (k == Kind::Dir && !isIn && !isOut) {
        if (c.in.dirs.count(r) || expectedDirs.count(r))
          scan(r);
        else
          problems.push_back("unexpected directory " + quoted(r + "/") + " was created\n");
      } else if (k != Kind::File) {
        if (isIn)
          problems.push_back("input file " + quoted(r) + " was replaced by a " + kindName(k) +
                             "\n");
        else if (isOut)
          problems.push_back("expected file " + quoted(r) + " is a " + std::string(kindName(k)) +
                             "\n");
        else
          problems.push_back(std::string("unexpected ") + kindName(k) + " " + quoted(r) +
                             " was created\n");
      } else if (isIn) {
        // Compares bytes only, against the content recorded from in/.
        std::string d = contentDiff("input file " + quoted(r) + " was modified; it",
                                    c.in.files.at(r).content, readFile(root + "/" + r));
        if (!d.empty()) problems.push_back(d);
      } else if (isOut) {
        std::string d = expectedDiff(r, outIt->second, readFile(root + "/" + r));
        if (!d.empty()) problems.push_back(d);
      } else {
        struct stat st {};
        // The stat is only for the size in the message.
        kindOf(root + "/" + r, &st);
        problems.push_back("unexpected file " + quoted(r) + " (" +
                           plural(static_cast<std::size_t>(st.st_size), "byte") +
                           ") was created\n");
      }
    }
  }

  void finish() {
    // Runs after scan: whatever was never seen is reported, so a replaced file is reported once,
    // by scan, not again here.
    for (const auto& [rel, f] : c.in.files)
      if (!seen.count(rel)) problems.push_back("input file " + quoted(rel) + " was removed\n");
    for (const auto& [rel, e] : c.out)
      if (!seen.count(rel))
        problems.push_back("missing file " + quoted(rel) + " (expected by " + visible(e.source) +
                           ")\n");
  }
};

// ---------------------------------------------------------------- main

struct Options {
  std::string quarl;
  std::string stampgen;
  std::string caseDir;
  bool keep = false;
  bool crlf = false;
};

// Exits with 2, the same status as a malformed case or a program that cannot start.
[[noreturn]] void usage(const std::string& msg) {
  std::fprintf(stderr,
               "caserunner: %s\n"
               "usage: caserunner [--keep] [--crlf] --quarl PATH --stampgen PATH CASEDIR\n",
               msg.c_str());
  std::exit(2);
}

Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A repeated --quarl or --stampgen keeps the last path.
    if (a == "--quarl" || a == "--stampgen") {
      if (i + 1 >= argc) usage(a + " needs a path");
      (a == "--quarl" ? o.quarl : o.stampgen) = argv[++i];
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--crlf") {
      o.crlf = true;
    } else if (!a.empty() && a[0] == '-') {
      usage("unknown option " + a);
    } else if (o.caseDir.empty()) {
      o.caseDir = a;
    } else {
      usage("more than one case folder given");
    }
  }
  if (o.caseDir.empty()) usage("no case folder given");
  return o;
}

// The scratch directory: "work" is the program's working directory; the
// captured streams sit beside it so they don't count as files it created.
class Scratch {
 public:
  // Creates $TMPDIR/caserunner-XXXXXX (or under /tmp when TMPDIR is unset or empty), with mkdtemp
  // choosing the suffix, and the work subdirectory inside it; trailing slashes of TMPDIR are
  // trimmed first.
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string tmpl = base + "/caserunner-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
      throw SetupError(sysError("cannot create a directory in " + quoted(base), errno));
    top_ = buf.data();
    if (::mkdir(work().c_str(), 0755) != 0)
      throw SetupError(sysError("mkdir " + quoted(work()), errno));
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  // Removes the whole scratch tree unless keep was called; runCase calls it on failure or when
  // --keep is given.
  ~Scratch() {
    if (!keep_) removeTree(top_);
  }
  std::string top() const { return top_; }
  std::string work() const { return top_ + "/work"; }
  void keep() { keep_ = true; }

 private:
  std::string top_;
  bool keep_ = false;
};

std::vector<std::string> childEnvironment(const Case& c) {
  // SOURCE_DATE_EPOCH is always dropped from the inherited environment, and so is every name the
  // case sets; the case's own values are appended afterwards, so each name appears at most once.
  std::set<std::string> overridden = {"SOURCE_DATE_EPOCH"};
  for (const auto& [name, value] : c.env) overridden.insert(name);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    // An entry without '=' is matched by its whole text.
    if (!overridden.count(entry.substr(0, entry.find('=')))) env.push_back(std::move(entry));
  }
  for (const auto& [name, value] : c.env) env.push_back(name + "=" + value);
  return env;
}

// Text as a host with CR LF line ends writes it: every LF follows a CR,
// as the C runtime's text mode puts one before each LF written.
std::string withCrlf(std::string_view text) {
  // Example: "a\nb\n" becomes "a\r\nb\r\n"; an existing "\r\n" becomes "\r\r\n", as a text-mode
  // write would produce.
  std::string r;
  for (char ch : text) {
    if (ch == '\n') r += '\r';
    r += ch;
  }
  return r;
}

// Applied once after loading, before any comparison; .xd dumps describe raw bytes and stay as they
// are.
void expectCrlf(Case& c) {
  c.expStdout = withCrlf(c.expStdout);
  c.expStderr = withCrlf(c.expStderr);
  for (auto& [rel, e] : c.out)
    if (!e.dump) e.content = withCrlf(e.content);
}

int runCase(const Options& opt) {
  Case c = loadCase(opt.caseDir);
  if (opt.crlf) expectCrlf(c);
  const std::string& path = c.args[0] == "quarl" ? opt.quarl : opt.stampgen;
  if (path.empty()) usage("the case runs " + c.args[0] + " but --" + c.args[0] + " was not given");
  std::string program = absolutePath(path);

  Scratch scratch;
  if (opt.keep) scratch.keep();
  // std::set order puts each directory before its subdirectories, so every mkdir finds its parent;
  // files are written after all directories exist.
  for (const auto& d : c.in.dirs)
    if (::mkdir((scratch.work() + "/" + d).c_str(), 0755) != 0)
      throw SetupError(sysError("mkdir " + quoted(d), errno));
  for (const auto& [rel, f] : c.in.files) writeFile(scratch.work() + "/" + rel, f.content, f.mode);

  // Without a stdin file the program reads /dev/null and never waits on the runner's own input.
  Fd in = openOrThrow(c.stdinPath ? *c.stdinPath : "/dev/null", O_RDONLY);
  std::string outPath = scratch.top() + "/stdout";
  std::string errPath = scratch.top() + "/stderr";
  Fd out;
  // stdout-to names an existing path, opened for writing without creating it; failure to open it
  // counts as a malformed case.
  if (c.stdoutTo) {
    int fd = openRaw(*c.stdoutTo, O_WRONLY);
    if (fd < 0)
      throw CaseError(sysError("cannot open stdout-to path " + quoted(*c.stdoutTo), errno));
    out = Fd(fd);
  } else {
    out = openOrThrow(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  Fd err = openOrThrow(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);

  // argv[0] is the word from args, so messages that quote it do not depend
  // on where the build put the binary.
  RunResult run = runProgram(program, c.args, childEnvironment(c), scratch.work(), in.get(),
                             out.get(), err.get());
  // The parent's copies are closed before the captured files are read back.
  in.reset();
  out.reset();
  err.reset();

  std::vector<std::string> problems;
  // At most one of timeout, signal or wrong exit status is reported; output and files are still
  // compared in every case.
  if (run.timedOut) {
    problems.push_back("timed out: still running after " + std::to_string(kTimeoutSeconds) +
                       " seconds, killed\n");
  } else if (WIFSIGNALED(run.waitStatus)) {
    problems.push_back("crashed: killed by " + signalName(WTERMSIG(run.waitStatus)) +
                       (WCOREDUMP(run.waitStatus) ? ", core dumped" : "") + "\n");
  } else if (WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) != c.expStatus) {
    problems.push_back("exit status: expected " + std::to_string(c.expStatus) + ", actual " +
                       std::to_string(WEXITSTATUS(run.waitStatus)) + "\n");
  }
  // With stdout-to nothing is captured, so standard output is not checked.
  if (!c.stdoutTo) {
    std::string d = contentDiff("stdout", c.expStdout, readFile(outPath));
    if (!d.empty()) problems.push_back(d);
  }
  std::string d = contentDiff("stderr", c.expStderr, readFile(errPath));
  if (!d.empty()) problems.push_back(d);

  WorkCheck check(c, scratch.work());
  check.scan("");
  check.finish();
  problems.insert(problems.end(), check.problems.begin(), check.problems.end());

  if (problems.empty()) {
    if (opt.keep) std::printf("working directory kept: %s\n", scratch.work().c_str());
    return 0;
  }

  // Any problem keeps the scratch directory so the run can be inspected.
  scratch.keep();
  std::string cmd;
  // Built from args as given, with shellWord quoting, so the command can be retyped; for example
  // quarl -o "out file".
  for (const auto& a : c.args) cmd += (cmd.empty() ? "" : " ") + shellWord(a);
  // Example head: "case foo: FAILED (2 problems)", then one "- " entry per problem.
  std::string report = "case " + c.name + ": FAILED (" + plural(problems.size(), "problem") + ")\n";
  report += "command: " + cmd + "\n";
  for (const auto& p : problems) report += "- " + p;
  report += "working directory kept: " + scratch.work() + "\n";
  std::fputs(report.c_str(), stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Option errors exit through usage before the try, also with status 2.
  Options opt = parseOptions(argc, argv);
  try {
    // The folder path is made absolute so messages name it fully and the case name comes from its
    // last component.
    opt.caseDir = absolutePath(opt.caseDir);
    return runCase(opt);
  } catch (const CaseError& e) {
    std::printf("case %s: malformed: %s\n", visible(opt.caseDir).c_str(), e.what());
  } catch (const SetupError& e) {
    std::printf("case %s: cannot run: %s\n", visible(opt.caseDir).c_str(), e.what());
  }
  // Reached only after a CaseError or SetupError; other exceptions are not caught here.
  return 2;
}
