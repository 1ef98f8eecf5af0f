#include "output/symlist.h"

#include <cstdint>
#include <cstdio>

#include "driver/assembler.h"
#include "output/listing.h"
#include "source/tokens.h"
#include "symbols/items.h"

namespace quarl {

namespace {

constexpr int kColumns = 3;
constexpr int kTableRoom = 5;  // heading lines a table needs beside its rows
constexpr int kHeadingLines = 4;
constexpr char kHeading[] = "\n\n\nSymbol Table:\n\n";
constexpr char kFmtEntry[] = "%-15s%c%4x%c    ";

// sortitems scans up to the slot after its range without a bound, so that
// slot must sort after every name. "{" does so only for names the lexer
// reads; one entered by rsym may hold any byte, so the sentinel is made of
// the highest byte and is longer than any name.
constexpr std::size_t kSentinelLen = 64;
struct Sentinel {
  char text[kSentinelLen + 1];
  constexpr Sentinel() : text{} {
    for (std::size_t i = 0; i < kSentinelLen; ++i) text[i] = '\xff';
  }
};
constexpr Sentinel kSentinel;

void entry(std::FILE* f, const Item& it) {
  const bool equate = it.kind == EQUSYM || it.kind == DEFLSYM;
  std::fprintf(f, kFmtEntry, it.name, equate ? '=' : ' ',
               static_cast<unsigned>(static_cast<std::uint16_t>(it.value)),
               it.refs == 0 ? '+' : ' ');
}

}  // namespace

void symlist(Assembler& a) {
  ItemTable& t = a.items;
  if (t.itemcount == 0) return;

  // Pack the defined names to the front, in slot order.
  int count = 0;
  for (Item& it : t.slots) {
    if (it.kind == 0) continue;
    if (it.kind == UNDEFSYM) {
      --t.itemcount;
      continue;
    }
    t.slots[count++] = it;
  }
  t.slots[count] = Item{};
  t.slots[count].name = kSentinel.text;
  sortitems(t, 0, count - 1);

  ListingState& l = a.list;
  l.pagetitle = kSymbolTableTitle;
  const int rows = (count + kColumns) / kColumns;
  if (rows + l.pageline + kTableRoom > kPageLines) ejectpage(a);
  paginate(a);
  std::fputs(kHeading, l.stream);
  l.pageline += kHeadingLines;
  for (int i = 0; i < rows; ++i) {
    paginate(a);
    for (int j = 0; j < kColumns; ++j) {
      const int k = i + rows * j;
      if (k < count) entry(l.stream, t.slots[k]);
    }
    std::fputc('\n', l.stream);
  }
}

}  // namespace quarl
