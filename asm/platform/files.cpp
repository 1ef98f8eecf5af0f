#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

namespace quarl {

FilePtr HostFiles::openread(std::string_view name) {
  // Never a directory (some systems read one as bytes), a FIFO or a
  // terminal: see openinput().
  FilePtr f = openinput(name);
  if (!f) return nullptr;
  // One byte now, so that a file that opens but cannot be read is refused
  // here, like one that cannot be opened.
  int c = std::getc(f.get());
  if (c == EOF) {
    if (std::ferror(f.get())) return nullptr;
    std::clearerr(f.get());
  } else {
    std::ungetc(c, f.get());
  }
  return f;
}

OutputFile HostFiles::create(std::string_view name) { return createoutput(name); }
OutputFile HostFiles::createtext(std::string_view name) { return createoutput(name, true, true); }

namespace {

// The seek of a memory stream of size bytes standing at pos, as lseek would
// make it: pos moves to the new place, which is returned; -1 with errno for
// a place before the start or past what an offset can hold.
long long seekwithin(std::size_t& pos, std::size_t size, long long off, int whence) {
  long long base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<long long>(pos); break;
    case SEEK_END: base = static_cast<long long>(size); break;
    default: errno = EINVAL; return -1;
  }
  if (off > 0 && base > std::numeric_limits<long long>::max() - off) {
    errno = EOVERFLOW;
    return -1;
  }
  if (base + off < 0) {
    errno = EINVAL;
    return -1;
  }
  pos = static_cast<std::size_t>(base + off);
  return base + off;
}

}  // namespace

FileId HostFiles::id(std::string_view name) { return fileid(name); }
FileId HostFiles::id(std::FILE* f) { return fileid(f); }

Files& hostfiles() {
  static HostFiles files;
  return files;
}

namespace {

// The device number of every memory file, so that a memory file never
// matches a host file by chance ("QRLM").
constexpr unsigned long long kMemoryDev = 0x51524C4DULL;

std::string key(std::string_view name) {
  std::string k(name);
  std::replace(k.begin(), k.end(), '\\', '/');
  return k;
}

// True when some file lies under k as under a directory.
template <class Map>
bool isdir(const Map& files, const std::string& k) {
  std::string prefix = k + '/';
  auto it = files.lower_bound(prefix);
  return it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

struct MemoryFiles::Node {
  std::string bytes;
  unsigned long long ino = 0;
};

// What a stream holds. It keeps its file alive through a removal and
// through the end of its MemoryFiles; owner is null once cut loose.
struct MemoryFiles::Cookie final : StreamBytes {
  MemoryFiles* owner = nullptr;
  std::FILE* file = nullptr;
  std::shared_ptr<Node> node;
  bool writer = false;  // writes to the file itself
  std::string snapshot;  // what a reader reads
  std::size_t pos = 0;

  const std::string& bytes() const { return writer ? node->bytes : snapshot; }

  // The stream is closed.
  ~Cookie() override {
    if (owner) owner->streams_.erase(file);
  }

  std::size_t read(char* buf, std::size_t size) override {
    const std::string& b = bytes();
    if (pos >= b.size()) return 0;
    std::size_t n = std::min(size, b.size() - pos);
    b.copy(buf, n, pos);
    pos += n;
    return n;
  }

  // Past the end the gap is zero-filled, as a host file reads after a seek
  // past its end. Returns 0 (stdio's error) when memory runs out.
  std::size_t write(const char* buf, std::size_t size) override {
    std::string& b = node->bytes;
    try {
      if (pos > b.size()) b.resize(pos, '\0');
      b.replace(pos, std::min(size, b.size() - pos), buf, size);
    } catch (const std::exception&) {
      errno = EFBIG;
      return 0;
    }
    pos += size;
    return size;
  }

  long long seek(long long offset, int whence) override {
    return seekwithin(pos, bytes().size(), offset, whence);
  }
};

MemoryFiles::~MemoryFiles() {
  *self_ = nullptr;
  for (auto& [file, cookie] : streams_) cookie->owner = nullptr;
}

std::shared_ptr<MemoryFiles::Node> MemoryFiles::find(std::string_view name) const {
  auto it = files_.find(key(name));
  return it == files_.end() ? nullptr : it->second;
}

void MemoryFiles::put(std::string_view name, std::string bytes) {
  std::shared_ptr<Node>& node = files_[key(name)];
  if (!node) {
    node = std::make_shared<Node>();
    node->ino = nextino_++;
  }
  node->bytes = std::move(bytes);
}

const std::string* MemoryFiles::get(std::string_view name) const {
  std::shared_ptr<Node> node = find(name);
  return node ? &node->bytes : nullptr;
}

std::vector<std::string> MemoryFiles::names() const {
  std::vector<std::string> all;
  for (const auto& [name, node] : files_) all.push_back(name);
  return all;
}

FilePtr MemoryFiles::open(std::shared_ptr<Node> node, bool read, bool write) {
  auto bytes = std::make_unique<Cookie>();
  Cookie* k = bytes.get();
  k->writer = write;
  if (!write) k->snapshot = node->bytes;
  k->node = std::move(node);
  FilePtr f = openbytes(std::move(bytes), !write ? "rb" : read ? "w+b" : "wb");
  if (!f) return nullptr;
  // Known to the files only once it is a stream: a failed open destroyed it.
  k->owner = this;
  k->file = f.get();
  streams_[f.get()] = k;
  return f;
}

FilePtr MemoryFiles::openread(std::string_view name) {
  std::shared_ptr<Node> node = find(name);
  return node ? open(std::move(node), true, false) : nullptr;
}

// An output's new file, which takes its name's place when committed.
class MemoryFiles::Place final : public OutputFile::Place {
 public:
  Place(std::shared_ptr<MemoryFiles*> files, std::string key, std::shared_ptr<Node> node)
      : files_(std::move(files)), key_(std::move(key)), node_(std::move(node)) {}
  bool replace(std::FILE*) override {
    MemoryFiles* files = *files_;
    if (!files || isdir(files->files_, key_)) return false;
    files->files_[key_] = node_;
    return true;
  }

 private:
  std::shared_ptr<MemoryFiles*> files_;
  std::string key_;
  std::shared_ptr<Node> node_;
};

OutputFile MemoryFiles::create(std::string_view name) {
  // A name that ends in a separator names a directory, which is not a file.
  if (name.empty() || isdirsep(name.back())) return {};
  std::string k = key(name);
  if (isdir(files_, k)) return {};
  auto node = std::make_shared<Node>();
  node->ino = nextino_++;
  FilePtr f = open(node, true, true);
  if (!f) return {};
  return OutputFile(std::move(f), std::make_unique<Place>(self_, k, node), id(name));
}

void MemoryFiles::remove(std::string_view name) { files_.erase(key(name)); }

FileId MemoryFiles::id(std::string_view name) {
  FileId id;
  id.place = "memory:" + key(name);
  if (std::shared_ptr<Node> node = find(name)) {
    id.exists = true;
    id.dev = kMemoryDev;
    id.ino = node->ino;
  }
  return id;
}

FileId MemoryFiles::id(std::FILE* f) {
  auto it = streams_.find(f);
  if (it == streams_.end()) return {};
  return FileId{true, kMemoryDev, it->second->node->ino, {}};
}

}  // namespace quarl
