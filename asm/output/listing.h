// The listing stream, its page state, and the decision whether a line is
// listed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "diagnostics/errors.h"
#include "platform/outfile.h"

namespace quarl {

struct OutputLayer;
struct Options;

constexpr std::size_t kTimestampLen = 24;  // "Sun Dec 13 20:01:29 2026"
constexpr int kPageLines = 60;             // pageline of a full page
constexpr int kPageEnd = 65;               // pageline a page is padded to without form feeds
constexpr int kSheetLines = 66;            // lines of a whole page without form feeds

struct ListingState {
  OutputFile file;              // the listing file, when the listing is one
  std::FILE* stream = nullptr;  // where listing lines go: file or standard output
  int pageline = 0;             // lines used on this page; 0: not started
  int pagenum = 1;
  std::string pagetitle;
  char timestamp[kTimestampLen + 1] = {};
  // The switches the elist, flist, glist and mlist statements set in
  // pass 2; each starts as the command line set it.
  bool errlist = true;
  Counter falselist = 0;
  bool allhex = true;
  Counter maclist = 0;
  // A listing on standard output is flushed after every line when the
  // messages on standard error go to the same place, so that each stays
  // under its line; otherwise the stream's buffer is left to do its work.
  bool interleave = true;
};

// Start of the run: the switches as the command line set them; whether
// the listing and the messages share one destination.
void liststart(ListingState& l, const Options& o, bool interleave);

// The time the page headers show.
void setstamp(ListingState& l, const char* stamp);

// The title that page headers carry from the next header on.
inline void settitle(ListingState& l, std::string_view title) { l.pagetitle = title; }

// Where listing lines go (standard output, or the listing file once it may
// be written); the file the run keeps for the listing, or none.
inline void setliststream(ListingState& l, std::FILE* f) { l.stream = f; }
inline void setlistfile(ListingState& l, OutputFile f) { l.file = std::move(f); }
inline OutputFile& listfile(ListingState& l) { return l.file; }

// True when the current line goes to the listing; forced lines (if and
// else) are listed even where a false section starts.
bool islisted(OutputLayer& a, bool forced = false);

// Before every line written to the listing: page break and header.
void paginate(OutputLayer& a);

// Ends the current page (pass 2, paged): a form feed, or blank lines up to
// the page's end. The next line starts a new page either way. The eject and
// space statements call it only for a listed line; the report, the symbol
// table and the run's end always do.
void ejectpage(OutputLayer& a);
// n blank lines (pass 2, when the current line is listed); none for n <= 0.
void spacelines(OutputLayer& a, int n);

// Pass 2, end of a line: every raised flag listed under it (when the
// line is), counted, cleared; messages for P to G, and for B to M those
// pass 1 did not write; the listing stream flushed where it shares
// standard output.
void listerrs(OutputLayer& a, bool listed);
// An error that belongs to a line already ended (an if left open when a
// pass ends), reported as that line's flag of kind k would have been, under
// the file name and line number given: pass 1 writes the message for B to
// M; pass 2 writes the error line (when islisted), counts it and writes the
// message for P to G, and for B to M when pass 1 did not. No source line
// follows the message under -S.
void errorat(OutputLayer& a, ErrKind k, std::string_view file, long line);
// End of a pass: flags still raised (the input ended inside a statement)
// are processed as that pass processes a line's flags.
void passflags(OutputLayer& a);
// End of a pass: the flags the input ended with (passflags), then an if
// still open, a Balance error at the innermost one (errorat).
void passend(OutputLayer& a);

// After pass 2: the error report (or the heading "Statistics:" for a clean
// run) and the symbol, byte and macro counts, on the listing's pages.
void finalreport(OutputLayer& a);

// "**** name ****" where reading enters or leaves an include file.
void banner(OutputLayer& a, std::string_view name);

}  // namespace quarl
