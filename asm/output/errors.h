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

// Thrown by the fatal operations only; main turns it into status 1.
struct FatalExit {};

struct ErrorState {
  std::array<std::uint8_t, kErrKinds> errflags{};    // the current line's flags
  std::array<std::uint16_t, kErrKinds> errcounts{};  // counted in pass 2
  int exitstatus = 0;                                // 1 once an error message went out
};

// Writes the line read so far to the listing, then the message; ends the run.
[[noreturn]] void fatal(Assembler& a, std::string_view msg);
// A file that cannot be opened or created: "msg `name'".
[[noreturn]] void fatalname(Assembler& a, std::string_view msg, std::string_view name);
// A command-line refusal: the message alone.
[[noreturn]] void fatalmsg(Assembler& a, std::string_view msg);

}  // namespace quarl
