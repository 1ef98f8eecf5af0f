// What a run hands to whoever consumes it: the listing, the object
// writer, the pass-1 report of flags, and any embedding (a test, the
// fuzzer, an editor). The parser and the layers below it hold one Sink
// (often a FanOut of several) and hand it complete records as arguments;
// a consumer reads nothing of the run's own state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quarl {

// Byte columns of a line's text, 1-based, end past the last; 0: none.
struct Columns {
  int start = 0;
  int end = 0;
};

// Byte columns of a text as characters (a UTF-8 sequence counts one) in
// start and end, and the same with tabs out to the next multiple of 8 in
// shownstart and shownend: what editors count, and what a terminal shows.
struct WideColumns {
  int start = 0, end = 0;
  int shownstart = 0, shownend = 0;
};
WideColumns widecolumns(std::string_view text, Columns bytes);

// Where a statement stands on its line, for the steps of a chain: from
// its operation to the end of its operands, in bytes and wide.
struct StatementAt {
  Columns at;
  WideColumns wide;
};
StatementAt statementat(std::string_view text);

// A step of the way to a line: the include line that opened its file, or
// the macro call whose body it comes from, outermost first.
struct Origin {
  enum class Kind : std::uint8_t { include, call } kind = Kind::include;
  std::string file;  // as messages name it
  long line = 0;
  // A call: where the line of the body being read stands in the macro's
  // definition, by the host path of its file (none for a macro that a
  // symbol file brought in).
  std::string bodypath;
  long bodyline = 0;
  // Kept only while the run locates (DiagLayer::locate): the host name of
  // the file that holds the line, the statement's columns on it, and the
  // macro a call names.
  std::string path;
  Columns at;
  WideColumns wide;  // at, as characters and on the screen
  std::string name;
};

// Where reading stands, as the source reader tells it. Messages and
// records name the file and line it gives.
class Locator {
 public:
  virtual ~Locator() = default;
  virtual std::string_view file() const = 0;  // as messages name it
  virtual std::string_view path() const = 0;  // the host name it was opened by
  virtual long line() const = 0;
  virtual std::string_view text() const = 0;  // the line read so far
  // The include lines and macro calls that led to the current line.
  virtual std::vector<Origin> chain() const = 0;
  // The token last read on it.
  virtual Columns token() const = 0;
};

// What the reader and the conditional sections say of a line, for its
// listing.
struct ReadState {
  bool skipping = false;   // inside a false if section
  bool listoff = false;    // the list statement switched listing off
  bool expanding = false;  // the line comes from a macro body
};

// The kinds of error flag a line can raise (diagnostics/errors.h).
constexpr int kErrKinds = 12;
using FlagSet = std::array<std::uint8_t, kErrKinds>;
// True when some flag is raised. Asked at the end of every line: the
// twelve flags read as two words.
inline bool anyraised(const FlagSet& flags) {
  static_assert(kErrKinds == 12);
  std::uint64_t low = 0;
  std::uint32_t high = 0;
  std::memcpy(&low, flags.data(), sizeof low);
  std::memcpy(&high, flags.data() + sizeof low, sizeof high);
  return (low | high) != 0;
}

// For each raised flag, the token at fault when it was first raised.
using FaultSet = std::array<Columns, kErrKinds>;

// One statement's end: everything the listing, the object and any other
// consumer needs of it.
struct LineRecord {
  enum class Kind : std::uint8_t {
    code,     // address and bytes columns, the bytes written
    text,     // the text alone
    control,  // a listing control: its flags counted, nothing listed
    flags,    // no line: flags left at a pass's end, listed under nothing
  } kind = Kind::text;
  std::string_view file;  // as messages name it
  std::string_view path;  // the host name of the file read
  long line = 0;
  std::string_view text;
  std::uint16_t addr = 0;
  const std::uint8_t* bytes = nullptr;
  std::size_t count = 0;
  ReadState read;
  bool forced = false;  // an if or else line: listed even where skipping starts
  const FlagSet* flags = nullptr;  // raised for this line, by kind
  const FaultSet* faults = nullptr;  // the token at fault of each raised flag
  const Locator* where = nullptr;  // for the chain, asked only by who needs it
  // The file and line are another line's (an if left open, reported at
  // the pass's end): its messages name them, with no text under them.
  // The text is that line's as far as it was read, kept only while the
  // run locates (else empty).
  bool placed = false;

  bool anyflag() const { return flags && anyraised(*flags); }
};

// The fields of a statement's text: the operation (the first word after
// the label, if any) and its operands (up to a comment, trailing blanks
// left out). None where the line has no such field.
struct StatementColumns {
  Columns label, operation, operands;
};
StatementColumns statementcolumns(std::string_view text);
// The statement as a whole: from its first field to the end of its last;
// none for a line without one.
Columns statementspan(std::string_view text);
// The statement without its label: from the operation to the end of the
// operands (the whole statement where it has no operation).
Columns operationspan(std::string_view text);

// A symbol defined (label, equ, defl, -D) or used in an expression.
struct SymbolEvent {
  bool definition = false;
  std::string_view name;
  std::int32_t value = 0;
  std::string_view file;
  long line = 0;
  Columns at;
};

// A macro defined, or called.
struct MacroEvent {
  bool definition = false;
  std::string_view name;
  std::string_view file;
  long line = 0;
};

// A message as it went to standard error.
struct MessageEvent {
  std::string_view text;  // the message itself: "Undeclared error", "file bad"
  std::string_view file;  // empty: a message with no place
  long line = 0;
  bool warning = false;
  bool fatal = false;  // the run ends with it
};

