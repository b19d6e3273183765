/*
 * Checks how a character code is classed as word, separator or neither through the class table in
 * a HookData. Each test fills its own table, by hand or with chartype_init_default, then compares
 * the two query functions with it or reads the entries directly. Codes outside 0 to 255 get their
 * own tests, because the table must not decide the answer for them.
 */
#include "keyhook/char_class.h"

#include <cstring>

#include <gtest/gtest.h>

namespace wordlark {
namespace {

// The table as the application loads it from a word_elements list: the
// listed characters are word characters, everything else a separator.
HookData table_from(const char* word_chars) {
  HookData d;
  // The zero fill makes every unlisted character a separator, because class 0 is the one
  // chartype_is_noword answers 1 for.
  std::memset(&d, 0, sizeof d);
  // Plain char may be signed, so without the cast a listed character above 0x7F would index before
  // the table.
  for (const char* p = word_chars; *p; ++p) d.word_class_table[static_cast<uint8_t>(*p)] = 1;
  return d;
}

TEST(CharClass, CodesPastTheByteRangeAreWordCharacters) {
  HookData d = table_from("");
  // Entry 256 is set to neither so that an answer read from it would be 0; the expected 1 shows
  // that code 256 is answered without the table.
  d.word_class_table[256] = kClassNeither;
  for (int32_t c : {256, 300, 0x10000}) {
    EXPECT_EQ(1, chartype_is_word(d, c)) << c;
    EXPECT_EQ(0, chartype_is_noword(d, c)) << c;
  }
}

TEST(CharClass, NegativeCodesStayInsideTheTable) {
  // title_rect sits just before the table: an unguarded index -1 would
  // read its last entry.
  HookData d = table_from("");
  // Each planted class is the one that would turn the following answer into 1 if index -1 were
  // read.
  d.title_rect[3] = kClassSeparator;
  EXPECT_EQ(0, chartype_is_noword(d, -1));
  d.title_rect[3] = kClassWord;
  EXPECT_EQ(0, chartype_is_word(d, -1));
  EXPECT_EQ(0, chartype_is_word(d, INT32_MIN));
  EXPECT_EQ(0, chartype_is_noword(d, INT32_MIN));
}

TEST(CharClass, LoadedTableIsUsedAsIs) {
  const HookData d = table_from("$1234567890");
  struct Case {
    int c;
    int word, noword;
  } cases[] = {
      {'a', 0, 1}, {'$', 1, 0}, {'5', 1, 0}, {27, 0, 1}, {' ', 0, 1}, {200, 0, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.word, chartype_is_word(d, k.c)) << k.c;
    EXPECT_EQ(k.noword, chartype_is_noword(d, k.c)) << k.c;
  }
}

TEST(CharClass, DefaultsApplyOnTopOfTheLoadedTable) {
  HookData d = table_from("$1234567890");
  chartype_init_default(d);
  // Boundaries of each range, plus the punctuation that keeps its value.
  struct Case {
    int c;
    int32_t cls;
  } cases[] = {
      {'0', 1},  {'9', 1},  {'A', 1},  {'Z', 1},  {'a', 1},  {'z', 1},  {'#', 1},
      {'_', 1},  {'$', 1},  {' ', 0},  {'!', 0},  {'/', 0},  {':', 0},  {'@', 0},
      {'[', 0},  {'`', 0},  {'{', 0},  {'~', 0},  {0x00, 2}, {0x09, 2}, {0x1B, 2},
      {0x1F, 2}, {0x7F, 2}, {0x80, 2}, {0xFF, 2}, {256, 2},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.cls, d.word_class_table[k.c]) << k.c;
    // Code 256 is left out: its entry holds 2, yet chartype_is_word answers 1 for it.
    if (k.c < 256) {
      EXPECT_EQ(k.cls == 1, chartype_is_word(d, k.c) == 1) << k.c;
      EXPECT_EQ(k.cls == 0, chartype_is_noword(d, k.c) == 1) << k.c;
    }
  }
  for (int c = 127; c <= 255; ++c) {
    EXPECT_EQ(0, chartype_is_word(d, c)) << c;
    EXPECT_EQ(0, chartype_is_noword(d, c)) << c;
  }
}

TEST(CharClass, DefaultsLeavePunctuationWhateverItHeld) {
  // With two different fills, a default that wrote any one fixed class over the punctuation would
  // fail at least one round.
  for (int32_t fill : {kClassWord, kClassNeither}) {
    SCOPED_TRACE(fill);
    HookData d;
    std::memset(&d, 0, sizeof d);
    for (int32_t& e : d.word_class_table) e = fill;
    chartype_init_default(d);
    for (int c : {' ', '!', '.', '/', ':', '@', '[', '`', '{', '~'}) {
      EXPECT_EQ(fill, d.word_class_table[c]) << c;
    }
    EXPECT_EQ(kClassWord, d.word_class_table['q']);
    EXPECT_EQ(kClassNeither, d.word_class_table['\t']);
    EXPECT_EQ(kClassNeither, d.word_class_table[0xE9]);
  }
}

}  // namespace
}  // namespace wordlark
