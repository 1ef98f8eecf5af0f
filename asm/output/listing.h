// The listing stream, its page state, and the decision whether a line is
// listed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "diagnostics/errors.h"
#include "diagnostics/sink.h"
#include "platform/outfile.h"

namespace quarl {

struct OutputLayer;
struct Options;

constexpr std::size_t kTimestampLen = 24;  // "Sun Dec 13 20:01:29 2026"
constexpr int kPageLines = 60;             // pageline of a full page
constexpr int kPageEnd = 65;               // pageline a page is padded to without form feeds
constexpr int kSheetLines = 66;            // lines of a whole page without form feeds

class ListingState {
 public:
  const OutputFile& file() const { return file_; }  // the listing file, when the listing is one
  std::FILE* stream() const { return stream_; }  // where listing lines go: file or standard output
  int pageline() const { return pageline_; }     // lines used on this page; 0: not started
  int pagenum() const { return pagenum_; }
  const std::string& pagetitle() const { return pagetitle_; }
  std::string_view timestamp() const { return {timestamp_, kTimestampLen}; }
  // The switches the elist, flist, glist and mlist statements set in
  // pass 2; each starts as the command line set it.
  bool errlist() const { return errlist_; }
  Counter falselist() const { return falselist_; }
  bool allhex() const { return allhex_; }
  Counter maclist() const { return maclist_; }
  // A listing on standard output is flushed after every line when the
  // messages on standard error go to the same place, so that each stays
  // under its line; otherwise the stream's buffer is left to do its work.
  bool interleave() const { return interleave_; }

  friend void liststart(ListingState& l, const Options& o, bool interleave);
  friend void setstamp(ListingState& l, const char* stamp);
  friend void settitle(ListingState& l, std::string_view title);
  friend void setliststream(ListingState& l, std::FILE* f);
  friend void setlistfile(ListingState& l, OutputFile f);
  friend OutputFile& listfile(ListingState& l);
  friend void countlines(ListingState& l, int n);
  friend void paginate(OutputLayer& a);
  friend void ejectpage(OutputLayer& a);
  friend class ListingSink;

 private:
  friend struct TestPeer;
  OutputFile file_;
  std::FILE* stream_ = nullptr;
  int pageline_ = 0;
  int pagenum_ = 1;
  std::string pagetitle_;
  char timestamp_[kTimestampLen + 1] = {};
  bool errlist_ = true;
  Counter falselist_ = 0;
  bool allhex_ = true;
  Counter maclist_ = 0;
  bool interleave_ = true;
};

// Start of the run: the switches as the command line set them; whether
// the listing and the messages share one destination.
void liststart(ListingState& l, const Options& o, bool interleave);

// The time the page headers show.
void setstamp(ListingState& l, const char* stamp);

// The title that page headers carry from the next header on.
inline void settitle(ListingState& l, std::string_view title) { l.pagetitle_ = title; }

// Where listing lines go (standard output, or the listing file once it may
// be written); the file the run keeps for the listing, or none.
inline void setliststream(ListingState& l, std::FILE* f) { l.stream_ = f; }
inline void setlistfile(ListingState& l, OutputFile f) { l.file_ = std::move(f); }
inline OutputFile& listfile(ListingState& l) { return l.file_; }

// n lines written on the page without paginate (a heading, a report's
// block), counted so that the next break comes in time.
inline void countlines(ListingState& l, int n) { l.pageline_ += n; }

// True when the line goes to the listing; forced lines (if and else) are
// listed even where a false section starts.
bool islisted(const OutputLayer& a, const LineRecord& r);

// Before every line written to the listing: page break and header.
void paginate(OutputLayer& a);

// Ends the current page (pass 2, paged): a form feed, or blank lines up to
// the page's end. The next line starts a new page either way. The eject and
// space statements call it only for a listed line; the report, the symbol
// table and the run's end always do.
void ejectpage(OutputLayer& a);
// n blank lines (pass 2); none for n <= 0.
void spacelines(OutputLayer& a, int n);

// Pass 2's listing: each statement's line as its record gives it (address,
// bytes, text, whether it is listed), an error line under it for each
// flag it raised, the banners of include files, the listing controls. It
// formats what it is given and reads nothing of the reader's, the
// conditionals' or the diagnostics' state.
class ListingSink final : public Sink {
 public:
  explicit ListingSink(OutputLayer& a) : a_(a) {}
  void line(const LineRecord& r) override;
  void flag(const LineRecord& r, int kind) override;
  void lineend(const LineRecord& r) override;
  void listcontrol(int op, int n, const LineRecord& at) override;
  void title(std::string_view text) override;
  void filebanner(std::string_view name, const LineRecord& at) override;
  void fatalline(std::string_view text, bool always) override;

 private:
  void writerecord(const LineRecord& r);

  OutputLayer& a_;
  bool listed_ = false;  // the last line handed on is listed
};

// After pass 2: the error report (or the heading "Statistics:" for a clean
// run) and the symbol, byte and macro counts, on the listing's pages.
void finalreport(OutputLayer& a);

// "**** name ****" where reading enters or leaves an include file.
void banner(OutputLayer& a, std::string_view name);

}  // namespace quarl
