#include "output/listing.h"

#include <algorithm>

#include "driver/assembler.h"
#include "parser/cond.h"

namespace quarl {

bool islisted(Assembler& a) {
  const Options& o = a.opt;
  if (o.forcelist) return true;
  if (o.nolisting) return false;
  if (skipping(a.cond) && !o.falselist) return false;
  if (!a.src.listoff && a.mac.macdepth == 0) return true;
  bool flagged = std::any_of(a.err.errflags.begin(), a.err.errflags.end(),
                             [](std::uint8_t f) { return f != 0; });
  if (a.mac.macdepth > 0) return o.maclist || flagged;
  return o.errlist && flagged;
}

void paginate(Assembler& a) {
  ListingState& l = a.list;
  if (a.opt.continuous) {
    l.pageline = 1;
    return;
  }
  if (l.pageline == kPageLines) {
    std::fputs(a.opt.formfeed ? "\f" : "\n\n\n\n\n", l.stream);
    l.pageline = 0;
  }
  if (l.pageline == 0) {
    std::string_view stamp(l.timestamp, kTimestampLen);
    std::string_view date = stamp.substr(4, 12), year = stamp.substr(20, 4);
    std::fprintf(l.stream, "\n\n%.*s %.*s\t%s\t Page %d\n\n\n", static_cast<int>(date.size()),
                 date.data(), static_cast<int>(year.size()), year.data(), l.pagetitle.c_str(),
                 l.pagenum++);
    l.pageline = 4;
  }
  ++l.pageline;
}

void banner(Assembler& a, std::string_view name) {
  paginate(a);
  std::fprintf(a.list.stream, "**** %.*s ****\n", static_cast<int>(name.size()), name.data());
}

}  // namespace quarl
