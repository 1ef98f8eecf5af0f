// The POSIX host's outputs (see hostfile_posix.cpp); OutputFile itself is
// outfile.cpp.
#include "platform/outfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace quarl {

namespace {

// The hidden names of temporary files that a caught signal must remove:
// the one state of the program that lives outside a run, since a signal
// handler has no other way to reach it. Only where a file system cannot
// make an unnamed temporary file.
constexpr int kPending = 8;
constexpr std::size_t kPendingName = 4096;
struct PendingName {
  std::atomic<bool> used{false};
  char name[kPendingName];
};
PendingName pending[kPending];  // NOLINT: read by the signal handler
constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void removepending(int sig) {
  for (PendingName& p : pending)
    if (p.used.load()) ::unlink(p.name);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// A slot for name, the handlers installed; -1 when there is none (the
// name then goes with the run's normal end only).
int holdpending(const std::string& name) {
  static const bool installed = [] {
    for (int sig : kCaught) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      struct sigaction sa {};
      sa.sa_handler = removepending;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
    return true;
  }();
  (void)installed;
  if (name.size() >= kPendingName) return -1;
  for (int i = 0; i < kPending; ++i) {
    if (pending[i].used.load()) continue;
    std::memcpy(pending[i].name, name.c_str(), name.size() + 1);
    pending[i].used.store(true);
    return i;
  }
  return -1;
}

void droppending(int slot) {
  if (slot >= 0) pending[slot].used.store(false);
}

// The catchable signals held back while a name changes hands, so that a
// Ctrl-C between two steps leaves no stray name.
class HoldSignals {
 public:
  HoldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCaught) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~HoldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;

 private:
  sigset_t old_;
};

// A hidden name beside path that no file has yet, for attempt n.
std::string hiddenname(const std::string& path, unsigned n) {
  std::string name = ".";
  name += baseof(path);
  name += '.';
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(n);
  name += ".tmp";
  return beside(path, name);
}

// The hidden names beside path that runs ended by SIGKILL, which no
// program can catch, left between naming their file and renaming it.
void removestale(const std::string& path) {
  const std::string prefix = '.' + baseof(path) + '.', suffix = ".tmp";
  DIR* d = ::opendir(dirof(path).c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n.size() <= prefix.size() + suffix.size() || n.substr(0, prefix.size()) != prefix ||
        n.substr(n.size() - suffix.size()) != suffix)
      continue;
    std::string_view tail = n.substr(prefix.size(), n.size() - prefix.size() - suffix.size());
    std::size_t dash = tail.find('-');
    if (dash == 0 || dash == std::string_view::npos) continue;
    pid_t pid = 0;
    bool digits = true;
    for (char c : tail.substr(0, dash)) {
      digits = digits && c >= '0' && c <= '9';
      pid = pid * 10 + (c - '0');
    }
    if (!digits || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlink(beside(path, n).c_str());
  }
  ::closedir(d);
}

// Puts the file named hidden in the place of path, in one step. Where the
// system can, the two names are exchanged and the older file, now under
// the hidden name, is removed: a rename over a file would have ext4 write
// the new file out at once (its guard for programs that do not flush),
// which costs a run more than its assembly. Elsewhere, a rename.
bool replacename(const std::string& hidden, const std::string& path) {
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(hidden.c_str());
    return true;
  }
#endif
  if (::rename(hidden.c_str(), path.c_str()) == 0) return true;
  ::unlink(hidden.c_str());
  return false;
}

// Gives path the bytes of an open, flushed file descriptor: a new name
// where none is, or a hidden name put in the older file's place.
bool linkover(int fd, const std::string& path, bool existed) {
  std::string from = "/proc/self/fd/" + std::to_string(fd);
  HoldSignals hold;
  if (!existed) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) return false;
  }
  for (unsigned n = 0; n < 100; ++n) {
    std::string hidden = hiddenname(path, n);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (!replacename(hidden, path)) return false;
    removestale(path);
    return true;
  }
  return false;
}

// The older file's permission bits, which the new file takes.
bool keepmode(int fd, bool existed, mode_t mode) { return !existed || ::fchmod(fd, mode) == 0; }

// An unnamed file in the name's directory, linked in when committed: a
// killed run leaves nothing behind.
class UnnamedPlace final : public OutputFile::Place {
 public:
  UnnamedPlace(std::string path, bool existed, mode_t mode)
      : path_(std::move(path)), existed_(existed), mode_(mode) {}
  bool replace(std::FILE* f) override {
    int fd = fileno(f);
    return keepmode(fd, existed_, mode_) && linkover(fd, path_, existed_);
  }

