#include "driver/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "driver/deps.h"
#include "driver/options.h"
#include "output/symlist.h"
#include "platform/clock.h"

namespace quarl {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Names that would write over the source are refused before anything is
// created, so the source survives a mistyped command line.
void refuseoverwrite(Assembler& a, bool listing) {
  Files& files = *a.files;
  FileId source = files.id(a.src.mainfile().stream());
  if (a.opt().objout && samefile(files.id(a.opt().objname), source))
    fatalname(a, kMsgNoObject, a.opt().objname);
  if (listing && samefile(files.id(a.opt().listname), source))
    fatalname(a, kMsgNoListing, a.opt().listname);
}

// The object and listing are created at the start, so that a name that
// cannot be written fails before any work; each is written aside and gets
// its name only at the end of the run (OutputFile). An output that is one
// of the inputs (an include file or an rsym file may be named by -o or -x)
// is refused when the inputs are known, at the end of each pass, before
// anything is replaced.

bool isinput(const Assembler& a, const FileId& id) {
  auto in = [&id](const std::vector<FileId>& files) {
    return std::any_of(files.begin(), files.end(),
                       [&id](const FileId& f) { return samefile(f, id); });
  };
  return in(a.src.inputs()) || in(a.sym.inputs());
}

// An output named for the file that standard output or standard error
// already writes is written through that stream, in order with the rest
// of what goes there; opened a second time it would write over it.
// text: the output is text (the listing, Intel hex), with the host's line
// ends. A binary object through a standard stream has that stream pass
// bytes as they are, where the host's text mode would change them; the
// text that shares it then has its lines end in LF alone.
OutputFile openoutput(Assembler& a, const std::string& name, bool text) {
  FileId id = a.files->id(name);
  for (std::FILE* f : {a.out, a.errout}) {
    if (!samefile(id, fileid(f))) continue;
    if (!text) setbinary(f);
    return OutputFile::borrowed(f, id);
  }
  return text ? a.files->createtext(name) : a.files->create(name);
}

void openobject(Assembler& a) {
  setobjfile(a.obj, openoutput(a, a.opt().objname, a.opt().hexout));
  if (!objfile(a.obj)) fatalname(a, kMsgNoObject, a.opt().objname);
}

// The debugger's files go with the object: created with it, so that a name
// that cannot be written fails before any work, and refused, before any
// name is replaced, when they would write over the source or another of
// the run's outputs.
void opendebugfile(Assembler& a, OutputFile& f, const std::string& name, const char* msg,
                   bool text) {
  const FileId id = a.files->id(name);
  if (samefile(id, a.files->id(a.src.mainfile().stream()))) fatalname(a, msg, name);
  const Assembler& run = a;
  for (const OutputFile* other : {&run.obj.file(), &run.list.file(), &run.symout})
    if (*other && samefile(id, other->target())) fatalname(a, msg, name);
  f = openoutput(a, name, text);
  if (!f) fatalname(a, msg, name);
}

void opendebugfiles(Assembler& a) {
  // Text in the host's line ends (as sjasmplus writes its line map on each
  // host), except the CP/M file, whose CR LF and ^Z are its own.
  const bool symtext = a.opt().symformat != SymFormat::link80;
  if (!a.opt().symname.empty())
    opendebugfile(a, a.symout, a.opt().symname, kMsgSymbolCreate, symtext);
  if (!a.opt().sldname.empty()) opendebugfile(a, a.sldout, a.opt().sldname, kMsgSldCreate, true);
}

void openlisting(Assembler& a) {
  // A listing on the object's file would interleave with it.
  if (objfile(a.obj) && samefile(a.files->id(a.opt().listname), objfile(a.obj).target()))
    fatalname(a, kMsgNoListing, a.opt().listname);
  setlistfile(a.list, openoutput(a, a.opt().listname, true));
  if (!listfile(a.list)) fatalname(a, kMsgNoListing, a.opt().listname);
  setliststream(a.list, listfile(a.list).stream());
}

// Every output given up: each name keeps what it held.
void dropoutputs(Assembler& a) {
  setliststream(a.list, a.out);
  objfile(a.obj).discard();
  listfile(a.list).discard();
  a.symout.discard();
  a.sldout.discard();
}

// An output that is one of the inputs read so far, with the message that
// refuses it; null when there is none.
const char* clash(Assembler& a, std::string_view& name) {
  if (objfile(a.obj) && isinput(a, objfile(a.obj).target())) {
    name = a.opt().objname;
    return kMsgNoObject;
  }
  if (listfile(a.list) && isinput(a, listfile(a.list).target())) {
    name = a.opt().listname;
    return kMsgNoListing;
  }
  if (a.symout && isinput(a, a.symout.target())) {
    name = a.opt().symname;
    return kMsgSymbolCreate;
  }
  if (a.sldout && isinput(a, a.sldout.target())) {
    name = a.opt().sldname;
    return kMsgSldCreate;
  }
  return nullptr;
}

// End of a pass, when every input it reads has been opened: an output that
// is one of them is refused, and no output replaces its name.
void refuseinputs(Assembler& a) {
  std::string_view name;
  if (const char* msg = clash(a, name)) {
    std::string refused(name);
    dropoutputs(a);
    fatalname(a, msg, refused);
  }
}

// A fatal end in a pass: the outputs take what was written, as far as it
// went, unless one of them is an input read so far.
void settleonfatal(Assembler& a) {
  std::string_view name;
  if (clash(a, name)) {
    dropoutputs(a);
    return;
  }
  setliststream(a.list, a.out);
  objfile(a.obj).commit();
  listfile(a.list).commit();
  // They describe a whole program: one cut short would mislead.
  a.symout.discard();
  a.sldout.discard();
}

// The files a symbol file must not overwrite: the inputs, the object and
// the listing, and the standard streams when they are files.
std::vector<FileId> ownfiles(const Assembler& a) {
  std::vector<FileId> files = a.src.inputs();
  files.insert(files.end(), a.sym.inputs().begin(), a.sym.inputs().end());
  // The standard streams are the host's whatever files the run reads.
  for (const OutputFile* f : {&a.obj.file(), &a.list.file(), &a.symout, &a.sldout})
    if (*f) files.push_back(f->target());
  for (std::FILE* f : {a.out, a.errout}) files.push_back(fileid(f));
  return files;
}

// A listing lost on a full disk must not pass as success; standard output
// is checked by the caller.
void closelisting(Assembler& a) {
  OutputFile& f = listfile(a.list);
  if (!f) return;
  setliststream(a.list, a.out);
  if (!f.commit()) writefailed(a, kMsgListingWrite, a.opt().listname);
}

void settimestamp(Assembler& a) {
  std::tm when{};
  switch (readclock(std::getenv("SOURCE_DATE_EPOCH"), when)) {
    case ClockStatus::ok: break;
    case ClockStatus::badepoch: fatalmsg(a, kMsgBadEpoch);
    case ClockStatus::noconversion: fatalmsg(a, kMsgNoClock);
  }
  char stamp[kTimestampLen + 1];
  timestamp(when, stamp);
  setstamp(a.list, stamp);
}

// The sink a pass hands its events to, for as long as the pass lasts:
// however the pass ends, the run is left with the one it had.
class SinkScope {
 public:
  SinkScope(DiagLayer& a, Sink& s) : a_(a), saved_(a.sink) { a.sink = &s; }
  ~SinkScope() { a_.sink = saved_; }
  SinkScope(const SinkScope&) = delete;
  SinkScope& operator=(const SinkScope&) = delete;

