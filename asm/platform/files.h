// The one place through which a run opens files by name: the host's file
// system, or named buffers in memory (for the fuzzer and the unit tests).
// Both hand out std::FILE* streams, so writers, fseek and ferror work the
// same on either.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hostfile.h"
#include "platform/outfile.h"

namespace quarl {

// The files of a run, by the names the command line and the source give.
class Files {
 public:
  virtual ~Files() = default;
  // For reading, in binary; null when it cannot be opened or read (absent,
  // a directory, no permission, a FIFO or anything else that cannot be
  // read again from its start).
  virtual FilePtr openread(std::string_view name) = 0;
  // An output: written aside and given the name by commit() (see
  // OutputFile); empty when the name cannot be written.
  virtual OutputFile create(std::string_view name) = 0;
  // An output of text (a listing, Intel hex, a make rule): on a host whose
  // text files end lines in CR LF, each '\n' written becomes CR LF there.
  // Files that hold no host text files (in memory) take it as create().
  virtual OutputFile createtext(std::string_view name) { return create(name); }
  // Identity of an existing regular file, to tell two names (or a name and
  // an open stream) for one file.
  virtual FileId id(std::string_view name) = 0;
  virtual FileId id(std::FILE* f) = 0;
};

// The host's file system, names written DOS style (see hostname()).
class HostFiles final : public Files {
 public:
  FilePtr openread(std::string_view name) override;
  OutputFile create(std::string_view name) override;
  OutputFile createtext(std::string_view name) override;
  FileId id(std::string_view name) override;
  FileId id(std::FILE* f) override;
};

// Files held in memory, by name; '\' and '/' are the same separator and
// names are otherwise taken as they are. Directories are only implied: a
// name that other names lie under ("inc" for "inc/a.z") cannot be opened.
//
// A reader sees the bytes the file held when it was opened; writes made
// later through another stream do not show in it. An output shows under
// its name once committed. A removed file lives on for the streams still
// open on it, as on POSIX.
//
// Streams should be closed before their MemoryFiles is destroyed; any still
// open then are cut loose from it and stay safe to use and to close.
class MemoryFiles final : public Files {
 public:
  MemoryFiles() = default;
  ~MemoryFiles() override;
  MemoryFiles(const MemoryFiles&) = delete;
  MemoryFiles& operator=(const MemoryFiles&) = delete;

  // Adds a file or replaces what it holds (it stays the same file).
  void put(std::string_view name, std::string bytes);
  // Its bytes now; null when absent. Valid until the next change.
  const std::string* get(std::string_view name) const;
  // Every file's name, sorted, with '/' as the separator.
  std::vector<std::string> names() const;

  FilePtr openread(std::string_view name) override;
  // The new bytes go to a file of no name, which takes the name's place
  // when committed; the file the name held lives on for its readers.
  OutputFile create(std::string_view name) override;
  void remove(std::string_view name);
  FileId id(std::string_view name) override;
  // Streams not opened here (stdout, a host file) have no identity here.
  FileId id(std::FILE* f) override;

 private:
  struct Node;
  struct Cookie;
  class Place;
  std::shared_ptr<Node> find(std::string_view name) const;
  // For reading, writing, or both (a scratch file).
  FilePtr open(std::shared_ptr<Node> node, bool read, bool write);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<std::FILE*, Cookie*> streams_;
  unsigned long long nextino_ = 1;
  // Outlives this object in the places of outputs not yet committed.
  std::shared_ptr<MemoryFiles*> self_ = std::make_shared<MemoryFiles*>(this);
};

// The host files, for a run that names none.
Files& hostfiles();

}  // namespace quarl
