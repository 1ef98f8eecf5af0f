#include "output/listing.h"

#include <algorithm>

#include "driver/assembler.h"
#include "parser/cond.h"
#include "parser/parser.h"

namespace quarl {

namespace {

constexpr std::size_t kBytesPerLine = 4;  // bytes shown on a code or continuation line
constexpr char kFmtLineNumber[] = "%4ld:\t";
constexpr char kContinuation[] = "      ";  // under the address and its two spaces
constexpr char kNoBytes[] = "  ";           // an empty byte place

void linenumber(Assembler& a) {
  if (a.opt.linenums) std::fprintf(a.list.stream, kFmtLineNumber, curline(a.src));
}

// A listed source line: its text, then a line end when the text has none
// of its own (a last line without a line feed, or one cut by a NUL), so
// that what follows starts a line of its own.
void putline(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  if (text.empty() || text.back() != '\n') std::fputc('\n', f);
}

}  // namespace

std::string_view linetext(const SourceState& src) {
  std::string_view text(src.linebuf.data(), src.linelen);
  return text.substr(0, text.find('\0'));
}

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

void ejectpage(Assembler& a) {
  ListingState& l = a.list;
  if (a.pass2 && !a.opt.continuous) {
    if (a.opt.formfeed) {
      std::fputc('\f', l.stream);
    } else {
      // A page not started yet is a whole blank sheet; a started one has
      // used pageline + 1 lines of it.
      int lines = l.pageline == 0 ? kSheetLines : kPageEnd - l.pageline;
      for (int i = 0; i < lines; ++i) std::fputc('\n', l.stream);
    }
  }
  l.pageline = 0;
}

void spacelines(Assembler& a, int n) {
  if (!a.pass2 || !islisted(a)) return;
  for (int i = 0; i < n; ++i) {
    paginate(a);
    std::fputc('\n', a.list.stream);
  }
}

void listcode(Assembler& a, std::uint16_t addr) {
  lineput(a, 0);
  ObjectState& obj = a.obj;
  const std::size_t n = obj.emitlen;
  // Bytes past FFFFh have no address the Z80 can reach, though the
  // 16-bit counter wraps and they are written all the same.
  if (passestop(a.stmt, static_cast<std::int64_t>(n))) errflag(a, ErrV);
  if (!a.pass2) {
    reporterrs(a);
  } else {
    std::FILE* f = a.list.stream;
    const bool listed = islisted(a);
    if (listed) {
      paginate(a);
      linenumber(a);
      hexbyte(f, addr >> 8);
      hexbyte(f, addr & 0xFF);
      std::fputs("  ", f);
      for (std::size_t i = 0; i < kBytesPerLine; ++i) {
        if (i < n)
          hexbyte(f, obj.emitbuf[i]);
        else
          std::fputs(kNoBytes, f);
      }
      std::fputc('\t', f);
      putline(f, linetext(a.src));
    }
    if (a.opt.objout)
      for (std::size_t i = 0; i < n; ++i) putobj(a, obj.emitbuf[i]);
    if (listed && a.opt.allhex) {
      for (std::size_t i = kBytesPerLine; i < n; i += kBytesPerLine) {
        paginate(a);
        if (a.opt.linenums) std::fputc('\t', f);
        std::fputs(kContinuation, f);
        for (std::size_t j = i; j < n && j < i + kBytesPerLine; ++j) hexbyte(f, obj.emitbuf[j]);
        std::fputc('\n', f);
      }
    }
    listerrs(a, listed);
  }
  if (n != 0) {
    advanceloc(a.stmt, static_cast<std::int64_t>(n));
    noteloc(a);
  }
  obj.emitlen = 0;
  endline(a.src);
}

void listline(Assembler& a) {
  lineput(a, 0);
  // The buffer is emptied only on the way out: the listing line and the
  // messages under -S still need its text.
  if (!a.pass2) {
    reporterrs(a);
  } else {
    const bool listed = islisted(a);
    if (listed) {
      paginate(a);
      linenumber(a);
      std::fputs("\t\t", a.list.stream);
      putline(a.list.stream, linetext(a.src));
    }
    listerrs(a, listed);
  }
  endline(a.src);
}

void banner(Assembler& a, std::string_view name) {
  paginate(a);
  std::fprintf(a.list.stream, "**** %.*s ****\n", static_cast<int>(name.size()), name.data());
}

}  // namespace quarl
