#include "driver/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/assembler.h"
#include "output/symlist.h"
#include "platform/clock.h"

namespace quarl {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Names that would write over the source are refused before anything is
// created, so the source survives a mistyped command line.
void refuseoverwrite(Assembler& a, bool listfile) {
  FileId source = fileid(a.src.srcstack[0].file.stream());
  if (a.opt.objout && samefile(fileid(a.opt.objname), source))
    fatalname(a, kMsgNoObject, a.opt.objname);
  if (listfile && samefile(fileid(a.opt.listname), source))
    fatalname(a, kMsgNoListing, a.opt.listname);
}

void openobject(Assembler& a) {
  a.obj.stream = createfile(a.opt.objname);
  if (!a.obj.stream) fatalname(a, kMsgNoObject, a.opt.objname);
  objstart(a);
}

void openlisting(Assembler& a) {
  // The object file exists by now: a listing on the same file would
  // interleave with it.
  if (a.obj.stream && samefile(fileid(a.opt.listname), fileid(a.obj.stream.get())))
    fatalname(a, kMsgNoListing, a.opt.listname);
  a.list.file = createfile(a.opt.listname);
  if (!a.list.file) fatalname(a, kMsgNoListing, a.opt.listname);
  a.list.stream = a.list.file.get();
}

// A listing lost on a full disk must not pass as success; standard output
// is checked by the caller.
void closelisting(Assembler& a) {
  std::FILE* f = a.list.file.release();
  if (!f) return;
  a.list.stream = a.out;
  bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0) failed = true;
  if (failed) writefailed(a, kMsgListingWrite, a.opt.listname);
}

void settimestamp(Assembler& a) {
  std::tm when{};
  switch (readclock(std::getenv("SOURCE_DATE_EPOCH"), when)) {
    case ClockStatus::ok: break;
    case ClockStatus::badepoch: fatalmsg(a, kMsgBadEpoch);
    case ClockStatus::noconversion: fatalmsg(a, kMsgNoClock);
  }
  timestamp(when, a.list.timestamp);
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
  a.src.backchar = -1;
  a.src.current().lineno = 0;
  a.mac.callseq = 0;
  a.obj.emitlen = 0;
  a.src.linelen = 0;
  // A last line such as "\tend\t; done" without a line feed must not
  // count its blanks into pass 2's first line.
  a.src.blankcount = 0;
  a.cond.condtop = 0;
  a.cond.condstack[0] = 0;
  a.cond.ifpos = 0;
  a.stmt.loccnt = 0;
  a.obj.objaddr = 0;
  a.obj.begun = false;
  a.stmt.phaseon = false;
  a.err.errflags.fill(0);
}

int assemble(Assembler& a) {
  Options& o = a.opt;
  if (!opensource(a, o.srcname)) fatalname(a, kMsgNoSource, o.srcname);

  bool listfile = !o.nolisting && !o.liststdout;
  refuseoverwrite(a, listfile);
  if (o.objout) openobject(a);
  if (listfile) openlisting(a);
  if (!a.mac.store.mcreate()) fatalname(a, kMsgNoTemp, o.tmpname);
  settimestamp(a);
  a.list.pagetitle = o.filearg;

  passreset(a);
  parsepass(a);
  passflags(a);

  a.pass2 = 1;
  changepass(a.items);
  rewindsource(a);
  passreset(a);
  parsepass(a);
  passflags(a);

  if (o.objout) objfinish(a);
  if (!o.nolisting) std::fflush(a.list.stream);
  // Before the report, which counts the symbols that the file leaves.
  if (a.symfilewrites && !a.stmt.wsymname.empty()) writesym(a, a.stmt.wsymname);
  if (o.errlist) finalreport(a);
  if (!o.nolisting && !o.nosymtab) symlist(a);
  if (!o.nolisting) {
    ejectpage(a);
    std::fflush(a.list.stream);
  }
  closelisting(a);
  return a.err.exitstatus;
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
    std::fprintf(a.errout, "%s\n", kMsgStdout);
    status = 1;
  }
  return status;
}

}  // namespace quarl
