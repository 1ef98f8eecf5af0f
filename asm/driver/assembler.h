// One run of the assembler: every piece of state that lives for one
// assembly, layer on layer (diagnostics, symbols, source, macros, parser,
// output), each layer's state its own, and the consumers each pass hands
// its lines and events to. Nothing of a run is global, so a test or the
// fuzzer can assemble many sources in one process.
#pragma once

#include <memory>
#include <vector>

#include "diagnostics/formats.h"

#include "driver/options.h"
#include "output/debugfiles.h"
#include "output/layer.h"

namespace quarl {

struct Assembler;

// Each pass's own writers behind one sink, each event going straight to
// the writers that take it (every writer is final, so these are direct
// calls: a statement's end is the run's most frequent event).
// Pass 1 reports the flags B to M; of the listing it takes only the title
// (pass 2's first header carries the last one pass 1 set) and the line a
// fatal end stops on. It is also the run's sink before the passes.
class PassOneWriters final : public Sink {
 public:
  explicit PassOneWriters(Assembler& a) : a_(a) {}
  void lineend(const LineRecord& r) override;
  void title(std::string_view text) override;
  void fatalline(std::string_view text, bool always) override;
  void diagnostic(const Diagnostic& d) override;

 private:
  Assembler& a_;
};

class PassTwoWriters final : public Sink {
 public:
  explicit PassTwoWriters(Assembler& a) : a_(a) {}
  void line(const LineRecord& r) override;
  void flag(const LineRecord& r, int kind) override;
  void lineend(const LineRecord& r) override;
  void org(std::int64_t from, std::uint16_t to) override;
  void defs(std::int16_t n) override;
  void listcontrol(int op, int n, const LineRecord& at) override;
  void title(std::string_view text) override;
  void filebanner(std::string_view name, const LineRecord& at) override;
  void fatalline(std::string_view text, bool always) override;
  void diagnostic(const Diagnostic& d) override;

 private:
  Assembler& a_;
};

struct Assembler : OutputLayer {
  // Until the options are read, fatal messages list to standard output.
  Assembler() {
    setliststream(list, out);
    sink = &passone;
  }

  // An embedding that runs untrusted sources (the fuzzer) switches this off
  // so that no wsym name can write a file.
  bool symfilewrites = true;
  // An embedding that only consumes the run (an editor, a test) switches
  // this off: no object, listing or make rule is created, though the run
  // is the same.
  bool outputs = true;
  // Consumers an embedding adds: each gets both passes' events, after the
  // run's own writers (pass tells which pass).
  std::vector<Sink*> consumers;
  // The writer of the located messages (--diagnostics other than text),
  // told by both passes' writers and before them; finish() at the end.
  std::unique_ptr<DiagnosticWriter> diagwriter;

  // The files for debuggers (--sym, --sld), created with the object and
  // written at the run's end; empty when not asked for.
  OutputFile symout, sldout;

  // The run's own consumers.
  ListingSink listing{*this};
  ObjectSink object{*this};
  PassOneFlags passoneflags{*this};
  PassTwoFlags passtwoflags{*this};
  PassOneWriters passone{*this};
  PassTwoWriters passtwo{*this};
  // Pass 2's lines for the --sld map; handed events only when it is asked
  // for, so that a run without it does no work for it.
  LineMapSink linemap;
};

inline void PassOneWriters::lineend(const LineRecord& r) { a_.passoneflags.lineend(r); }
inline void PassOneWriters::title(std::string_view text) { a_.listing.title(text); }
inline void PassOneWriters::fatalline(std::string_view text, bool always) {
  a_.listing.fatalline(text, always);
}

inline void PassOneWriters::diagnostic(const Diagnostic& d) {
  if (a_.diagwriter) a_.diagwriter->diagnostic(d);
}

inline void PassTwoWriters::line(const LineRecord& r) {
  a_.listing.line(r);
  a_.object.line(r);
}
inline void PassTwoWriters::flag(const LineRecord& r, int kind) {
  a_.listing.flag(r, kind);
  a_.passtwoflags.flag(r, kind);
}
inline void PassTwoWriters::lineend(const LineRecord& r) { a_.listing.lineend(r); }
inline void PassTwoWriters::org(std::int64_t from, std::uint16_t to) { a_.object.org(from, to); }
inline void PassTwoWriters::defs(std::int16_t n) { a_.object.defs(n); }
inline void PassTwoWriters::listcontrol(int op, int n, const LineRecord& at) {
  a_.listing.listcontrol(op, n, at);
}
inline void PassTwoWriters::title(std::string_view text) { a_.listing.title(text); }
inline void PassTwoWriters::filebanner(std::string_view name, const LineRecord& at) {
  a_.listing.filebanner(name, at);
}
inline void PassTwoWriters::fatalline(std::string_view text, bool always) {
  a_.listing.fatalline(text, always);
}

inline void PassTwoWriters::diagnostic(const Diagnostic& d) {
  if (a_.diagwriter) a_.diagwriter->diagnostic(d);
}

}  // namespace quarl
