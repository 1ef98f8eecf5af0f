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

}  // namespace quarl
