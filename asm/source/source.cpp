#include "source/source.h"

#include <algorithm>

#include "source/layer.h"

namespace quarl {

void SourceState::popsource() {
  SourceEntry& done = entry();
  done.file.close();
  done.name.clear();
  --depth_;
  leaveinput(*this);
}

void SourceState::noteinput(const FileId& id) {
  if (std::find(inputs_.begin(), inputs_.end(), id) == inputs_.end()) inputs_.push_back(id);
}

// A NUL byte ends an include file as its end does (a file padded with
// NULs, say), so that reading goes on in the file that included it; one in
// the main file is the caller's (it ends the input).
int SourceState::fileget() {
  SourceEntry& e = entry();
  int c = e.file.get();
  if (c == 0 && depth_ > 0) {
    // Closed, so that every later read of it is its end, as after the
    // real end; popping it closes nothing more.
    e.file.close();
    return -1;
  }
  return c;
}

void SourceState::restorelistoff() {
  SourceEntry& resumed = entry();
  listoff_ = resumed.listoffmark;
  resumed.listoffmark = false;
}

int lineput(SourceLayer& a, int c) {
  if (c == -1) c = 0;
  SourceState& src = a.src;
  if (src.capturing_) return c;
  checklimit(a, static_cast<long long>(src.linelen_), kLineMax, kMsgLineOverflow);
  if (c == 0 && src.nulat_ == SourceState::kNoNul) src.nulat_ = src.linelen_;
  src.linebuf_[src.linelen_++] = static_cast<char>(c);
  return c;
}

void enterinput(SourceState& src, Input kind) { src.readstack_[++src.readtop_] = kind; }

void leaveinput(SourceState& src) { --src.readtop_; }

bool expanding(const SourceLayer& a) { return a.src.readstack_[a.src.readtop_] == Input::body; }

std::string_view SourceLocator::file() const { return a_.src.current().name; }
std::string_view SourceLocator::path() const { return a_.src.current().path; }
long SourceLocator::line() const { return curline(a_.src); }
std::string_view SourceLocator::text() const { return linetext(a_.src); }

Columns SourceLocator::token() const { return a_.lex.tokcolumns(a_.src); }

namespace {

// A call with the place of the body line it is reading.
Origin callorigin(const MacFrame& f) {
  Origin o = f.from;
  if (f.source) {
    o.bodypath = f.source->path;
    o.bodyline = f.source->line + f.newlines + (f.atlinestart ? 0 : 1);
  }
  return o;
}

}  // namespace

std::vector<Origin> SourceLocator::chain() const {
  // The inputs in the order they were entered: each file after the main
  // one was opened by an include line, each body by a call.
  const SourceState& s = a_.src;
  std::vector<Origin> chain;
  int file = 0, body = 0;
  for (int i = 1; i <= s.readtop(); ++i) {
    if (s.inputat(i) == Input::file)
      chain.push_back(s.entryat(++file).from);
    else if (const MacFrame* f = a_.exp.frameat(body++))
      chain.push_back(callorigin(*f));
  }
  return chain;
}

int srcgetcslow(SourceLayer& a) {
  SourceState& src = a.src;
  for (;;) {
    if (src.pendtext_) {
      if (*src.pendtext_) return lineput(a, static_cast<unsigned char>(*src.pendtext_++));
      src.pendtext_ = nullptr;
    }
    if (expanding(a)) {
      int c = macinput(a);
      if (c == kStartOver) continue;
      return lineput(a, c);
    }

    SourceEntry* e = &src.entry();
    // A NUL byte in the main file ends the input: nothing after it is read
    // in this pass, also after a comment or a skipped line.
    if (src.atnul_) return lineput(a, 0);
    int c = src.fileget();
    if (c == -1) {
      if (src.depth_ > 0 && !e->atlinestart) {
        c = '\n';  // the include file's missing last line feed
      } else {
        while (c == -1 && src.depth_ > 0) {
          src.popsource();
          e = &src.entry();
          if (expanding(a)) break;  // the body that included it goes on
          c = src.fileget();
        }
        src.restorelistoff();
        if (a.pass2) a.sink->filebanner(e->name, linerecord(a, LineRecord::Kind::text));
        if (c == -1 && expanding(a)) continue;
      }
    }
    if (c == 0) src.atnul_ = true;

    if (c == '\n') {
      ++e->lineno;
      src.blankcount_ = 0;
      e->atlinestart = true;
    } else if (c != -1) {
      if (c == '\t' || c == '\r' || c == ' ') ++src.blankcount_;
      e->atlinestart = false;
    }
    return lineput(a, c);
  }
}

int skiprest(SourceLayer& a, int c) {
  while (c != '\n' && c != 0) {
    // The rest of a comment mostly sits in the buffer: take it at once.
    std::span<const unsigned char> run = srcspan(a);
    std::size_t n = 0;
    int blanks = 0;
    for (; n < run.size() && plainbyte(run[n]); ++n) blanks += run[n] == ' ' || run[n] == '\t';
    srctake(a, n, blanks);
    c = srcgetc(a);
  }
  return '\n';
}

void pushsource(SourceLayer& a, std::string name, const StatementAt& at) {
  SourceState& src = a.src;
  checklimit(a, src.depth_ + 1, kSourceFiles, kMsgTooManyIncludes);
  slashfix(name);
  TextReader file;
  // Messages and banners name the file as the source does, wherever it
  // was found: the listing does not change with the build's directories.
  std::string found;
  if (!file.open(searchread(a, name, &found))) fatalname(a, kMsgNoInclude, name, at);
  // A read that fails later ends the run too: it is no end of file, and
  // the file did open.
  file.onfailure([&a, name] { fatalname(a, kMsgIncludeRead, name); });
  file.skipbom();
  a.src.noteinput(a.files->id(file.stream()));
  if (a.pass2) a.sink->filebanner(name, linerecord(a, LineRecord::Kind::text));
  Origin from;
  from.kind = Origin::Kind::include;
  from.file = placefile(a);
  from.line = placeline(a);
  if (a.locate) {
    from.path = a.src.current().path;
    from.at = at.at;
    from.wide = at.wide;
  }
  if (src.listoff_) src.entry().listoffmark = true;
  if (a.opt().noinclist) src.listoff_ = true;
  SourceEntry& e = src.srcstack_[++src.depth_];
  e.file = std::move(file);
  e.path = hostname(found);
  e.name = std::move(name);
  e.from = std::move(from);
  e.lineno = 0;
  e.listoffmark = false;
  e.atlinestart = true;
  enterinput(src, Input::file);
}

bool opensource(SourceLayer& a, std::string_view name) {
  SourceState& src = a.src;
  src.depth_ = 0;
  SourceEntry& main = src.srcstack_[0];
  if (!main.file.open(openread(a, name))) return false;
  // A read that fails later is no end of the source either.
  main.file.onfailure([&a, n = std::string(name)] { fatalname(a, kMsgSourceRead, n); });
  main.file.skipbom();
  a.src.noteinput(a.files->id(main.file.stream()));
  main.name = std::string(name);
  main.path = hostname(name);
  main.lineno = 0;
  main.listoffmark = false;
  main.atlinestart = true;
  return true;
}

void rewindsource(SourceState& src) {
  while (src.depth_ > 0) {
    src.popsource();
    src.restorelistoff();
  }
  src.srcstack_[0].file.rewind();
  src.srcstack_[0].file.skipbom();
  src.srcstack_[0].atlinestart = true;
  src.atnul_ = false;
}

void srcpassstart(SourceState& src) {
  // Only the main file is read from: the include files were closed and
  // the bodies dropped (a pass may end inside either).
  src.readtop_ = 0;
  src.readstack_[0] = Input::file;
  src.backchar_ = -1;
  src.entry().lineno = 0;
  endline(src);
  // A last line such as "\tend\t; done" without a line feed must not
  // count its blanks into the next pass's first line.
  src.blankcount_ = 0;
}

}  // namespace quarl
