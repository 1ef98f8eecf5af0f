// The macro store: one growable in-memory byte stream that stands in for
// a temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarl {

constexpr std::size_t kMioStep = 10000;  // first size and growth step

class Mio {
 public:
  // Allocates the first buffer; false when there is no memory for it.
  bool mcreate();

 private:
  std::unique_ptr<std::uint8_t[]> buf_;
  std::uint16_t capacity_ = 0;
  std::uint16_t pos_ = 0;
  std::uint16_t end_ = 0;
};

struct MacroState {
  Mio store;
  int callseq = 0;  // macro calls of this pass
};

}  // namespace quarl
