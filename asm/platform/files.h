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

#include "platform/hostfile.h"

namespace quarl {

// The files of a run, by the names the command line and the source give.
class Files {
 public:
  virtual ~Files() = default;
  // For reading, in binary; null when it cannot be opened or read (absent,
  // a directory, no permission, a FIFO or anything else that cannot be
  // read again from its start).
  virtual FilePtr openread(std::string_view name) = 0;
  // For writing without emptying it; created when absent (*created says
  // whether this call made it).
  virtual FilePtr openwrite(std::string_view name, bool* created = nullptr) = 0;
  // A file with no name, for writing and reading back; it goes when it is
  // closed. Null when none can be made.
  virtual FilePtr openscratch() = 0;
  // A file opened by openwrite, before anything was written to it, is to
  // hold only what is written from now on: it is cut where the stream
  // stands when it is closed (see startoverfile). Devices and pipes are
  // written as they are; false on failure.
  virtual bool startover(FilePtr& f) = 0;
  virtual void remove(std::string_view name) = 0;
  // Identity of an existing regular file, to tell two names (or a name and
  // an open stream) for one file.
  virtual FileId id(std::string_view name) = 0;
  virtual FileId id(std::FILE* f) = 0;
};

// The host's file system, names written DOS style (see hostname()).
class HostFiles final : public Files {
 public:
  // A scratch file stays in memory up to this size, then moves to an
  // unnamed temporary file: the usual output costs no file, a huge one no
  // memory.
  static constexpr std::size_t kScratchInMemory = 8 << 20;

  FilePtr openread(std::string_view name) override;
  FilePtr openwrite(std::string_view name, bool* created = nullptr) override;
  FilePtr openscratch() override;
  bool startover(FilePtr& f) override;
  void remove(std::string_view name) override;
  FileId id(std::string_view name) override;
  FileId id(std::FILE* f) override;
};

// Files held in memory, by name; '\' and '/' are the same separator and
// names are otherwise taken as they are. Directories are only implied: a
// name that other names lie under ("inc" for "inc/a.z") cannot be opened.
//
// A reader sees the bytes the file held when it was opened; writes made
// later through another stream do not show in it. A writer writes into the
// file itself: get() shows its bytes once the stream is flushed or closed.
// A removed file lives on for the streams still open on it, as on POSIX.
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

  FilePtr openread(std::string_view name) override;
  FilePtr openwrite(std::string_view name, bool* created = nullptr) override;
  FilePtr openscratch() override;
  // Only a stream opened by openwrite here can start over.
  bool startover(FilePtr& f) override;
  void remove(std::string_view name) override;
  FileId id(std::string_view name) override;
  // Streams not opened here (stdout, a host file) have no identity here.
  FileId id(std::FILE* f) override;

 private:
  struct Node;
  struct Cookie;
  std::shared_ptr<Node> find(std::string_view name) const;
  // For reading, writing, or both (a scratch file).
  FilePtr open(std::shared_ptr<Node> node, bool read, bool write);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<std::FILE*, Cookie*> streams_;
  unsigned long long nextino_ = 1;
};

// The host files, for a run that names none.
Files& hostfiles();

}  // namespace quarl
