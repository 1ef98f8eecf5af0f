#include "driver/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "driver/deps.h"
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
  Files& files = *a.files;
  FileId source = files.id(a.src.srcstack[0].file.stream());
  if (a.opt.objout && samefile(files.id(a.opt.objname), source))
    fatalname(a, kMsgNoObject, a.opt.objname);
  if (listfile && samefile(files.id(a.opt.listname), source))
    fatalname(a, kMsgNoListing, a.opt.listname);
}

// The object and listing files are created at the start, so that a name
// that cannot be created fails before any work; but nothing is written to
// them, and they are not even started over, until pass 1 has opened every input
// (an include file or an rsym file may be named by -o or -x). Until then
// the listing, which only a fatal end writes to in pass 1, collects in
// memory. After an error in pass 1 (a refused definition line, say) pass 2
// may take another way through the source and open an input pass 1 did
// not, so then, where an output is a regular file (which holds something to
// lose), pass 2 writes it into a scratch file, and the file itself is
// started over and given the scratch file's bytes only when every input is
// known. A clean pass 1 is followed step by step, and its outputs are
// written in place: held aside, a listing costs a run more time than its
// assembly.
struct Outputs {
  bool objpending = false, listpending = false;
  bool objcreated = false, listcreated = false;  // the run made the file
  MemoryStream early;
  FilePtr objtarget, listtarget;  // the named files while pass 2 writes scratch files
};

bool isinput(const Assembler& a, const FileId& id) {
  auto in = [&id](const std::vector<FileId>& files) {
    return std::any_of(files.begin(), files.end(),
                       [&id](const FileId& f) { return samefile(f, id); });
  };
  return in(a.src.inputs) || in(a.sym.inputs);
}

void openobject(Assembler& a, Outputs& out) {
  setobjfile(a.obj, a.files->openwrite(a.opt.objname, &out.objcreated));
  if (!a.obj.stream) fatalname(a, kMsgNoObject, a.opt.objname);
  out.objpending = true;
}

void openlisting(Assembler& a, Outputs& out) {
  // The object file exists by now: a listing on the same file would
  // interleave with it.
  Files& files = *a.files;
  if (a.obj.stream && samefile(files.id(a.opt.listname), files.id(a.obj.stream.get())))
    fatalname(a, kMsgNoListing, a.opt.listname);
  setlistfile(a.list, files.openwrite(a.opt.listname, &out.listcreated));
  if (!a.list.file || !out.early.stream()) fatalname(a, kMsgNoListing, a.opt.listname);
  out.listpending = true;
  setliststream(a.list, out.early.stream());
}

// An output that is one of the inputs, with the message that refuses it;
// null when there is none.
const char* clash(const Assembler& a, const Outputs& out, std::string_view& name) {
  if (out.objpending && isinput(a, a.files->id(a.obj.stream.get()))) {
    name = a.opt.objname;
    return kMsgNoObject;
  }
  if (out.listpending && isinput(a, a.files->id(a.list.file.get()))) {
    name = a.opt.listname;
    return kMsgNoListing;
  }
  return nullptr;
}

// An output closed untouched, or removed when the run created it (and the
// name still leads to it).
void dropfile(Files& files, FilePtr f, bool created, std::string_view name) {
  bool remove = created && samefile(files.id(name), files.id(f.get()));
  f.reset();
  if (remove) files.remove(name);
}

// A refused run leaves the files as they were: each pending output closed
// untouched, or removed when the run created it.
void dropoutputs(Assembler& a, Outputs& out) {
  Files& files = *a.files;
  if (out.objpending) dropfile(files, takeobjfile(a.obj), out.objcreated, a.opt.objname);
  if (out.listpending) dropfile(files, takelistfile(a.list), out.listcreated, a.opt.listname);
  out.objpending = out.listpending = false;
  setliststream(a.list, a.out);
}

// The listing goes to its file from now on, which starts with the text held
// back so far.
void startlisting(Assembler& a, Outputs& out) {
  setliststream(a.list, a.list.file.get());
  std::string early = out.early.take();
  std::fwrite(early.data(), 1, early.size(), a.list.stream);
}

