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

inline void tellsymbol(SymbolLayer& a, const Item& it, bool definition) {
  if (a.tellnames) sendsymbol(a, it, definition);
}

}  // namespace quarl
