// The source files of a run: the main file and the nested include files,
// the push-back slot and the line buffer that keeps the current line for
// the listing.
#pragma once

#include <array>
#include <span>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/messages.h"
#include "platform/hostfile.h"
#include "source/expand.h"

namespace quarl {

struct SourceLayer;

constexpr int kSourceFiles = 8;        // the main file and 7 nested includes
constexpr std::size_t kLineMax = 200;  // line buffer; a line holds 199 and the terminator

struct SourceEntry {
  TextReader file;
  std::string name;          // as written, for messages and banners
  std::string path;          // the host name it was opened by
  Origin from;               // the include line that opened it
  long lineno = 0;           // newlines read so far from this file
  bool listoffmark = false;  // listoff was set when this file included another
  bool atlinestart = true;   // the last character read from it was a newline
};

// What the reader reads from: the files (the main file and its includes)
// and the macro bodies being expanded, innermost last, in the order they
// were entered. An include in a body is read before the rest of that body,
// which resumes when it ends; an argument being inserted (pendtext) comes
// before all of them.
enum class Input : std::uint8_t { file, body };
constexpr int kInputs = kSourceFiles + kMacDepth;

class SourceState {
 public:
  // The file being read (the innermost one), and how deep in includes.
  const SourceEntry& current() const { return srcstack_[depth_]; }
  // The inputs entered, [0] the main file up to readtop(), and the file
  // entries, [0] the main file up to depth().
  int readtop() const { return readtop_; }
  Input inputat(int i) const { return readstack_[i]; }
  const SourceEntry& entryat(int i) const { return srcstack_[i]; }
  int depth() const { return depth_; }
  // The main file.
  const TextReader& mainfile() const { return srcstack_[0].file; }
  int backchar() const { return backchar_; }          // -1: none pushed back
  const char* pendtext() const { return pendtext_; }  // text being inserted, or null
  std::size_t linelen() const { return linelen_; }
  // The line's bytes so far, NULs and all.
  std::string_view linebytes() const { return {linebuf_.data(), linelen_}; }
  int blankcount() const { return blankcount_; }
  bool listoff() const { return listoff_; }
  bool capturing() const { return capturing_; }
  // Every file opened as source, so that no output is allowed to overwrite one.
  const std::vector<FileId>& inputs() const { return inputs_; }

  // The character pushed back is taken again (by a lexer that scanned
  // past it in place).
  void dropback() { backchar_ = -1; }

  friend void enterinput(SourceState& src, Input kind);
  friend void leaveinput(SourceState& src);
  friend int srcgetcslow(SourceLayer& a);
  friend bool expanding(const SourceLayer& a);
  friend void pushback(SourceState& src, int c);
  friend void endline(SourceState& src);
  friend void inserttext(SourceState& src, const char* text);
  friend void dropinsert(SourceState& src);
  friend void startcapture(SourceState& src);
  friend void endcapture(SourceState& src);
  friend void droplastchar(SourceState& src);
  friend void setlistoff(SourceState& src, bool off);
  friend std::string_view linetext(const SourceState& src);
  friend long curline(const SourceState& src);
  friend bool atnul(const SourceState& src);
  friend int lineput(SourceLayer& a, int c);
  friend void pushsource(SourceLayer& a, std::string name, const StatementAt& at);
  friend bool opensource(SourceLayer& a, std::string_view name);
  friend void rewindsource(SourceState& src);
  friend void srcpassstart(SourceState& src);
  // The short ways of the reader (source/layer.h).
  friend int srcgetc(SourceLayer& a);
  friend std::span<const unsigned char> srcspanafterback(const SourceLayer& a);
  friend void srctake(SourceLayer& a, std::size_t n, int blanks);

 private:
  friend struct TestPeer;
  SourceEntry& entry() { return srcstack_[depth_]; }
  // Leaves the include file that has ended and resumes the one that
  // included it.
  void popsource();
  // The next byte of the current file, -1 at its end.
  int fileget();
  // Back in a file after an include: listoff as it was when it included.
  void restorelistoff();
  // Remembers a file read as source, once however often it is included.
  void noteinput(const FileId& id);

