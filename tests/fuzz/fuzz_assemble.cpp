// libFuzzer harness: each input is a command line and a set of files held
// in memory; the assembler runs both passes on them exactly as quarl does,
// with every writer on: object, listing, symbol files and the make rule. No host file is read or written:
// every name a run opens (source, include, rsym, wsym, object, listing)
// resolves in a MemoryFiles made fresh for each input. Standard output and
// standard error go to /dev/null, opened once.
//
// Input format
//
//   bytes 0-1   option bits, low byte first (a shorter input has the
//               missing bits clear); each bit adds its options on its own:
//                 bit 0  -h          bit 8   -e
//                 bit 1  -A          bit 9   -s
//                 bit 2  -z -O       bit 10  -i
//                 bit 3  -m -f       bit 11  -L
//                 bit 4  -d -p       bit 12  -l
//                 bit 5  -g -n       bit 13  -x -   (listing on standard output)
//                 bit 6  -t          bit 14  -o NAME (NAME: the second file's)
//                 bit 7  -S          bit 15  -x t.sym
//               The command line is "quarl OPTIONS --MD t.d t", in bit
//               order, so the source is t.z, the object t.bin or t.hex, the
//               listing t.lst, the make rule t.d.
//   the rest    the files, one after another. The first is t.z. A line that
//               starts with "%%" ends a file and names the next one with the
//               rest of the line (up to its '\n', which belongs to neither):
//               "%%b.sym" starts b.sym; a bare "%%" gives the next file a
//               default name, "a.z", "b.z" ... in order. The bytes of t.z are
//               also served as t.sym (unless a file of that name is given),
//               so that rsym reads arbitrary bytes without any separator.
//
// Any crash, leak or sanitizer report is a fault; ordinary errors and
// fatal exits are not. Two checks besides: a file the run read (source,
// include, rsym) holds the same bytes afterwards, and every complete line
// of an Intel hex object is a well-formed record with a zero checksum.
//
// The work of one input is bounded here: inputs over kMaxInput bytes are
// refused, and a run stops after kLineBudget statement lines in all (a
// chain of macros that each call the next twice doubles its lines per
// level), which also bounds the listing kept in memory.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/assembler.h"
#include "driver/run.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kMaxInput = 16384;
constexpr long kLineBudget = 2000;

struct Budget {};  // a run stopped by the harness

// A consumer of the run that counts the statement lines of both passes.
struct LineBudget final : quarl::Sink {
  long lines = 0;
  void line(const quarl::LineRecord&) override {
    if (++lines > kLineBudget) throw Budget{};
  }
};

struct Part {
  std::string name;
  std::string bytes;
};

