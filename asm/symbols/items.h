// The item table: every user-defined name of a run, in a fixed hash table
// with linear probing that both passes share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "diagnostics/messages.h"
#include "diagnostics/sink.h"

namespace quarl {

struct DiagLayer;
struct SymbolLayer;

class ItemTable;

// One name with its value and kind; the keyword table uses the same record.
// The statements change a name only through the operations below; the
// table fills and empties its slots.
class Item {
 public:
  constexpr Item() = default;
  constexpr Item(const char* name, std::int16_t value, int kind)
      : name_(name), value_(value), kind_(kind) {}

  constexpr const char* name() const { return name_; }  // lower case, at most 40 characters
  constexpr std::int16_t value() const { return value_; }
  constexpr int kind() const { return kind_; }  // a token number; 0 marks an empty slot
  constexpr std::int16_t refs() const { return refs_; }
  // An equ's expression used an undefined symbol in pass 1.
  constexpr bool fwdref() const { return fwdref_; }

  friend void setitem(Item& it, int kind, std::int16_t value);
  friend void setkind(Item& it, int kind);
  friend void setfwdref(Item& it, bool fwd);
  friend void countref(Item& it);

 private:
  friend class ItemTable;
  friend struct TestPeer;
  const char* name_ = nullptr;
  std::int16_t value_ = 0;
  int kind_ = 0;
  std::int16_t refs_ = 0;
  bool fwdref_ = false;
};

// Orders two names by their bytes taken as unsigned values 0..255, the way
// strcmp orders them: negative, zero or positive. b is zero-terminated, so a
// table entry is compared in place without measuring it first.
constexpr int namecmp(std::string_view a, const char* b) {
  for (std::size_t i = 0;; ++i) {
    if (i == a.size()) return b[i] == '\0' ? 0 : -1;
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (cb == 0) return 1;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
}

// FNV-1a of a name's bytes: the fingerprint the item table's lookup index
// and the keyword table are keyed by. Computed once per name read.
constexpr std::uint32_t kNameHashStart = 2166136261u;
// One character more of a name's hash, so a lexer can hash as it reads.
constexpr std::uint32_t namehashstep(std::uint32_t h, int c) {
  return (h ^ static_cast<unsigned char>(c)) * 16777619u;
}
constexpr std::uint32_t namehash(std::string_view name) {
  std::uint32_t h = kNameHashStart;
  for (char c : name) h = namehashstep(h, c);
  return h;
}

constexpr int kItemSlots = 2000;
constexpr int kItemMax = 1980;  // 20 slots always stay empty, so every probe ends

// The lookup index: a power of two over twice the names the table takes,
// so its probes stay short.
constexpr int kIndexSlots = 4096;

// The names' storage, kept for the run: blocks filled one name after
// another, so that a program's names touch few pages of memory (each first
// touch of a page costs a run more than reading a name).
class NameStore {
 public:
  // A copy of name with a NUL after it, valid for the store's life.
  const char* keep(std::string_view name);
  std::size_t count() const { return count_; }

 private:
  static constexpr std::size_t kBlock = 4096;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0, room_ = 0;  // in the last block
  std::size_t count_ = 0;
};

class ItemTable {
 public:
  // Finds name (print is its namehash); when absent, inserts it with kind
  // (fatal "item table overflow" at the 1981st name) or, with kind 0,
  // returns null.
  Item* find(DiagLayer& a, std::string_view name, int kind, std::uint32_t print);

  // The names in the table.
  std::int16_t itemcount() const { return itemcount_; }
  // Every slot, in slot order (the symbol file's record order).
  const std::array<Item, kItemSlots>& slots() const { return slots_; }
  // A slot by its number, and the number of an item of this table.
  Item& slot(int i) { return slots_[static_cast<std::size_t>(i)]; }
  int slotof(const Item* it) const { return static_cast<int>(it - slots_.data()); }

  // Before a symbol file is written: the undefined names leave the table
  // (lowering itemcount); the table cannot be searched afterwards.
  void dropundefined();
  // Between the passes: refs to 0; EQUSYM, DEFLSYM and MACROSYM to their
  // previous-pass kinds.
  void changepass();
  // Sorts slots low..high by name. The slot after high must hold a name
  // that sorts after every symbol (the listing puts "{" there).
  void sort(int low, int high);
  // For the symbol table listing, the table's last use: drops the
  // undefined names (lowering itemcount), packs the rest to the front in
  // slot order, puts a sentinel after them and sorts them by name. Returns
  // their number; the table cannot be searched afterwards.
  int pack();

 private:
  friend struct TestPeer;
  int nextslot(int i) const;
  int freeslot(int i);
  void indexslot(int slot);
  void reindex();

  // Each name sits in the slot the additive hash and linear probing give
  // it: the symbol file's record order, the listings and the overflow
  // point depend on that placement.
  std::array<Item, kItemSlots> slots_{};
  // A fingerprint (FNV-1a) of each slot's name.
  std::array<std::uint32_t, kItemSlots> prints_{};
  std::int16_t itemcount_ = 0;
  NameStore names_;
  // The additive hash sends names to few slots, so its probes are long.
  // Lookups go through this index instead: slot + 1 by fingerprint, with
  // linear probing (0 is empty).
  std::array<std::int16_t, kIndexSlots> index_{};
  // For insertion: from a taken slot, a later slot to go on from (+ 1;
  // 0: the next one), so the walk to the first empty slot stays short.
  std::array<std::int16_t, kItemSlots> hop_{};
};

// The slot a name hashes to: the sum of its byte values modulo 2000.
int itemhash(std::string_view name);

// Finds name; when absent, inserts it with kind (fatal "item table
// overflow" at the 1981st name) or, with kind 0, returns null.
Item* itemfind(SymbolLayer& a, std::string_view name, int kind);
// The same with the name's namehash already known.
Item* itemfind(SymbolLayer& a, std::string_view name, int kind, std::uint32_t hash);

// What a statement does to a name it was handed: define it (a kind and a
// value), change its kind alone, or count one more reference (saturating).
inline void setitem(Item& it, int kind, std::int16_t value) {
  it.kind_ = kind;
  it.value_ = value;
}
inline void setkind(Item& it, int kind) { it.kind_ = kind; }
// An equ records whether its expression used a name not yet defined.
inline void setfwdref(Item& it, bool fwd) { it.fwdref_ = fwd; }
inline void countref(Item& it) {
  if (it.refs_ != INT16_MAX) ++it.refs_;
}

// A name defined before the source's first line, as an equ there defines
// it in each pass: a new name, or one an equ defined in the previous pass,
// becomes EQUSYM with value. False, changing nothing, for a name this
// pass already defined (twice on the command line, or in pass 2 a name
// the source defined again, which pass 1 made MULTISYM and reported).
bool predefine(SymbolLayer& a, std::string_view name, std::int16_t value);

// A symbol defined, or used, at the place messages name now: handed to the
// run's consumers when they take names.
// (tellsymbol, in symbols/layer.h, asks first whether they do).
void sendsymbol(SymbolLayer& a, const Item& it, bool definition, Columns at);

inline void dropundefined(ItemTable& t) { t.dropundefined(); }
inline void changepass(ItemTable& t) { t.changepass(); }
inline void sortitems(ItemTable& t, int low, int high) { t.sort(low, high); }
inline int packitems(ItemTable& t) { return t.pack(); }

}  // namespace quarl
