// The lowest layer of a run: the error flags and counts, every message a
// user reads on standard error, and the ways a run ends at once.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "diagnostics/inputs.h"
#include "diagnostics/messages.h"
#include "diagnostics/options.h"
#include "diagnostics/sink.h"
#include "platform/files.h"

namespace quarl {

// The kinds follow this letter order everywhere: flags, counts, report.
constexpr char kErrLetters[] = "BEFIMPUVORZG";
static_assert(sizeof kErrLetters - 1 == kErrKinds);
// Each kind's name in messages, error lines and the report, in letter order.
constexpr const char* kErrNames[] = {
    "Balance",
    "Expression",
    "Format",
    "Digit",
    "Mult. def.",
    "Phase",
    "Undeclared",
    "Value",
    "Phase/Dephase",
    "Forward ref. to EQU with forward ref.",
    "Z80-specific instruction",
    "Retrograde ORG",
};
static_assert(sizeof kErrNames / sizeof kErrNames[0] == kErrKinds);

// Index of each kind in errflags and errcounts.
enum ErrKind : int { ErrB, ErrE, ErrF, ErrI, ErrM, ErrP, ErrU, ErrV, ErrO, ErrR, ErrZ, ErrG };

// Warnings by index; never counted, never listed.
enum Warning : int {
  WarnSymbolLength,
  WarnNonStandard,
  WarnJpToJr,
  WarnLdAZero,
  WarnRlcA,
  WarnRrcA,
  WarnRlA,
  WarnRrA,
  WarnSlaA,
};
constexpr int kWarnings = 9;
// Each warning's text, in the order of Warning.
constexpr const char* kWarningText[] = {
    "Symbol length exceeded",
    "Non-standard syntax",
    "Could replace JP with JR",
    "Could replace LD A, 0 with XOR A if flags unimportant",
    "Could replace RLC A with RLCA if S, Z and P/V flags unimportant",
    "Could replace RRC A with RRCA if S, Z and P/V flags unimportant",
    "Could replace RL A with RLA if S, Z and P/V flags unimportant",
    "Could replace RR A with RRA if S, Z and P/V flags unimportant",
    "Could replace SLA A with ADD A, A if H and P/V flags unimportant",
};
static_assert(sizeof kWarningText / sizeof kWarningText[0] == kWarnings);
// Each warning's stable name in located diagnostics (--diagnostics), in
// the order of Warning.
constexpr const char* kWarningRule[] = {
    "symbol-length", "non-standard", "jp-to-jr", "ld-a-zero", "rlc-a",
    "rrc-a",         "rl-a",         "rr-a",     "sla-a",
};
static_assert(sizeof kWarningRule / sizeof kWarningRule[0] == kWarnings);
// The rule of a message that ends the run, and of one that fails it
// without ending it (an output not written, a macro read past its store).
constexpr char kRuleFatal[] = "fatal";
constexpr char kRuleFailure[] = "failure";
// The rotate hints pick their warning by offset from WarnRlcA, so a text
// out of step with the enum would name another instruction.
static_assert(std::string_view(kWarningText[WarnSymbolLength]).starts_with("Symbol length") &&
              std::string_view(kWarningText[WarnNonStandard]).starts_with("Non-standard") &&
              std::string_view(kWarningText[WarnJpToJr]).starts_with("Could replace JP ") &&
              std::string_view(kWarningText[WarnLdAZero]).starts_with("Could replace LD A, 0 ") &&
              std::string_view(kWarningText[WarnRlcA]).starts_with("Could replace RLC A ") &&
              std::string_view(kWarningText[WarnRrcA]).starts_with("Could replace RRC A ") &&
              std::string_view(kWarningText[WarnRlA]).starts_with("Could replace RL A ") &&
              std::string_view(kWarningText[WarnRrA]).starts_with("Could replace RR A ") &&
              std::string_view(kWarningText[WarnSlaA]).starts_with("Could replace SLA A "));

// Thrown by the fatal operations only; main turns it into status 1.
struct FatalExit {};

// Where a message of kinds B to M stood: the file and line it names, and
// its kind.
struct ErrPlace {
  std::string file;
  long line = 0;
  int kind = 0;
  auto operator<=>(const ErrPlace&) const = default;
};

class ErrorState {
 public:
  // The current line's flags, and the counts of pass 2.
  const FlagSet& flags() const { return errflags_; }
  // Where each raised flag was first raised on the line.
  const FaultSet& faults() const { return faults_; }
  const std::array<std::uint32_t, kErrKinds>& counts() const { return errcounts_; }
  // 1 once an error message went out or an error was counted.
  int exitstatus() const { return exitstatus_; }

