// The error report and statistics that close the listing.
#include <cstdint>
#include <cstdio>

#include "output/layer.h"

namespace quarl {

namespace {

// Each block starts on a new page when fewer lines than it needs are left.
constexpr int kReportRoom = 50;  // heading, total and the kind lines
constexpr int kTotalsRoom = 55;  // symbol and byte lines
constexpr int kMacroRoom = 53;   // the three macro lines

constexpr char kFmtErrorHeading[] = "\n\n\nError report:\n\n%6llu error%s\n";
constexpr char kStatisticsHeading[] = "\n\n\nStatistics:\n";
constexpr char kFmtKindTerse[] = "%6lu %c -- %s error\n";
constexpr char kFmtKind[] = "%6lu %s error%s\n";
constexpr char kFmtTotals[] = "\n%6u\tsymbol%s\n%6lu\tbyte%s\n";
constexpr char kFmtMacros[] = "\n%6lu\tmacro call%s\n%6u\tmacro byte%s\n%6lu\tinvented symbol%s\n";

// The report's lines beyond the one paginate counts for each block.
constexpr int kErrorHeadingLines = 5;
constexpr int kStatisticsLines = 3;
constexpr int kTotalsLines = 2;
constexpr int kMacroLines = 3;

const char* plural(unsigned long long n) { return n == 1 ? "" : "s"; }

// The counters are 16-bit and printed as unsigned numbers.
unsigned u16(std::int16_t n) { return static_cast<std::uint16_t>(n); }

}  // namespace

void finalreport(OutputLayer& a) {
  ListingState& l = a.list;
  std::FILE* f = l.stream();
  const ErrorState& e = a.err;

  if (l.pageline() > kReportRoom) ejectpage(a);
  paginate(a);
  // Summed wide: twelve saturated 32-bit counts would wrap, and a total
  // that wraps to 0 would pass a failed run off as clean.
  unsigned long long total = 0;
  for (std::uint32_t n : e.counts()) total += n;
  if (total != 0) {
    std::fprintf(f, kFmtErrorHeading, total, plural(total));
    countlines(l, kErrorHeadingLines);
  } else {
    std::fputs(kStatisticsHeading, f);
    countlines(l, kStatisticsLines);
  }
  for (int k = 0; k < kErrKinds; ++k) {
    const unsigned long n = e.counts()[k];
    if (n == 0) continue;
    paginate(a);
    if (a.opt().terse)
      std::fprintf(f, kFmtKindTerse, n, kErrLetters[k], kErrNames[k]);
    else
      std::fprintf(f, kFmtKind, n, kErrNames[k], plural(n));
  }

  if (l.pageline() > kTotalsRoom) ejectpage(a);
  paginate(a);
  const unsigned symbols = u16(a.items.itemcount());
  const unsigned long bytes = a.obj.bytecount();
  std::fprintf(f, kFmtTotals, symbols, plural(symbols), bytes, plural(bytes));
  countlines(l, kTotalsLines);

  if (a.store.macbytes() == 0) return;
  if (l.pageline() > kMacroRoom) ejectpage(a);
  paginate(a);
  // inventcount runs on through both passes, which invent the same names.
  const unsigned long calls = a.mac.callseq(), invented = a.exp.inventcount() / 2;
  const unsigned stored = u16(a.store.macbytes());
  std::fprintf(f, kFmtMacros, calls, plural(calls), stored, plural(stored), invented,
               plural(invented));
  countlines(l, kMacroLines);
}

}  // namespace quarl
