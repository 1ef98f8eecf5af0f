// The reserved words of the language and the one lookup for names.
#pragma once

#include <span>
#include <string_view>

#include "symbols/items.h"

namespace quarl {

struct Assembler;

constexpr int kKeywords = 139;

// The keyword table, sorted by name in byte order for the binary search.
std::span<const Item> keywordtable();

// Binary search of the keyword table; null when name is not a keyword.
const Item* findkeyword(std::string_view name);

}  // namespace quarl
