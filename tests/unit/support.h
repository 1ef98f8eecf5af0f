// Helpers shared by the unit tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarltest {

// A stdio stream whose text can be read back, to stand in for standard
// output or standard error.
class Capture {
 public:
  Capture() : f_(std::tmpfile()) {}
  ~Capture() { std::fclose(f_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* stream() const { return f_; }
  std::string text() const {
    std::fflush(f_);
    std::rewind(f_);
    std::string s;
    for (int c; (c = std::fgetc(f_)) != EOF;) s += static_cast<char>(c);
    return s;
  }

 private:
  std::FILE* f_;
};

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarlXXXXXX").string();
    path_ = mkdtemp(pattern.data());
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

#include "driver/assembler.h"

namespace quarltest {

// An assembler reading a main source written to a temporary file, with
// standard output and standard error captured.
struct SourceFixture {
  TempDir dir;
  Capture out, err;
  quarl::Assembler a;

  explicit SourceFixture(const std::string& text, const std::string& name = "main.z") {
    a.out = out.stream();
    a.errout = err.stream();
    a.list.stream = a.out;
    if (!quarl::opensource(a, dir.write(name, text)))
      throw std::runtime_error("cannot open " + name);
    a.src.srcstack[0].name = name;  // messages show the name as typed
  }
};

// A statement's end as the parser leaves it: a line read, flags raised,
// bytes in the emit buffer; pass 2 and no object file by default.
struct StatementFixture : SourceFixture {
  explicit StatementFixture(const std::string& text, int pass2 = 1) : SourceFixture(text) {
    a.pass2 = pass2;
    a.opt.objout = false;
  }
  void readline() {
    for (int c = quarl::srcgetc(a); c != '\n' && c != 0; c = quarl::srcgetc(a)) {
    }
  }
  void raise(std::initializer_list<quarl::ErrKind> kinds) {
    for (quarl::ErrKind k : kinds) quarl::errflag(a, k);
  }
  void bytes(std::initializer_list<int> b) {
    for (int v : b) a.emit.bytes[a.emit.len++] = static_cast<std::uint8_t>(v);
  }
  bool anyflag() const {
    for (auto f : a.err.errflags)
      if (f) return true;
    return false;
  }
};

// A whole file as bytes; empty when it cannot be read.
inline std::string readfile(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
  }
  return s;
}

}  // namespace quarltest
