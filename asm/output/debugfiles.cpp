#include "output/debugfiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "symbols/layer.h"
#include "symbols/tokens.h"

namespace quarl {

namespace {

// The SLD records that head a map: its version, a plain 64 KiB machine
// (one page in one slot at 0) and the words DeZog looks for in comments.
constexpr char kSldVersion[] = "|SLD.data.version|1\n";
constexpr char kSldModel[] =
    "|0||0|-1|-1|Z|pages.size:65536,pages.count:1,slots.count:1,slots.adr:0\n";
constexpr char kSldKeywords[] = "||K|KEYWORDS|WPMEM,LOGPOINT,ASSERTION\n";
// The page of a label or of code on that machine, and of an equ, which
// has none.
constexpr int kSldPage = 0;
constexpr int kSldNoPage = -1;

// The layouts, one entry each (link80 is its own).
constexpr char kFmtEqu[] = "%s: equ 0x%04X\n";
constexpr char kFmtWinape[] = "%s #%04X\n";
constexpr char kFmtCaprice[] = "al  $%04x .%s\n";
constexpr char kFmtNoice[] = "DEF %s 0x%04X\n";
constexpr char kFmtLink80[] = "%04X %s";
constexpr int kLink80PerLine = 4;
constexpr char kLink80LineEnd[] = "\r\n";
constexpr char kCpmEnd = 0x1A;  // ^Z, the end of a CP/M text file

// Room for a line of any layout: a name has at most 40 characters, and a
// path is written as a string, not through this buffer.
constexpr std::size_t kLineRoom = 96;

std::string upper(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void append(std::string& out, const char* format, const char* name, unsigned value) {
  char line[kLineRoom];
  std::snprintf(line, sizeof line, format, name, value);
  out += line;
}

void appendvalue(std::string& out, const char* format, unsigned value, const char* name) {
  char line[kLineRoom];
  std::snprintf(line, sizeof line, format, value, name);
  out += line;
}

// A name or value field of a record: an SLD field may hold anything but
// the separator and a line end.
bool fieldsafe(std::string_view s) { return s.find_first_of("|\n\r") == std::string_view::npos; }

}  // namespace

std::vector<DebugSymbol> debugsymbols(const SymbolLayer& a) {
  std::vector<DebugSymbol> syms;
  for (const Item& it : a.items.slots()) {
    bool equ = false;
    switch (it.kind()) {
      case LABELSYM: break;
      // An equ that pass 2 did not reach again (one a symbol file brought
      // in, or one in a section pass 2 skipped) keeps pass 1's value.
      case EQUSYM:
      case OLDEQUSYM:
      case DEFLSYM: equ = true; break;
      default: continue;
    }
    if (a.sym.isinvented(it.name())) continue;
    syms.push_back({it.name(), static_cast<std::uint16_t>(it.value()), equ});
  }
  std::sort(syms.begin(), syms.end(), [](const DebugSymbol& x, const DebugSymbol& y) {
    if (x.value != y.value) return x.value < y.value;
    return std::strcmp(x.name, y.name) < 0;
  });
  return syms;
}

std::string symboltext(const std::vector<DebugSymbol>& syms, SymFormat f) {
  std::string out;
  int onthisline = 0;
  for (const DebugSymbol& s : syms) {
    switch (f) {
      case SymFormat::equ: append(out, kFmtEqu, s.name, s.value); break;
      case SymFormat::winape: append(out, kFmtWinape, upper(s.name).c_str(), s.value); break;
      case SymFormat::caprice: appendvalue(out, kFmtCaprice, s.value, s.name); break;
      case SymFormat::noice: append(out, kFmtNoice, s.name, s.value); break;
      case SymFormat::link80: {
        const std::string name = upper(s.name).substr(0, kLink80Name);
        if (onthisline == kLink80PerLine) {
          out += kLink80LineEnd;
          onthisline = 0;
        } else if (onthisline > 0) {
          out += '\t';
        }
        appendvalue(out, kFmtLink80, s.value, name.c_str());
        ++onthisline;
        break;
      }
    }
  }
  if (f == SymFormat::link80) {
    if (onthisline > 0) out += kLink80LineEnd;
    out += kCpmEnd;
  }
  return out;
}

void LineMapSink::line(const LineRecord& r) {
  if (r.kind == LineRecord::Kind::flags) return;
  if (r.file != lastfile_) {
    lastfile_ = r.file;
    paths_.try_emplace(lastfile_, r.path);
    if (bad_.empty() && !fieldsafe(r.path)) bad_ = r.path;
  }
  if (r.kind != LineRecord::Kind::code || r.count == 0) return;
  // A line of a macro body stands at its call, whose text is not this
  // one: it gets the call's line without columns, and the body line's own
  // place in the definition as the record's definition file and line. A
  // line of a file (also of one included from a body) gets the columns of
  // its statement, the operation to the operands' end, 1-based and the end
  // past the last.
  bool body = false;
  Origin call;
  if (r.read.expanding && r.where) {
    std::vector<Origin> chain = r.where->chain();
    body = !chain.empty() && chain.back().kind == Origin::Kind::call;
    if (body) call = std::move(chain.back());
  }
  if (body && bad_.empty() && !fieldsafe(call.bodypath)) bad_ = call.bodypath;
  tlines_.append(r.path);
  tlines_ += '|';
  tlines_ += std::to_string(r.line);
  if (!body) {
    const StatementColumns c = statementcolumns(r.text);
    if (c.operation.start != 0) {
      const int end = c.operands.end != 0 ? c.operands.end : c.operation.end;
      tlines_ += ':' + std::to_string(c.operation.start) + ':' + std::to_string(end);
    }
  }
  tlines_ += '|';
  if (body && !call.bodypath.empty()) {
    tlines_ += call.bodypath;
    tlines_ += '|' + std::to_string(call.bodyline);
  } else {
    tlines_ += "|0";
  }
  tlines_ += '|' + std::to_string(kSldPage) + '|' + std::to_string(r.addr) + "|T|\n";
}

void LineMapSink::symbol(const SymbolEvent& e) {
  if (!e.definition) return;
  places_.try_emplace(std::string(e.name), Place{std::string(e.file), e.line});
}

std::string_view LineMapSink::pathof(const std::string& file) const {
  auto p = paths_.find(file);
  return p != paths_.end() ? std::string_view(p->second) : std::string_view(file);
}

bool LineMapSink::text(const std::vector<DebugSymbol>& syms, std::string& out,
                       std::string& bad) const {
  if (!bad_.empty()) {
    bad = bad_;
    return false;
  }
  out = kSldVersion;
  out += kSldModel;
  out += kSldKeywords;
  for (const DebugSymbol& s : syms) {
    std::string_view path;
    long line = 0;
    if (auto p = places_.find(s.name); p != places_.end()) {
      path = pathof(p->second.file);
      line = p->second.line;
    }
    if (!fieldsafe(path)) {
      bad = path;
      return false;
    }
    out.append(path);
    out += '|' + std::to_string(line) + "||0|" + std::to_string(s.equ ? kSldNoPage : kSldPage) +
           '|' + std::to_string(s.value) + "|L|," + s.name + (s.equ ? ",,+equ\n" : ",\n");
  }
  out += tlines_;
  return true;
}

}  // namespace quarl
