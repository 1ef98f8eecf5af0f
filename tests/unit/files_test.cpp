#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "basics.h"

using quarl::FilePtr;
using quarl::Files;
using quarl::MemoryFiles;
using quarl::OutputFile;

namespace {

// One implementation of Files with a way to set and look at its files
// behind its back. Both hold the directory "d".
struct Place {
  virtual ~Place() = default;
  virtual Files& files() = 0;
  // The name a run would give for n ("d\f.z" or "d/f.z").
  virtual std::string name(const std::string& n) const = 0;
  virtual void put(const std::string& n, const std::string& bytes) = 0;
  virtual std::optional<std::string> get(const std::string& n) const = 0;
};

struct HostPlace final : Place {
  quarltest::TempDir dir;  // the host's: this half of the contract is HostFiles
  quarl::HostFiles host;
  HostPlace() { std::filesystem::create_directories(dir.file("d")); }
  Files& files() override { return host; }
  std::string name(const std::string& n) const override { return dir.file(n); }
  void put(const std::string& n, const std::string& bytes) override { dir.write(n, bytes); }
  std::optional<std::string> get(const std::string& n) const override {
    if (!std::filesystem::exists(dir.file(n))) return std::nullopt;
    return quarltest::readfile(dir.file(n));
  }
};

struct MemoryPlace final : Place {
  MemoryFiles memory;
  MemoryPlace() { memory.put("d/keep.z", "x"); }
  Files& files() override { return memory; }
  std::string name(const std::string& n) const override { return n; }
  void put(const std::string& n, const std::string& bytes) override { memory.put(n, bytes); }
  std::optional<std::string> get(const std::string& n) const override {
    const std::string* b = memory.get(n);
    if (!b) return std::nullopt;
    return *b;
  }
};

std::string readall(std::FILE* f) {
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

void write(std::FILE* f, const std::string& bytes) {
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
}

class FilesContract : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "host") {
      place = std::make_unique<HostPlace>();
    } else {
      place = std::make_unique<MemoryPlace>();
    }
  }
  Files& files() { return place->files(); }
  std::string name(const std::string& n) const { return place->name(n); }
  std::unique_ptr<Place> place;
};

TEST_P(FilesContract, WhatIsWrittenIsReadBack) {
  const std::string bytes("ab\0c\xff\r\n", 7);
  OutputFile w = files().create(name("d\\out.bin"));
  ASSERT_TRUE(w);
  write(w.stream(), bytes);
  EXPECT_EQ(place->get("d/out.bin"), std::nullopt);  // nothing before the commit
  EXPECT_TRUE(w.commit());
  EXPECT_FALSE(w);
  EXPECT_EQ(place->get("d/out.bin"), bytes);

  FilePtr r = files().openread(name("d/out.bin"));
  ASSERT_TRUE(r);
  EXPECT_EQ(readall(r.get()), bytes);
  EXPECT_FALSE(std::ferror(r.get()));

  EXPECT_FALSE(files().openread(name("absent.z")));
  EXPECT_FALSE(files().openread(name("d")));  // a directory
  EXPECT_FALSE(files().create(name("d")));
  EXPECT_FALSE(files().create(name("d/")));
}

// The older file stays whole until the commit, and whatever happens to the
// new one before it: given up, or dropped by its owner.
TEST_P(FilesContract, AnOutputReplacesItsNameWholeOrNotAtAll) {
  const std::string older = "an older, longer file";
  place->put("old.bin", older);
  {
    OutputFile w = files().create(name("old.bin"));
    ASSERT_TRUE(w);
    write(w.stream(), "x");
    ASSERT_EQ(std::fflush(w.stream()), 0);
    EXPECT_EQ(place->get("old.bin"), older);
  }  // dropped
  EXPECT_EQ(place->get("old.bin"), older);

  OutputFile w = files().create(name("old.bin"));
  ASSERT_TRUE(w);
  write(w.stream(), "y");
  w.discard();
  EXPECT_FALSE(w);
  EXPECT_EQ(place->get("old.bin"), older);

  // An AMSDOS header: room kept at the start, the body, back to the start
  // for the header, and back to the end.
  w = files().create(name("old.bin"));
  ASSERT_TRUE(w);
  write(w.stream(), "..body");
  const long end = std::ftell(w.stream());
  ASSERT_EQ(std::fseek(w.stream(), 0, SEEK_SET), 0);
  write(w.stream(), "HD");
  ASSERT_EQ(std::fseek(w.stream(), end, SEEK_SET), 0);
  EXPECT_EQ(place->get("old.bin"), older);
  EXPECT_TRUE(w.commit());
  EXPECT_EQ(place->get("old.bin"), "HDbody");
}

// A reader of the older file keeps reading it after the name is replaced.
TEST_P(FilesContract, AReaderKeepsTheFileItOpened) {
  place->put("f.z", "old");
  FilePtr r = files().openread(name("f.z"));
  OutputFile w = files().create(name("f.z"));
  ASSERT_TRUE(r && w);
  write(w.stream(), "NEW!");
  EXPECT_TRUE(w.commit());
  EXPECT_EQ(place->get("f.z"), "NEW!");
  EXPECT_EQ(readall(r.get()), "old");
}

