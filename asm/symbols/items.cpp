#include "symbols/items.h"

#include <cstring>
#include <utility>

#include "symbols/layer.h"
#include "symbols/tokens.h"

namespace quarl {

int itemhash(std::string_view name) {
  // Bytes count 0..255: a plain char would make bytes from 128 up negative.
  unsigned sum = 0;
  for (char c : name) sum += static_cast<unsigned char>(c);
  return static_cast<int>(sum % kItemSlots);
}

namespace {

constexpr unsigned kIndexMask = kIndexSlots - 1;
static_assert((kIndexSlots & kIndexMask) == 0 && kIndexSlots >= 2 * kItemMax);

}  // namespace

int ItemTable::nextslot(int i) const {
  return hop_[i] != 0 ? hop_[i] - 1 : (i + 1 == kItemSlots ? 0 : i + 1);
}

// The first empty slot from i on, as linear probing finds it. Slots are
// only ever filled while names are looked up, so every slot passed on the
// way may hop straight there next time.
int ItemTable::freeslot(int i) {
  int j = i;
  while (slots_[j].kind_ != 0) j = nextslot(j);
  for (int k = i; k != j;) {
    int next = nextslot(k);
    hop_[k] = static_cast<std::int16_t>(j + 1);
    k = next;
  }
  return j;
}

void ItemTable::indexslot(int slot) {
  unsigned h = prints_[slot] & kIndexMask;
  while (index_[h] != 0) h = (h + 1) & kIndexMask;
  index_[h] = static_cast<std::int16_t>(slot + 1);
}

// The index and the hops describe the table as it was filled; after names
// leave it they are made again from what is left.
void ItemTable::reindex() {
  index_.fill(0);
  hop_.fill(0);
  for (int i = 0; i < kItemSlots; ++i)
    if (slots_[i].kind_ != 0) indexslot(i);
}

Item* itemfind(SymbolLayer& a, std::string_view name, int kind) {
  return itemfind(a, name, kind, namehash(name));
}

const char* NameStore::keep(std::string_view name) {
  const std::size_t n = name.size() + 1;
  if (n > room_ - used_) {
    room_ = std::max(kBlock, n);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
    used_ = 0;
  }
  char* copy = blocks_.back().get() + used_;
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  used_ += n;
  ++count_;
  return copy;
}

Item* ItemTable::find(DiagLayer& a, std::string_view name, int kind, std::uint32_t print) {
  // At most kItemMax names are indexed, so an empty entry always ends the probe.
  for (unsigned h = print & kIndexMask; index_[h] != 0; h = (h + 1) & kIndexMask) {
    const int s = index_[h] - 1;
    // A slot emptied since it was indexed holds no name any more.
    if (prints_[s] == print && slots_[s].kind_ != 0 && namecmp(name, slots_[s].name_) == 0)
      return &slots_[s];
  }
  if (kind == 0) return nullptr;

  checklimit(a, itemcount_, kItemMax, kMsgItemOverflow);
  ++itemcount_;
  const int i = freeslot(itemhash(name));
  Item& slot = slots_[i];
  prints_[i] = print;
  slot = Item(names_.keep(name), 0, kind);
  indexslot(i);
  return &slot;
}

Item* itemfind(SymbolLayer& a, std::string_view name, int kind, std::uint32_t print) {
  return a.items.find(a, name, kind, print);
}

void sendsymbol(SymbolLayer& a, const Item& it, bool definition, Columns at) {
  SymbolEvent e;
  e.definition = definition;
  e.name = it.name() ? it.name() : "";
  e.value = it.value();
  e.file = placefile(a);
  e.line = placeline(a);
  e.at = at;
  a.sink->symbol(e);
}

bool predefine(SymbolLayer& a, std::string_view name, std::int16_t value) {
  Item* it = itemfind(a, name, UNDEFSYM);
  if (it->kind() != UNDEFSYM && it->kind() != OLDEQUSYM) return false;
  setitem(*it, EQUSYM, value);
  tellsymbol(a, *it, true);
  return true;
}

void ItemTable::dropundefined() {
  for (Item& it : slots_) {
    if (it.kind_ == UNDEFSYM) {
      it.kind_ = 0;
      --itemcount_;
    }
  }
  reindex();
}

void ItemTable::changepass() {
  for (Item& it : slots_) {
    it.refs_ = 0;
    switch (it.kind_) {
      case EQUSYM: it.kind_ = OLDEQUSYM; break;
      // A defl name is undefined in pass 2 until its first defl there.
      case DEFLSYM: it.kind_ = UNDEFSYM; break;
      case MACROSYM: it.kind_ = OLDMACROSYM; break;
      default: break;
    }
  }
}

namespace {

// sortitems scans up to the slot after its range without a bound, so that
// slot must sort after every name. "{" does so only for names the lexer
// reads; one entered by rsym may hold any byte, so the sentinel is made of
// the highest byte and is longer than any name.
constexpr std::size_t kSentinelLen = 64;
struct Sentinel {
  char text[kSentinelLen + 1];
  constexpr Sentinel() : text{} {
    for (std::size_t i = 0; i < kSentinelLen; ++i) text[i] = '\xff';
  }
};
constexpr Sentinel kSentinel;

}  // namespace

int ItemTable::pack() {
  // The defined names to the front, in slot order.
  int count = 0;
  for (Item& it : slots_) {
    if (it.kind_ == 0) continue;
    if (it.kind_ == UNDEFSYM) {
      --itemcount_;
      continue;
    }
    slots_[count++] = it;
  }
  slots_[count] = Item{};
  slots_[count].name_ = kSentinel.text;
  sort(0, count - 1);
  // The names have moved: the index no longer finds them.
  index_.fill(0);
  hop_.fill(0);
  return count;
}

void ItemTable::sort(int low, int high) {
  if (low >= high) return;
  auto& s = slots_;
  // Slot low is the pivot and stays put until the partition is done.
  // strcmp orders by unsigned bytes, as the rest of the table does.
  const char* pivot = s[low].name_;
  int i = low;
  int j = high + 1;
  for (;;) {
    // No bound on i: the caller's sentinel after high stops it.
    do ++i;
    while (std::strcmp(s[i].name_, pivot) < 0);
    do --j;
    while (std::strcmp(s[j].name_, pivot) > 0);
    if (i >= j) break;
    std::swap(s[i], s[j]);
  }
  std::swap(s[low], s[j]);
  sort(low, j - 1);
  sort(j + 1, high);
}

}  // namespace quarl
