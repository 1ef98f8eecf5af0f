// The symbol table section that ends the listing.
#pragma once

namespace quarl {

struct OutputLayer;

constexpr char kSymbolTableTitle[] = "**  Symbol Table  **";

// Lists every defined name, sorted, in three columns filled top to bottom,
// on the listing's pages. Packs the item table in place and drops the
// undefined names from itemcount, so the table cannot be searched after it.
void symlist(OutputLayer& a);

}  // namespace quarl
