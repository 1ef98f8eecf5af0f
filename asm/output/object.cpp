#include "output/object.h"

#include "driver/assembler.h"

namespace quarl {

void objstart(Assembler& a) {
  if (!a.opt.amsdos || !a.obj.stream) return;
  const std::array<std::uint8_t, kAmsdosHeader> zeros{};
  std::fwrite(zeros.data(), 1, zeros.size(), a.obj.stream.get());
}

}  // namespace quarl
