// The macros layer of a run: definitions and calls, on top of the source.
#pragma once

#include "macros/macros.h"
#include "source/layer.h"

namespace quarl {

struct MacroLayer : SourceLayer {
  MacroState mac;
};

}  // namespace quarl
