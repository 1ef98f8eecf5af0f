#include "source/source.h"

#include "driver/assembler.h"

namespace quarl {

bool opensource(Assembler& a, std::string_view name) {
  SourceState& src = a.src;
  src.depth = 0;
  SourceEntry& main = src.srcstack[0];
  if (!main.file.open(name)) return false;
  main.name = std::string(name);
  main.lineno = 0;
  main.listoffmark = false;
  return true;
}

void rewindsource(Assembler& a) {
  SourceState& src = a.src;
  while (src.depth > 0) {
    SourceEntry& done = src.current();
    done.file.close();
    done.name.clear();
    --src.depth;
    SourceEntry& resumed = src.current();
    src.listoff = resumed.listoffmark;
    resumed.listoffmark = false;
  }
  src.srcstack[0].file.rewind();
}

}  // namespace quarl
