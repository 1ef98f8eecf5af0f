// The Windows host's outputs (see hostfile_win.cpp); OutputFile itself is
// outfile.cpp.
#include "platform/outfile.h"

#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/winhost.h"

namespace quarl {

namespace {


// Marks the file of h to be removed when its last handle closes (on), or
// takes the mark back (off). A run killed at any instant then leaves no
// temporary file behind, as the unnamed files of Linux do.
bool removeonclose(HANDLE h, bool on) {
  FILE_DISPOSITION_INFO d{};
  d.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d) != 0;
}

// A name beside path that no file has yet, for attempt n.
std::string tempname(const std::string& path, unsigned n) {
  std::string name = ".";
  name += baseof(path);
  name += '.';
  name += std::to_string(GetCurrentProcessId());
  name += '-';
  name += std::to_string(n);
  name += ".tmp";
  return beside(path, name);
}

// FileRenameInfoEx, which the headers name only for a newer Windows than
// the program needs.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames the file of h (named from) over to, in one step. Windows 10 on
// NTFS does it as POSIX does, over a file that others hold open (when they
// let it be deleted, as this program's inputs do): their handles keep the
// older file. Elsewhere (older systems, other file systems, Wine) a rename
// over an open file is refused, however it was shared: another run that
// has just put its own file there holds it open until it closes it, and a
// run that is starting opens it to learn its identity. Such a refusal is
// tried again for a while (a run lasts milliseconds) before it counts.
bool renameover(HANDLE h, const std::wstring& from, const std::wstring& to) {
  const DWORD n = GetFullPathNameW(to.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  if (n != 0 && GetFullPathNameW(to.c_str(), n, full.data(), nullptr) == n - 1) {
    full.resize(n - 1);
    const std::size_t bytes = full.size() * sizeof(wchar_t);
    std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
    // Flags shares its place with ReplaceIfExists, which older headers name.
    const DWORD flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    std::memcpy(buf.data(), &flags, sizeof flags);
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, full.data(), bytes);
    if (SetFileInformationByHandle(h, kFileRenameInfoEx, info, static_cast<DWORD>(buf.size())))
      return true;
  }
  constexpr int kTries = 100;
  constexpr DWORD kPauseMs = 10;
  for (int i = 0;; ++i) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD why = GetLastError();
    if (i == kTries || (why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION))
      return false;
    Sleep(kPauseMs);
  }
}

// A temporary file beside the name, marked to go when the run ends
// (marked: where the file system took the mark), renamed over the name
// when committed.
class TempPlace final : public OutputFile::Place {
 public:
  TempPlace(std::string temp, std::string path, DWORD attributes, bool marked)
      : temp_(std::move(temp)), path_(std::move(path)), attributes_(attributes), marked_(marked) {}
  ~TempPlace() override { discard(); }
  bool replace(std::FILE* f) override {
    HANDLE h = handleof(f);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The older file's attributes (hidden, system) stay with the name.
    if (attributes_ != 0) {
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = attributes_;
      if (!SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) return false;
    }
    if (marked_ && !removeonclose(h, false)) return false;
    if (!renameover(h, widen(temp_), widen(path_))) {
      if (marked_) removeonclose(h, true);
      return false;
    }
    temp_.clear();
    return true;
  }
  void discard() noexcept override {
    if (temp_.empty()) return;
    // Open still, it goes when the stream is closed.
    DeleteFileW(widen(temp_).c_str());
    temp_.clear();
  }

 private:
  std::string temp_, path_;
  DWORD attributes_;
  bool marked_;
};


// A file whose directory takes no new name but which may be written
// itself: the bytes wait in a temporary file elsewhere and are copied over
// the file when committed.
class CopyPlace final : public OutputFile::Place {
 public:
  explicit CopyPlace(std::string path) : path_(std::move(path)) {}
  bool replace(std::FILE* f) override {
    // Read back as the bytes the text mode wrote.
    if (std::fseek(f, 0, SEEK_SET) != 0 || _setmode(_fileno(f), _O_BINARY) == -1) return false;
    HANDLE h = CreateFileW(widen(path_).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    char buf[16 * 1024];
    for (std::size_t n; ok && (n = std::fread(buf, 1, sizeof buf, f)) != 0;)
      ok = writeall(h, buf, n);
    if (std::ferror(f)) ok = false;
    if (!CloseHandle(h)) ok = false;
    return ok;
  }

 private:
  std::string path_;
};

}  // namespace

// unnamed makes no difference here: the temporary file has a name, which
// goes with the run however it ends.
OutputFile createoutput(std::string_view name, bool, bool text) {
  const std::string path = hostname(name);
  if (path.empty() || path.back() == '/') return {};
  const int lines = text ? _O_TEXT : _O_BINARY;
  // What the name leads to now, opened to be written: a device, a pipe or
  // the console is written in place; a directory or a file this user may
  // not write (read-only) is refused, though its directory would take a
  // new one; a name whose directory is missing is refused.
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  bool existed = false;
  if (h != INVALID_HANDLE_VALUE) {
    if (GetFileType(h) != FILE_TYPE_DISK)
      return OutputFile(streamofhandle(h, _O_WRONLY | lines, text ? "wt" : "wb"), nullptr,
                        FileId{});
    CloseHandle(h);
    existed = true;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return {};
  }
  FileId target = existed ? fileid(path) : FileId{};
  target.place = placeof(path);
  DWORD attributes = existed ? GetFileAttributesW(widen(path).c_str()) : 0;
  if (attributes == INVALID_FILE_ATTRIBUTES) attributes = 0;
  attributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const char* mode = text ? "w+t" : "w+b";

  for (unsigned n = 0; n < 100; ++n) {
    std::string temp = tempname(path, n);
    HANDLE t = CreateFileW(widen(temp).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (t == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (t == INVALID_HANDLE_VALUE) break;
    // Without the mark (a file system that cannot take it), the file still
    // goes when the run gives the output up.
    const bool marked = removeonclose(t, true);
    auto place = std::make_unique<TempPlace>(temp, path, attributes, marked);
    FilePtr f = streamofhandle(t, _O_RDWR | lines, mode);
    if (!f) return {};
    return OutputFile(std::move(f), std::move(place), std::move(target));
  }
  // The directory takes no new name: a file there that may be written is
  // written over in place at the end.
  if (!existed) return {};
  FilePtr scratch(std::tmpfile());
  if (!scratch || _setmode(_fileno(scratch.get()), lines) == -1) return {};
  return OutputFile(std::move(scratch), std::make_unique<CopyPlace>(path), std::move(target));
}

}  // namespace quarl
