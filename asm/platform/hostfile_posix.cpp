// The host's files on POSIX (the GNU C library, and the BSD one of macOS
// where it differs): what hostfile.h declares for one host, with
// createoutput in outfile_posix.cpp. Windows has hostfile_win.cpp and
// outfile_win.cpp in their place; the headers are the same.
#include "platform/hostfile.h"

#include <fcntl.h>
#include <stdio.h>  // fopencookie, funopen
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quarl {

FilePtr openinput(std::string_view name) {
  // Non-blocking, so that opening a FIFO does not wait for a writer (nor a
  // device for its line); no terminal becomes the controlling one.
  int fd = ::open(hostname(name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  bool input = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISFIFO(st.st_mode) &&
               !S_ISSOCK(st.st_mode) && ::lseek(fd, 0, SEEK_CUR) != -1;
  // Reads wait for data again, as on any file opened the ordinary way.
  int flags = input ? fcntl(fd, F_GETFL) : -1;
  std::FILE* f = nullptr;
  if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1) f = fdopen(fd, "rb");
  if (!f) ::close(fd);
  return FilePtr(f);
}

bool openstdstreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the one that is closed.
    int got = ::open("/dev/null", O_RDONLY);
    if (got == fd) continue;
    if (got >= 0) ::close(got);
    return false;
  }
  return true;
}

namespace {

#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
// funopen's hooks over StreamBytes (the BSDs have no fopencookie).
int bytesread(void* c, char* buf, int size) {
  return static_cast<int>(static_cast<StreamBytes*>(c)->read(buf, static_cast<std::size_t>(size)));
}
int byteswrite(void* c, const char* buf, int size) {
  std::size_t n = static_cast<StreamBytes*>(c)->write(buf, static_cast<std::size_t>(size));
  return n == 0 && size != 0 ? -1 : static_cast<int>(n);
}
fpos_t bytesseek(void* c, fpos_t offset, int whence) {
  return static_cast<fpos_t>(static_cast<StreamBytes*>(c)->seek(offset, whence));
}
int bytesclose(void* c) {
  delete static_cast<StreamBytes*>(c);
  return 0;
}

std::FILE* openhooks(StreamBytes* bytes, const char* mode) {
  const bool reads = mode[0] == 'r' || std::strchr(mode, '+');
  const bool writes = mode[0] != 'r' || std::strchr(mode, '+');
  return funopen(bytes, reads ? &bytesread : nullptr, writes ? &byteswrite : nullptr, &bytesseek,
                 &bytesclose);
}
#else
// fopencookie's hooks over StreamBytes.
ssize_t bytesread(void* c, char* buf, std::size_t size) {
  return static_cast<ssize_t>(static_cast<StreamBytes*>(c)->read(buf, size));
}
ssize_t byteswrite(void* c, const char* buf, std::size_t size) {
  return static_cast<ssize_t>(static_cast<StreamBytes*>(c)->write(buf, size));
}
int bytesseek(void* c, off64_t* offset, int whence) {
  long long at = static_cast<StreamBytes*>(c)->seek(*offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}
int bytesclose(void* c) {
  delete static_cast<StreamBytes*>(c);
  return 0;
}

std::FILE* openhooks(StreamBytes* bytes, const char* mode) {
  cookie_io_functions_t io{};
  io.read = &bytesread;
  io.write = &byteswrite;
  io.seek = &bytesseek;
  io.close = &bytesclose;
  return fopencookie(bytes, mode, io);
}
#endif

}  // namespace

FilePtr openbytes(std::unique_ptr<StreamBytes> bytes, const char* mode) {
  std::FILE* f = openhooks(bytes.get(), mode);
  if (f) bytes.release();
  return FilePtr(f);
}

// The stream's own hooks hand the bytes back: nothing is kept apart.
int closestream(std::FILE* f) { return std::fclose(f); }

// Text and binary streams are the same here.
bool setbinary(std::FILE*) { return true; }

static FileId idof(const struct stat& st) {
  FileId id;
  id.exists = S_ISREG(st.st_mode);
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

// The file a chain of symbolic links leads to (the link itself is kept,
// its target replaced); path itself when it is no link.
std::string followlinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<std::size_t>(n) >= to.size()) return path;
    to.resize(static_cast<std::size_t>(n));
    path = !to.empty() && to[0] == '/' ? to : beside(path, to);
  }
  return path;
}

std::string dirof(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseof(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string beside(const std::string& path, std::string_view name) {
  std::size_t slash = path.rfind('/');
  std::string out = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  out += name;
  return out;
}

std::string placeof(const std::string& path) {
  std::string dir = dirof(path);
  const std::string base = baseof(path);
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = real;
    std::free(real);
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + base;
}

FileId fileid(std::string_view name) {
  std::string path = hostname(name);
  struct stat st;
  FileId id;
  const bool found = stat(path.c_str(), &st) == 0;
  if (found) id = idof(st);
  // Only a file that a run may replace has a place: devices are shared.
  if (!found || id.exists) id.place = placeof(followlinks(path));
  return id;
}

FileId fileid(std::FILE* f) {
  struct stat st;
  if (!f || fstat(fileno(f), &st) != 0) return {};
  return idof(st);
}

bool canrewrite(std::FILE* f) {
  if (!f || std::ftell(f) < 0) return false;
  const int fd = fileno(f);
  if (fd >= 0) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || (flags & O_APPEND)) return false;
  }
  return true;
}

bool sameoutput(std::FILE* a, std::FILE* b) {
  struct stat sa, sb;
  if (!a || !b || fileno(a) < 0 || fileno(b) < 0) return false;
  if (fstat(fileno(a), &sa) != 0 || fstat(fileno(b), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}


}  // namespace quarl
