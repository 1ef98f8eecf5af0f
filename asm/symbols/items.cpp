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

int nextslot(const ItemTable& t, int i) {
  return t.hop[i] != 0 ? t.hop[i] - 1 : (i + 1 == kItemSlots ? 0 : i + 1);
}

// The first empty slot from i on, as linear probing finds it. Slots are
// only ever filled while names are looked up, so every slot passed on the
// way may hop straight there next time.
int freeslot(ItemTable& t, int i) {
  int j = i;
  while (t.slots[j].kind != 0) j = nextslot(t, j);
  for (int k = i; k != j;) {
    int next = nextslot(t, k);
    t.hop[k] = static_cast<std::int16_t>(j + 1);
    k = next;
  }
  return j;
}

void indexslot(ItemTable& t, int slot) {
  unsigned h = t.prints[slot] & kIndexMask;
  while (t.index[h] != 0) h = (h + 1) & kIndexMask;
  t.index[h] = static_cast<std::int16_t>(slot + 1);
}

// The index and the hops describe the table as it was filled; after names
// leave it they are made again from what is left.
void reindex(ItemTable& t) {
  t.index.fill(0);
  t.hop.fill(0);
  for (int i = 0; i < kItemSlots; ++i)
    if (t.slots[i].kind != 0) indexslot(t, i);
}

}  // namespace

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

Item* itemfind(SymbolLayer& a, std::string_view name, int kind, std::uint32_t print) {
  ItemTable& t = a.items;
  // At most kItemMax names are indexed, so an empty entry always ends the probe.
  for (unsigned h = print & kIndexMask; t.index[h] != 0; h = (h + 1) & kIndexMask) {
    const int s = t.index[h] - 1;
    // A slot emptied since it was indexed holds no name any more.
    if (t.prints[s] == print && t.slots[s].kind != 0 && namecmp(name, t.slots[s].name) == 0)
      return &t.slots[s];
  }
  if (kind == 0) return nullptr;

  checklimit(a, t.itemcount, kItemMax, kMsgItemOverflow);
  ++t.itemcount;
  const int i = freeslot(t, itemhash(name));
  Item& slot = t.slots[i];
  t.prints[i] = print;
  slot.name = t.names.keep(name);
  slot.value = 0;
  slot.kind = kind;
  slot.refs = 0;
  slot.fwdref = false;
  indexslot(t, i);
  return &slot;
}

void tellsymbol(SymbolLayer& a, const Item& it, bool definition) {
  if (!a.tellnames) return;
  SymbolEvent e;
  e.definition = definition;
  e.name = it.name ? it.name : "";
  e.value = it.value;
  e.file = placefile(a);
  e.line = placeline(a);
  a.sink->symbol(e);
}

bool predefine(SymbolLayer& a, std::string_view name, std::int16_t value) {
  Item* it = itemfind(a, name, UNDEFSYM);
  if (it->kind != UNDEFSYM && it->kind != OLDEQUSYM) return false;
  setitem(*it, EQUSYM, value);
  tellsymbol(a, *it, true);
  return true;
}

void dropundefined(ItemTable& t) {
  for (Item& it : t.slots) {
    if (it.kind == UNDEFSYM) {
      it.kind = 0;
      --t.itemcount;
    }
  }
  reindex(t);
}

void changepass(ItemTable& t) {
  for (Item& it : t.slots) {
    it.refs = 0;
    switch (it.kind) {
      case EQUSYM: it.kind = OLDEQUSYM; break;
      // A defl name is undefined in pass 2 until its first defl there.
      case DEFLSYM: it.kind = UNDEFSYM; break;
      case MACROSYM: it.kind = OLDMACROSYM; break;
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

int packitems(ItemTable& t) {
  // The defined names to the front, in slot order.
  int count = 0;
  for (Item& it : t.slots) {
    if (it.kind == 0) continue;
    if (it.kind == UNDEFSYM) {
      --t.itemcount;
      continue;
    }
    t.slots[count++] = it;
  }
  t.slots[count] = Item{};
  t.slots[count].name = kSentinel.text;
  sortitems(t, 0, count - 1);
  // The names have moved: the index no longer finds them.
  t.index.fill(0);
  t.hop.fill(0);
  return count;
}

void sortitems(ItemTable& t, int low, int high) {
  if (low >= high) return;
  auto& s = t.slots;
  // Slot low is the pivot and stays put until the partition is done.
  // strcmp orders by unsigned bytes, as the rest of the table does.
  const char* pivot = s[low].name;
  int i = low;
  int j = high + 1;
  for (;;) {
    // No bound on i: the caller's sentinel after high stops it.
    do ++i;
    while (std::strcmp(s[i].name, pivot) < 0);
    do --j;
    while (std::strcmp(s[j].name, pivot) > 0);
    if (i >= j) break;
    std::swap(s[i], s[j]);
  }
  std::swap(s[low], s[j]);
  sortitems(t, low, j - 1);
  sortitems(t, j + 1, high);
}

}  // namespace quarl
