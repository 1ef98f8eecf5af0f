#include "symbols/items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "basics.h"
#include "peer.h"
#include "diagnostics/errors.h"
#include "symbols/layer.h"
#include "symbols/tokens.h"

using quarl::Item;
using quarltest::Capture;

namespace {

class ItemTableTest : public ::testing::Test {
 protected:
  ItemTableTest() {
    a.out = out.stream();
    a.errout = err.stream();
  }
  Item* find(std::string_view name, int kind = quarl::UNDEFSYM) {
    return quarl::itemfind(a, name, kind);
  }
  Item* slot(int i) { return &a.items.slot(i); }

  Capture out, err;
  quarl::SymbolLayer a;
};

// 14 z and 3 a: 14 * 122 + 3 * 97 = 1999, the last slot.
const std::string kLast1 = std::string(14, 'z') + "aaa";
const std::string kLast2 = "aaa" + std::string(14, 'z');
// 16 z and '0': 1952 + 48 = 2000, slot 0.
const std::string kZero = std::string(16, 'z') + "0";

TEST_F(ItemTableTest, NameGoesToTheSlotOfItsUnsignedByteSum) {
  const struct {
    std::string name;
    int slot;
  } cases[] = {
      {"a", 97},
      {"ab1", 97 + 98 + 49},
      {std::string(17, 'z'), 2074 - 2000},
      {"\xe9\xe9", 466},               // 233 + 233, not -23 - 23
      {std::string(16, '\x80'), 48},   // 16 * 128 = 2048
      {std::string(40, '\xff'), 200},  // 40 * 255 = 10200
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quarl::itemhash(c.name), c.slot) << c.name;
    EXPECT_EQ(find(c.name), slot(c.slot)) << c.name;
  }
  EXPECT_EQ(quarl::itemhash(""), 0);
}

TEST_F(ItemTableTest, InsertionCopiesTheNameAndStartsTheFieldsAtZero) {
  std::string buffer = "label";
  Item* it = find(buffer, quarl::LABELSYM);
  ASSERT_NE(it, nullptr);
  buffer = "xxxxx";  // the lexer's buffer is reused for the next token
  EXPECT_STREQ(it->name(), "label");
  EXPECT_EQ(it->kind(), quarl::LABELSYM);
  EXPECT_EQ(it->value(), 0);
  EXPECT_EQ(it->refs(), 0);
  EXPECT_FALSE(it->fwdref());
  EXPECT_EQ(a.items.itemcount(), 1);

  // Finding it again, whatever the insertion kind, changes nothing.
  quarl::TestPeer::value(*it) = -5;
  quarl::TestPeer::refs(*it) = 2;
  EXPECT_EQ(find("label", quarl::UNDEFSYM), it);
  EXPECT_EQ(find("label", 0), it);
  EXPECT_EQ(it->kind(), quarl::LABELSYM);
  EXPECT_EQ(it->value(), -5);
  EXPECT_EQ(it->refs(), 2);
  EXPECT_EQ(a.items.itemcount(), 1);
  EXPECT_EQ(quarl::TestPeer::names(a.items).count(), 1u);
}

TEST_F(ItemTableTest, NamesSharingASlotAreBothFoundTheSecondInTheNext) {
  // "a" is a prefix of prefixed and both hash to 97: neither may match the other.
  const std::string prefixed = "a" + kZero;  // 97 + 2000
  const struct {
    std::string first, second;
    int slot;
  } cases[] = {
      {"ab", "ba", 195},
      {"a", prefixed, 97},
      {prefixed, "a", 97},
  };
  for (const auto& c : cases) {
    a.items = {};
    Item* first = find(c.first);
    EXPECT_EQ(find(c.second, 0), nullptr) << c.second;
    Item* second = find(c.second);
    EXPECT_EQ(first, slot(c.slot)) << c.first;
    EXPECT_EQ(second, slot(c.slot + 1)) << c.second;
    EXPECT_EQ(find(c.first, 0), first) << c.first;
    EXPECT_EQ(find(c.second, 0), second) << c.second;
    EXPECT_EQ(a.items.itemcount(), 2);
  }
}

TEST_F(ItemTableTest, ProbePastTheLastSlotContinuesAtSlotZero) {
  ASSERT_EQ(quarl::itemhash(kLast1), 1999);
  ASSERT_EQ(quarl::itemhash(kLast2), 1999);
  ASSERT_EQ(quarl::itemhash(kZero), 0);
  EXPECT_EQ(find(kLast1), slot(1999));
  EXPECT_EQ(find(kLast2), slot(0));
  EXPECT_EQ(find(kZero), slot(1));
  EXPECT_EQ(find(kLast1, 0), slot(1999));
  EXPECT_EQ(find(kLast2, 0), slot(0));
  EXPECT_EQ(find(kZero, 0), slot(1));
}

