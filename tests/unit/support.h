// Helpers shared by the unit tests that assemble with a whole run. A run's
// files live in memory (quarl::MemoryFiles).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "basics.h"

#include "driver/assembler.h"
#include "driver/run.h"
#include "peer.h"
#include "platform/files.h"

namespace quarltest {

// Files in memory, for a test that replaces one of their operations.
class MemoryFilesBut : public quarl::Files {
 public:
  explicit MemoryFilesBut(quarl::MemoryFiles& memory) : memory_(memory) {}
  quarl::FilePtr openread(std::string_view name) override { return memory_.openread(name); }
  quarl::OutputFile create(std::string_view name) override { return memory_.create(name); }
  quarl::FileId id(std::string_view name) override { return memory_.id(name); }
  quarl::FileId id(std::FILE* f) override { return memory_.id(f); }

 protected:
  quarl::MemoryFiles& memory_;
};

// Files in memory, except that absolute names ("/dev/full", "/dev/fd/3" of
// a pipe, "/proc/self/mem") are the host's: for runs whose point is a
// device or a pipe, with all their other files in memory.
class MemoryAndHost final : public quarl::Files {
 public:
  explicit MemoryAndHost(quarl::MemoryFiles& memory) : memory_(memory) {}

  quarl::FilePtr openread(std::string_view name) override { return of(name).openread(name); }
  quarl::OutputFile create(std::string_view name) override { return of(name).create(name); }
  quarl::FileId id(std::string_view name) override { return of(name).id(name); }
  quarl::FileId id(std::FILE* f) override { return of(f).id(f); }

 private:
  quarl::Files& of(std::string_view name) {
    if (!name.empty() && quarl::isdirsep(name[0])) return quarl::hostfiles();
    return memory_;
  }
  // A stream the memory files know nothing of is the host's.
  quarl::Files& of(std::FILE* f) {
    if (memory_.id(f).exists) return memory_;
    return quarl::hostfiles();
  }

  quarl::MemoryFiles& memory_;
};

// The consumers the driver composes for each pass, picked by the pass the
// run is in when each event comes: a test may change a.pass2 at any time.
class PassSinks final : public quarl::Sink {
 public:
  explicit PassSinks(quarl::Assembler& a) : a_(a) {}
  void line(const quarl::LineRecord& r) override { now().line(r); }
  void flag(const quarl::LineRecord& r, int k) override { now().flag(r, k); }
  void lineend(const quarl::LineRecord& r) override { now().lineend(r); }
  void org(std::int64_t from, std::uint16_t to) override { now().org(from, to); }
  void defs(std::int16_t n) override { now().defs(n); }
  void listcontrol(int op, int n, const quarl::LineRecord& at) override {
    now().listcontrol(op, n, at);
  }
  void title(std::string_view text) override { now().title(text); }
  void filebanner(std::string_view name, const quarl::LineRecord& at) override {
    now().filebanner(name, at);
  }
  void fatalline(std::string_view text, bool always) override { now().fatalline(text, always); }

 private:
  quarl::Sink& now() {
    return a_.pass2 ? static_cast<quarl::Sink&>(a_.passtwo) : a_.passone;
  }
  quarl::Assembler& a_;
};

// An assembler reading a main source held in memory under a plain name,
// with standard output and standard error captured; its events go to the
// consumers of the pass it is in.
struct SourceFixture {
  quarl::MemoryFiles files;
  Capture out, err;
  quarl::Assembler a;
  PassSinks sinks{a};

  explicit SourceFixture(const std::string& text, const std::string& name = "main.z") {
    a.out = out.stream();
    a.errout = err.stream();
    quarl::setliststream(a.list, a.out);
    a.files = &files;
    a.sink = &sinks;
    files.put(name, text);
    if (!quarl::opensource(a, name)) throw std::runtime_error("cannot open " + name);
  }
  // Adds a file (an include, a symbol file) and gives its name.
  std::string put(const std::string& name, const std::string& bytes) {
    files.put(name, bytes);
    return name;
  }
};

// A statement's end as the parser leaves it: a line read, flags raised,
// bytes in the emit buffer; pass 2 and no object file by default.
struct StatementFixture : SourceFixture {
  explicit StatementFixture(const std::string& text, int pass2 = 1) : SourceFixture(text) {
    a.pass2 = pass2;
    quarl::TestPeer::opt(a).objout = false;
  }
  void readline() {
    for (int c = quarl::srcgetc(a); c != '\n' && c != 0; c = quarl::srcgetc(a)) {
    }
  }
  void raise(std::initializer_list<quarl::ErrKind> kinds) {
    for (quarl::ErrKind k : kinds) quarl::errflag(a, k);
  }
  void bytes(std::initializer_list<int> b) {
    for (int v : b) a.emit.put(static_cast<std::uint8_t>(v));
  }
  bool anyflag() const {
    for (auto f : a.err.flags())
      if (f) return true;
    return false;
  }
};

// A whole run, "quarl ARGS", over files in memory: standard output and
// standard error captured, the files as the run left them.
//
//   Run r("\tdefb\t1\n\tend\n", {"-l", "-e", "t.z"});   // the source is t.z
//   r.bytes("t.bin")
//
// or, with more files or files from the host's absolute names:
//
//   Run r;
//   r.put("inc.z", "...").put("t.z", "...").withhost().run({"-o", "/dev/full", "t"});
struct Run {
  quarl::MemoryFiles files;
  MemoryAndHost memoryandhost{files};
  Capture out, err;
  quarl::Assembler a;
  int status = -1;

  Run() {
    a.out = out.stream();
    a.errout = err.stream();
    quarl::setliststream(a.list, a.out);
    a.files = &files;
  }
  Run(const std::string& source, std::vector<std::string> args) : Run() {
    put("t.z", source);
    run(std::move(args));
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Run& put(const std::string& name, const std::string& bytes) {
    files.put(name, bytes);
    return *this;
  }
  // Absolute names are the host's from here on.
  Run& withhost() {
    a.files = &memoryandhost;
    return *this;
  }
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "quarl");
    Args words(std::move(args));
    status = quarl::quarlmain(a, words.argc(), words.argv());
    return status;
  }

  // A file as the run leaves it: an output the run still held would be
  // given up by the program's end; none when absent.
  std::optional<std::string> file(const std::string& name) {
    if (a.list.stream() == a.list.file().stream()) quarl::setliststream(a.list, a.out);
    quarl::objfile(a.obj).discard();
    quarl::listfile(a.list).discard();
    const std::string* b = files.get(name);
    if (!b) return std::nullopt;
    return *b;
  }
  // Its bytes; empty when absent.
  std::string bytes(const std::string& name) { return file(name).value_or(""); }
};

}  // namespace quarltest
