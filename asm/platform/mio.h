// The macro store: one growable in-memory byte stream with the shape of a
// buffered file, standing in for a temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarl {

constexpr std::size_t kMioStep = 10000;  // first size and growth step
// Positions are 16-bit, so the store never grows past the last whole step
// below 64 KiB; a write beyond that fails like an allocation.
constexpr std::size_t kMioLimit = 60000;
class Mio {
 public:
  // Allocates the first buffer; false when there is no memory for it.
  bool mcreate();
  // Stores b at the current position, which becomes the end of the data.
  // Returns b, or -1 when the store cannot grow (nothing is stored).
  int mput(int b);
  // The next byte 0..255, or -1 at the end of the data.
  int mget();
  // The offset's low 16 bits become the position; past the end of the
  // data, the next read gives -1.
  void mseek(long offset);
  // Copies whole items from the current position; returns how many.
  std::size_t mblkread(void* dest, std::size_t size, std::size_t count);
  // Appends whole items at the end of the data; returns how many, or -1
  // when the store cannot grow (the items already appended stay).
  long mblkwrite(const void* src, std::size_t size, std::size_t count);

  std::uint16_t position() const { return pos_; }
  std::uint16_t end() const { return end_; }
  std::size_t capacity() const { return capacity_; }

 private:
  bool grow();

  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t capacity_ = 0;
  std::uint16_t pos_ = 0;
  std::uint16_t end_ = 0;
};

}  // namespace quarl
