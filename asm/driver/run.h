// The assembly run after the command line: streams, two passes, finish.
#pragma once

#include <ctime>

namespace quarl {

struct Assembler;

constexpr char kMsgNoSource[] = "Cannot open source file";
constexpr char kMsgNoObject[] = "Cannot create binary file";
constexpr char kMsgNoListing[] = "Cannot create list file";
constexpr char kMsgNoTemp[] = "Cannot create temp file";
constexpr char kMsgListingWrite[] = "Cannot write list file";
constexpr char kMsgBadEpoch[] = "Bad SOURCE_DATE_EPOCH in environment";
constexpr char kMsgNoClock[] = "Cannot read the clock";
constexpr char kMsgStdout[] = "Cannot write standard output";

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
