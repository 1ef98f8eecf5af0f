// The assembly run after the command line: streams, two passes, finish.
#pragma once

#include <ctime>

#include "diagnostics/messages.h"

namespace quarl {

struct Assembler;

// Sets the state that each pass starts from: each subsystem's own start
// of pass.
void passreset(Assembler& a);

// The 24-character "Www Mmm dd hh:mm:ss yyyy" of the page headers.
void timestamp(const std::tm& when, char out[25]);

// Runs the whole assembly; returns the exit status. A fatal condition
// leaves by FatalExit.
int assemble(Assembler& a);

// The whole program: command line, run, and the check that standard output
// really took what was written to it. Returns the exit status.
int quarlmain(Assembler& a, int argc, const char* const* argv);

}  // namespace quarl