  std::array<SourceEntry, kSourceFiles> srcstack_;
  int depth_ = 0;                   // index of the current entry
  int backchar_ = -1;               // push-back slot; -1 is empty
  const char* pendtext_ = nullptr;  // argument or invented name being inserted
  std::array<char, kLineMax + 1> linebuf_{};
  std::size_t linelen_ = 0;
  // Where the first NUL of the line stands, kNoNul while none: the text
  // ends there (the 0 a statement's end appends, a NUL read), and every
  // statement's record asks for it.
  static constexpr std::size_t kNoNul = SIZE_MAX;
  std::size_t nulat_ = kNoNul;
  int blankcount_ = 0;
  bool listoff_ = false;
  bool capturing_ = false;  // a macro body is being stored: keep no line text
  std::vector<FileId> inputs_;
  // A NUL byte was read from the main file: every later read gives 0. Both
  // a NUL and the end of the main file end the input; only the end is read
  // again (with its banner) at every later read. A NUL in an include file
  // ends that file alone, as its end would.
  bool atnul_ = false;

  std::array<Input, kInputs> readstack_{};  // [0] is the main file
  int readtop_ = 0;
};

// A file or a body becomes the innermost input, or stops being it.
void enterinput(SourceState& src, Input kind);
void leaveinput(SourceState& src);

// srcgetc (source/layer.h) when the next character needs more than the
// current file's buffer: inserted text, a macro body, a capture, a full
// line, the end of a buffer or of a file.
int srcgetcslow(SourceLayer& a);

// True while the reader takes its characters from a macro body: the
// innermost input is one.
bool expanding(const SourceLayer& a);

// The next srcgetc gives c without reading it again: it was appended and
// counted when first read. 0 ends the input for the rest of the pass.
inline void pushback(SourceState& src, int c) { src.backchar_ = c; }

// The current line is done with: its text leaves the line buffer.
inline void endline(SourceState& src) {
  src.linelen_ = 0;
  src.nulat_ = SourceState::kNoNul;
}

// The next reads give text's characters (it must outlive them), then go on
// where they were: an argument or invented name inserted in a macro body.
inline void inserttext(SourceState& src, const char* text) { src.pendtext_ = text; }

// Text being inserted is abandoned (its expansion has gone).
inline void dropinsert(SourceState& src) { src.pendtext_ = nullptr; }

// While a macro body is stored, its characters keep no line text.
inline void startcapture(SourceState& src) { src.capturing_ = true; }
inline void endcapture(SourceState& src) { src.capturing_ = false; }

// The last character entered in the line buffer is no text (the 0 that
// ended a macro body).
inline void droplastchar(SourceState& src) {
  if (src.linelen_ > 0) --src.linelen_;
  if (src.nulat_ == src.linelen_) src.nulat_ = SourceState::kNoNul;
}

// The list statement's switch: off keeps lines out of the listing until it
// is switched on again (an include's end restores it as it was).
inline void setlistoff(SourceState& src, bool off) { src.listoff_ = off; }

// Reads up to the end of the line (or input) from c on; returns newline.
int skiprest(SourceLayer& a, int c);

// The line buffer's text as the listing and messages print it: up to its
// first NUL, never past linelen.
inline std::string_view linetext(const SourceState& src) {
  return {src.linebuf_.data(), src.nulat_ < src.linelen_ ? src.nulat_ : src.linelen_};
}

// The number of the line being read, for messages, warnings and the
// listing: a newline is counted when it is read, so until the current
// line's own newline has come, that is lineno + 1.
inline long curline(const SourceState& src) {
  const SourceEntry& e = src.srcstack_[src.depth_];
  return e.lineno + (e.atlinestart ? 0 : 1);
}

// A NUL byte in the main file has ended the input for the rest of the pass.
inline bool atnul(const SourceState& src) { return src.atnul_; }

// Appends c to the line buffer (-1 as 0) and returns it.
int lineput(SourceLayer& a, int c);

// Opens an include file and makes it current (name is slashfixed in place);
// it is looked for in the working directory, then along -I (searchread).
// at: where the include statement stood, kept while the run locates.
void pushsource(SourceLayer& a, std::string name, const StatementAt& at = {});

// Makes the main file entry 0; false when it cannot be opened.
bool opensource(SourceLayer& a, std::string_view name);

// Start of pass 2: pass 2 must read what pass 1 read, even when pass 1
// stopped inside an include file. Closes the include files still open,
// restoring listoff as their ends would, and rewinds the main file.
void rewindsource(SourceState& src);

// Start of every pass, once the file to read is current: no character
// pushed back, no line text, and the current file's lines counted from 0.
void srcpassstart(SourceState& src);

}  // namespace quarl
