// The host's file system as the assembler sees it: DOS-style names and
// DOS text mode on top of the host's stdio (POSIX or Windows).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quarl {

// Names are written DOS style, with '\' between directories. The host's
// name has '/' in its place, which POSIX needs and Windows takes as well
// (and which make reads back unquoted); messages keep the name as written.
std::string hostname(std::string_view name);

// '/' becomes '\' in names written in a source.
void slashfix(std::string& name);

// True for both separators: a name typed on a POSIX shell may use '/'.
constexpr bool isdirsep(char c) { return c == '\\' || c == '/'; }

// A name that no directory is put in front of: one from the root, or one
// on a DOS drive ("c:x.z" too: the drive, not a directory, places it).
bool isabsolute(std::string_view name);

// name in directory dir, with '\' between them; name alone when dir is
// empty (the working directory).
std::string indir(std::string_view dir, std::string_view name);

// Closes a stream as fclose does; a stream of openbytes() first hands its
// StreamBytes what was written, where the host keeps it apart from them.
int closestream(std::FILE* f);

// Closes a stream.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) closestream(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes f; false when a write or the close failed.
bool closefile(FilePtr f);

// Bytes that this program holds itself (a file in memory), to be read and
// written through stdio like any file. The stream owns them and destroys
// them when it is closed.
class StreamBytes {
 public:
  virtual ~StreamBytes() = default;
  // As read(2): how many bytes, 0 at the end.
  virtual std::size_t read(char* buf, std::size_t size) = 0;
  // All of buf, or 0 with errno set.
  virtual std::size_t write(const char* buf, std::size_t size) = 0;
  // As lseek(2): the new place, or -1 with errno set.
  virtual long long seek(long long offset, int whence) = 0;
};

// A stdio stream over bytes, opened with fopen's mode ("rb", "wb", "w+b");
// null when the host cannot make one (bytes is then destroyed). Where the C
// library hooks a stream to them (fopencookie, funopen) each read and write
// reaches them at once. Windows has no such hook: the stream is a temporary
// file that starts with their bytes and hands them every byte when it is
// closed (closestream), so what was written reaches them only then.
FilePtr openbytes(std::unique_ptr<StreamBytes> bytes, const char* mode);

// Has f pass bytes as they are, where the host's stdio would turn CR LF
// into LF or stop at Ctrl-Z on its own (the standard streams of Windows):
// for a reader that does its own DOS text handling. False when it cannot.
bool setbinary(std::FILE* f);

// Opens a file for reading, in binary, without waiting: only a file that
// can be read again from its start is an input (every input is read once a
// pass). A regular file, a block device or a character device that seeks
// (/dev/null, /dev/zero) is opened; a FIFO, a socket, a terminal or a
// directory is refused (null), a FIFO without waiting for a writer. A pipe
// named through /dev/fd is a FIFO too: pass 2 would find it empty.
FilePtr openinput(std::string_view name);

// Makes sure descriptors 0, 1 and 2 are open before the run opens any
// file, so that no file takes a standard stream's number and no message
// lands in it. One that is closed is opened on /dev/null for reading only:
// a write to it still fails, as it did on the closed descriptor, so output
// lost there is still reported. False when /dev/null cannot be opened.
bool openstdstreams();

// Identity of an existing regular file, to tell two names for one file;
// and, for an identity taken from a name, the place the name leads to (its
// directory's real path and its last part, links followed), which tells
// two names for one output that does not exist yet.
// A dev of kAnyDevice is a device (volume) not known, which matches any:
// Wine knows no volume for the standard streams a Linux shell hands a
// Windows program, though it knows their files' numbers. No POSIX file
// system has device number 0 and no Windows volume serial number 0.
constexpr unsigned long long kAnyDevice = 0;
struct FileId {
  bool exists = false;
  unsigned long long dev = 0, ino = 0;
  std::string place;
  bool operator==(const FileId&) const = default;
};
FileId fileid(std::string_view name);
FileId fileid(std::FILE* f);

// The working directory, by its absolute name; "." when it cannot be had.
std::string workingdir();

// A host path's directory ("." when it names none, "/" for the root's
// files) and its last part; name in the directory of path.
std::string dirof(const std::string& path);
std::string baseof(const std::string& path);
std::string beside(const std::string& path, std::string_view name);

// The file a chain of symbolic links leads to (a host path); path itself
// when it is no link.
std::string followlinks(std::string path);

// The place of a host path (see FileId).
std::string placeof(const std::string& path);

// True when both name the same existing regular file, or lead to the same
// place.
bool samefile(const FileId& a, const FileId& b);

// True when a writer can go back in f and write over what it wrote there:
// f seeks and does not only append (standard output opened with >>).
bool canrewrite(std::FILE* f);

// True when two streams write to one file, pipe or terminal (as standard
// output and standard error do when a person or a log sees both).
bool sameoutput(std::FILE* a, std::FILE* b);

// Reads a file the way DOS text mode does: a CR right before an LF is
// dropped (also when the pair straddles two buffer fills), and a Ctrl-Z
// byte ends the file. Everything else passes as bytes 0..255; -1 is the end.
// A read that fails is never an end: open() fails when the first read
// does (a directory, say), and a later failure calls the failure handler.
class TextReader {
 public:
  // Small, so that a run touches few fresh pages for it: on a virtual
  // machine the first touch of a page can cost more than a dozen reads.
  static constexpr std::size_t kBufferSize = 16 * 1024;

  bool open(std::string_view name);
  // An already opened stream, read from where it stands; refused (and
  // closed) like a name that cannot be read.
  bool open(FilePtr f);
  void close();
  bool isopen() const { return file_ != nullptr; }
  std::FILE* stream() const { return file_.get(); }

  // Called when a read fails after open() succeeded; it is expected not to
  // return. Without one, or when it returns, get() gives -1 from then on.
  void onfailure(std::function<void()> handler) { onfailure_ = std::move(handler); }
  bool failed() const { return failed_; }

  // Back to the first byte, with the buffer and the end state reset.
  void rewind();

  // At the first byte: a UTF-8 byte-order mark (EF BB BF) that some editors
  // put there says how the text is encoded and is no text itself, so it is
  // passed over. Anything else there stays to be read.
  void skipbom();

  // The next byte when it is buffered and needs no text-mode handling (the
  // reader's fast path), then skip() takes it; -2 otherwise.
  int peekplain() const {
    if (pos_ == len_) return -2;
    int c = buf_[pos_];
    return c == kCtrlZ || c == '\r' ? -2 : c;
  }
  void skip() { ++pos_; }

  // The bytes buffered after the read position, raw: a caller may take
  // from the front those that need no text-mode handling (no carriage
  // return, no Ctrl-Z) and skip(n) past them.
  std::span<const unsigned char> buffered() const { return {buf_.get() + pos_, len_ - pos_}; }
  void skip(std::size_t n) { pos_ += n; }

  int get() {
    if (pos_ == len_ && !fill()) return -1;
    int c = buf_[pos_++];
    if (c == kCtrlZ) return stop();
    if (c == '\r') return crlf();
    return c;
  }

 private:
  static constexpr int kCtrlZ = 0x1A;
  bool load();
  bool fill();
  int stop();
  int crlf();

  FilePtr file_;
  std::unique_ptr<unsigned char[]> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::function<void()> onfailure_;
};

}  // namespace quarl