TEST_F(ItemTableTest, LookingOnlyInsertsNothingAndAnEmptiedSlotStartsAfresh) {
  EXPECT_EQ(find("ab", 0), nullptr);
  EXPECT_EQ(slot(195)->kind(), 0);
  EXPECT_EQ(slot(195)->name(), nullptr);
  EXPECT_EQ(a.items.itemcount(), 0);
  EXPECT_EQ(quarl::TestPeer::names(a.items).count(), 0u);

  // A slot emptied at the end of the run keeps its name pointer; the probe
  // stops at its kind 0 and does not look at the name.
  Item* ab = find("ab");
  quarl::setkind(*ab, 0);
  quarl::TestPeer::value(*ab) = 9;
  quarl::TestPeer::refs(*ab) = 4;
  quarl::setfwdref(*ab, true);
  EXPECT_EQ(find("ab", 0), nullptr);
  // Inserted again, the name starts afresh in that slot.
  EXPECT_EQ(find("ab", quarl::LABELSYM), ab);
  EXPECT_EQ(ab->kind(), quarl::LABELSYM);
  EXPECT_EQ(ab->value(), 0);
  EXPECT_EQ(ab->refs(), 0);
  EXPECT_FALSE(ab->fwdref());
}

TEST_F(ItemTableTest, TheNameAfterTheLimitEndsTheRun) {
  for (int i = 0; i < quarl::kItemMax; ++i) ASSERT_NE(find("n" + std::to_string(i)), nullptr) << i;
  EXPECT_EQ(a.items.itemcount(), 1980);
  // At the limit, names already there are still found and looking is free.
  EXPECT_EQ(find("n1979")->name(), std::string("n1979"));
  EXPECT_EQ(find("n0", quarl::LABELSYM)->kind(), quarl::UNDEFSYM);
  EXPECT_EQ(find("n1980", 0), nullptr);
  EXPECT_EQ(err.text(), "");

  EXPECT_THROW(find("n1980"), quarl::FatalExit);
  EXPECT_EQ(err.text(), "item table overflow\n");
}

TEST(ChangePass, KindsTakeTheirPreviousPassFormAndRefsRestart) {
  const struct {
    int kind, after;
  } cases[] = {
      {0, 0},
      {quarl::UNDEFSYM, quarl::UNDEFSYM},
      {quarl::LABELSYM, quarl::LABELSYM},
      {quarl::EQUSYM, quarl::OLDEQUSYM},
      {quarl::OLDEQUSYM, quarl::OLDEQUSYM},
      {quarl::DEFLSYM, quarl::UNDEFSYM},
      {quarl::MULTISYM, quarl::MULTISYM},
      {quarl::MACROSYM, quarl::OLDMACROSYM},
      {quarl::OLDMACROSYM, quarl::OLDMACROSYM},
      {quarl::MACROPARM, quarl::MACROPARM},
  };
  quarl::ItemTable t;
  const int n = static_cast<int>(std::size(cases));
  // Spread over the table, the last slot included.
  auto at = [&](int i) { return i == n - 1 ? quarl::kItemSlots - 1 : i * 150; };
  for (int i = 0; i < n; ++i) {
    Item& s = t.slot(at(i));
    quarl::TestPeer::name(s) = "x";
    quarl::setkind(s, cases[i].kind);
    quarl::TestPeer::value(s) = static_cast<std::int16_t>(-100 - i);
    quarl::TestPeer::refs(s) = static_cast<std::int16_t>(7 + i);
    quarl::setfwdref(s, true);
  }
  quarl::TestPeer::refs(t.slot(1)) = 3;  // an empty slot is cleared too

  quarl::changepass(t);

  for (int i = 0; i < n; ++i) {
    const Item& s = t.slot(at(i));
    EXPECT_EQ(s.kind(), cases[i].after) << cases[i].kind;
    EXPECT_EQ(s.refs(), 0) << cases[i].kind;
    EXPECT_EQ(s.value(), -100 - i) << cases[i].kind;
    EXPECT_TRUE(s.fwdref()) << cases[i].kind;
  }
  EXPECT_EQ(t.slots()[1].refs(), 0);
}

// Loads names into slots low.., the sentinel after them, sorts, and returns
// the names in slot order. Each slot's value records where its name started,
// to show that whole slots moved.
struct SortRun {
  quarl::ItemTable t;
  std::vector<std::string> input;

  SortRun(std::vector<std::string> names, int low, const char* sentinel) : input(std::move(names)) {
    int n = static_cast<int>(input.size());
    for (int i = 0; i < n; ++i) {
      quarl::TestPeer::name(t.slot(low + i)) = input[i].c_str();
      quarl::TestPeer::value(t.slot(low + i)) = static_cast<std::int16_t>(i);
      quarl::setkind(t.slot(low + i), quarl::LABELSYM);
    }
    quarl::TestPeer::name(t.slot(low + n)) = sentinel;
    quarl::sortitems(t, low, low + n - 1);
  }