 private:
  DiagLayer& a_;
  Sink* saved_;
};

// While a pass reads its lines, a message without a place of its own is
// at the line being read; before and after, it has none.
class ReadingScope {
 public:
  explicit ReadingScope(DiagLayer& a) : a_(a) { a.reading = true; }
  ~ReadingScope() { a_.reading = false; }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

 private:
  DiagLayer& a_;
};

// An embedding that writes no output: nothing is created, the run is the
// same.
void nooutputs(Options& o) {
  o.objout = false;
  o.nolisting = true;
  o.liststdout = false;
  o.depname.clear();
}

// The sink of pass 1 or 2: the pass's own writers, called directly, or,
// when pass 2 writes a line map or an embedding added consumers, a
// fan-out (kept in f) that hands each event to the writers, then to the
// line map, then to each consumer.
Sink& passsink(Assembler& a, int pass, FanOut& f) {
  Sink& own = pass == 1 ? static_cast<Sink&>(a.passone) : a.passtwo;
  const bool linemap = pass == 2 && a.sldout;
  // The line map places each name where pass 2 defines it.
  a.tellnames = !a.consumers.empty() || linemap;
  a.locate = a.tellnames || a.diagnose;
  a.everyline = pass == 2 || !a.consumers.empty();
  if (a.consumers.empty() && !linemap) return own;
  f = FanOut{&own};
  if (linemap) f.add(a.linemap);
  for (Sink* s : a.consumers) f.add(*s);
  return f;
}

// A debugger's file gets its text whole, or keeps what it held.
void writedebugfile(Assembler& a, OutputFile& f, const std::string& text, const char* msg,
                    const std::string& name) {
  bool ok = std::fwrite(text.data(), 1, text.size(), f.stream()) == text.size();
  if (!ok)
    f.discard();
  else if (!f.commit())
    ok = false;
  if (!ok) writefailed(a, msg, name);
}

void writedebugfiles(Assembler& a, const std::vector<DebugSymbol>& syms) {
  if (a.symout)
    writedebugfile(a, a.symout, symboltext(syms, a.opt().symformat), kMsgSymbolWrite,
                   a.opt().symname);
  if (!a.sldout) return;
  std::string text, bad;
  if (!a.linemap.text(syms, text, bad)) {
    a.sldout.discard();
    writefailed(a, kMsgSldName, bad);
    return;
  }
  writedebugfile(a, a.sldout, text, kMsgSldWrite, a.opt().sldname);
}

}  // namespace