// Starts the pending outputs over and gives them what they were held back
// from: the AMSDOS header's room and the listing's text so far. strict: a
// file that cannot start over ends the run (the fatal path leaves it as it
// is).
void commitoutputs(Assembler& a, Outputs& out, bool strict) {
  if (out.objpending) {
    out.objpending = false;
    if (a.files->startover(a.obj.stream))
      objstart(a);
    else if (strict)
      fatalname(a, kMsgNoObject, a.opt.objname);
    else
      takeobjfile(a.obj).reset();
  }
  if (out.listpending) {
    out.listpending = false;
    if (a.files->startover(a.list.file)) {
      startlisting(a, out);
    } else {
      takelistfile(a.list).reset();
      setliststream(a.list, a.out);
      if (strict) fatalname(a, kMsgNoListing, a.opt.listname);
    }
  }
}

// The pending outputs that are regular files go to scratch files for pass
// 2, which start as the files would have; without a scratch file an output
// is written in place (commitoutputs).
void stageoutputs(Assembler& a, Outputs& out) {
  Files& files = *a.files;
  if (out.objpending && files.id(a.obj.stream.get()).exists) {
    if (FilePtr scratch = files.openscratch()) {
      out.objpending = false;
      out.objtarget = takeobjfile(a.obj);
      setobjfile(a.obj, std::move(scratch));
      objstart(a);
    }
  }
  if (out.listpending && files.id(a.list.file.get()).exists) {
    if (FilePtr scratch = files.openscratch()) {
      out.listpending = false;
      out.listtarget = takelistfile(a.list);
      setlistfile(a.list, std::move(scratch));
      startlisting(a, out);
    }
  }
}

// End of pass 1, when every input pass 1 reads has been opened: refuse an
// output that is one of them, else start writing the outputs.
void settleoutputs(Assembler& a, Outputs& out) {
  std::string_view name;
  if (const char* msg = clash(a, out, name)) {
    std::string refused(name);
    dropoutputs(a, out);
    fatalname(a, msg, refused);
  }
  if (a.err.exitstatus != 0) stageoutputs(a, out);
  commitoutputs(a, out, true);
}

// Copies what a scratch file holds to the end of f; false when the scratch
// file could not be read back (a failed write to f shows in its error flag).
bool copyscratch(std::FILE* scratch, std::FILE* f) {
  if (std::fflush(scratch) != 0 || std::fseek(scratch, 0, SEEK_SET) != 0) return false;
  char buf[16 * 1024];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, scratch)) != 0)
    if (std::fwrite(buf, 1, n, f) != n) break;
  return !std::ferror(scratch);
}

// The end of pass 2, or a fatal end in it: every input is known. An output
// that is one of them is refused, as after pass 1, and its file left as it
// was (removed when the run made it); else each named file starts over
// with its scratch file's bytes, and takes its place. strict: a refusal or
// a file that cannot start over ends the run (a fatal end is ending it).
void unstageoutputs(Assembler& a, Outputs& out, bool strict) {
  Files& files = *a.files;
  auto refused = [&](const FilePtr& target) {
    return target && isinput(a, files.id(target.get()));
  };
  const char* msg = refused(out.objtarget)    ? kMsgNoObject
                    : refused(out.listtarget) ? kMsgNoListing
                                              : nullptr;
  if (msg) {
    std::string name(msg == kMsgNoObject ? a.opt.objname : a.opt.listname);
    setliststream(a.list, a.out);
    if (out.objtarget) {
      takeobjfile(a.obj).reset();
      dropfile(files, std::move(out.objtarget), out.objcreated, a.opt.objname);
    }
    if (out.listtarget) {
      takelistfile(a.list).reset();
      dropfile(files, std::move(out.listtarget), out.listcreated, a.opt.listname);
    }
    if (strict) fatalname(a, msg, name);
    return;
  }
  if (out.objtarget) {
    FilePtr scratch = takeobjfile(a.obj);
    if (files.startover(out.objtarget)) {
      if (!copyscratch(scratch.get(), out.objtarget.get())) objwritefailed(a.obj);
      setobjfile(a.obj, std::move(out.objtarget));
    } else {
      out.objtarget.reset();
      if (strict) fatalname(a, kMsgNoObject, a.opt.objname);
    }
  }
  if (out.listtarget) {
    FilePtr scratch = takelistfile(a.list);
    const bool onscratch = a.list.stream == scratch.get();
    if (files.startover(out.listtarget)) {
      if (!copyscratch(scratch.get(), out.listtarget.get()))
        writefailed(a, kMsgListingWrite, a.opt.listname);
      if (onscratch) setliststream(a.list, out.listtarget.get());
      setlistfile(a.list, std::move(out.listtarget));
    } else {
      out.listtarget.reset();
      if (onscratch) setliststream(a.list, a.out);
      if (strict) fatalname(a, kMsgNoListing, a.opt.listname);
    }
  }
}

