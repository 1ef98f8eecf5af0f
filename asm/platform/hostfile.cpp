// The host's files on POSIX with the GNU C library: what hostfile.h
// declares, and createoutput in outfile.cpp. A port to another host
// replaces these two files and keeps the headers.
#include "platform/hostfile.h"

#include <fcntl.h>
#include <stdio.h>  // fopencookie
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace quarl {

void slashfix(std::string& name) {
  for (char& c : name)
    if (c == '/') c = '\\';
}

bool isabsolute(std::string_view name) {
  if (!name.empty() && isdirsep(name[0])) return true;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return name.size() >= 2 && letter(name[0]) && name[1] == ':';
}

std::string indir(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && !isdirsep(path.back())) path += '\\';
  path += name;
  return path;
}

std::string hostname(std::string_view name) {
  std::string host(name);
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}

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

}  // namespace

FilePtr openbytes(std::unique_ptr<StreamBytes> bytes, const char* mode) {
  cookie_io_functions_t io{};
  io.read = &bytesread;
  io.write = &byteswrite;
  io.seek = &bytesseek;
  io.close = &bytesclose;
  std::FILE* f = fopencookie(bytes.get(), mode, io);
  if (f) bytes.release();
  return FilePtr(f);
}

bool closefile(FilePtr f) {
  if (!f) return true;
  bool ok = std::fflush(f.get()) == 0 && !std::ferror(f.get());
  if (std::fclose(f.release()) != 0) ok = false;
  return ok;
}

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

bool samefile(const FileId& a, const FileId& b) {
  if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
  return !a.place.empty() && a.place == b.place;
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

bool TextReader::open(std::string_view name) { return open(openinput(name)); }

bool TextReader::open(FilePtr f) {
  close();
  if (!f) return false;
  // Some systems read a directory as bytes; it is never a text. A stream
  // without a descriptor (in memory) is no directory.
  struct stat st;
  int fd = fileno(f.get());
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return false;
  file_ = std::move(f);
  buf_ = std::make_unique_for_overwrite<unsigned char[]>(kBufferSize);
  // The first block now, so that a file that cannot be read is refused
  // here, like one that cannot be opened.
  if (!load() && failed_) {
    close();
    return false;
  }
  return true;
}

void TextReader::close() {
  file_.reset();
  pos_ = len_ = 0;
  ended_ = false;
  failed_ = false;
  onfailure_ = nullptr;
}

void TextReader::rewind() {
  if (file_) std::rewind(file_.get());
  pos_ = len_ = 0;
  ended_ = false;
  failed_ = false;
}

void TextReader::skipbom() {
  static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
  if (pos_ == len_ && !fill()) return;
  // The first fill holds the whole mark: a short read comes only at the end.
  const std::span<const unsigned char> head = buffered();
  if (head.size() >= std::size(kBom) && std::equal(std::begin(kBom), std::end(kBom), head.begin()))
    pos_ += std::size(kBom);
}

bool TextReader::load() {
  pos_ = 0;
  len_ = std::fread(buf_.get(), 1, kBufferSize, file_.get());
  if (len_ != 0) return true;
  ended_ = true;
  failed_ = std::ferror(file_.get()) != 0;
  return false;
}

bool TextReader::fill() {
  if (ended_ || !file_) return false;
  if (load()) return true;
  if (failed_ && onfailure_) onfailure_();
  return false;
}

int TextReader::stop() {
  ended_ = true;
  pos_ = len_ = 0;
  return -1;
}

int TextReader::crlf() {
  if (pos_ == len_ && !fill()) return '\r';
  if (buf_[pos_] != '\n') return '\r';
  ++pos_;
  return '\n';
}

std::string workingdir() {
  std::string dir(256, '\0');
  while (!getcwd(dir.data(), dir.size())) {
    if (errno != ERANGE) return ".";
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::char_traits<char>::length(dir.c_str()));
  return dir;
}

}  // namespace quarl
