#include "symbols/symfile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "symbols/keywords.h"
#include "symbols/layer.h"
#include "platform/hostfile.h"
#include "symbols/tokens.h"

namespace quarl {

namespace {

using Record = std::array<std::uint8_t, kSymRecord>;

std::uint16_t get16(const Record& r, std::size_t at) {
  return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8);
}

void put16(Record& r, std::size_t at, unsigned v) {
  r[at] = static_cast<std::uint8_t>(v & 0xFF);
  r[at + 1] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
}

// name (cut to the field), then zeros; value and kind.
Record makerecord(std::string_view name, unsigned value, unsigned kind) {
  Record r{};
  std::copy_n(name.begin(), std::min(name.size(), kSymNameField), r.begin());
  put16(r, kSymValueAt, value);
  put16(r, kSymKindAt, kind);
  return r;
}

// Only whole records count: a file cut inside one ends the records.
bool readrecord(std::FILE* f, Record& r) {
  return std::fread(r.data(), 1, r.size(), f) == r.size();
}

// The kinds a writer can leave in a file. Anything else (a keyword's or a
// macro parameter's token) would hand the parser a token it never expects
// from a name.
bool filekind(int kind) {
  switch (kind) {
    case LABELSYM:
    case EQUSYM:
    case OLDEQUSYM:
    case DEFLSYM:
    case MULTISYM:
    case MACROSYM:
    case OLDMACROSYM: return true;
    default: return false;
  }
}

// A name the lexer can produce: lower case, a letter, '_', '?' or '@'
// first, then letters, digits, '_' or '&'. Other names could never be
// referred to, and the listing and later files expect lexer names.
bool validname(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 'A' && c <= 'Z') return false;
    CharClass k = charclass(c);
    if (k != ClassLetter && k != (i == 0 ? ClassFirst : ClassDigit)) return false;
  }
  return true;
}

// The name of a record: up to its first zero. A field without one was not
// written by wsym (whose names end within 40 characters) and gives no name,
// so that the record is skipped rather than entered cut short.
std::string_view recordname(const Record& r) {
  std::size_t n = 0;
  while (n < kSymNameField && r[n] != 0) ++n;
  if (n == kSymNameField) return {};
  return {reinterpret_cast<const char*>(r.data()), n};
}

// A kind that the change of pass takes away and the rsym statement must
// give back in pass 2.
bool lostinpass2(int kind) { return kind == MACROSYM || kind == DEFLSYM; }

// A record's name as the source would meet it: a reserved word is no
// symbol, and a symbol already defined keeps its definition. Null for both.
Item* undefinedname(SymbolLayer& a, std::string_view name) {
  if (nonstandard(name)) warn(a, WarnNonStandard);
  if (findkeyword(name)) return nullptr;
  Item* item = itemfind(a, name, UNDEFSYM);
  return item->kind() == UNDEFSYM ? item : nullptr;
}

void enterrecord(SymbolLayer& a, const Record& r) {
  int kind = get16(r, kSymKindAt);
  std::string_view name = recordname(r);
  // Checked before the lookup, so that a skipped record inserts nothing.
  if (!filekind(kind) || !validname(name)) return;
  Item* item = undefinedname(a, name);
  if (!item) return;
  auto value = static_cast<std::int16_t>(get16(r, kSymValueAt));
  // Macro bodies follow the ones already stored.
  if (kind == MACROSYM || kind == OLDMACROSYM)
    value = static_cast<std::int16_t>(value + a.store.macbytes());
  setitem(*item, kind, value);
  if (lostinpass2(kind))
    a.sym.noteimport({a.items.slotof(item), kind, value});
}

void appendmacros(SymbolLayer& a, std::FILE* f) {
  // An expansion in progress reads on from where it stood, not from the
  // end of the appended data.
  std::uint16_t readat = a.store.position();
  std::array<std::uint8_t, kSymBlock> block;
  for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), f)) != 0;) {
    if (!storeappend(a.store, block.data(), n)) {
      // The store is full: the rest of the bodies is lost, so the run
      // must not end as a success, and one message is enough.
      plainmsg(a, kMsgMioMemory);
      break;
    }
  }
  storeseek(a.store, readat);
}

}  // namespace

