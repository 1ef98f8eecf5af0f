/*
 * Appends macro bodies at macbytes and reads them back through the Mio stream's single position.
 */
#include "symbols/store.h"

namespace quarl {

bool storebyte(MacroStore& s, int b) {
  // Seeking to macbytes first keeps a byte from landing wherever a read left the position.
  s.mio_.mseek(static_cast<std::uint16_t>(s.macbytes_));
  if (s.mio_.mput(b) < 0) return false;
  ++s.macbytes_;
  return true;
}

bool storeappend(MacroStore& s, const std::uint8_t* data, std::size_t n) {
  std::uint16_t before = s.mio_.end();
  long written = s.mio_.mblkwrite(data, 1, n);
  // Counts by how far the end moved, so bytes that fitted before a failure still count.
  s.macbytes_ = static_cast<std::int16_t>(s.macbytes_ + (s.mio_.end() - before));
  return written >= 0;
}

std::size_t storeread(MacroStore& s, std::uint8_t* dest, std::size_t n) {
  return s.mio_.mblkread(dest, 1, n);
}

int storeget(MacroStore& s, std::uint16_t pos) {
  storeseek(s, pos);
  return s.mio_.mget();
}

}  // namespace quarl