  std::vector<std::string> names(int low, int high) const {
    std::vector<std::string> out;
    for (int i = low; i <= high; ++i) out.emplace_back(t.slots()[i].name());
    return out;
  }
  bool slotsmovedwhole(int low, int high) const {
    for (int i = low; i <= high; ++i)
      if (input[t.slots()[i].value()] != t.slots()[i].name()) return false;
    return true;
  }
};

TEST(SortItems, SortsTheRangeByUnsignedBytes) {
  using V = std::vector<std::string>;
  const V twenty = {"?a", "@b", "_c",  "a", "a0", "aa", "ab",   "abc",   "b",    "ba",
                    "bb", "c",  "cab", "d", "d",  "e",  "lbl1", "lbl10", "lbl2", "zz"};
  V scrambled;  // 7 is prime to 20, so this visits every name once
  for (int i = 0; i < 20; ++i) scrambled.push_back(twenty[i * 7 % 20]);

  const struct {
    const char* what;
    V input, sorted;
    const char* sentinel;
  } cases[] = {
      {"one", {"q"}, {"q"}, "{"},
      {"two", {"b", "a"}, {"a", "b"}, "{"},
      {"three", {"c", "a", "b"}, {"a", "b", "c"}, "{"},
      {"sorted", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}, "{"},
      {"reverse", {"e", "d", "c", "b", "a"}, {"a", "b", "c", "d", "e"}, "{"},
      {"all equal", {"x", "x", "x", "x"}, {"x", "x", "x", "x"}, "{"},
      {"duplicates", {"m", "a", "m", "z", "a", "m"}, {"a", "a", "m", "m", "m", "z"}, "{"},
      {"prefixes", {"abc", "a", "ab", "b", "abd"}, {"a", "ab", "abc", "abd", "b"}, "{"},
      {"before letters",
       {"_x", "a1", "@x", "?x", "a&", "a_"},
       {"?x", "@x", "_x", "a&", "a1", "a_"},
       "{"},
      // A byte from 128 up sorts after 'z'; the sentinel must sort after it.
      {"high bytes", {"\xe9t", "z", "a", "\x80"}, {"a", "z", "\x80", "\xe9t"}, "\xff"},
      {"twenty scrambled", scrambled, twenty, "{"},
  };
  for (const auto& c : cases) {
    int high = static_cast<int>(c.input.size()) - 1;
    SortRun run(c.input, 0, c.sentinel);
    EXPECT_EQ(run.names(0, high), c.sorted) << c.what;
    EXPECT_TRUE(run.slotsmovedwhole(0, high)) << c.what;
    EXPECT_STREQ(run.t.slots()[high + 1].name(), c.sentinel) << c.what;
  }
}

TEST(SortItems, LeavesSlotsOutsideTheRangeAlone) {
  quarl::ItemTable t;
  const char* names[] = {"zz", "aa", "c", "a", "b", "{", "0"};
  for (int i = 0; i < 7; ++i) quarl::TestPeer::name(t.slot(i)) = names[i];
  quarl::sortitems(t, 2, 4);
  const char* expected[] = {"zz", "aa", "a", "b", "c", "{", "0"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(t.slots()[i].name(), expected[i]) << i;
}

// Names that all sum to one slot take the slots after it in the order
// they came, wrapping past the last slot, and each is found there again;
// once undefined names leave the table, the ones left are still found and
// the departed are not.
TEST_F(ItemTableTest, CollidingNamesKeepTheirProbedSlotsAndAreFoundAgain) {
  // Two-letter names whose bytes sum to 195 ("ab", "ba", ...), then names
  // summing to slot 1999 that wrap to slot 0 and on.
  std::vector<std::string> names;
  for (char c = '1'; c <= 'Z'; ++c) names.push_back(std::string{c, static_cast<char>(195 - c)});
  for (const std::string& n : names) ASSERT_NE(find(n, quarl::LABELSYM), nullptr) << n;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(find(names[i], 0), slot(195 + static_cast<int>(i))) << names[i];
    EXPECT_EQ(slot(195 + static_cast<int>(i))->name(), names[i]);
  }
  for (const std::string& n : {kLast1, kLast2}) ASSERT_NE(find(n, quarl::UNDEFSYM), nullptr);
  EXPECT_EQ(find(kLast1, 0), slot(1999));
  EXPECT_EQ(find(kLast2, 0), slot(0));
  EXPECT_EQ(find(kZero, quarl::LABELSYM), slot(1));  // 0 is taken: the next

  quarl::dropundefined(a.items);
  EXPECT_EQ(find(kLast1, 0), nullptr);
  EXPECT_EQ(find(kLast2, 0), nullptr);
  EXPECT_EQ(find(kZero, 0), slot(1));
  EXPECT_EQ(find(names.back(), 0), slot(195 + static_cast<int>(names.size()) - 1));
  // A new name of slot 0 goes into the slot the departed name left.
  EXPECT_EQ(find("0" + std::string(16, 'z'), quarl::LABELSYM), slot(0));
}

}  // namespace
