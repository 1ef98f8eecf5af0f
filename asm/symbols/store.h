// The macro store: the bodies of every macro defined so far, one after the
// other, which calls read back and symbol files carry beside the names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mio.h"

namespace quarl {

class MacroStore {
 public:
  // Where the next body starts: the bytes stored so far.
  std::int16_t macbytes() const { return macbytes_; }
  // The store's single position, where the next read starts.
  std::uint16_t position() const { return mio_.position(); }

  friend bool storecreate(MacroStore& s);
  friend void storeseek(MacroStore& s, long pos);
  friend bool storebyte(MacroStore& s, int b);
  friend bool storeappend(MacroStore& s, const std::uint8_t* data, std::size_t n);
  friend std::size_t storeread(MacroStore& s, std::uint8_t* dest, std::size_t n);
  friend int storeget(MacroStore& s, std::uint16_t pos);

 private:
  friend struct TestPeer;
  Mio mio_;
  std::int16_t macbytes_ = 0;
};

// At the start of the run: the store's first block; false without memory.
inline bool storecreate(MacroStore& s) { return s.mio_.mcreate(); }

// Moves the store's single position to pos.
inline void storeseek(MacroStore& s, long pos) { s.mio_.mseek(pos); }

// Appends one byte of a body at macbytes, whatever position a read left.
// False when the store is full (nothing is stored).
bool storebyte(MacroStore& s, int b);

// Appends n bytes of stored bodies (a symbol file's) after the bodies
// already stored. False when the store is full: the bytes that fitted stay.
bool storeappend(MacroStore& s, const std::uint8_t* data, std::size_t n);

// Copies up to n bytes of the store from its position on (0 once it ends);
// returns how many.
std::size_t storeread(MacroStore& s, std::uint8_t* dest, std::size_t n);

// The next byte from pos on, 0..255, or -1 past the stored data.
int storeget(MacroStore& s, std::uint16_t pos);

}  // namespace quarl
