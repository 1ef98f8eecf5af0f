#include "platform/files.h"

#include <sys/types.h>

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

FilePtr HostFiles::openwrite(std::string_view name, bool* created) {
  return openoutput(name, created);
}

namespace {

// The seek of a memory stream of size bytes standing at pos, as fseek would
// make it: pos moves and *offset becomes the new place; -1 with errno for a
// place before the start or past what an offset can hold.
int seekwithin(std::size_t& pos, std::size_t size, off64_t* offset, int whence) {
  long long base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<long long>(pos); break;
    case SEEK_END: base = static_cast<long long>(size); break;
    default: errno = EINVAL; return -1;
  }
  long long off = *offset;
  if (off > 0 && base > std::numeric_limits<long long>::max() - off) {
    errno = EOVERFLOW;
    return -1;
  }
  if (base + off < 0) {
    errno = EINVAL;
    return -1;
  }
  pos = static_cast<std::size_t>(base + off);
  *offset = base + off;
  return 0;
}

// The stream behind HostFiles::openscratch: blocks of memory, or an unnamed
// temporary file once it has grown past kScratchInMemory.
class Spill {
 public:
  static FilePtr open() {
    auto* s = new Spill;
    cookie_io_functions_t io{&Spill::read, &Spill::write, &Spill::seek, &Spill::close};
    std::FILE* f = fopencookie(s, "w+b", io);
    if (!f) delete s;
    return FilePtr(f);
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t size_ = 0, pos_ = 0;
  std::FILE* disk_ = nullptr;

  static Spill& of(void* c) { return *static_cast<Spill*>(c); }

  // Moves what memory holds into a temporary file; false when none can be
  // made or written.
  bool spill() {
    FilePtr disk(std::tmpfile());
    if (!disk) return false;
    for (std::size_t at = 0; at < size_; at += kBlock)
      if (std::fwrite(blocks_[at / kBlock].get(), 1, std::min(kBlock, size_ - at), disk.get()) !=
          std::min(kBlock, size_ - at))
        return false;
    if (fseeko(disk.get(), static_cast<off_t>(pos_), SEEK_SET) != 0) return false;
    blocks_.clear();
    disk_ = disk.release();
    return true;
  }

  static ssize_t write(void* c, const char* buf, std::size_t n) {
    Spill& s = of(c);
    if (!s.disk_ && s.pos_ + n > HostFiles::kScratchInMemory && !s.spill()) {
      errno = ENOSPC;
      return 0;
    }
    if (s.disk_) {
      std::size_t done = std::fwrite(buf, 1, n, s.disk_);
      s.pos_ += done;
      return done == n ? static_cast<ssize_t>(n) : 0;
    }
    // A gap left by a seek past the end reads as zeros.
    if (s.pos_ > s.size_) {
      std::size_t gap = s.pos_ - s.size_;
      s.pos_ = s.size_;
      s.put(nullptr, gap);
    }
    s.put(buf, n);
    return static_cast<ssize_t>(n);
  }

  // n bytes at pos_, zeros when buf is null, growing the blocks as needed.
  void put(const char* buf, std::size_t n) {
    while (n != 0) {
      std::size_t b = pos_ / kBlock, off = pos_ % kBlock, k = std::min(n, kBlock - off);
      if (b == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
      if (buf) {
        std::memcpy(blocks_[b].get() + off, buf, k);
        buf += k;
      } else {
        std::memset(blocks_[b].get() + off, 0, k);
      }
      pos_ += k;
      n -= k;
      size_ = std::max(size_, pos_);
    }
  }

  static ssize_t read(void* c, char* buf, std::size_t n) {
    Spill& s = of(c);
    if (s.disk_) {
      std::size_t got = std::fread(buf, 1, n, s.disk_);
      s.pos_ += got;
      return std::ferror(s.disk_) ? -1 : static_cast<ssize_t>(got);
    }
    std::size_t got = 0;
    while (got < n && s.pos_ < s.size_) {
      std::size_t off = s.pos_ % kBlock, k = std::min({n - got, kBlock - off, s.size_ - s.pos_});
      std::memcpy(buf + got, s.blocks_[s.pos_ / kBlock].get() + off, k);
      s.pos_ += k, got += k;
    }
    return static_cast<ssize_t>(got);
  }

  static int seek(void* c, off64_t* offset, int whence) {
    Spill& s = of(c);
    if (s.disk_) {
      if (fseeko(s.disk_, *offset, whence) != 0) return -1;
      off_t at = ftello(s.disk_);
      if (at < 0) return -1;
      s.pos_ = static_cast<std::size_t>(at);
      *offset = at;
      return 0;
    }
    return seekwithin(s.pos_, s.size_, offset, whence);
  }

  static int close(void* c) {
    Spill* s = static_cast<Spill*>(c);
    int r = s->disk_ ? std::fclose(s->disk_) : 0;
    delete s;
    return r == 0 ? 0 : -1;
  }
};

}  // namespace

FilePtr HostFiles::openscratch() { return Spill::open(); }
bool HostFiles::startover(FilePtr& f) { return startoverfile(f); }
void HostFiles::remove(std::string_view name) { removefile(name); }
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
struct MemoryFiles::Cookie {
  MemoryFiles* owner = nullptr;
  std::FILE* file = nullptr;
  std::shared_ptr<Node> node;
  bool write = false;
  std::string snapshot;  // what a reader reads
  std::size_t pos = 0;
  bool cut = false;  // startover: the file ends where the stream closes

