/*
 * Prints the symbol table at the end of the listing. It packs the item table, starts a new page
 * when the heading and rows would not fit, then prints each row across three columns.
 */
#include "output/symlist.h"

#include <cstdint>
#include <cstdio>

#include "output/layer.h"
#include "symbols/tokens.h"

namespace quarl {

namespace {

constexpr int kColumns = 3;
constexpr int kTableRoom = 5;  // heading lines a table needs beside its rows
constexpr int kHeadingLines = 4;
constexpr char kHeading[] = "\n\n\nSymbol Table:\n\n";
constexpr char kFmtEntry[] = "%-15s%c%4x%c    ";

// Equ and defl names get '=' and names never referenced get '+'; the value prints as its low 16
// bits in hex.
void entry(std::FILE* f, const Item& it) {
  const bool equate = it.kind() == EQUSYM || it.kind() == DEFLSYM;
  std::fprintf(f, kFmtEntry, it.name(), equate ? '=' : ' ',
               static_cast<unsigned>(static_cast<std::uint16_t>(it.value())),
               it.refs() == 0 ? '+' : ' ');
}

}  // namespace

void symlist(OutputLayer& a) {
  const ItemTable& t = a.items;
  if (t.itemcount() == 0) return;

  const int count = packitems(a.items);

  ListingState& l = a.list;
  settitle(l, kSymbolTableTitle);
  const int rows = (count + kColumns) / kColumns;
  if (rows + l.pageline() + kTableRoom > kPageLines) ejectpage(a);
  paginate(a);
  std::fputs(kHeading, l.stream());
  countlines(l, kHeadingLines);
  for (int i = 0; i < rows; ++i) {
    paginate(a);
    for (int j = 0; j < kColumns; ++j) {
      // Entries run down each column: with 3 rows, row 0 shows entries 0, 3 and 6, and a k at or
      // past count leaves the cell blank.
      const int k = i + rows * j;
      if (k < count) entry(l.stream(), t.slots()[k]);
    }
    std::fputc('\n', l.stream());
  }
}

}  // namespace quarl
