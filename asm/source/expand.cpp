#include "source/expand.h"

#include <cstdio>

#include "source/layer.h"

namespace quarl {

// Every parameter's invented name must be noted for the symbol file.
static_assert(kMacParams <= kInventedParams);

namespace {

// The next stored byte; a read past the stored data ends the expansion as
// the body's final 0 would, and the run fails: the rest of that body is
// lost. The read starts from readpos, so a body stored meanwhile (a
// definition inside the expansion) does not move it.
int fetchbyte(SourceLayer& a, std::uint16_t& readpos) {
  int b = storeget(a.store, readpos++);
  if (b == -1) {
    plainmsg(a, kMsgBadMacroRead);
    return 0;
  }
  return b;
}

}  // namespace

int macinput(SourceLayer& a) {
  int b = fetchbyte(a, a.exp.readpos_);
  if (b != kMarkParam && b != kMarkLocal) {
    MacFrame& f = *a.exp.framestack_[a.exp.macdepth_ - 1];
    f.newlines += b == '\n';
    f.atlinestart = b == '\n';
    return b;
  }
  int index = fetchbyte(a, a.exp.readpos_) - 'A';
  // A marker that no capture wrote (symbol-file data may hold any byte
  // after it) names no parameter and inserts nothing.
  if (index < 0 || index >= kMacParams) return kStartOver;
  const MacFrame* frame = a.exp.current();
  if (const char* arg = frame->args[index].get())
    inserttext(a.src, arg);
  else if (b == kMarkLocal) {
    inserttext(a.src, inventname(a.exp, index, frame->seq));
    noteinvented(a.sym, index, frame->seq);
  }
  return kStartOver;
}

void pushbody(SourceLayer& a, std::unique_ptr<MacFrame> frame, std::uint16_t start) {
  Expansion& e = a.exp;
  frame->savedpos = e.readpos_;
  Origin from;
  from.kind = Origin::Kind::call;
  from.file = placefile(a);
  from.line = placeline(a);
  if (a.locate) {
    // The caller's: where the call stood, and the macro it names.
    from.path = a.src.current().path;
    from.at = frame->from.at;
    from.wide = frame->from.wide;
    from.name = std::move(frame->from.name);
  }
  frame->from = std::move(from);
  e.framestack_[e.macdepth_++] = std::move(frame);
  enterinput(a.src, Input::body);
  e.readpos_ = start;
  storeseek(a.store, start);
}

void macpop(SourceLayer& a) {
  Expansion& e = a.exp;
  std::unique_ptr<MacFrame>& frame = e.framestack_[e.macdepth_ - 1];
  e.readpos_ = frame->savedpos;
  frame.reset();
  --e.macdepth_;
  leaveinput(a.src);
  storeseek(a.store, e.readpos_);
  // The 0 that ended the body went into the line buffer; it is no text.
  droplastchar(a.src);
}

void exppassstart(SourceLayer& a) {
  Expansion& e = a.exp;
  // A pass may end inside an expansion (a NUL or an end statement in a
  // file that a body included): its frames, and the argument text being
  // inserted from them, go.
  for (auto& frame : e.framestack_) frame.reset();
  e.macdepth_ = 0;
  e.readpos_ = 0;
  dropinsert(a.src);
}

const char* inventname(Expansion& e, int index, unsigned long seq) {
  ++e.inventcount_;
  std::snprintf(e.invented_, sizeof e.invented_, kInventedFormat, 'a' + index, seq);
  return e.invented_;
}

}  // namespace quarl
