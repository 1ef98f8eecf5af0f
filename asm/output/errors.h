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
extern const char* const kWarningText[kWarnings];

// Thrown by the fatal operations only; main turns it into status 1.
struct FatalExit {};

struct ErrorState {
  std::array<std::uint8_t, kErrKinds> errflags{};    // the current line's flags
  std::array<std::uint16_t, kErrKinds> errcounts{};  // counted in pass 2
  int exitstatus = 0;                                // 1 once an error message went out
};

// Raises the current line's flag of kind k.
void errflag(Assembler& a, ErrKind k);

// "file:line: warning: text". offset 1 is for callers that run while their
// line is being read; it is dropped when the newline that ends the line has
// already been counted, so the number is always the line of the word.
void warn(Assembler& a, Warning w, int offset);

// Writes the line read so far to the listing, then the message; ends the run.
[[noreturn]] void fatal(Assembler& a, std::string_view msg);
// A file that cannot be opened or created: "msg `name'".
[[noreturn]] void fatalname(Assembler& a, std::string_view msg, std::string_view name);
// A command-line refusal: the message alone.
[[noreturn]] void fatalmsg(Assembler& a, std::string_view msg);

}  // namespace quarl
