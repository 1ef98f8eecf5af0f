#include "symbols/store.h"

namespace quarl {

bool storebyte(MacroStore& s, int b) {
  s.mio.mseek(static_cast<std::uint16_t>(s.macbytes));
  if (s.mio.mput(b) < 0) return false;
  ++s.macbytes;
  return true;
}

bool storeappend(MacroStore& s, const std::uint8_t* data, std::size_t n) {
  std::uint16_t before = s.mio.end();
  long written = s.mio.mblkwrite(data, 1, n);
  s.macbytes = static_cast<std::int16_t>(s.macbytes + (s.mio.end() - before));
  return written >= 0;
}

std::size_t storeread(MacroStore& s, std::uint8_t* dest, std::size_t n) {
  return s.mio.mblkread(dest, 1, n);
}

int storeget(MacroStore& s, std::uint16_t pos) {
  storeseek(s, pos);
  return s.mio.mget();
}

}  // namespace quarl