  // Raises the current line's flag of kind k (saturating: a flag that
  // wrapped to 0 would hide the error).
  void raise(int k, Columns at = {}) {
    if (errflags_[k] == 0) {
      faults_[k] = at;
      readfaults_ &= ~(1u << k);
    }
    if (errflags_[k] != UINT8_MAX) ++errflags_[k];
  }
  // The same for a flag the reader raises at the token it is reading (a
  // number too large), whose columns are that token's for sure: an
  // action's flag comes once the parser may have read past its operand.
  void raiseread(int k, Columns at) {
    const bool first = errflags_[k] == 0;
    raise(k, at);
    if (first) readfaults_ |= 1u << k;
  }
  bool readfault(int k) const { return readfaults_ >> k & 1u; }
  void clear(int k) {
    errflags_[k] = 0;
    if (k == ErrF) refused_ = {};
  }
  // The current line's flags go unreported: the line is only listed, not
  // assembled (a stored macro body met again).
  void dropflags() {
    errflags_.fill(0);
    refused_ = {};
  }
  // The Format flag raised by a statement's refusal, whose message says
  // why; kept with the flag for its located diagnostic.
  void refuse(std::string_view msg, Columns at) {
    raise(ErrF, at);
    refused_ = msg;
  }
  std::string_view refused() const { return refused_; }
  // One raised flag of kind k counted and cleared; the run fails.
  void count(int k);
  // The run fails, though it may go on to its end.
  void fail() { exitstatus_ = 1; }
  // True while some flag of the current line is raised.
  bool any() const { return anyraised(errflags_); }
  // Whether a message of kind k at place is written: false for one of
  // kinds B to M in pass 2 that pass 1 wrote already (its record is used
  // up by this one). Pass 1 records each it writes.
  bool firsttime(bool pass2, ErrKind k, std::string_view file, long line);

 private:
  friend struct TestPeer;
  FlagSet errflags_{};                                // the current line's flags
  FaultSet faults_{};
  std::string_view refused_;  // a message constant (messages.h)
  std::uint16_t readfaults_ = 0;  // by kind: raised by the reader
  std::array<std::uint32_t, kErrKinds> errcounts_{};  // counted in pass 2
  int exitstatus_ = 0;
  // The messages of kinds B to M that pass 1 wrote, each with how often,
  // and not yet met again in pass 2: pass 2 writes one of these kinds only
  // for a flag beyond them (one that only pass 2 raises).
  std::map<ErrPlace, unsigned> earlymsgs_;
};

// The current line's flags go unreported (a stored macro body met again).
inline void dropflags(ErrorState& e) { e.dropflags(); }

// The base of a run: what every layer reads (the command line, the pass,
// the standard streams) and reports through. The layers above compose on
// top of it, each adding its own state. Where reading stands comes from
// the source reader's Locator; what the run hands on goes to its Sink,
// which the driver composes for each pass.
struct DiagLayer {
  DiagLayer() = default;
  DiagLayer(const DiagLayer&) = delete;
  DiagLayer& operator=(const DiagLayer&) = delete;
  virtual ~DiagLayer() = default;

  // The command line's settings, read by every layer; only the driver's
  // command-line reader writes them (CommandLine, driver/options.h).
  const Options& opt() const { return opt_; }

  std::FILE* out = stdout;     // standard output
  std::FILE* errout = stderr;  // standard error
  Files* files = &hostfiles();  // every file the run opens by name
  int pass2 = 0;                // written by the driver only
  ErrorState err;
  ReadLog reads;                // every file opened as an input
  Sink* sink = &plain;          // the run's consumers in this pass
  // The symbol and macro events are handed on only when some consumer
  // besides the run's own writers wants them: a name is looked up often.
  bool tellnames = false;
  // Where each token starts is kept, and so the token at fault of each
  // flag, only when some consumer besides the run's own writers reads it.
  bool locate = false;
  // A line that raised no flag is handed on only when some consumer takes
  // every line: pass 1's own writers want only the flagged ones.
  bool everyline = true;
  // Each message is also handed to the sink as a located Diagnostic (the
  // formats of --diagnostics, an editor); the run then locates too.
  bool diagnose = false;
  // A pass is reading lines: a message without a place of its own stands
  // at the line being read (the driver sets it around each pass).
  bool reading = false;
  const Locator* where = nullptr;

 private:
  friend struct CommandLine;
  friend struct TestPeer;
  Options opt_;

  // Until a listing is composed, the line a fatal end stops on goes to
  // standard output; every other event is ignored.
  class PlainSink final : public Sink {
   public:
    explicit PlainSink(DiagLayer& a) : a_(a) {}
    void fatalline(std::string_view text, bool always) override;

