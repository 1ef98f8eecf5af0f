// OutputFile, the same on every host; how a host gives the name its bytes
// is its own Place (outfile_posix.cpp, outfile_win.cpp).
#include "platform/outfile.h"

#include <utility>

namespace quarl {

OutputFile::OutputFile(FilePtr f, std::unique_ptr<Place> place, FileId target)
    : file_(std::move(f)), place_(std::move(place)), target_(std::move(target)) {}

OutputFile OutputFile::borrowed(std::FILE* f, FileId target) {
  OutputFile out;
  out.borrowed_ = f;
  out.target_ = std::move(target);
  return out;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::move(other.file_);
    borrowed_ = std::exchange(other.borrowed_, nullptr);
    place_ = std::move(other.place_);
    target_ = std::move(other.target_);
  }
  return *this;
}

bool OutputFile::commit() {
  if (std::FILE* b = std::exchange(borrowed_, nullptr))
    return std::fflush(b) == 0 && !std::ferror(b);
  if (!file_) return true;
  std::unique_ptr<Place> place = std::move(place_);
  bool ok = std::fflush(file_.get()) == 0 && !std::ferror(file_.get());
  if (place) {
    // A file that lost a write keeps its older bytes.
    if (ok) ok = place->replace(file_.get());
    if (!ok) place->discard();
  }
  if (closestream(file_.release()) != 0) ok = false;
  return ok;
}

void OutputFile::discard() noexcept {
  if (std::FILE* b = std::exchange(borrowed_, nullptr)) std::fflush(b);
  if (std::unique_ptr<Place> place = std::move(place_)) place->discard();
  file_.reset();
}

}  // namespace quarl