  const std::string& bytes() const { return write ? node->bytes : snapshot; }

  static ssize_t read(void* c, char* buf, std::size_t size) {
    auto* k = static_cast<Cookie*>(c);
    const std::string& b = k->bytes();
    if (k->pos >= b.size()) return 0;
    std::size_t n = std::min(size, b.size() - k->pos);
    b.copy(buf, n, k->pos);
    k->pos += n;
    return static_cast<ssize_t>(n);
  }

  // Past the end the gap is zero-filled, as a host file reads after a seek
  // past its end. Returns 0 (stdio's error) when memory runs out.
  static ssize_t writeto(void* c, const char* buf, std::size_t size) {
    auto* k = static_cast<Cookie*>(c);
    std::string& b = k->node->bytes;
    try {
      if (k->pos > b.size()) b.resize(k->pos, '\0');
      b.replace(k->pos, std::min(size, b.size() - k->pos), buf, size);
    } catch (const std::exception&) {
      errno = EFBIG;
      return 0;
    }
    k->pos += size;
    return static_cast<ssize_t>(size);
  }

  static int seek(void* c, off64_t* offset, int whence) {
    auto* k = static_cast<Cookie*>(c);
    return seekwithin(k->pos, k->bytes().size(), offset, whence);
  }

  static int close(void* c) {
    auto* k = static_cast<Cookie*>(c);
    if (k->cut && k->pos < k->node->bytes.size()) k->node->bytes.resize(k->pos);
    if (k->owner) k->owner->streams_.erase(k->file);
    delete k;
    return 0;
  }
};

MemoryFiles::~MemoryFiles() {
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

FilePtr MemoryFiles::open(std::shared_ptr<Node> node, bool read, bool write) {
  auto* k = new Cookie;
  k->owner = this;
  k->write = write;
  if (!write) k->snapshot = node->bytes;
  k->node = std::move(node);
  cookie_io_functions_t io{};
  if (write) io.write = &Cookie::writeto;
  if (read) io.read = &Cookie::read;
  io.seek = &Cookie::seek;
  io.close = &Cookie::close;
  std::FILE* f = fopencookie(k, !write ? "rb" : read ? "w+b" : "wb", io);
  if (!f) {
    delete k;
    return nullptr;
  }
  k->file = f;
  streams_[f] = k;
  return FilePtr(f);
}

FilePtr MemoryFiles::openread(std::string_view name) {
  std::shared_ptr<Node> node = find(name);
  return node ? open(std::move(node), true, false) : nullptr;
}

FilePtr MemoryFiles::openwrite(std::string_view name, bool* created) {
  if (created) *created = false;
  // A name that ends in a separator names a directory, which is not a file.
  if (name.empty() || isdirsep(name.back())) return nullptr;
  std::string k = key(name);
  if (isdir(files_, k)) return nullptr;
  std::shared_ptr<Node>& node = files_[k];
  bool made = !node;
  if (made) {
    node = std::make_shared<Node>();
    node->ino = nextino_++;
  }
  FilePtr f = open(node, false, true);
  if (!f && made) files_.erase(k);
  if (created) *created = f && made;
  return f;
}

FilePtr MemoryFiles::openscratch() {
  auto node = std::make_shared<Node>();
  node->ino = nextino_++;
  return open(std::move(node), true, true);
}

bool MemoryFiles::startover(FilePtr& f) {
  auto it = streams_.find(f.get());
  if (it == streams_.end() || !it->second->write) return false;
  it->second->cut = true;
  return true;
}

void MemoryFiles::remove(std::string_view name) { files_.erase(key(name)); }

FileId MemoryFiles::id(std::string_view name) {
  std::shared_ptr<Node> node = find(name);
  if (!node) return {};
  return FileId{true, kMemoryDev, node->ino};
}

FileId MemoryFiles::id(std::FILE* f) {
  auto it = streams_.find(f);
  if (it == streams_.end()) return {};
  return FileId{true, kMemoryDev, it->second->node->ino};
}

}  // namespace quarl