   private:
    DiagLayer& a_;
  };
  PlainSink plain{*this};
};

// The file and line that messages name, and the line's text so far.
inline std::string_view placefile(const DiagLayer& a) { return a.where ? a.where->file() : ""; }
inline long placeline(const DiagLayer& a) { return a.where ? a.where->line() : 0; }
inline std::string_view placetext(const DiagLayer& a) { return a.where ? a.where->text() : ""; }

// Raises the current line's flag of kind k.
void errflag(DiagLayer& a, ErrKind k);
// The same for a flag the reader raises at the token it reads.
void errflagread(DiagLayer& a, ErrKind k);
// The same for a flag of another line, whose columns are at.
inline void errflagat(DiagLayer& a, ErrKind k, Columns at) { a.err.raise(k, at); }
// Messages go to standard error as text (the default): not under the
// located formats of --diagnostics, whose writers are sinks.
inline bool textmessages(const DiagLayer& a) { return a.opt().diagformat == DiagFormat::text; }

// "file:line: warning: text", always with the number of the line the
// warning belongs to (the reader's current line).
void warn(DiagLayer& a, Warning w);

// One error message: "file:line: Kind error", sets exitstatus; with -S the
// line buffer follows. Kinds B to M are written in pass 1; in pass 2 only
// when pass 1 did not write that message already (as often as pass 2 has
// met it), so each flag has its message once.
void errmsg(DiagLayer& a, ErrKind k);
// The same for a line already ended, under the file name and line number
// given; no source line follows it. Its located form has the host name
// path, the columns at and the line's text, where the caller kept them.
void errmsgat(DiagLayer& a, ErrKind k, std::string_view file, long line,
              std::string_view path = {}, Columns at = {}, std::string_view text = {});
// Pass 2: one raised flag of kind k, once the line is listed: counted and
// cleared, and the run fails (the listing writes its error line, errmsg
// its message).
void countflag(DiagLayer& a, int k);
// Start of every pass: no flag raised. Pass 1 keeps the flags it does not
// report (P to G); they must not fall on pass 2's first line. The counts
// and the exit status are the run's.
void errpassstart(ErrorState& e);
// True while some flag of the current line is raised.
inline bool anyflag(const ErrorState& e) { return e.any(); }

// Pass 1's consumer of flags: at a flagged line's end the messages of
// kinds B to M, then every flag cleared (pass 2 reports P to G).
class PassOneFlags final : public Sink {
 public:
  explicit PassOneFlags(DiagLayer& a) : a_(a) {}
  void lineend(const LineRecord& r) override;

 private:
  DiagLayer& a_;
};

// Pass 2's consumer of flags, after the listing has shown each: counted,
// cleared, and its message written.
class PassTwoFlags final : public Sink {
 public:
  explicit PassTwoFlags(DiagLayer& a) : a_(a) {}
  void flag(const LineRecord& r, int kind) override;

 private:
  DiagLayer& a_;
};

// The line a fatal end stopped on, written to the listing's stream list
// (then flushed): always, or only where the listing is not standard
// output.
void writefatalline(DiagLayer& a, std::FILE* list, std::string_view text, bool always);

// Writes the line read so far to the listing, then the message; ends the run.
[[noreturn]] void fatal(DiagLayer& a, std::string_view msg);

// The one check of a fixed limit: with used of limit places taken, one
// more does not fit and the run ends with the limit's own message.
inline void checklimit(DiagLayer& a, long long used, long long limit, std::string_view msg) {
  if (used >= limit) fatal(a, msg);
}
// A file that cannot be opened or created: "msg `name'".
// stmt: where the statement at fault stood, when its line was listed
// before (an include).
[[noreturn]] void fatalname(DiagLayer& a, std::string_view msg, std::string_view name,
                            const StatementAt& stmt = {});
// A command-line refusal: the message alone.
[[noreturn]] void fatalmsg(DiagLayer& a, std::string_view msg);
// The same for an argument at fault, named as it was given: "msg `arg'".
[[noreturn]] void fatalmsg(DiagLayer& a, std::string_view msg, std::string_view arg);
// An output file that could not be written (or closed): "msg `name'",
// and the run fails, though it goes on to its end.
void writefailed(DiagLayer& a, std::string_view msg, std::string_view name);
// A message on a line of its own, and the run fails, though it goes on
// to its end: a full macro store, a read past the stored bodies, output
// lost on standard output.
void plainmsg(DiagLayer& a, std::string_view msg);
// A statement its own action refuses (an operand pair the encoders do not
// take, a missing argument, a statement the grammar cannot read): the
// message on a line of its own, then the line's Format flag, which the
// line's end reports as usual.
void refusal(DiagLayer& a, std::string_view msg);

}  // namespace quarl
