// The output layer of a run: the listing and the object file, which take
// the statements' lines, on top of the parser.
#pragma once

#include <cstdio>
#include <string_view>

#include "output/listing.h"
#include "output/object.h"
#include "parser/layer.h"

namespace quarl {

struct OutputLayer : ParseLayer {
  ObjectState obj;
  ListingState list;
};

}  // namespace quarl