TEST_P(FilesContract, IdentityTellsOneFileFromTwo) {
  place->put("d/f.z", "f");
  place->put("g.z", "g");
  quarl::FileId f = files().id(name("d/f.z"));
  EXPECT_TRUE(f.exists);
  EXPECT_TRUE(quarl::samefile(files().id(name("d\\f.z")), f));
  EXPECT_FALSE(quarl::samefile(files().id(name("g.z")), f));
  EXPECT_FALSE(files().id(name("absent.z")).exists);

  FilePtr r = files().openread(name("d\\f.z"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(quarl::samefile(files().id(r.get()), f));

  // An output is known by the file it will replace, and by its place while
  // there is none: two names for one new output are one.
  OutputFile g = files().create(name("g.z"));
  ASSERT_TRUE(g);
  EXPECT_TRUE(quarl::samefile(g.target(), files().id(name("g.z"))));
  EXPECT_FALSE(quarl::samefile(g.target(), f));
  OutputFile n = files().create(name("d/new.bin"));
  ASSERT_TRUE(n);
  EXPECT_FALSE(n.target().exists);
  EXPECT_TRUE(quarl::samefile(n.target(), files().id(name("d\\new.bin"))));
  EXPECT_FALSE(quarl::samefile(n.target(), files().id(name("new.bin"))));
  // Still the same output once the name leads to it.
  EXPECT_TRUE(n.commit());
  EXPECT_TRUE(quarl::samefile(n.target(), files().id(name("d/new.bin"))));
}

TEST_P(FilesContract, AWritePastTheEndZeroFillsTheGap) {
  struct Case {
    long offset;
    int whence;
  };
  // From the end of "ab", each lands on offset 5.
  const Case cases[] = {{5, SEEK_SET}, {3, SEEK_CUR}, {3, SEEK_END}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whence);
    const std::string file = "gap" + std::to_string(c.whence) + ".bin";
    OutputFile w = files().create(name(file));
    ASSERT_TRUE(w);
    write(w.stream(), "ab");
    ASSERT_EQ(std::fseek(w.stream(), c.offset, c.whence), 0);
    write(w.stream(), "z");
    EXPECT_TRUE(w.commit());
    EXPECT_EQ(place->get(file), std::string("ab\0\0\0z", 6));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FilesContract, ::testing::Values("host", "memory"),
                         [](const auto& info) { return std::string(info.param); });

TEST(MemoryFiles, ATextReaderReadsAMemoryFileLikeAHostFile) {
  MemoryFiles m;
  m.put("src\\main.z",
        "ld a,b\r\nnop\r\x1A"
        "after the end\r\n");
  quarl::TextReader r;
  ASSERT_TRUE(r.open(m.openread("src/main.z")));
  std::string text;
  for (int c; (c = r.get()) != -1;) text += static_cast<char>(c);
  EXPECT_EQ(text, "ld a,b\nnop\r");
  r.rewind();
  EXPECT_EQ(r.get(), 'l');
  EXPECT_FALSE(r.open(m.openread("absent.z")));
  EXPECT_FALSE(r.isopen());
}

TEST(MemoryFiles, StreamsFromElsewhereHaveNoIdentityHere) {
  MemoryFiles m, other;
  m.put("a.z", "a");
  other.put("a.z", "a");
  FilePtr theirs = other.openread("a.z");
  ASSERT_TRUE(theirs);
  quarltest::Capture captured;  // a memory stream of stdio's own
  for (std::FILE* f : {stdout, captured.stream(), theirs.get()}) EXPECT_FALSE(m.id(f).exists);
  EXPECT_EQ(*m.get("a.z"), "a");
}

TEST(MemoryFiles, AnOutputOutlivingItsFilesIsCutLooseSafely) {
  auto m = std::make_unique<MemoryFiles>();
  OutputFile w = m->create("out.bin");
  OutputFile early = m->create("in.z");
  ASSERT_TRUE(w && early);
  EXPECT_TRUE(early.commit());  // committed before, the other after the end of its files
  m.reset();
  write(w.stream(), "still fine");
  EXPECT_FALSE(w.commit());  // its name is gone with its files
}

// A stand-in for a file system's way of replacing a name, counting what it
// is asked to do.
struct CountingPlace final : OutputFile::Place {
  int* replaced;
  int* discarded;
  bool ok;
  CountingPlace(int* r, int* d, bool replaces) : replaced(r), discarded(d), ok(replaces) {}
  bool replace(std::FILE*) override {
    ++*replaced;
    return ok;
  }
  void discard() noexcept override { ++*discarded; }
};

// A write that failed (a full disk) or a name that cannot be replaced
// make commit() fail; after a failed write the name is never replaced.
TEST(OutputFile, ACommitFailsWithAFailedWriteAndLeavesTheNameAlone) {
  struct Case {
    bool writefails, replaces, committed;
    int replaced, discarded;
  };
  const Case cases[] = {
      {false, true, true, 1, 0},
      {false, false, false, 1, 1},
      {true, true, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.writefails << c.replaces);
    int replaced = 0, discarded = 0;
    // A stream that cannot be written stands for a disk that is full.
    quarltest::TempDir dir;
    FilePtr f(c.writefails ? std::fopen(dir.write("ro", "").c_str(), "rb") : std::tmpfile());
    ASSERT_TRUE(f);
    std::fputs("bytes", f.get());
    OutputFile out(std::move(f), std::make_unique<CountingPlace>(&replaced, &discarded, c.replaces),
                   quarl::FileId{});
    EXPECT_EQ(out.commit(), c.committed);
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_EQ(discarded, c.discarded);
    EXPECT_FALSE(out);
    out.discard();  // nothing more to give up
    EXPECT_EQ(discarded, c.discarded);
  }
}

TEST(HostFiles, AFileThatOpensButCannotBeReadIsRefused) {
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP();
  EXPECT_FALSE(quarl::hostfiles().openread("/proc/self/mem"));
}

}  // namespace
