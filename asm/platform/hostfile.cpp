// What hostfile.h declares that every host shares: DOS names, the close
// of a stream, and the DOS text reader. The host's own files are
// hostfile_posix.cpp or hostfile_win.cpp, which the build picks.
#include "platform/hostfile.h"

#include <sys/stat.h>

#include <algorithm>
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

bool closefile(FilePtr f) {
  if (!f) return true;
  bool ok = std::fflush(f.get()) == 0 && !std::ferror(f.get());
  if (closestream(f.release()) != 0) ok = false;
  return ok;
}

bool samefile(const FileId& a, const FileId& b) {
  const bool samedev = a.dev == b.dev || a.dev == kAnyDevice || b.dev == kAnyDevice;
  if (a.exists && b.exists) return samedev && a.ino == b.ino;
  return !a.place.empty() && a.place == b.place;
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
