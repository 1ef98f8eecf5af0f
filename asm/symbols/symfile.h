// Symbol files: the defined symbols and the macro store of one assembly,
// written after pass 2 (wsym) and read into a later assembly (rsym).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/messages.h"
#include "platform/hostfile.h"

namespace quarl {

struct SymbolLayer;

// A file is 45-byte records (name, value, kind; numbers 16-bit little
// endian), a header record first, then the raw macro store.
constexpr std::size_t kSymRecord = 45;
constexpr std::size_t kSymNameField = 41;  // the name, zero-padded
constexpr std::size_t kSymValueAt = 41;
constexpr std::size_t kSymKindAt = 43;    // in the header: the record count
constexpr std::uint16_t kSymMark = 3715;  // the header's value
constexpr std::size_t kSymBlock = 200;    // macro data moves in blocks of this size

// An entry that a symbol file defined in pass 1 with a kind that the
// change of pass takes away (MACROSYM, DEFLSYM); the same rsym statement
// gives it back in pass 2.
struct SymImport {
  int slot = 0;
  int kind = 0;
  std::int16_t value = 0;
};

// The name a call invents for a '?' parameter that got no argument: '?',
// the parameter's letter ('a' + its index), the call's number in the pass
// in four digits or more.
constexpr char kInventedFormat[] = "?%c%04lu";

// The names a call invented: its number among the pass's calls and, bit i
// for parameter i, those it invented.
struct InventedNames {
  unsigned long seq = 0;
  std::uint32_t params = 0;
};
constexpr int kInventedParams = 32;  // parameters a call's bits can tell

class SymfileState {
 public:
  // Pass 1, an rsym statement: its list of imports starts (every rsym gets
  // one, so that pass 2 finds them by order), and takes one entry after
  // another.
  void startimports() { imports_.emplace_back(); }
  void noteimport(const SymImport& imp) { imports_.back().push_back(imp); }
  // Pass 2, the next rsym statement: the list pass 1 made for it; null
  // when pass 1 carried out fewer.
  const std::vector<SymImport>* replay() {
    return replayed_ < imports_.size() ? &imports_[replayed_++] : nullptr;
  }

  // A file rsym opened, noted once.
  void noteinput(const FileId& id);
  // Every file rsym opened, so that no output is allowed to overwrite one.
  const std::vector<FileId>& inputs() const { return inputs_; }

  // A call (number seq in its pass) invented the name of parameter index:
  // that name stays out of the symbol file. Both passes number their calls
  // alike, so pass 2 notes again what pass 1 noted.
  void noteinvented(int index, unsigned long seq);
  // True for a name that a call invented: exactly the text that call gave,
  // not merely one that looks like it.
  bool isinvented(std::string_view name) const;

 private:
  // One list per rsym statement carried out in pass 1, in order.
  std::vector<std::vector<SymImport>> imports_;
  std::size_t replayed_ = 0;  // rsym statements carried out in pass 2
  std::vector<FileId> inputs_;
  // The calls that invented names, by number: those names are local to
  // their expansion and stay out of the file. Only the calls that invent
  // take room.
  std::vector<InventedNames> invented_;
};

inline void noteinvented(SymfileState& s, int index, unsigned long seq) { s.noteinvented(index, seq); }

// After pass 2: empties the undefined names (lowering itemcount) and writes
// the file, whose header record carries the listing's title. The names
// that calls invented are left out of it (they stay in the table). A file
// that cannot be created, or that is one of the run's own files (keep:
// what it read and what it wrote), is reported and left as it was, with
// the names untouched; a failed write is reported too. Either fails the
// run, which still goes on to its end.
void writesym(SymbolLayer& a, std::string name, std::string_view title,
              const std::vector<FileId>& keep = {});

// Pass 1: enters the file's symbols that are new or still undefined, and
// appends its macro data to the macro store. The file is looked for as an
// include file is (searchread). One found nowhere, or that lacks the mark,
// is silently ignored; a record whose name has no end in
// its field is skipped like any other malformed record.
void readsym(SymbolLayer& a, std::string name);

// Pass 2: the rsym statement gives the macros and defl symbols it entered
// in pass 1 their kinds back, so they are usable after it as in pass 1.
void replaysym(SymbolLayer& a);

}  // namespace quarl
