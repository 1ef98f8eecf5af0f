/*
 * openread opens a name as it stands and, when it opens, logs it and tells the sink; searchread
 * then tries the name in each -I directory in order, stopping at the first that opens it.
 */
#include "diagnostics/inputs.h"

#include <algorithm>

#include "diagnostics/errors.h"

namespace quarl {

void ReadLog::note(std::string_view name) {
  std::string host = hostname(name);
  // Compared by host name, so a file opened twice is logged once.
  if (std::find(names_.begin(), names_.end(), host) == names_.end())
    names_.push_back(std::move(host));
}

FilePtr openread(DiagLayer& a, std::string_view name) {
  FilePtr f = a.files->openread(name);
  if (f) {
    a.reads.note(name);
    a.sink->fileopened(name, hostname(name));
  }
  return f;
}

FilePtr searchread(DiagLayer& a, std::string_view name, std::string* found) {
  FilePtr f = openread(a, name);
  // An absolute name is never looked for in the -I directories.
  if (f || isabsolute(name)) {
    if (found) *found = name;
    return f;
  }
  for (const std::string& dir : a.opt().incdirs) {
    std::string there = indir(dir, name);
    if ((f = openread(a, there))) {
      if (found) *found = std::move(there);
      break;
    }
  }
  return f;
}

}  // namespace quarl
