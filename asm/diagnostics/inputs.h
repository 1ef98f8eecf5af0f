// The files a run reads: the main source by the name the command line
// gives, include and symbol files by the name the source gives, looked
// for in the working directory and then in the -I directories. Every file
// opened is remembered, for the make rule that --MD writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace quarl {

struct DiagLayer;

class ReadLog {
 public:
  // Notes a file opened by name, once however often it is opened: an
  // include read in both passes, or included twice, is one dependency.
  void note(std::string_view name);
  // Host names as opened, each once, first read first.
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

// Opens name for reading as it stands; null when it cannot be opened.
FilePtr openread(DiagLayer& a, std::string_view name);

// Opens a file the source names: as it stands when it is absolute or can
// be opened from the working directory, else from the first -I directory
// that has it. Null when none has it. found, when given, gets the name it
// was opened by.
FilePtr searchread(DiagLayer& a, std::string_view name, std::string* found = nullptr);

}  // namespace quarl
