#include "source/lexer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "source/layer.h"

namespace quarl {

// The string buffer of the token being read (a friend of LexState).
class StrBuf {
 public:
  StrBuf(SourceLayer& a, std::size_t limit, const char* fullmsg)
      : a_(a), buf_(a.lex.strbuf_), limit_(limit), full_(fullmsg) {}

  void put(int c) {
    checklimit(a_, static_cast<long long>(len_), static_cast<long long>(limit_), full_);
    buf_[len_++] = static_cast<char>(c);
  }
  // put() where the caller knows there is room.
  void putinroom(int c) { buf_[len_++] = static_cast<char>(c); }
  std::size_t size() const { return len_; }
  void cut(std::size_t n) { len_ = n; }
  std::string_view text() {
    buf_[len_] = '\0';
    return {buf_.data(), len_};
  }

 private:
  SourceLayer& a_;
  std::array<char, kStrBuf>& buf_;
  std::size_t limit_;
  const char* full_;
  std::size_t len_ = 0;
};

namespace {

constexpr std::array<bool, 128> makenumcont() {
  std::array<bool, 128> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'f'; ++c) t[c] = t[c - 'a' + 'A'] = true;
  for (char c : {'h', 'H', 'o', 'O', 'q', 'Q', '&'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr std::array<bool, 128> kNumCont = makenumcont();

constexpr int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// For each byte after a name's first: 0 where it ends the name, '$' where
// it is skipped, else the byte as the name keeps it (lower case).
constexpr std::array<unsigned char, 256> makenamecont() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 128; ++c) {
    CharClass k = detail::kClasses[static_cast<std::size_t>(c)];
    if (k == ClassLetter || k == ClassDigit)
      t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(lower(c));
  }
  t['$'] = '$';
  return t;
}
constexpr std::array<unsigned char, 256> kNameCont = makenamecont();

bool namepart(int c) {
  CharClass k = charclass(c);
  return k == ClassLetter || k == ClassDigit;
}

int nodollar(SourceLayer& a) {
  int c;
  do c = srcgetc(a);
  while (c == '$');
  return c;
}

// A name has been read, with the character after it: cut, looked up.
// hash is the namehash of the name as read, when it is known.
int nametoken(SourceLayer& a, StrBuf& name, std::optional<std::uint32_t> hash = {}) {
  if (name.size() > kNameLen) {
    warn(a, WarnSymbolLength);
    name.cut(kNameLen);
    hash.reset();
  }
  std::string_view text = name.text();
  return findname(a, text, UNDEFSYM, hash ? *hash : namehash(text));
}

int readname(SourceLayer& a, int c) {
  StrBuf name(a, kStrMax, kMsgSymbolTooLong);
  name.put(lower(c));
  for (;;) {
    c = nodollar(a);
    if (!namepart(c)) break;
    name.put(lower(c));
  }
  pushback(a.src, c);
  return nametoken(a, name);
}

// Largest value that can take one more digit without passing 65535.
bool roomfordigit(unsigned value, unsigned radix, int digit) {
  switch (radix) {
    case 16: return value < 4096;
    case 8: return value < 8192;
    case 2: return value <= 32767;
    default: return value < 6553 || (value == 6553 && digit <= 5);
  }
}

int numlit(SourceLayer& a, unsigned value) {
  a.lex.setnum(static_cast<std::int16_t>(value));
  return NUMLIT;
}

int numbertoken(SourceLayer& a, StrBuf& num, bool hex);

int readnumber(SourceLayer& a, int c) {
  bool hex = c == '&';
  if (hex) {
    c = nodollar(a);
    if (!numcont(c)) {
      // Nothing that can be a digit follows: keep that character for the
      // statement (a newline still ends it) and make the number invalid.
      pushback(a.src, c);
      errflagread(a, ErrI);
      return numlit(a, 0);
    }
  }
  StrBuf num(a, kStrMax, kMsgSymbolTooLong);
  num.put(lower(c));
  for (;;) {
    c = nodollar(a);
    if (!numcont(c)) break;
    num.put(lower(c));
  }
  pushback(a.src, c);
  return numbertoken(a, num, hex);
}

// A number has been read, with the character after it: its value, or 0
// with its error flag.
int numbertoken(SourceLayer& a, StrBuf& num, bool hex) {
  if (hex) num.put('h');
  NumValue v = numvalue(num.text());
  if (v.error) errflagread(a, *v.error);
  return numlit(a, v.value);
}

int readstring(SourceLayer& a, int quote) {
  StrBuf str(a, kStrText, kMsgStringOverflow);
  for (;;) {
    int c = srcgetc(a);
    if (c == quote) {
      c = srcgetc(a);
      if (c != quote) {
        pushback(a.src, c);
        break;
      }
    } else if (c == '\n' || c == 0) {
      errflagread(a, ErrB);
      pushback(a.src, c);
      break;
    }
    str.put(c);
  }
  std::string_view text = str.text();
  LexState& lex = a.lex;
  if (text.size() >= 3) {
    lex.setstr(text.data());
    return QSTRING;
  }
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() == 2) {
    lex.setnum(static_cast<std::int16_t>(byte(1) * 256 + byte(0)));
    return CHAR2;
  }
  lex.setnum(text.empty() ? 0 : static_cast<std::int8_t>(byte(0)));
  return CHAR1;
}

// The common tokens, scanned in place in the reader's buffer: blanks, then
// a name, a number or a punctuation character. The character pushed back
// after the last token may start it. The token and the character after a
// name or number are read as the character-wise way reads them, so the
// line text, the blank count and the line number are the same when the
// token is looked up and when the parser acts on it. kSlowToken when the
// token needs the character-wise way: then nothing has been read.
constexpr int kSlowToken = -1;

int fasttoken(SourceLayer& a) {
  SourceState& s = a.src;
  std::span<const unsigned char> run = srcspanafterback(a);
  const unsigned char* const begin = run.data();
  const unsigned char* const end = begin + run.size();
  const unsigned char* p = begin;
  int blanks = 0;
  int c = s.backchar();
  const bool fromback = c != -1 && c != ' ' && c != '\t';
  if (!fromback) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end) return kSlowToken;
    blanks = static_cast<int>(p - begin);
    c = *p++;
  }
  // Reads what was scanned, up to p.
  auto take = [&] {
    s.dropback();
    srctake(a, static_cast<std::size_t>(p - begin), blanks);
  };
  // Reads the character after a name or number and keeps it for the next
  // token, as the character-wise way does.
  auto takeafter = [&] {
    if (p < end && plainbyte(*p)) {
      const int after = *p++;
      blanks += after == ' ' || after == '\t';
      take();
      pushback(s, after);
    } else {
      take();
      pushback(s, srcgetc(a));
    }
  };
  switch (charclass(c)) {
    case ClassLetter:
    case ClassFirst: {
      // A name that ends inside the run is shorter than a line, so it fits
      // the string buffer.
      StrBuf name(a, kStrMax, kMsgSymbolTooLong);
      std::uint32_t hash = namehashstep(kNameHashStart, lower(c));
      name.putinroom(lower(c));
      for (; p < end; ++p) {
        const unsigned char l = kNameCont[*p];
        if (l == '$') continue;
        if (l == 0) break;
        hash = namehashstep(hash, l);
        name.putinroom(l);
      }
      if (p == end) return kSlowToken;
      takeafter();
      return nametoken(a, name, hash);
    }
    case ClassDigit: {
      if (c == '&' || skipping(a.cond)) return kSlowToken;
      StrBuf num(a, kStrMax, kMsgSymbolTooLong);
      num.putinroom(lower(c));
      for (; p < end; ++p) {
        if (*p == '$') continue;
        if (!numcont(*p)) break;
        num.putinroom(lower(*p));
      }
      if (p == end) return kSlowToken;
      takeafter();
      return numbertoken(a, num, false);
    }
    case ClassPunct:
      if (!plainbyte(c) || c == '"' || c == '\'' || c == ';' || skipping(a.cond)) return kSlowToken;
      take();
      return c;
    default: return kSlowToken;
  }
}

