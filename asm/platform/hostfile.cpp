#include "platform/hostfile.h"

#include <sys/stat.h>

namespace quarl {

std::string hostname(std::string_view name) {
  std::string host(name);
#ifndef _WIN32
  for (char& c : host)
    if (c == '\\') c = '/';
#endif
  return host;
}

FilePtr createfile(std::string_view name) {
  // "wb": on POSIX text and binary are the same; the listing and hex files
  // take the host's line end, which is what we write.
  return FilePtr(std::fopen(hostname(name).c_str(), "wb"));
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

bool TextReader::open(std::string_view name) {
  close();
  file_.reset(std::fopen(hostname(name).c_str(), "rb"));
  if (!file_) return false;
  buf_ = std::make_unique<unsigned char[]>(kBufferSize);
  return true;
}

void TextReader::close() {
  file_.reset();
  pos_ = len_ = 0;
  ended_ = false;
}

void TextReader::rewind() {
  if (file_) std::rewind(file_.get());
  pos_ = len_ = 0;
  ended_ = false;
}

bool TextReader::fill() {
  if (ended_ || !file_) return false;
  pos_ = 0;
  len_ = std::fread(buf_.get(), 1, kBufferSize, file_.get());
  if (len_ == 0) ended_ = true;
  return len_ != 0;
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