bool SymfileState::isinvented(std::string_view name) const {
  constexpr std::size_t kDigitsMax = 20;  // unsigned long's decimal digits
  if (name.size() < 6 || name.size() > 2 + kDigitsMax || name[0] != '?') return false;
  const int index = name[1] - 'a';
  if (index < 0 || index >= kInventedParams) return false;
  unsigned long seq = 0;
  const char* digits = name.data() + 2;
  const char* end = name.data() + name.size();
  auto [stop, ec] = std::from_chars(digits, end, seq);
  if (ec != std::errc() || stop != end) return false;
  char text[2 + kDigitsMax + 1];
  std::snprintf(text, sizeof text, kInventedFormat, name[1], seq);
  if (name != text) return false;  // leading zeros the format would not write
  auto call = std::lower_bound(invented_.begin(), invented_.end(), seq,
                               [](const InventedNames& n, unsigned long q) { return n.seq < q; });
  return call != invented_.end() && call->seq == seq && (call->params >> index & 1) != 0;
}

void SymfileState::noteinvented(int index, unsigned long seq) {
  if (index < 0 || index >= kInventedParams) return;
  std::vector<InventedNames>& calls = invented_;
  const std::uint32_t bit = std::uint32_t{1} << index;
  // Pass 1 numbers its calls upwards; pass 2 starts again at 0 and finds
  // its calls noted already.
  if (calls.empty() || calls.back().seq < seq) {
    calls.push_back({seq, bit});
    return;
  }
  if (calls.back().seq == seq) {
    calls.back().params |= bit;
    return;
  }
  auto call = std::lower_bound(calls.begin(), calls.end(), seq,
                               [](const InventedNames& n, unsigned long q) { return n.seq < q; });
  if (call != calls.end() && call->seq == seq)
    call->params |= bit;
  else
    calls.insert(call, {seq, bit});
}

void SymfileState::noteinput(const FileId& id) {
  if (std::find(inputs_.begin(), inputs_.end(), id) == inputs_.end()) inputs_.push_back(id);
}

void writesym(SymbolLayer& a, std::string name, std::string_view title,
              const std::vector<FileId>& keep) {
  slashfix(name);
  // Written aside: a file the run read or wrote is refused intact.
  OutputFile f = a.files->create(name);
  const FileId& id = f.target();
  bool ours = std::any_of(keep.begin(), keep.end(),
                          [&id](const FileId& k) { return samefile(k, id); });
  if (!f || ours) {
    writefailed(a, kMsgSymbolCreate, name);
    return;
  }

  ItemTable& t = a.items;
  dropundefined(t);
  // An invented name means nothing outside its expansion: read into
  // another program it would clash with the names that program's calls
  // invent.
  std::vector<const Item*> written;
  for (const Item& it : t.slots())
    if (it.kind() != 0 && !a.sym.isinvented(it.name())) written.push_back(&it);

  bool ok = true;
  auto write = [&](const void* p, std::size_t n) {
    if (n != 0 && std::fwrite(p, 1, n, f.stream()) != n) ok = false;
  };
  Record r = makerecord(title, kSymMark, static_cast<std::uint16_t>(written.size()));
  write(r.data(), r.size());
  for (const Item* it : written) {
    r = makerecord(it->name(), static_cast<std::uint16_t>(it->value()), static_cast<unsigned>(it->kind()));
    write(r.data(), r.size());
  }

  storeseek(a.store, 0);
  std::array<std::uint8_t, kSymBlock> block;
  for (std::size_t n; (n = storeread(a.store, block.data(), block.size())) != 0;)
    write(block.data(), n);

  // A file that lost a write keeps its older bytes.
  if (!ok)
    f.discard();
  else if (!f.commit())
    ok = false;
  if (!ok) writefailed(a, kMsgSymbolWrite, name);
}

void readsym(SymbolLayer& a, std::string name) {
  // Every pass-1 rsym gets its list, so that pass 2 finds them by order.
  a.sym.startimports();
  slashfix(name);
  FilePtr f = searchread(a, name);
  if (!f) return;
  FileId id = a.files->id(f.get());
  a.sym.noteinput(id);
  Record r;
  if (!readrecord(f.get(), r) || get16(r, kSymValueAt) != kSymMark) return;
  unsigned count = get16(r, kSymKindAt);
  for (unsigned i = 0; i < count && readrecord(f.get(), r); ++i) enterrecord(a, r);
  appendmacros(a, f.get());
}

void replaysym(SymbolLayer& a) {
  const std::vector<SymImport>* imports = a.sym.replay();
  if (!imports) return;
  for (const SymImport& imp : *imports) {
    Item& it = a.items.slot(imp.slot);
    // Only what the change of pass turned back; a kind set since then by
    // the source stays.
    int after = imp.kind == MACROSYM ? OLDMACROSYM : UNDEFSYM;
    if (it.kind() != after) continue;
    setitem(it, imp.kind, imp.value);
  }
}

}  // namespace quarl
