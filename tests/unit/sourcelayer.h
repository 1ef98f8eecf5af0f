// The tests of the reader and the lexer run the source layer alone, with no
// layer above it: no listing, no parser, no driver.
#pragma once

#include <stdexcept>
#include <string>

#include "basics.h"
#include "platform/files.h"
#include "source/layer.h"
#include "source/source.h"

namespace quarltest {

// The layers of a run up to the source, reading a main source held in
// memory under a plain name, with standard output and standard error
// captured. A fatal end writes the line it stopped on to standard output.
struct SourceLayerFixture {
  quarl::MemoryFiles files;
  Capture out, err;
  quarl::SourceLayer a;

  explicit SourceLayerFixture(const std::string& text, const std::string& name = "main.z") {
    a.out = out.stream();
    a.errout = err.stream();
    a.files = &files;
    files.put(name, text);
    if (!quarl::opensource(a, name)) throw std::runtime_error("cannot open " + name);
  }
  // Adds a file (an include) and gives its name.
  std::string put(const std::string& name, const std::string& bytes) {
    files.put(name, bytes);
    return name;
  }
};

// Reads n characters (or up to the end) as text; 0 shows as '@'.
inline std::string readn(quarl::SourceLayer& a, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    int c = quarl::srcgetc(a);
    s += c == 0 ? '@' : static_cast<char>(c);
  }
  return s;
}

}  // namespace quarltest
