// The make rule of --MD: the object file depends on every file the run
// read, so that make assembles again when any of them changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/hostfile.h"

namespace quarl {

struct Assembler;

constexpr std::size_t kRuleWidth = 72;  // gcc's: lines are continued before this column

// "target: dep dep ...\n" in gcc's layout: a blank or tab in a name gets a
// backslash (the backslashes before it doubled), so do '#' and ':', and
// '$' is doubled; a name that would pass the width starts a new line after
// " \", and the new line begins with a blank. False, with bad set to the
// name, when a name holds what no make rule can: a line end, or ';', after
// which make would read the rest as a command.
bool makerule(std::string_view target, const std::vector<std::string>& deps, std::string& rule,
              std::string& bad);
// The same with several targets, the first standing for the rest in the
// layout: the names after it go on as the dependencies do.
bool makerule(const std::vector<std::string>& targets, const std::vector<std::string>& deps,
              std::string& rule, std::string& bad);

// The rule for the run's object and the other files it made (products),
// into the --MD file. A file that is one of keep (what the run read or
// wrote) is refused and left as it was, like one that cannot be created;
// either fails the run.
void writedeps(Assembler& a, const std::vector<FileId>& keep,
               const std::vector<std::string>& products = {});

}  // namespace quarl
