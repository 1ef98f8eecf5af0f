// Error state of a run and the three ways a run ends at once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quarl {

struct Assembler;

// The kinds follow this letter order everywhere: flags, counts, report.
constexpr int kErrKinds = 12;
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

struct ErrorState {
  std::array<std::uint8_t, kErrKinds> errflags{};    // the current line's flags
  std::array<std::uint32_t, kErrKinds> errcounts{};  // counted in pass 2
  int exitstatus = 0;                                // 1 once an error message went out
};

// The current line's flags go unreported: the line is only listed, not
// assembled (a stored macro body met again).
inline void dropflags(ErrorState& e) { e.errflags.fill(0); }

// Raises the current line's flag of kind k.
void errflag(Assembler& a, ErrKind k);

// "file:line: warning: text", always with the number of the line the
// warning belongs to (curline). offset says whether the caller runs while
// its line is being read (1) or from a statement action (0); both read the
// same line number once the newline is taken into account.
void warn(Assembler& a, Warning w, int offset);

// One error message: "file:line: Kind error", sets exitstatus; with -S the
// line buffer follows.
void errmsg(Assembler& a, ErrKind k);
// Pass 1, end of a statement: messages for B E F I M, those flags cleared.
void reporterrs(Assembler& a);
// Pass 2, end of a statement: every flag listed (when the line is),
// counted, cleared; messages for P to G; the listing stream flushed.
void listerrs(Assembler& a, bool listed);
// An error that belongs to a line already ended (an if left open when a
// pass ends), reported as that line's flag of kind k would have been, under
// the file name and line number given: pass 1 writes the message for B to
// M; pass 2 writes the error line (when islisted), counts it and writes the
// message for P to G. No source line follows the message under -S.
void errorat(Assembler& a, ErrKind k, std::string_view file, long line);
// End of a pass: flags still raised (the input ended inside a statement)
// are processed as that pass processes a line's flags.
void passflags(Assembler& a);
// Start of every pass: no flag raised. Pass 1 keeps the flags it does not
// report (P to G); they must not fall on pass 2's first line. The counts
// and the exit status are the run's.
void errpassstart(ErrorState& e);

// After pass 2: the error report (or the heading "Statistics:" for a clean
// run) and the symbol, byte and macro counts, on the listing's pages.
void finalreport(Assembler& a);

// Writes the line read so far to the listing, then the message; ends the run.
[[noreturn]] void fatal(Assembler& a, std::string_view msg);
// A file that cannot be opened or created: "msg `name'".
[[noreturn]] void fatalname(Assembler& a, std::string_view msg, std::string_view name);
// A command-line refusal: the message alone.
[[noreturn]] void fatalmsg(Assembler& a, std::string_view msg);
// An output file that could not be written (or closed): "msg `name'",
// and the run fails, though it goes on to its end.
void writefailed(Assembler& a, std::string_view msg, std::string_view name);
// A message on a line of its own, and the run fails, though it goes on
// to its end: a full macro store, a read past the stored bodies, output
// lost on standard output.
void plainmsg(Assembler& a, std::string_view msg);
// The text exactly as given, with no line end after it; the run's status
// stays (the macro store's refused seek).
void baremsg(Assembler& a, std::string_view text);
// A statement its own action refuses (an operand pair the encoders do not
// take, a missing argument, a statement the grammar cannot read): the
// message on a line of its own, then the line's Format flag, which the
// line's end reports as usual.
void refusal(Assembler& a, std::string_view msg);

}  // namespace quarl