void timestamp(const std::tm& when, char out[25]) {
  // The clock keeps the year within four digits; the wide buffer only
  // spares the formatter a truncation it cannot see is impossible.
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d", kWeekdays[when.tm_wday % 7],
                kMonths[when.tm_mon % 12], when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec,
                when.tm_year + 1900);
  std::memcpy(out, text, kTimestampLen);
  out[kTimestampLen] = '\0';
}

void passreset(Assembler& a) {
  srcpassstart(a.src);
  lexpassstart(a.lex);
  exppassstart(a);
  macpassstart(a.mac);
  objpassstart(a.obj);
  condpassstart(a.cond);
  stmtpassstart(a.stmt);
  emitpassstart(a.emit);
  errpassstart(a.err);
}

int assemble(Assembler& a) {
  Options& o = CommandLine::settings(a);
  if (!a.outputs) nooutputs(o);
  // A consumer may show the messages where they stand, also those of the
  // start (a source that cannot be opened).
  if (!a.consumers.empty()) a.diagnose = true;
  FanOut fan0{&a.passone};
  for (Sink* s : a.consumers) fan0.add(*s);
  SinkScope scope0(a, a.consumers.empty() ? static_cast<Sink&>(a.passone) : fan0);
  if (!opensource(a, o.srcname)) fatalname(a, kMsgNoSource, o.srcname);

  bool listing = !o.nolisting && !o.liststdout;
  refuseoverwrite(a, listing);
  try {
    if (o.objout) openobject(a);
    if (listing) openlisting(a);
    if (o.objout) opendebugfiles(a);
    if (!storecreate(a.store)) fatalname(a, kMsgNoTemp, o.tmpname);
    settimestamp(a);
    liststart(a.list, o, sameoutput(a.out, a.errout));
    settitle(a.list, o.filearg);
  } catch (const FatalExit&) {
    // Nothing was assembled: every name keeps what it held.
    dropoutputs(a);
    throw;
  }

  FanOut fan1;
  SinkScope scope1(a, passsink(a, 1, fan1));
  try {
    passreset(a);
    {
      ReadingScope reading(a);
      parsepass(a);
      passend(a);
    }
    refuseinputs(a);
    objstart(a);
  } catch (const FatalExit&) {
    objstart(a);
    settleonfatal(a);
    throw;
  }

  a.pass2 = 1;
  changepass(a.items);
  // The -D names, defined again as an equ before the first line is.
  for (const Define& d : o.defines) predefine(a, d.name, d.value);
  rewindsource(a.src);
  passreset(a);
  FanOut fan2;
  SinkScope scope2(a, passsink(a, 2, fan2));
  try {
    {
      ReadingScope reading(a);
      parsepass(a);
      passend(a);
    }
    // Pass 2 may have opened an input that pass 1 did not.
    refuseinputs(a);
  } catch (const FatalExit&) {
    settleonfatal(a);
    throw;
  }

  // The symbol file may be none of the files the run read or wrote.
  std::vector<FileId> runfiles = ownfiles(a);
  // Taken before the symbol table's listing packs the table.
  std::vector<DebugSymbol> syms;
  if (a.symout || a.sldout) syms = debugsymbols(a);
  // They come of the same run, so the make rule names them beside the
  // object; not one written in place (a device, a standard stream), which
  // is no file make could compare.
  std::vector<std::string> products;
  if (a.symout.aside()) products.push_back(o.symname);
  if (a.sldout.aside()) products.push_back(o.sldname);
  try {
    if (o.objout) objfinish(a);
    if (!o.nolisting) std::fflush(a.list.stream());
    // Before the report, which counts the symbols that the file leaves.
    if (a.symfilewrites && !a.stmt.wsymname().empty())
      writesym(a, a.stmt.wsymname(), a.list.pagetitle(), runfiles);
    if (a.list.errlist()) finalreport(a);
    if (!o.nolisting && !o.nosymtab) symlist(a);
    if (!o.nolisting) {
      ejectpage(a);
      std::fflush(a.list.stream());
    }
    closelisting(a);
    writedebugfiles(a, syms);
  } catch (const FatalExit&) {
    settleonfatal(a);
    throw;
  }
  // Only a run that reached its end: a fatal end leaves the object cut
  // short, and the rule it would write would miss what was not read.
  if (o.objout && !o.depname.empty()) {
    if (a.symfilewrites && !a.stmt.wsymname().empty())
      runfiles.push_back(a.files->id(a.stmt.wsymname()));
    writedeps(a, runfiles, products);
  }
  return a.err.exitstatus();
}

int quarlmain(Assembler& a, int argc, const char* const* argv) {
  int status = 0;
  try {
    if (commandline(a, argc, argv) == CommandResult::assemble) status = assemble(a);
  } catch (const FatalExit&) {
    status = 1;
  }
  // Output lost on a full disk or a closed pipe must not pass as success.
  if (std::fflush(a.out) != 0 || std::ferror(a.out)) {
    plainmsg(a, kMsgStdout);
    status = 1;
  }
  if (a.diagwriter) a.diagwriter->finish();
  return status;
}

}  // namespace quarl
