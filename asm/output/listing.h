// The listing stream and its page state.
#pragma once

#include <cstdio>
#include <string>

#include "platform/hostfile.h"

namespace quarl {

constexpr std::size_t kTimestampLen = 24;  // "Sun Dec 13 20:01:29 2026"

struct ListingState {
  FilePtr file;                 // the listing file, when the listing is one
  std::FILE* stream = nullptr;  // where listing lines go: file or standard output
  int pageline = 0;
  int pagenum = 1;
  std::string pagetitle;
  char timestamp[kTimestampLen + 1] = {};
};

}  // namespace quarl
