// An output file of a run: written aside and given its name whole, in one
// step, when the run has written it, so that a run killed at any instant
// leaves the name with its older file or with the complete new one, never
// a mix of both.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/hostfile.h"

namespace quarl {

class OutputFile {
 public:
  // How the name gets the bytes written aside; each file system has its
  // own. Null for an output written in place (a device, a pipe, a
  // standard stream).
  class Place {
   public:
    virtual ~Place() = default;
    // f holds every byte, flushed and still open: the name gets them.
    // False when it cannot; the name then keeps what it held.
    virtual bool replace(std::FILE* f) = 0;
    // The run gives up on the output: nothing of it is to stay.
    virtual void discard() noexcept {}
  };

  OutputFile() = default;
  // target: the file the name leads to now (exists false when none), by
  // which an output is told from the run's inputs.
  OutputFile(FilePtr f, std::unique_ptr<Place> place, FileId target);
  // A stream the run does not own (standard output): written in place and
  // flushed, never closed.
  static OutputFile borrowed(std::FILE* f, FileId target);

  OutputFile(OutputFile&&) noexcept = default;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile() { discard(); }

  explicit operator bool() const { return stream() != nullptr; }
  std::FILE* stream() const { return borrowed_ ? borrowed_ : file_.get(); }
  const FileId& target() const { return target_; }
  // Written aside, so nothing reaches the name before commit().
  bool aside() const { return place_ != nullptr; }

  // The name gets what was written, and the stream is closed. False when a
  // write, the replacement or the close failed; when a write failed the
  // name keeps what it held.
  bool commit();
  // The stream is closed and the name keeps what it held (an output
  // written in place keeps what reached it).
  void discard() noexcept;

 private:
  FilePtr file_;
  std::FILE* borrowed_ = nullptr;
  std::unique_ptr<Place> place_;
  FileId target_;
};

// The host's output file for a name written DOS style. text: each '\n'
// written ends a line as the host's text files do (CR LF on Windows; the
// same byte elsewhere). A regular file (or
// a name that leads to none yet, or a symbolic link to either) is written
// to a temporary file in its directory, which replaces the name when
// committed and keeps the older file's permission bits; a device, a FIFO
// or a terminal is written in place. Empty when the name cannot be
// written: a directory, a missing directory, an older file this user may
// not write. unnamed: the temporary file has no name until it is
// committed, where the file system allows it; otherwise it has a hidden
// name beside the output's, removed when a signal ends the run.
// On Windows the temporary file is hidden and marked to go when the run
// ends in any way until it is committed.
OutputFile createoutput(std::string_view name, bool unnamed = true, bool text = false);

}  // namespace quarl
