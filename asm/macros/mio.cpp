#include "macros/mio.h"

#include <new>

namespace quarl {

// Any earlier buffer is released; the store restarts empty with kMioStep bytes of room.
bool Mio::mcreate() {
  buf_.reset(new (std::nothrow) std::uint8_t[kMioStep]);
  if (!buf_) {
    capacity_ = 0;
    return false;
  }
  capacity_ = kMioStep;
  pos_ = end_ = 0;
  return true;
}

}  // namespace quarl
