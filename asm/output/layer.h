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

  void writeline(const LineRecord& r) override;
  void writeorg(std::int64_t from, std::uint16_t to) override;
  void writedefs(std::int16_t n) override;
  void listcontrol(int op, int n) override;
  void listtitle(std::string_view title) override;
  void filebanner(std::string_view name) override;
  std::FILE* fatallist() const override { return list.stream; }
};

}  // namespace quarl
