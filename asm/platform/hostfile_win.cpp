// The host's files on Windows (MinGW-w64's C runtime over Win32): what
// hostfile.h declares for one host, with createoutput in outfile_win.cpp.
//
// Names reach Win32 through its wide calls, converted from the ANSI code
// page in which the C runtime hands over the command line; a program whose
// manifest makes that code page UTF-8 gets UTF-8 names the same way.
#include "platform/hostfile.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/winhost.h"

namespace quarl {

std::wstring widen(std::string_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  int n = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), n);
  return wide;
}

std::string narrow(std::wstring_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  int n = WideCharToMultiByte(CP_ACP, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, name.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

FilePtr streamofhandle(HANDLE h, int flags, const char* mode) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, mode);
  if (!f) _close(fd);
  return FilePtr(f);
}

HANDLE handleof(std::FILE* f) {
  const int fd = f ? _fileno(f) : -1;
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

namespace {

constexpr std::size_t kStderrBuffer = 4096;
constexpr DWORD kWritePart = DWORD{1} << 30;  // the most one WriteFile is given

// The identity of an open disk file; exists is false for anything else
// (a device, a pipe, the console, a directory). FileIdInfo has the 128-bit
// identities of ReFS, and answers for a handle opened only to write (a
// standard stream redirected to a file), where GetFileInformationByHandle,
// the way of older systems, may not.
FileId idofhandle(HANDLE h) {
  FileId id;
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return id;
  FILE_ID_INFO info;
  FILE_STANDARD_INFO standard;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &info, sizeof info) &&
      GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
    unsigned long long low = 0, high = 0;
    std::memcpy(&low, info.FileId.Identifier, sizeof low);
    std::memcpy(&high, info.FileId.Identifier + sizeof low, sizeof high);
    id.exists = !standard.Directory;
    id.dev = info.VolumeSerialNumber;
    id.ino = low ^ high;  // NTFS uses the low half only
    return id;
  }
  BY_HANDLE_FILE_INFORMATION old;
  if (!GetFileInformationByHandle(h, &old)) return id;
  id.exists = (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  id.dev = old.dwVolumeSerialNumber;
  id.ino = (static_cast<unsigned long long>(old.nFileIndexHigh) << 32) | old.nFileIndexLow;
  return id;
}

}  // namespace

FilePtr openinput(std::string_view name) {
  // Only a disk file can be read again from its start: a device (CON,
  // NUL, a serial line) or a named pipe is refused, and a directory does
  // not open without backup semantics.
  HANDLE h = CreateFileW(widen(hostname(name)).c_str(), GENERIC_READ, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return nullptr;
  }
  return streamofhandle(h, _O_RDONLY | _O_BINARY, "rb");
}

// The C runtime keeps descriptors 0 to 2 for the standard streams whether
// or not the process was given handles for them, so no file takes their
// numbers; a write to one that has no handle fails, and is reported.
// Standard error gets a buffer of its own: Microsoft's runtime writes an
// unbuffered stream a character at a time, a system call each, which a run
// with many messages pays for in seconds. Each message is flushed whole by
// its writer (diagnostics/errors.cpp), so none waits there.
bool openstdstreams() { return std::setvbuf(stderr, nullptr, _IOFBF, kStderrBuffer) == 0; }

bool setbinary(std::FILE* f) { return f && _setmode(_fileno(f), _O_BINARY) != -1; }

namespace {

// The streams of openbytes() that are open, with the bytes each stands
// for. The C runtime keeps a stream's own state in its FILE; it has no
// room for ours, so this table does, process-wide as the runtime's streams
// are, for as long as the stream is open.
struct HeldBytes {
  std::unique_ptr<StreamBytes> bytes;
  bool writes = false;
};
class HeldStreams {
 public:
  void add(std::FILE* f, HeldBytes held) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_[f] = std::move(held);
  }
  // The entry of f, taken out of the table; empty bytes when f has none.
  HeldBytes take(std::FILE* f) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find(f);
    if (it == held_.end()) return {};
    HeldBytes held = std::move(it->second);
    held_.erase(it);
    return held;
  }

 private:
  std::mutex mutex_;
  std::map<std::FILE*, HeldBytes> held_;
};

HeldStreams& heldstreams() {
  static HeldStreams held;
  return held;
}

// A temporary file that is gone when its last handle closes, however the
// process ends; marked temporary, it stays in the cache where it can.
HANDLE scratchhandle() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH || GetTempFileNameW(dir, L"qrl", 0, path) == 0)
    return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, TRUNCATE_EXISTING,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) DeleteFileW(path);
  return h;
}


}  // namespace

bool writeall(HANDLE h, const char* p, std::size_t n) {
  while (n > 0) {
    const DWORD part = n > kWritePart ? kWritePart : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!WriteFile(h, p, part, &done, nullptr) || done == 0) return false;
    p += done;
    n -= done;
  }
  return true;
}

