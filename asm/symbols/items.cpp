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

std::uint32_t fingerprint(std::string_view name) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

Item* itemfind(SymbolLayer& a, std::string_view name, int kind) {
  ItemTable& t = a.items;
  int i = itemhash(name);
  std::uint32_t print = fingerprint(name);
  // At most kItemMax slots are taken, so an empty slot always ends the probe.
  while (t.slots[i].kind != 0) {
    if (t.prints[i] == print && namecmp(name, t.slots[i].name) == 0) return &t.slots[i];
    if (++i == kItemSlots) i = 0;
  }
  if (kind == 0) return nullptr;

  checklimit(a, t.itemcount, kItemMax, kMsgItemOverflow);
  ++t.itemcount;
  auto copy = std::make_unique<char[]>(name.size() + 1);
  std::memcpy(copy.get(), name.data(), name.size());
  copy[name.size()] = '\0';

  Item& slot = t.slots[i];
  t.prints[i] = print;
  slot.name = copy.get();
  t.names.push_back(std::move(copy));
  slot.value = 0;
  slot.kind = kind;
  slot.refs = 0;
  slot.fwdref = false;
  return &slot;
}

void rekind(ItemTable& t, int from, int to) {
  for (Item& it : t.slots)
    if (it.kind == from) it.kind = to;
}

void dropundefined(ItemTable& t) {
  for (Item& it : t.slots) {
    if (it.kind == UNDEFSYM) {
      it.kind = 0;
      --t.itemcount;
    }
  }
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
