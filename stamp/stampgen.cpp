// stampgen: reads the KYT start source (start.z) on standard input and
// writes four lines of quarl source that spell "KYT v<version> (<date>)".
//
//   defb 'KYT v'
//   defb '1.3'
//   ;build date/time
//   defb ' (1995-03-14 09:05)'
//
// The version comes from the first line that starts with "kytver"; the date
// is the build time, or SOURCE_DATE_EPOCH (in UTC) for reproducible builds.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/clock.h"
#include "platform/hostfile.h"

namespace {

constexpr std::size_t kLineSize = 128;  // line buffer, terminator included
constexpr std::size_t kDateSize = 128;
constexpr char kKeyword[] = "kytver";
constexpr std::size_t kKeywordLength = sizeof kKeyword - 1;
constexpr char kVersionMark = 'h';  // the hex suffix of the version number
constexpr int kCtrlZ = 0x1A;        // DOS end-of-file mark
constexpr char kEpochVariable[] = "SOURCE_DATE_EPOCH";
constexpr long long kLastYear = 9999;  // the date field has room for 4 digits

constexpr char kMissingMessage[] = "stampgen: missing `kytver' line in start.z!\n";
constexpr char kBadMessage[] = "stampgen: bad `kytver' in start.z!\n";
constexpr char kSplitMessage[] = "stampgen: couldn't split time_t!\n";
constexpr char kEpochMessage[] = "stampgen: bad `SOURCE_DATE_EPOCH' in environment!\n";
constexpr char kWriteMessage[] = "stampgen: couldn't write standard output!\n";

// Every exit goes through here so that a full disk or a closed pipe is
// reported instead of leaving a truncated stamp behind with status 0.
[[noreturn]] void finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs(kWriteMessage, stderr);
    status = EXIT_FAILURE;
  }
  std::exit(status);
}

[[noreturn]] void fail(const char* message) {
  std::fputs(message, stderr);
  finish(EXIT_FAILURE);
}

// start.z comes from DOS: CR LF counts as a newline and Ctrl-Z ends the
// file, whatever follows it. A read error ends the input like end of file.
struct Input {
  bool ended = false;

  int readchar() {
    if (ended) return EOF;
    int c = std::getchar();
    if (c == EOF || c == kCtrlZ) {
      ended = true;
      return EOF;
    }
    if (c == '\r') {
      int next = std::getchar();
      if (next == '\n') return '\n';
      if (next != EOF) std::ungetc(next, stdin);
    }
    return c;
  }

  // Like fgets: at most kLineSize - 1 characters, up to and including the
  // newline, so a long line arrives in several pieces. False at the end.
  bool readline(char (&line)[kLineSize]) {
    std::size_t length = 0;
    while (length < kLineSize - 1) {
      int c = readchar();
      if (c == EOF) break;
      line[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    line[length] = '\0';
    return length > 0;
  }
};

// The version line reads "kytver equ 0103h" or "kytver equ 103h": the three
// characters before the h with the 0 between them turned into a '.'. The
// line is handled as a C string, so a NUL byte ends it.
std::string findversion(Input& input) {
  char line[kLineSize];
  do {
    if (!input.readline(line)) fail(kMissingMessage);
  } while (std::strncmp(line, kKeyword, kKeywordLength) != 0);

  // The key word matched, so the line holds at least kKeywordLength
  // characters and h[-3] still lies inside it.
  const char* h = std::strchr(line + kKeywordLength, kVersionMark);
  if (h == nullptr || h[-2] != '0') fail(kBadMessage);
  return {h[-3], '.', h[-1]};
}

// Only plain decimal digits: strtoll would also take blanks, a sign or an
// empty string, and clamp an overflow to a date nobody asked for.
bool parseepoch(const char* text, std::time_t& value) {
  static_assert(std::is_integral_v<std::time_t>);
  constexpr std::time_t kMax = std::numeric_limits<std::time_t>::max();
  if (*text == '\0') return false;
  std::time_t result = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    const int digit = *text - '0';
    if (result > (kMax - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

std::string builddate() {
  const std::tm* parts = nullptr;
  std::tm utc{};
  if (const char* epoch = std::getenv(kEpochVariable)) {
    std::time_t when = 0;
    if (parseepoch(epoch, when) && quarl::splitutc(when, utc)) parts = &utc;
    if (parts == nullptr || 1900LL + parts->tm_year > kLastYear) fail(kEpochMessage);
  } else {
    const std::time_t now = std::time(nullptr);
    parts = std::localtime(&now);
    if (parts == nullptr) fail(kSplitMessage);
  }
  char text[kDateSize];
  std::snprintf(text, sizeof text, "%lld-%02d-%02d %02d:%02d", 1900LL + parts->tm_year,
                parts->tm_mon + 1, parts->tm_mday, parts->tm_hour, parts->tm_min);
  return text;
}

}  // namespace

// Arguments are ignored. The lines are written one by one so that whatever
// came before a failure is still on standard output.
int main() {
  // CR LF and Ctrl-Z are read above; the host's text mode must not take
  // them first.
  quarl::setbinary(stdin);
  Input input;
  std::fputs("defb 'KYT v'\n", stdout);
  std::printf("defb '%s'\n", findversion(input).c_str());
  std::fputs(";build date/time\n", stdout);
  std::printf("defb ' (%s)'\n", builddate().c_str());
  finish(EXIT_SUCCESS);
}
