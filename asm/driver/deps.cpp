#include "driver/deps.h"

#include <algorithm>
#include <cstdio>

#include "driver/assembler.h"

namespace quarl {

namespace {

// A name as make reads it back, gcc's quoting; false when make cannot.
bool quote(std::string_view name, std::string& out) {
  if (name.find_first_of("\n\r;") != std::string_view::npos) return false;
  std::size_t slashes = 0;
  for (char c : name) {
    switch (c) {
      case ' ':
      case '\t':
        // Before a blank, 2n+1 backslashes are n backslashes and the blank.
        out.append(slashes, '\\');
        [[fallthrough]];
      case '#':
      case ':': out += '\\'; break;
      case '$': out += '$'; break;
      default: break;
    }
    slashes = c == '\\' ? slashes + 1 : 0;
    out += c;
  }
  return true;
}

}  // namespace

bool makerule(std::string_view target, const std::vector<std::string>& deps, std::string& rule,
              std::string& bad) {
  return makerule(std::vector<std::string>{std::string(target)}, deps, rule, bad);
}

bool makerule(const std::vector<std::string>& targets, const std::vector<std::string>& deps,
              std::string& rule, std::string& bad) {
  rule.clear();
  std::size_t col = 0;
  // Each name after the first goes on the line it fits on.
  auto add = [&](const std::string& name, bool first) {
    std::string q;
    if (!quote(name, q)) {
      bad = name;
      return false;
    }
    if (!first) {
      if (col + q.size() > kRuleWidth) {
        rule += " \\\n";
        col = 0;
      }
      rule += ' ';
      ++col;
    }
    rule += q;
    col += q.size();
    return true;
  };
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (!add(targets[i], i == 0)) return false;
  rule += ':';
  ++col;
  for (const std::string& dep : deps)
    if (!add(dep, false)) return false;
  rule += '\n';
  return true;
}

void writedeps(Assembler& a, const std::vector<FileId>& keep,
               const std::vector<std::string>& products) {
  const std::string& name = a.opt().depname;
  std::string rule, bad;
  std::vector<std::string> targets = {hostname(a.opt().objname)};
  for (const std::string& p : products) targets.push_back(hostname(p));
  if (!makerule(targets, a.reads.names(), rule, bad)) {
    writefailed(a, kMsgDepsName, bad);
    return;
  }
  // As the symbol file: written aside, so that a file of the run's own is
  // refused intact.
  OutputFile f = a.files->createtext(name);
  const FileId& id = f.target();
  bool ours =
      std::any_of(keep.begin(), keep.end(), [&id](const FileId& k) { return samefile(k, id); });
  if (!f || ours) {
    writefailed(a, kMsgDepsCreate, name);
    return;
  }
  bool ok = std::fwrite(rule.data(), 1, rule.size(), f.stream()) == rule.size();
  if (!ok)
    f.discard();
  else if (!f.commit())
    ok = false;
  if (!ok) writefailed(a, kMsgDepsWrite, name);
}

}  // namespace quarl
