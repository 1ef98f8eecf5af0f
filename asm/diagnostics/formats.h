// The located forms of the run's messages (--diagnostics gnu, json,
// sarif): sinks that take each Diagnostic and write it to standard error,
// as it comes (gnu) or as one document when the run is over (json, sarif).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/options.h"
#include "diagnostics/sink.h"

namespace quarl {

class DiagnosticWriter : public Sink {
 public:
  // The run is over, however it ended: what is still held is written.
  virtual void finish() {}
};

// What the writers say of the program: its name and version, and the
// working directory that relative file names are taken from (SARIF).
struct ToolInfo {
  std::string_view name;
  std::string_view version;
  std::string workdir;
};

// The writer of format f (none for text, which errors.cpp writes) on out.
std::unique_ptr<DiagnosticWriter> diagnosticwriter(DiagFormat f, std::FILE* out, ToolInfo tool);

// The text a located message reads: "Undeclared error: 'nothere'".
std::string describe(const Diagnostic& d);
// A note's text: "in the expansion of macro 'm'", "included from here".
std::string notetext(const Note& n);

// The text of s as a JSON string, quoted, every byte that is no UTF-8
// character as U+FFFD.
std::string jsonstring(std::string_view s);
// A host file name as a URI reference: relative names stay relative,
// absolute ones become file: URIs; bytes outside the unreserved ones and
// '/' are percent-encoded.
std::string fileuri(std::string_view path);

}  // namespace quarl
