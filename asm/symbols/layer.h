// The symbols layer of a run: the item table, the macro store and what
// the symbol files brought in, on top of the diagnostics.
#pragma once

#include "diagnostics/errors.h"
#include "symbols/items.h"
#include "symbols/store.h"
#include "symbols/symfile.h"

namespace quarl {

struct SymbolLayer : DiagLayer {
  ItemTable items;
  MacroStore store;
  SymfileState sym;
};

// A symbol defined or used, told to the sink when a consumer asks; at:
// where its name stands on the line (the source layer's tellname finds it).
inline void tellsymbol(SymbolLayer& a, const Item& it, bool definition, Columns at = {}) {
  if (a.tellnames) sendsymbol(a, it, definition, at);
}

}  // namespace quarl
