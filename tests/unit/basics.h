// Helpers shared by the unit tests of every layer, which use none of the
// assembler's own: captured streams, the host's temporary files, command
// lines. Only the tests about the host's own files use TempDir.
#pragma once

#include <stdio.h>  // open_memstream

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarltest {

// A stdio stream held in memory whose text can be read back, to stand in
// for standard output or standard error.
#ifndef _WIN32
class Capture {
 public:
  Capture() : f_(open_memstream(&data_, &size_)) {
    if (!f_) throw std::runtime_error("cannot make a memory stream");
  }
  ~Capture() {
    std::fclose(f_);
    std::free(data_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* stream() const { return f_; }
  // Everything written so far; the stream stays open.
  std::string text() const {
    std::fflush(f_);
    return data_ ? std::string(data_, size_) : std::string();
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* f_;
};
#else
// Windows has no memory stream: a temporary file, read back from its start.
class Capture {
 public:
  Capture() : f_(std::tmpfile()) {
    if (!f_) throw std::runtime_error("cannot make a temporary stream");
  }
  ~Capture() { std::fclose(f_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* stream() const { return f_; }
  std::string text() const {
    std::fflush(f_);
    const long end = std::ftell(f_);
    std::string s;
    std::rewind(f_);
    for (int c; (c = std::fgetc(f_)) != EOF;) s += static_cast<char>(c);
    std::fseek(f_, end, SEEK_SET);
    return s;
  }

 private:
  std::FILE* f_;
};
#endif

// A fresh directory of the host, removed with everything in it at the end
// of the test. Only for tests about the host's files.
class TempDir {
 public:
  TempDir() {
    // A name no directory has yet (mkdtemp's way, which Windows lacks).
    std::random_device seed;
    std::mt19937_64 pick(seed());
    const auto tmp = std::filesystem::temp_directory_path();
    do {
      path_ = tmp / ("quarl" + std::to_string(pick() % 1000000000));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
    return file(name);
  }

 private:
  std::filesystem::path path_;
};

// A whole host file as bytes; empty when it cannot be read.
inline std::string readfile(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
  }
  return s;
}

// argv for a command line written as words.
struct Args {
  explicit Args(std::vector<std::string> w) : words(std::move(w)) {
    for (auto& s : words) ptrs.push_back(s.c_str());
  }
  int argc() const { return static_cast<int>(ptrs.size()); }
  const char* const* argv() const { return ptrs.data(); }
  std::vector<std::string> words;
  std::vector<const char*> ptrs;
};

}  // namespace quarltest
