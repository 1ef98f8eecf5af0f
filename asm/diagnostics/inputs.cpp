#include "diagnostics/inputs.h"

#include <algorithm>

#include "diagnostics/errors.h"

namespace quarl {

namespace {

// Once per file however often it is opened: an include read in both
// passes, or included twice, is one dependency.
void noteread(ReadLog& log, std::string_view name) {
  std::string host = hostname(name);
  if (std::find(log.names.begin(), log.names.end(), host) == log.names.end())
    log.names.push_back(std::move(host));
}

}  // namespace

FilePtr openread(DiagLayer& a, std::string_view name) {
  FilePtr f = a.files->openread(name);
  if (f) {
    noteread(a.reads, name);
    a.sink->fileopened(name, hostname(name));
  }
  return f;
}

FilePtr searchread(DiagLayer& a, std::string_view name, std::string* found) {
  FilePtr f = openread(a, name);
  if (f || isabsolute(name)) {
    if (found) *found = name;
    return f;
  }
  for (const std::string& dir : a.opt.incdirs) {
    std::string there = indir(dir, name);
    if ((f = openread(a, there))) {
      if (found) *found = std::move(there);
      break;
    }
  }
  return f;
}

}  // namespace quarl
