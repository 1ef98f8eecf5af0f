#include "platform/hostfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#endif

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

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
#ifndef _WIN32
  for (char& c : host)
    if (c == '\\') c = '/';
#endif
  return host;
}

FilePtr openinput(std::string_view name) {
#ifdef _WIN32
  return FilePtr(std::fopen(hostname(name).c_str(), "rb"));
#else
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
#endif
}

bool openstdstreams() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the one that is closed.
    int got = ::open("/dev/null", O_RDONLY);
    if (got == fd) continue;
    if (got >= 0) ::close(got);
    return false;
  }
#endif
  return true;
}

FilePtr openoutput(std::string_view name, bool* created) {
  std::string host = hostname(name);
#ifdef _WIN32
  const int mode = _S_IREAD | _S_IWRITE;
  int fd = _open(host.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, mode);
  bool made = fd >= 0;
  if (!made && errno == EEXIST) fd = _open(host.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, mode);
  std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (!f && fd >= 0) _close(fd);
#else
  // Without O_TRUNC; fdopen's "w" does not truncate either.
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  bool made = fd >= 0;
  if (!made && errno == EEXIST) fd = ::open(host.c_str(), O_WRONLY | O_CREAT, 0666);
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!f && fd >= 0) ::close(fd);
#endif
  if (created) *created = f && made;
  return FilePtr(f);
}

void removefile(std::string_view name) { std::remove(hostname(name).c_str()); }

bool startoverfile(FilePtr& f) {
  struct stat st;
  if (!f || fstat(fileno(f.get()), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) f.get_deleter().cut = true;
  return true;
}

namespace {

// Flushes f and cuts its file where the stream stands, which is where its
// last byte went (a writer that goes back for a header comes back to the
// end). A stream with no descriptor is one of memory, which cuts itself.
bool cutfile(std::FILE* f) {
  bool ok = std::fflush(f) == 0;
#ifdef _WIN32
  const int fd = _fileno(f);
  if (fd < 0) return ok;
  const long long at = _lseeki64(fd, 0, SEEK_CUR);
  if (at < 0 || _chsize_s(fd, at) != 0) return false;
#else
  const int fd = fileno(f);
  if (fd < 0) return ok;
  struct stat st;
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || fstat(fd, &st) != 0) return false;
  // A file no longer than what was written has nothing to cut; leaving it
  // alone spares the file system a change.
  if (st.st_size > at && ftruncate(fd, at) != 0) return false;
#endif
  return ok;
}

}  // namespace

void FileCloser::operator()(std::FILE* f) const {
  if (!f) return;
  if (cut) cutfile(f);
  std::fclose(f);
}

bool closefile(FilePtr f) {
  if (!f) return true;
  bool ok = !f.get_deleter().cut || cutfile(f.get());
  if (std::fclose(f.release()) != 0) ok = false;
  return ok;
}

#ifdef _WIN32
// No memory streams here: an anonymous temporary file does the same.
MemoryStream::MemoryStream() : file_(std::tmpfile()) {}
#else
MemoryStream::MemoryStream() : file_(open_memstream(&data_, &size_)) {}
#endif

MemoryStream::~MemoryStream() {
  if (file_) std::fclose(file_);
  std::free(data_);
}

std::string MemoryStream::take() {
  std::string bytes;
  if (!file_) return bytes;
#ifdef _WIN32
  std::rewind(file_);
  for (int c; (c = std::fgetc(file_)) != EOF;) bytes += static_cast<char>(c);
#else
  std::fflush(file_);
  bytes.assign(data_ ? data_ : "", size_);
#endif
  std::fclose(file_);
  file_ = nullptr;
  return bytes;
}

static FileId idof(const struct stat& st) {
  FileId id;
  id.exists = S_ISREG(st.st_mode);
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

FileId fileid(std::string_view name) {
  struct stat st;
  if (stat(hostname(name).c_str(), &st) != 0) return {};
  return idof(st);
}

FileId fileid(std::FILE* f) {
  struct stat st;
  if (!f || fstat(fileno(f), &st) != 0) return {};
  return idof(st);
}

bool samefile(const FileId& a, const FileId& b) { return a.exists && b.exists && a == b; }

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

}  // namespace quarl
