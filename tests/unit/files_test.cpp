#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support.h"

using quarl::FilePtr;
using quarl::Files;
using quarl::MemoryFiles;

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
  bool created = false;
  FilePtr w = files().openwrite(name("d\\out.bin"), &created);
  ASSERT_TRUE(w);
  EXPECT_TRUE(created);
  write(w.get(), bytes);
  w.reset();
  EXPECT_EQ(place->get("d/out.bin"), bytes);

  FilePtr r = files().openread(name("d/out.bin"));
  ASSERT_TRUE(r);
  EXPECT_EQ(readall(r.get()), bytes);
  EXPECT_FALSE(std::ferror(r.get()));

  EXPECT_FALSE(files().openread(name("absent.z")));
  EXPECT_FALSE(files().openread(name("d")));  // a directory
  EXPECT_FALSE(files().openwrite(name("d"), &created));
  EXPECT_FALSE(created);
}

TEST_P(FilesContract, AnOutputKeepsItsContentUntilItStartsOver) {
  place->put("old.bin", "keep me");
  bool created = true;
  FilePtr w = files().openwrite(name("old.bin"), &created);
  ASSERT_TRUE(w);
  EXPECT_FALSE(created);
  w.reset();
  EXPECT_EQ(place->get("old.bin"), "keep me");

  // Written over in place, not truncated.
  w = files().openwrite(name("old.bin"));
  ASSERT_TRUE(w);
  write(w.get(), "XY");
  w.reset();
  EXPECT_EQ(place->get("old.bin"), "XYep me");

  // Started over, it holds what was written once it is closed, by its
  // deleter or by closefile, also when the writer went back for a header.
  w = files().openwrite(name("old.bin"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(files().startover(w));
  write(w.get(), "new");
  w.reset();
  EXPECT_EQ(place->get("old.bin"), "new");

  place->put("old.bin", "an older, longer file");
  w = files().openwrite(name("old.bin"));
  ASSERT_TRUE(w && files().startover(w));
  write(w.get(), "..body");
  const long end = std::ftell(w.get());
  ASSERT_EQ(std::fseek(w.get(), 0, SEEK_SET), 0);
  write(w.get(), "HD");
  ASSERT_EQ(std::fseek(w.get(), end, SEEK_SET), 0);
  EXPECT_TRUE(quarl::closefile(std::move(w)));
  EXPECT_EQ(place->get("old.bin"), "HDbody");

  // Without starting over nothing is cut.
  w = files().openwrite(name("old.bin"));
  ASSERT_TRUE(w);
  write(w.get(), "h");
  EXPECT_TRUE(quarl::closefile(std::move(w)));
  EXPECT_EQ(place->get("old.bin"), "hDbody");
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
  FilePtr w = files().openwrite(name("g.z"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(quarl::samefile(files().id(w.get()), files().id(name("g.z"))));
  EXPECT_FALSE(quarl::samefile(files().id(w.get()), f));
}

TEST_P(FilesContract, ARemovedFileIsGoneEvenForItsOpenWriter) {
  place->put("x.bin", "x");
  FilePtr w = files().openwrite(name("x.bin"));
  ASSERT_TRUE(w);
  quarl::FileId old = files().id(w.get());
  files().remove(name("x.bin"));
  EXPECT_FALSE(files().openread(name("x.bin")));
  EXPECT_FALSE(files().id(name("x.bin")).exists);
  write(w.get(), "late");
  ASSERT_EQ(std::fflush(w.get()), 0);
  EXPECT_EQ(place->get("x.bin"), std::nullopt);

  // A new file by that name, while the old one is still open.
  bool created = false;
  FilePtr again = files().openwrite(name("x.bin"), &created);
  ASSERT_TRUE(again);
  EXPECT_TRUE(created);
  EXPECT_FALSE(quarl::samefile(files().id(again.get()), old));
  w.reset();
  EXPECT_EQ(place->get("x.bin"), "");
}

// An AMSDOS header: room kept at the start, the body, then back to 0 to
// write the header over the room.
TEST_P(FilesContract, SeekingBackOverwritesTheHead) {
  FilePtr w = files().openwrite(name("disc.bin"));
  ASSERT_TRUE(w);
  write(w.get(), std::string(69, '\0'));
  write(w.get(), "BODY");
  ASSERT_EQ(std::fseek(w.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(std::ftell(w.get()), 0);
  write(w.get(), std::string(69, 'H'));
  EXPECT_EQ(std::ftell(w.get()), 69);
  ASSERT_EQ(std::fseek(w.get(), 0, SEEK_END), 0);
  EXPECT_EQ(std::ftell(w.get()), 73);
  write(w.get(), "!");
  EXPECT_EQ(std::fflush(w.get()), 0);
  EXPECT_FALSE(std::ferror(w.get()));
  w.reset();
  EXPECT_EQ(place->get("disc.bin"), std::string(69, 'H') + "BODY!");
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
    FilePtr w = files().openwrite(name(file));
    ASSERT_TRUE(w);
    write(w.get(), "ab");
    ASSERT_EQ(std::fseek(w.get(), c.offset, c.whence), 0);
    write(w.get(), "z");
    w.reset();
    EXPECT_EQ(place->get(file), std::string("ab\0\0\0z", 6));
  }
}

// A scratch file reads back what was written, across its blocks of
// memory, with a gap left by a seek past the end read as zeros and an
// overwrite seen.
void scratchroundtrip(Files& files, std::size_t size) {
  FilePtr f = files.openscratch();
  ASSERT_TRUE(f);
  std::string want;
  for (std::size_t i = 0; want.size() < size; ++i) want += "line " + std::to_string(i) + "\n";
  for (std::size_t at = 0; at < want.size(); at += 1000) write(f.get(), want.substr(at, 1000));
  ASSERT_EQ(std::fseek(f.get(), 3, SEEK_END), 0);
  write(f.get(), "z");
  want += std::string(3, '\0') + "z";
  ASSERT_EQ(std::fseek(f.get(), 70000, SEEK_SET), 0);
  write(f.get(), "OVER");
  want.replace(70000, 4, "OVER");
  ASSERT_EQ(std::fseek(f.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(readall(f.get()), want);
}

TEST_P(FilesContract, AScratchFileReadsBackWhatWasWritten) { scratchroundtrip(files(), 200000); }

// Past its size in memory the host's scratch file moves to a temporary
// file, with what it held and its position.
TEST(HostFiles, AScratchFileThatOutgrowsMemoryKeepsEveryByte) {
  quarl::HostFiles host;
  scratchroundtrip(host, quarl::HostFiles::kScratchInMemory + 100000);
}

INSTANTIATE_TEST_SUITE_P(Files, FilesContract, ::testing::Values("host", "memory"),
                         [](const auto& info) { return std::string(info.param); });

TEST(MemoryFiles, ATextReaderReadsAMemoryFileLikeAHostFile) {
  MemoryFiles m;
  m.put("src\\main.z", "ld a,b\r\nnop\r\x1A" "after the end\r\n");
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

TEST(MemoryFiles, AReaderSeesTheFileAsItWasWhenOpened) {
  MemoryFiles m;
  m.put("f.z", "old");
  FilePtr w = m.openwrite("f.z");
  FilePtr r = m.openread("f.z");
  ASSERT_TRUE(w && r);
  ASSERT_TRUE(m.startover(w));
  write(w.get(), "NEW!");
  ASSERT_EQ(std::fflush(w.get()), 0);
  EXPECT_EQ(*m.get("f.z"), "NEW!");
  EXPECT_EQ(readall(r.get()), "old");
  EXPECT_FALSE(m.startover(r));  // a reader cannot start the file over
}

TEST(MemoryFiles, StreamsFromElsewhereHaveNoIdentityHere) {
  MemoryFiles m, other;
  m.put("a.z", "a");
  other.put("a.z", "a");
  FilePtr theirs = other.openread("a.z");
  ASSERT_TRUE(theirs);
  quarltest::Capture captured;  // a memory stream of stdio's own
  for (std::FILE* f : {stdout, captured.stream(), theirs.get()}) {
    EXPECT_FALSE(m.id(f).exists);
    FilePtr borrowed(f);
    EXPECT_FALSE(m.startover(borrowed));
    (void)borrowed.release();
  }
  EXPECT_EQ(*m.get("a.z"), "a");
}

TEST(MemoryFiles, AStreamOutlivingItsFilesIsCutLooseSafely) {
  auto m = std::make_unique<MemoryFiles>();
  FilePtr w = m->openwrite("out.bin");
  FilePtr early = m->openwrite("in.z");
  ASSERT_TRUE(w && early);
  early.reset();  // closed before, the other after the end of its files
  m.reset();
  write(w.get(), "still fine");
  EXPECT_EQ(std::fflush(w.get()), 0);
  w.reset();
}

TEST(HostFiles, AFileThatOpensButCannotBeReadIsRefused) {
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP();
  EXPECT_FALSE(quarl::hostfiles().openread("/proc/self/mem"));
}

}  // namespace