// A place in a file, as a located diagnostic gives it.
struct Place {
  std::string_view file;  // as messages name it; empty: no place
  std::string_view path;  // the host name of the file opened
  long line = 0;
  Columns at;             // none: the line as a whole
  WideColumns wide;       // at, as characters and on the screen
};

// One step of the chain a diagnostic comes from, innermost first: the
// macro call whose expansion it is in, or the include line of its file.
struct Note {
  Origin::Kind kind = Origin::Kind::include;
  std::string_view macro;  // the macro a call names
  Place at;
};

// One message of the run with its place, for whoever shows messages other
// than as the text on standard error (--diagnostics, an editor).
struct Diagnostic {
  enum class Severity : std::uint8_t {
    error,    // counted, or a run that fails
    warning,  // changes nothing
    fatal,    // the run ends with it
  } severity = Severity::error;
  // The kind's stable name, the same in every run: the error letter ("U"),
  // a warning's name ("jp-to-jr"), "fatal" or "failure".
  std::string_view rule;
  // The message as standard error gives it: "Undeclared error", "Cannot
  // open include file `x.z'".
  std::string_view message;
  // Why, where the message alone does not say: a refused statement's own
  // message ("statement error") for its Format error.
  std::string_view detail;
  // What is at fault, as the line shows it: the name undeclared, the value
  // out of range (the operands), the token an error was met at.
  std::string_view subject;
  Place at;  // file empty: a message with no place
  std::vector<Note> notes;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // A statement's end, in the pass the sink was given to.
  virtual void line(const LineRecord& r) { (void)r; }
  // One raised flag of the line just handed on, after its line.
  virtual void flag(const LineRecord& r, int kind) { (void)r, (void)kind; }
  // The line's flags are done with; only after a line that raised some
  // (a sink that has more to do after every line does it in line() when
  // the record has no flag raised).
  virtual void lineend(const LineRecord& r) { (void)r; }
  // org from the current address (with the wraps it made: one past FFFFh
  // is 10000h) to to; defs of n bytes after its line.
  virtual void org(std::int64_t from, std::uint16_t to) { (void)from, (void)to; }
  virtual void defs(std::int16_t n) { (void)n; }
  // A listing control (eject, space, and the list switches) with its
  // operand, after its own line (at); the title page headers carry from
  // the next header on.
  virtual void listcontrol(int op, int n, const LineRecord& at) { (void)op, (void)n, (void)at; }
  virtual void title(std::string_view text) { (void)text; }
  // Reading entered or left an include file, named as the source names
  // it, in the middle of the line at.
  virtual void filebanner(std::string_view name, const LineRecord& at) { (void)name, (void)at; }
  // A file opened for reading: the name asked for and the host's name.
  virtual void fileopened(std::string_view name, std::string_view host) { (void)name, (void)host; }
  virtual void symbol(const SymbolEvent& e) { (void)e; }
  virtual void macro(const MacroEvent& e) { (void)e; }
  virtual void message(const MessageEvent& e) { (void)e; }
  // A fatal end stops on text, the line read so far. always: also when
  // the listing goes to standard output.
  virtual void fatalline(std::string_view text, bool always) { (void)text, (void)always; }
  // A message with its place; told only while the run diagnoses
  // (DiagLayer::diagnose), after message().
  virtual void diagnostic(const Diagnostic& d) { (void)d; }
};

// Several sinks behind one, each given every event in the order added.
class FanOut final : public Sink {
 public:
  FanOut() = default;
  FanOut(std::initializer_list<Sink*> sinks) : sinks_(sinks) {}
  void add(Sink& s) { sinks_.push_back(&s); }

  void line(const LineRecord& r) override {
    for (Sink* s : sinks_) s->line(r);
  }
  void flag(const LineRecord& r, int kind) override {
    for (Sink* s : sinks_) s->flag(r, kind);
  }
  void lineend(const LineRecord& r) override {
    for (Sink* s : sinks_) s->lineend(r);
  }
  void org(std::int64_t from, std::uint16_t to) override {
    for (Sink* s : sinks_) s->org(from, to);
  }
  void defs(std::int16_t n) override {
    for (Sink* s : sinks_) s->defs(n);
  }
  void listcontrol(int op, int n, const LineRecord& at) override {
    for (Sink* s : sinks_) s->listcontrol(op, n, at);
  }
  void title(std::string_view text) override {
    for (Sink* s : sinks_) s->title(text);
  }
  void filebanner(std::string_view name, const LineRecord& at) override {
    for (Sink* s : sinks_) s->filebanner(name, at);
  }
  void fileopened(std::string_view name, std::string_view host) override {
    for (Sink* s : sinks_) s->fileopened(name, host);
  }
  void symbol(const SymbolEvent& e) override {
    for (Sink* s : sinks_) s->symbol(e);
  }
  void macro(const MacroEvent& e) override {
    for (Sink* s : sinks_) s->macro(e);
  }
  void message(const MessageEvent& e) override {
    for (Sink* s : sinks_) s->message(e);
  }
  void fatalline(std::string_view text, bool always) override {
    for (Sink* s : sinks_) s->fatalline(text, always);
  }
  void diagnostic(const Diagnostic& d) override {
    for (Sink* s : sinks_) s->diagnostic(d);
  }

 private:
  std::vector<Sink*> sinks_;
};

}  // namespace quarl
