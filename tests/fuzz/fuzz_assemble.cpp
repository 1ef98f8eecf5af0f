// libFuzzer harness: assembles each input as a source file, both passes,
// with the object file and the listing going nowhere. Any crash, leak or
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
  a.opt.filearg = path;
  a.opt.srcname = path;
  a.opt.objout = false;
  a.opt.nolisting = 1;
  a.opt.forcelist = 1;  // list every line, so the listing code runs too
  try {
    quarl::assemble(a);
  } catch (const quarl::FatalExit&) {
  }
  return 0;
}
