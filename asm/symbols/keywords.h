// The reserved words of the language and the one lookup for names.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "symbols/items.h"
#include "symbols/tokens.h"

namespace quarl {

constexpr int kKeywords = 139;

// The values of the rotate and shift keywords: the operation field of the
// CB-prefixed rotates. The -O hints number their warnings in this order.
constexpr int kRotRlc = 0;
constexpr int kRotRrc = 1;
constexpr int kRotRl = 2;
constexpr int kRotRr = 3;
constexpr int kRotSla = 4;
constexpr int kRotSra = 5;
constexpr int kRotSll = 6;
constexpr int kRotSrl = 7;

// The keyword table, sorted by name in byte order for the binary search.
std::span<const Item> keywordtable();

// What names are made of: the lexer reads them so, and a symbol file may
// hold only names the lexer could have read.
// Character classes of codes 0..127. Codes 128..255 are class 1: outside
// strings they are tokens of their own that no statement accepts.
enum CharClass : std::uint8_t {
  ClassEnd,
  ClassPunct,
  ClassBlank,
  ClassDigit,
  ClassLetter,
  ClassFirst
};

namespace detail {
constexpr std::array<CharClass, 128> makeclasses() {
  std::array<CharClass, 128> t{};
  for (int c = 1; c < 128; ++c) t[c] = ClassPunct;
  t[0] = ClassEnd;
  t['\t'] = t['\r'] = t[' '] = ClassBlank;
  t['&'] = ClassDigit;
  for (int c = '0'; c <= '9'; ++c) t[c] = ClassDigit;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = ClassLetter;
  t['_'] = ClassLetter;
  t['?'] = t['@'] = ClassFirst;
  return t;
}
constexpr std::array<CharClass, 128> kClasses = makeclasses();
}  // namespace detail

// Read for every character of the source, so inline.
inline CharClass charclass(int c) { return c >= 0 && c < 128 ? detail::kClasses[c] : ClassPunct; }

// The keyword name is, or null; hash is its namehash.
const Item* findkeyword(std::string_view name, std::uint32_t hash);
inline const Item* findkeyword(std::string_view name) { return findkeyword(name, namehash(name)); }

// The 8080-flavoured spellings that draw the "Non-standard syntax" warning
// wherever a name is looked up.
constexpr bool nonstandard(std::string_view name) {
  switch (name.size()) {
    case 1: return name[0] == 'v';
    case 2: return name == "nv";
    case 3: return name == "cmp" || name == "jmp";
    default: return false;
  }
}
// The same for a keyword findkeyword gave: each of these spellings is one,
// so a name that is no keyword is none of them. Asked for every keyword
// read, so the kinds settle most before the name is looked at.
inline bool nonstandard(const Item* keyword) {
  const int k = keyword->kind();
  return (k == ALUOP || k == JPOP || k == JPCOND) && nonstandard(std::string_view(keyword->name()));
}

}  // namespace quarl