std::vector<Part> splitfiles(std::string_view body) {
  std::vector<Part> parts;
  parts.push_back({"t.z", {}});
  std::size_t start = 0, at = 0;
  char defname = 'a';
  while (at <= body.size()) {  // at is always the start of a line
    if (body.substr(at, 2) == "%%") {
      parts.back().bytes.assign(body.substr(start, at - start));
      std::size_t eol = body.find('\n', at);
      if (eol == std::string_view::npos) eol = body.size();
      std::string name(body.substr(at + 2, eol - at - 2));
      if (name.empty()) {
        name = std::string(1, defname) + ".z";
        if (defname < 'z') ++defname;
      }
      parts.push_back({std::move(name), {}});
      start = at = eol + 1;
      continue;
    }
    std::size_t nl = body.find('\n', at);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  if (start <= body.size()) parts.back().bytes.assign(body.substr(start));
  return parts;
}

std::vector<std::string> commandline(unsigned bits, const std::vector<Part>& parts) {
  static const char* const kSets[16][2] = {
      {"-h", nullptr}, {"-A", nullptr}, {"-z", "-O"}, {"-m", "-f"},
      {"-d", "-p"},    {"-g", "-n"},    {"-t", nullptr}, {"-S", nullptr},
      {"-e", nullptr}, {"-s", nullptr}, {"-i", nullptr}, {"-L", nullptr},
      {"-l", nullptr}, {"-x", "-"},     {"-o", nullptr}, {"-x", "t.sym"},
  };
  std::vector<std::string> args{"quarl"};
  for (unsigned bit = 0; bit < 16; ++bit) {
    if (!(bits >> bit & 1)) continue;
    args.emplace_back(kSets[bit][0]);
    if (bit == 14)
      args.push_back(parts.size() > 1 ? parts[1].name : "a.z");
    else if (kSets[bit][1])
      args.emplace_back(kSets[bit][1]);
  }
  // Every writer runs: the make rule too (wsym, in the source, writes
  // symbol files).
  args.emplace_back("--MD");
  args.emplace_back("t.d");
  args.emplace_back("t");
  return args;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Intel hex: ':', then byte count, address (two bytes), type, the data,
// and a checksum that makes all the bytes sum to zero, all in hex pairs.
bool hexrecord(std::string_view line) {
  if (line.empty() || line[0] != ':' || line.size() % 2 != 1) return false;
  std::vector<int> bytes;
  for (std::size_t i = 1; i < line.size(); i += 2) {
    int hi = hexdigit(line[i]), lo = hexdigit(line[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(hi * 16 + lo);
  }
  if (bytes.size() < 5 || bytes.size() != static_cast<std::size_t>(bytes[0]) + 5) return false;
  int sum = 0;
  for (int b : bytes) sum += b;
  return sum % 256 == 0;
}

void checkhex(const std::string& hex) {
  std::size_t start = 0;
  for (std::size_t nl; (nl = hex.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string_view line(hex.data() + start, nl - start);
    if (!hexrecord(line)) {
      std::fprintf(stderr, "malformed Intel hex record: \"%.*s\"\n", static_cast<int>(line.size()),
                   line.data());
      std::abort();
    }
  }
}

bool isread(const quarl::Assembler& a, const quarl::FileId& id) {
  for (const auto* list : {&a.src.inputs(), &a.sym.inputs()})
    for (const quarl::FileId& f : *list)
      if (quarl::samefile(f, id)) return true;
  return false;
}

}  // namespace

// A smaller quarantine than the default 256 MiB: freed blocks are still held
// back for many runs, but each run no longer touches fresh pages for every
// buffer (the reader's 64 KiB among them), which roughly halves the time of
// an ordinary input. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  unsigned bits = 0;
  for (std::size_t i = 0; i < 2 && i < size; ++i) bits |= unsigned{data[i]} << 8 * i;
  std::string_view body;
  if (size > 2) body = {reinterpret_cast<const char*>(data) + 2, size - 2};

  std::vector<Part> parts = splitfiles(body);
  quarl::MemoryFiles files;
  files.put("t.sym", parts[0].bytes);
  for (const Part& p : parts) files.put(p.name, p.bytes);
  // What each name holds before the run, the last part of a name winning.
  std::vector<std::pair<std::string, std::string>> before;
  before.emplace_back("t.sym", *files.get("t.sym"));
  for (const Part& p : parts) before.emplace_back(p.name, *files.get(p.name));

  std::vector<std::string> args = commandline(bits, parts);
  std::vector<const char*> argv;
  for (const std::string& s : args) argv.push_back(s.c_str());

  static std::FILE* sink = std::fopen("/dev/null", "wb");
  if (!sink) std::abort();
  {
    quarl::Assembler a;
    LineBudget budget;
    a.consumers.push_back(&budget);
    a.files = &files;
    a.out = a.errout = sink;
    try {
      quarl::quarlmain(a, static_cast<int>(argv.size()), argv.data());
    } catch (const Budget&) {
    }
    for (const auto& [name, bytes] : before) {
      const std::string* now = files.get(name);
      if (isread(a, files.id(name)) && (!now || *now != bytes)) {
        std::fprintf(stderr, "the run changed %s, which it read\n", name.c_str());
        std::abort();
      }
    }
  }
  // The object stream is closed with the run. A t.hex the input gave and
  // the run left as it was (it could not create its object there) is none.
  if ((bits & 3) == 1 && !(bits & 1u << 14))
    if (const std::string* hex = files.get("t.hex")) {
      auto given = [&](const auto& file) { return file.first == "t.hex" && file.second == *hex; };
      if (std::none_of(before.begin(), before.end(), given)) checkhex(*hex);
    }
  return 0;
}