// The next token as the characters give it.
int readtoken(SourceLayer& a) {
  if (a.lex.argmode()) return getarg(a);
  if (int t = fasttoken(a); t != kSlowToken) return t;
  for (;;) {
    int c = srcgetc(a);
    switch (charclass(c)) {
      case ClassEnd:
        // The 0 that ends a body; one from the reader's files ends the
        // input (a NUL ends only the include file it stands in, unseen).
        if (expanding(a)) {
          macpop(a);
          continue;
        }
        return 0;
      case ClassBlank: continue;
      case ClassLetter:
      case ClassFirst: return readname(a, c);
      case ClassDigit:
        if (skipping(a.cond)) return skiprest(a, c);
        return readnumber(a, c);
      case ClassPunct:
        if (skipping(a.cond)) return skiprest(a, c);
        if (c == '"') return readstring(a, c);
        if (c == '\'') return a.lex.quotemode() ? '\'' : readstring(a, c);
        if (c == ';') return skiprest(a, c);
        return c;
    }
  }
}

// The names that can be a label: a symbol, whatever it holds so far.
bool labelname(int t) {
  switch (t) {
    case UNDEFSYM:
    case LABELSYM:
    case MULTISYM:
    case EQUSYM:
    case OLDEQUSYM:
    case DEFLSYM: return true;
    default: return false;
  }
}