FilePtr openbytes(std::unique_ptr<StreamBytes> bytes, const char* mode) {
  const bool reads = mode[0] == 'r' || std::strchr(mode, '+');
  const bool writes = mode[0] != 'r' || std::strchr(mode, '+');
  HANDLE h = scratchhandle();
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // The stream starts with what the bytes hold, read from their start.
  bool ok = bytes->seek(0, SEEK_SET) == 0;
  char buf[16 * 1024];
  for (std::size_t n; ok && (n = bytes->read(buf, sizeof buf)) != 0;) ok = writeall(h, buf, n);
  ok = ok && bytes->seek(0, SEEK_SET) == 0 && SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0;
  if (!ok) {
    CloseHandle(h);
    return nullptr;
  }
  const int access = reads && writes ? _O_RDWR : writes ? _O_WRONLY : _O_RDONLY;
  FilePtr f = streamofhandle(h, access | _O_BINARY, mode);
  if (f) heldstreams().add(f.get(), HeldBytes{std::move(bytes), writes});
  return f;
}

int closestream(std::FILE* f) {
  HeldBytes held = heldstreams().take(f);
  bool ok = true;
  if (held.bytes && held.writes) {
    // The file began with the bytes' own and only grew or changed in
    // place, so its whole content written from their start is theirs. It
    // is read through its handle, which reads whatever the stream's mode
    // ("wb" too).
    HANDLE h = handleof(f);
    ok = std::fflush(f) == 0 && !std::ferror(f) && h != INVALID_HANDLE_VALUE &&
         SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 && held.bytes->seek(0, SEEK_SET) == 0;
    char buf[16 * 1024];
    for (DWORD n = 0; ok; ok = held.bytes->write(buf, n) == n) {
      if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) ok = false;
      if (n == 0) break;
    }
  }
  const int closed = std::fclose(f);
  return ok ? closed : EOF;
}

FileId fileid(std::string_view name) {
  const std::string path = hostname(name);
  FileId id;
  // No access asked: the identity of anything, a directory too.
  HANDLE h = CreateFileW(widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool found = h != INVALID_HANDLE_VALUE;
  if (found) {
    id = idofhandle(h);
    CloseHandle(h);
  }
  // Only a file that a run may replace has a place: devices are shared.
  if (!found || id.exists) id.place = placeof(path);
  return id;
}

FileId fileid(std::FILE* f) { return idofhandle(handleof(f)); }

std::string followlinks(std::string path) {
  // Windows opens and replaces a link's target itself.
  return path;
}

namespace {

// Where a host path's last part starts: after the last '/' or '\', or
// after a drive's colon ("c:x.z").
std::size_t lastpart(const std::string& path) {
  std::size_t at = path.find_last_of("/\\");
  if (at != std::string::npos) return at + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

}  // namespace

std::string dirof(const std::string& path) {
  const std::size_t part = lastpart(path);
  if (part == 0) return ".";
  std::string dir = path.substr(0, part);
  // "c:" (the drive's working directory) and "/" or "c:/" (a root) stay
  // as they are; "d/" is "d".
  const bool root = part == 1 || (part == 3 && path[1] == ':');
  if (isdirsep(dir.back()) && !root) dir.pop_back();
  return dir;
}

std::string baseof(const std::string& path) { return path.substr(lastpart(path)); }

std::string beside(const std::string& path, std::string_view name) {
  std::string out = path.substr(0, lastpart(path));
  out += name;
  return out;
}

std::string placeof(const std::string& path) {
  // The full path, in one case: Windows names differ only in case for the
  // same file.
  const std::wstring wide = widen(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  // Upper case by the invariant locale (kernel32: no other DLL to import).
  std::wstring upper(n, L'\0');
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(n), upper.data(),
                   static_cast<int>(n)) == static_cast<int>(n))
    full = std::move(upper);
  for (wchar_t& c : full)
    if (c == L'\\') c = L'/';
  return narrow(full);
}

bool canrewrite(std::FILE* f) {
  // A file opened to append by another program is positioned at its end,
  // not appended to by the system: any disk file can be gone back in.
  return f && std::ftell(f) >= 0 && GetFileType(handleof(f)) == FILE_TYPE_DISK;
}

bool sameoutput(std::FILE* a, std::FILE* b) {
  HANDLE ha = handleof(a), hb = handleof(b);
  if (ha == INVALID_HANDLE_VALUE || hb == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(ha);
  if (type != GetFileType(hb)) return false;
  // Two handles on one pipe or one console cannot be told from two on
  // different ones: taken as the same, which costs a flush a line.
  if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) return true;
  const FileId ia = idofhandle(ha), ib = idofhandle(hb);
  return ia.exists && ib.exists && ia.dev == ib.dev && ia.ino == ib.ino;
}

}  // namespace quarl