// A fatal end before the outputs were settled: they take what was written
// as they would have, unless one of them is an input read so far.
void settleonfatal(Assembler& a, Outputs& out) {
  std::string_view name;
  if (clash(a, out, name))
    dropoutputs(a, out);
  else
    commitoutputs(a, out, false);
}

// The files a symbol file must not overwrite: the inputs, the object and
// the listing, and the standard streams when they are files.
std::vector<FileId> ownfiles(const Assembler& a) {
  std::vector<FileId> files = a.src.inputs;
  files.insert(files.end(), a.sym.inputs.begin(), a.sym.inputs.end());
  // The standard streams are the host's whatever files the run reads.
  for (std::FILE* f : {a.obj.stream.get(), a.list.file.get()})
    if (f) files.push_back(a.files->id(f));
  for (std::FILE* f : {a.out, a.errout}) files.push_back(fileid(f));
  return files;
}

// A listing lost on a full disk must not pass as success; standard output
// is checked by the caller.
void closelisting(Assembler& a) {
  FilePtr f = takelistfile(a.list);
  if (!f) return;
  setliststream(a.list, a.out);
  bool failed = std::ferror(f.get()) != 0;
  if (!closefile(std::move(f))) failed = true;
  if (failed) writefailed(a, kMsgListingWrite, a.opt.listname);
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
  Options& o = a.opt;
  if (!opensource(a, o.srcname)) fatalname(a, kMsgNoSource, o.srcname);

  bool listfile = !o.nolisting && !o.liststdout;
  refuseoverwrite(a, listfile);
  Outputs out;
  try {
    if (o.objout) openobject(a, out);
    if (listfile) openlisting(a, out);
    if (!storecreate(a.store)) fatalname(a, kMsgNoTemp, o.tmpname);
    settimestamp(a);
    liststart(a.list, o, sameoutput(a.out, a.errout));
    settitle(a.list, o.filearg);

    passreset(a);
    parsepass(a);
    passend(a);
    settleoutputs(a, out);
  } catch (const FatalExit&) {
    settleonfatal(a, out);
    throw;
  }

  a.pass2 = 1;
  changepass(a.items);
  rewindsource(a.src);
  passreset(a);
  try {
    parsepass(a);
    passend(a);
  } catch (const FatalExit&) {
    unstageoutputs(a, out, false);
    throw;
  }
  unstageoutputs(a, out, true);

  // Taken while the object file is still open: the symbol file may be
  // none of the files the run read or wrote.
  std::vector<FileId> runfiles = ownfiles(a);
  if (o.objout) objfinish(a);
  if (!o.nolisting) std::fflush(a.list.stream);
  // Before the report, which counts the symbols that the file leaves.
  if (a.symfilewrites && !a.stmt.wsymname.empty())
    writesym(a, a.stmt.wsymname, a.list.pagetitle, runfiles);
  if (a.list.errlist) finalreport(a);
  if (!o.nolisting && !o.nosymtab) symlist(a);
  if (!o.nolisting) {
    ejectpage(a);
    std::fflush(a.list.stream);
  }
  closelisting(a);
  // Only a run that reached its end: a fatal end leaves the object cut
  // short, and the rule it would write would miss what was not read.
  if (o.objout && !o.depname.empty()) {
    if (a.symfilewrites && !a.stmt.wsymname.empty())
      runfiles.push_back(a.files->id(a.stmt.wsymname));
    writedeps(a, runfiles);
  }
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
    plainmsg(a, kMsgStdout);
    status = 1;
  }
  return status;
}

}  // namespace quarl
