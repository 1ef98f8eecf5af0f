#include "output/listing.h"

#include <algorithm>
#include <optional>

#include "output/layer.h"
#include "parser/statements.h"

namespace quarl {

namespace {

constexpr std::size_t kBytesPerLine = 4;  // bytes shown on a code or continuation line
constexpr char kFmtLineNumber[] = "%4ld:\t";
constexpr char kContinuation[] = "      ";  // under the address and its two spaces
constexpr char kNoBytes[] = "  ";           // an empty byte place

void linenumber(OutputLayer& a, long line) {
  if (a.opt().linenums) std::fprintf(a.list.stream(), kFmtLineNumber, line);
}

// A listed source line: its text, then a line end when the text has none
// of its own (a last line without a line feed, or one cut by a NUL), so
// that what follows starts a line of its own.
void putline(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  if (text.empty() || text.back() != '\n') std::fputc('\n', f);
}

}  // namespace

constexpr char kFmtErrLine[] = "*** %s error ***";

void liststart(ListingState& l, const Options& o, bool interleave) {
  l.interleave_ = interleave;
  l.errlist_ = o.errlistopt;
  l.falselist_ = o.falselistopt;
  l.allhex_ = o.allhexopt;
  l.maclist_ = o.maclistopt;
}

void setstamp(ListingState& l, const char* stamp) {
  std::copy_n(stamp, kTimestampLen, l.timestamp_);
  l.timestamp_[kTimestampLen] = '\0';
}

bool islisted(const OutputLayer& a, const LineRecord& r) {
  const Options& o = a.opt();
  const ListingState& l = a.list;
  if (o.forcelist) return true;
  if (o.nolisting) return false;
  const ReadState& read = r.read;
  if (read.skipping && !l.falselist() && !r.forced) return false;
  if (!read.listoff && !read.expanding) return true;
  bool flagged = r.anyflag();
  if (read.expanding) return l.maclist() || flagged;
  return l.errlist() && flagged;
}

void paginate(OutputLayer& a) {
  ListingState& l = a.list;
  if (a.opt().continuous) {
    l.pageline_ = 1;
    return;
  }
  if (l.pageline_ == kPageLines) {
    std::fputs(a.opt().formfeed ? "\f" : "\n\n\n\n\n", l.stream());
    l.pageline_ = 0;
  }
  if (l.pageline_ == 0) {
    std::string_view stamp = l.timestamp();
    std::string_view date = stamp.substr(4, 12), year = stamp.substr(20, 4);
    std::fprintf(l.stream(), "\n\n%.*s %.*s\t%s\t Page %d\n\n\n", static_cast<int>(date.size()),
                 date.data(), static_cast<int>(year.size()), year.data(), l.pagetitle().c_str(),
                 l.pagenum_++);
    l.pageline_ = 4;
  }
  ++l.pageline_;
}

void ejectpage(OutputLayer& a) {
  ListingState& l = a.list;
  if (a.pass2 && !a.opt().continuous) {
    if (a.opt().formfeed) {
      std::fputc('\f', l.stream());
    } else {
      // A page not started yet is a whole blank sheet; a started one has
      // used pageline + 1 lines of it.
      int lines = l.pageline_ == 0 ? kSheetLines : kPageEnd - l.pageline_;
      for (int i = 0; i < lines; ++i) std::fputc('\n', l.stream());
    }
  }
  l.pageline_ = 0;
}

void spacelines(OutputLayer& a, int n) {
  if (!a.pass2) return;
  for (int i = 0; i < n; ++i) {
    paginate(a);
    std::fputc('\n', a.list.stream());
  }
}

namespace {

// A code line: address, up to four bytes, the text, and the rest of the
// bytes on continuation lines (unless glist dropped them).
void codeline(OutputLayer& a, const LineRecord& r) {
  std::FILE* f = a.list.stream();
  paginate(a);
  linenumber(a, r.line);
  hexbyte(f, r.addr >> 8);
  hexbyte(f, r.addr & 0xFF);
  std::fputs("  ", f);
  for (std::size_t i = 0; i < kBytesPerLine; ++i) {
    if (i < r.count)
      hexbyte(f, r.bytes[i]);
    else
      std::fputs(kNoBytes, f);
  }
  std::fputc('\t', f);
  putline(f, r.text);
}

void continuation(OutputLayer& a, const LineRecord& r) {
  std::FILE* f = a.list.stream();
  for (std::size_t i = kBytesPerLine; i < r.count; i += kBytesPerLine) {
    paginate(a);
    if (a.opt().linenums) std::fputc('\t', f);
    std::fputs(kContinuation, f);
    for (std::size_t j = i; j < r.count && j < i + kBytesPerLine; ++j) hexbyte(f, r.bytes[j]);
    std::fputc('\n', f);
  }
}

// Only a listing on standard output may interleave with the messages,
// and only where both go to one place; a listing file is left to its
// buffer.
void flushshared(OutputLayer& a) {
  if (a.list.interleave() && a.list.stream() == a.out) std::fflush(a.list.stream());
}

}  // namespace

void ListingSink::line(const LineRecord& r) {
  // No listing (-l): no line is listed, nothing is written to flush.
  const Options& o = a_.opt();
  if (o.nolisting && !o.forcelist) return;
  writerecord(r);
  // A line with flags is flushed after its error lines (lineend).
  if (!r.anyflag()) flushshared(a_);
}

void ListingSink::writerecord(const LineRecord& r) {
  OutputLayer& a = a_;
  if (r.kind == LineRecord::Kind::control) {
    listed_ = false;
    return;
  }
  listed_ = islisted(a, r);
  if (!listed_ || r.kind == LineRecord::Kind::flags) return;
  if (r.kind == LineRecord::Kind::text) {
    paginate(a);
    linenumber(a, r.line);
    std::fputs("\t\t", a.list.stream());
    putline(a.list.stream(), r.text);
    return;
  }
  codeline(a, r);
  if (a.list.allhex()) continuation(a, r);
}

void ListingSink::flag(const LineRecord&, int kind) {
  if (!listed_) return;
  std::FILE* list = a_.list.stream();
  paginate(a_);
  if (a_.opt().terse)
    std::fputc(kErrLetters[kind], list);
  else
    std::fprintf(list, kFmtErrLine, kErrNames[kind]);
  std::fputc('\n', list);
}

void ListingSink::lineend(const LineRecord&) { flushshared(a_); }

void ListingSink::filebanner(std::string_view name, const LineRecord& at) {
  if (islisted(a_, at)) banner(a_, name);
}

void ListingSink::title(std::string_view text) { settitle(a_.list, text); }

void ListingSink::fatalline(std::string_view text, bool always) {
  writefatalline(a_, a_.list.stream(), text, always);
}

void ListingSink::listcontrol(int op, int n, const LineRecord& at) {
  OutputLayer& a = a_;
  ListingState& l = a.list;
  const Options& o = a.opt();
  // A switch first returns to its command-line setting, so 0 restores it.
  // glist turns its switch on with a negative argument: a positive one
  // drops the continuation lines, as -g does.
  auto setswitch = [n](auto& value, auto opt, bool onwhenpositive = true) {
    value = opt;
    if (n != 0) value = (n > 0) == onwhenpositive;
  };
  switch (op) {
    // An eject or space on a line that is not listed leaves the page as
    // it is: a break in its count would put the next header mid-sheet.
    case ListEject:
      if (n != 0 && islisted(a, at)) ejectpage(a);
      break;
    case ListSpace:
      if (!islisted(a, at)) break;
      if (l.pageline() + n > kPageLines)
        ejectpage(a);
      else
        spacelines(a, n);
      break;
    case ListElist: setswitch(l.errlist_, o.errlistopt); break;
    case ListFlist: setswitch(l.falselist_, o.falselistopt); break;
    case ListMlist: setswitch(l.maclist_, o.maclistopt); break;
    case ListGlist: setswitch(l.allhex_, o.allhexopt, false); break;
    default: break;  // list is the reader's, nolist changes nothing
  }
}

void banner(OutputLayer& a, std::string_view name) {
  paginate(a);
  std::fprintf(a.list.stream(), "**** %.*s ****\n", static_cast<int>(name.size()), name.data());
}

}  // namespace quarl
