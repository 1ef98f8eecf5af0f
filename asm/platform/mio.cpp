/*
 * A byte store in one heap block that grows by kMioStep up to kMioLimit, copying the old bytes
 * over. mput and mget work at pos_; mblkwrite always appends at end_.
 */
#include "platform/mio.h"

#include <cstring>
#include <new>

namespace quarl {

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

bool Mio::grow() {
  // From 50000 the next size is 60000; from 60000, 70000 passes kMioLimit, so the call fails and
  // the old buffer stays.
  std::size_t bigger = capacity_ + kMioStep;
  std::unique_ptr<std::uint8_t[]> block;
  if (bigger <= kMioLimit) block.reset(new (std::nothrow) std::uint8_t[bigger]);
  if (!block) return false;
  if (capacity_) std::memcpy(block.get(), buf_.get(), capacity_);
  buf_ = std::move(block);
  capacity_ = bigger;
  return true;
}

int Mio::mput(int b) {
  while (pos_ >= capacity_)
    if (!grow()) return -1;
  buf_[pos_++] = static_cast<std::uint8_t>(b);
  // A put cuts the data there: in 10 bytes, seeking to 3 and putting one byte leaves end_ at 4.
  end_ = pos_;
  return b;
}

int Mio::mget() {
  if (pos_ >= end_) return -1;
  return buf_[pos_++];
}

// Only the low 16 bits are kept: 70000 becomes 4464.
void Mio::mseek(long offset) { pos_ = static_cast<std::uint16_t>(offset); }

std::size_t Mio::mblkread(void* dest, std::size_t size, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(dest);
  std::size_t done = 0;
  // A partial item is never read: with 10 bytes left and size 4, two items are read.
  for (; done < count && std::size_t{pos_} + size <= end_; ++done) {
    std::memcpy(out, buf_.get() + pos_, size);
    out += size;
    pos_ = static_cast<std::uint16_t>(pos_ + size);
  }
  return done;
}

long Mio::mblkwrite(const void* src, std::size_t size, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(src);
  for (std::size_t done = 0; done < count; ++done) {
    // Grows only when the item does not fit, as mput does: a store that
    // mput filled to the limit is taken back whole (a symbol file's).
    while (std::size_t{end_} + size > capacity_)
      if (!grow()) return -1;
    std::memcpy(buf_.get() + end_, in, size);
    in += size;
    end_ = static_cast<std::uint16_t>(end_ + size);
    pos_ = end_;
  }
  return static_cast<long>(count);
}

}  // namespace quarl
