// libFuzzer harness: assembles each input as a source file, both passes,
// with the listing, report and symbol table written to /dev/null. Any crash, leak or
// sanitizer report is a fault; ordinary errors and fatal exits are not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/assembler.h"
#include "driver/run.h"

namespace {

std::string sourcepath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir ? dir : "/tmp") + "/quarl-fuzz-" + std::to_string(getpid());
    return p + ".z";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the options, so that every listing and object
  // path is reached; the rest is the source.
  std::uint8_t flags = size > 0 ? data[0] : 0;
  if (size > 0) ++data, --size;
  const std::string path = sourcepath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  static std::FILE* sink = std::fopen("/dev/null", "wb");
  quarl::Assembler a;
  a.out = sink;
  a.errout = sink;
  a.list.stream = sink;
  a.symfilewrites = false;  // a mutated wsym name must not write anywhere
  quarl::Options& o = a.opt;
  o.filearg = path;
  o.srcname = path;
  o.objout = false;
  o.liststdout = 1;  // the listing goes to the sink
  o.continuous = !(flags & 1);
  o.hexout = flags & 2;
  o.amsdos = !o.hexout && (flags & 4);
  o.terse = flags & 8;
  o.maclist = o.maclistopt = (flags & 16) ? 1 : 0;
  o.falselist = o.falselistopt = (flags & 32) ? 1 : 0;
  o.optimhints = flags & 64;
  o.only8080 = flags & 128;
  o.showline = flags & 1;
  try {
    quarl::assemble(a);
  } catch (const quarl::FatalExit&) {
  }
  return 0;
}
