#include "common/config.h"

#include <cstring>
#include <type_traits>

#include <gtest/gtest.h>

namespace wordlark {
namespace {

// The layout itself is fixed by static_asserts in the header; this checks
// what a byte-for-byte copy between the two deliverables relies on.
TEST(Config, IsAPlainRecordThatSurvivesAByteCopy) {
  static_assert(std::is_trivially_copyable_v<Config>);
  static_assert(std::is_standard_layout_v<Config>);
  Config a{};
  a.ime_enabled = 1;
  a.word_elements[255] = 1;
  std::strcpy(a.db_list, "c:\\one.db,c:\\two.db");
  a.toolbar_y_pos = -7;
  Config b;
  std::memcpy(&b, &a, sizeof b);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  EXPECT_EQ(-7, b.toolbar_y_pos);
  EXPECT_STREQ("c:\\one.db,c:\\two.db", b.db_list);
}

}  // namespace
}  // namespace wordlark