// Where the token after t stands, t standing at f.
Field nextfield(Field f, int t) {
  if (t == NL || t == 0) return Field::linestart;
  switch (f) {
    case Field::linestart:
      if (t == '.') return Field::afterdot;
      return labelname(t) ? Field::aftername : Field::rest;
    case Field::afterdot: return labelname(t) ? Field::afterlabel : Field::rest;
    case Field::aftername: return t == ':' ? Field::afterlabel : Field::rest;
    default: return Field::rest;
  }
}

}  // namespace

bool numcont(int c) { return c >= 0 && c < 128 && kNumCont[c]; }

NumValue numvalue(std::string_view num) {
  // A radix letter at the end is not a digit; any other last character is.
  unsigned radix = 0;
  switch (num.back()) {
    case 'b': radix = 2; break;
    case 'd': radix = 10; break;
    case 'h': radix = 16; break;
    case 'o':
    case 'q': radix = 8; break;
  }
  std::size_t digits = num.size() - (radix != 0 ? 1 : 0);
  if (radix == 0) radix = 10;

  unsigned value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    int ch = static_cast<unsigned char>(num[i]);
    // '&' only starts a number; anywhere else it is not a digit at all.
    int digit = ch == '&' ? -1 : ch <= '9' ? ch - '0' : ch - 'a' + 10;
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return {0, ErrI};
    if (!roomfordigit(value, radix, digit)) return {0, ErrV};
    value = value * radix + static_cast<unsigned>(digit);
  }
  return {static_cast<std::uint16_t>(value), {}};
}

std::optional<std::uint16_t> numbertext(std::string_view text) {
  std::string num;
  std::size_t i = 0;
  const bool hex = !text.empty() && text[0] == '&';
  if (hex) {
    ++i;
  } else if (text.empty() || charclass(static_cast<unsigned char>(text[0])) != ClassDigit) {
    return {};
  }
  for (; i < text.size(); ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    if (c == '$') continue;
    if (!numcont(c)) return {};
    num += static_cast<char>(lower(c));
  }
  // A lone '&' is the lexer's Digit error.
  if (hex && num.empty()) return {};
  if (hex) num += 'h';
  // The string buffer holds no longer number.
  if (num.size() > kStrMax) return {};
  NumValue v = numvalue(num);
  if (v.error) return {};
  return v.value;
}

std::size_t leadingname(std::string_view text, std::string& name) {
  name.clear();
  if (text.empty()) return 0;
  const int first = static_cast<unsigned char>(text[0]);
  const CharClass k = charclass(first);
  if (k != ClassLetter && k != ClassFirst) return 0;
  name += static_cast<char>(lower(first));
  std::size_t i = 1;
  for (; i < text.size(); ++i) {
    const unsigned char l = kNameCont[static_cast<unsigned char>(text[i])];
    if (l == 0) break;
    if (l != '$') name += static_cast<char>(l);
  }
  return i;
}

