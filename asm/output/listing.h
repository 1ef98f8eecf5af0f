// The listing stream, its page state, and the decision whether a line is
// listed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/hostfile.h"

namespace quarl {

struct Assembler;
struct SourceState;

constexpr std::size_t kTimestampLen = 24;  // "Sun Dec 13 20:01:29 2026"
constexpr int kPageLines = 60;             // pageline of a full page
constexpr int kPageEnd = 65;               // pageline a page is padded to without form feeds
constexpr int kSheetLines = 66;            // lines of a whole page without form feeds

struct ListingState {
  FilePtr file;                 // the listing file, when the listing is one
  std::FILE* stream = nullptr;  // where listing lines go: file or standard output
  int pageline = 0;             // lines used on this page; 0: not started
  int pagenum = 1;
  std::string pagetitle;
  char timestamp[kTimestampLen + 1] = {};
};

// The line buffer's text as the listing and messages print it: up to its
// first NUL, never past linelen.
std::string_view linetext(const SourceState& src);

// The title that page headers carry from the next header on.
inline void settitle(ListingState& l, std::string_view title) { l.pagetitle = title; }

// True when the current line goes to the listing.
bool islisted(Assembler& a);

// Before every line written to the listing: page break and header.
void paginate(Assembler& a);

// Ends the current page (pass 2, paged): a form feed, or blank lines up to
// the page's end. The next line starts a new page either way. The eject and
// space statements call it only for a listed line; the report, the symbol
// table and the run's end always do.
void ejectpage(Assembler& a);
// n blank lines (pass 2, when the current line is listed); none for n <= 0.
void spacelines(Assembler& a, int n);

// End of a statement that has an address: listed with addr and the emit
// buffer's bytes (pass 2), bytes to the object file, the line's flags
// processed, loccnt advanced, emit buffer and line buffer emptied.
void listcode(Assembler& a, std::uint16_t addr);
// End of a statement listed without address or bytes.
void listline(Assembler& a);

// "**** name ****" where reading enters or leaves an include file.
void banner(Assembler& a, std::string_view name);

}  // namespace quarl