 private:
  std::string path_;
  bool existed_;
  mode_t mode_;
};

// A hidden file beside the name, renamed over it when committed; removed
// when the run gives it up or a signal ends the run.
class HiddenPlace final : public OutputFile::Place {
 public:
  HiddenPlace(std::string hidden, std::string path, bool existed, mode_t mode)
      : hidden_(std::move(hidden)),
        path_(std::move(path)),
        existed_(existed),
        mode_(mode),
        slot_(holdpending(hidden_)) {}
  ~HiddenPlace() override { discard(); }
  bool replace(std::FILE* f) override {
    if (!keepmode(fileno(f), existed_, mode_)) return false;
    HoldSignals hold;
    // The hidden name goes either way: renamed, or removed on failure.
    droppending(std::exchange(slot_, -1));
    const bool ok = replacename(std::exchange(hidden_, std::string()), path_);
    if (ok) removestale(path_);
    return ok;
  }
  void discard() noexcept override {
    if (hidden_.empty()) return;
    ::unlink(hidden_.c_str());
    hidden_.clear();
    droppending(std::exchange(slot_, -1));
  }

 private:
  std::string hidden_, path_;
  bool existed_;
  mode_t mode_;
  int slot_;
};

// A file whose directory takes no new name but which may be written
// itself: the bytes wait in a temporary file elsewhere and are copied over
// the file when committed.
class CopyPlace final : public OutputFile::Place {
 public:
  explicit CopyPlace(std::string path) : path_(std::move(path)) {}
  bool replace(std::FILE* f) override {
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    off_t size = 0;
    char buf[16 * 1024];
    for (std::size_t n; ok && (n = std::fread(buf, 1, sizeof buf, f)) != 0;) {
      for (std::size_t done = 0; ok && done < n;) {
        ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) done += static_cast<std::size_t>(w);
      }
      size += static_cast<off_t>(n);
    }
    if (std::ferror(f) || ::ftruncate(fd, size) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
  }

 private:
  std::string path_;
};

FilePtr streamof(int fd) {
  std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "w+b");
  if (!f && fd >= 0) ::close(fd);
  return FilePtr(f);
}

bool canlinkunnamed() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

}  // namespace

// Text and binary files are the same here.
OutputFile createoutput(std::string_view name, bool unnamed, bool) {
  const std::string host = hostname(name);
  if (host.empty() || host.back() == '/') return {};
  struct stat st;
  const bool existed = ::stat(host.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) return {};
  if (existed && !S_ISREG(st.st_mode)) {
    // A device, a FIFO or a terminal: nothing to replace.
    int fd = ::open(host.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!f && fd >= 0) ::close(fd);
    return OutputFile(FilePtr(f), nullptr, FileId{});
  }
  // The file the links lead to is replaced; a name that leads elsewhere
  // than the links say (a descriptor's link to a removed file) is
  // written over in place.
  std::string path = followlinks(host);
  struct stat at;
  if (existed &&
      (::stat(path.c_str(), &at) != 0 || at.st_dev != st.st_dev || at.st_ino != st.st_ino))
    path = host;
  // A file this user may not write is refused, as opening it would be,
  // though its directory would take a new one.
  if (existed && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return {};
  FileId target = existed ? fileid(path) : FileId{};
  target.place = placeof(path);
  const mode_t mode = existed ? st.st_mode & 07777 : 0;
  const std::string dir = dirof(path);

#ifdef O_TMPFILE
  if (unnamed && canlinkunnamed()) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      FilePtr f = streamof(fd);
      if (!f) return {};
      return OutputFile(std::move(f), std::make_unique<UnnamedPlace>(path, existed, mode),
                        std::move(target));
    }
    // A file system without unnamed files takes a hidden name below.
  }
#endif
  for (unsigned n = 0; n < 100; ++n) {
    std::string hidden = hiddenname(path, n);
    int fd = ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0) {
      auto place = std::make_unique<HiddenPlace>(hidden, path, existed, mode);
      FilePtr f = streamof(fd);
      if (!f) return {};
      return OutputFile(std::move(f), std::move(place), std::move(target));
    }
    break;
  }
  // The directory takes no new name: a file there that may be written is
  // written over in place at the end.
  if (!existed) return {};
  FilePtr scratch(std::tmpfile());
  if (!scratch) return {};
  return OutputFile(std::move(scratch), std::make_unique<CopyPlace>(path), std::move(target));
}

}  // namespace quarl