std::string nametext(std::string_view text) {
  std::string name;
  if (leadingname(text, name) != text.size()) return {};
  return name;
}

void lexpassstart(LexState& lex) {
  lex.argmode_ = false;
  lex.firstarg_ = false;
  // Left as the previous pass ended it, a leading comma of the first call
  // would be a separator in one pass and an empty argument in the other.
  lex.argseen_ = 0;
  lex.field_ = Field::linestart;
}

void settext(LexState& lex, std::string_view text) {
  std::size_t n = std::min(text.size(), kStrMax);
  std::copy_n(text.begin(), n, lex.strbuf_.begin());
  lex.strbuf_[n] = '\0';
  lex.tokval_.str = lex.strbuf_.data();
}

namespace {

// Where the next token can start: past the line's text, or at the
// character pushed back, which was entered in it when first read (a 0
// pushed back at a statement's end may stand before any text: the
// columns asked for then are none).
std::size_t tokenfrom(const SourceState& src) {
  return src.linelen() - (src.backchar() != -1);
}

}  // namespace

namespace {

// The columns of a token that ran from the line offset from (its blanks
// first) to end.
Columns spancolumns(const SourceState& src, std::size_t from, std::size_t end) {
  std::string_view text = src.linebytes();
  if (end > text.size() || from > end) return {};
  std::size_t start = from;
  while (start < end &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\r'))
    ++start;
  if (start >= end) return {};
  return {static_cast<int>(start) + 1, static_cast<int>(end) + 1};
}

}  // namespace

// The blanks the reader skipped before the token are in the line's text
// too.
Columns LexState::tokcolumns(const SourceState& src) const {
  return spancolumns(src, tokfrom_, tokenfrom(src));
}

Columns LexState::namecolumns(const SourceState& src, const Item* item, bool definition) const {
  if (definition && labelname_.item == item)
    return spancolumns(src, labelname_.from, labelname_.end);
  for (const NameAt& n : lastnames_)
    if (n.item == item) return spancolumns(src, n.from, n.end);
  return {};
}

int nexttoken(SourceLayer& a) {
  if (a.locate) a.lex.tokfrom_ = tokenfrom(a.src);
  int t = readtoken(a);
  // A last line without its line feed: the grammar ends every statement
  // with one.
  if (t == 0 && a.lex.field_ != Field::linestart) t = NL;
  a.lex.field_ = nextfield(a.lex.field_, t);
  return t;
}

void notename(SourceLayer& a, const Item* symbol) {
  LexState& lex = a.lex;
  const LexState::NameAt at{symbol, lex.tokfrom_, tokenfrom(a.src)};
  lex.lastnames_[1] = lex.lastnames_[0];
  lex.lastnames_[0] = at;
  if (lex.field_ == Field::linestart || lex.field_ == Field::afterdot) lex.labelname_ = at;
}

int findname(SourceLayer& a, std::string_view name, int kind) {
  return findname(a, name, kind, namehash(name));
}

int findname(SourceLayer& a, std::string_view name, int kind, std::uint32_t hash) {
  const Item* item = findkeyword(name, hash);
  Item* symbol = nullptr;
  if (item) {
    if (nonstandard(item)) warn(a, WarnNonStandard);
  } else {
    symbol = itemfind(a, name, kind, hash);
    if (!symbol) return 0;
    item = symbol;
  }
  if (item->kind() == ALUOP && a.src.blankcount() >= 2 && !inopfield(a.lex)) {
    // and, xor and or after two blanks are expression operators, except
    // in the operation field, where no operator can stand.
    switch (item->value()) {
      case 4: return '&';
      case 5: return '^';
      case 6: return '|';
    }
  }
  if (skipping(a.cond)) {
    bool ends = item->kind() == ENDIFOP || (item->kind() == ELSEOP && outerassembled(a.cond));
    if (!ends) {
      if (item->kind() == IFOP) pushskip(a);
      return skiprest(a, srcgetc(a));
    }
  }
  if (symbol && a.tellnames) notename(a, symbol);
  a.lex.tokval_.item = symbol;
  a.lex.tokval_.num = item->value();
  return item->kind();
}

}  // namespace quarl
