// Counted keys (the pairs of words): counting up and keeping the most
// counted, through the same edits as learning.
#include "dictdb/dict_count.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "dictdb/dict_query.h"
#include "temp_dir.h"

namespace wordlark {
namespace {

using test::content_of;
using test::dict_of;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using Records = std::vector<std::pair<std::string, std::string>>;

struct Opened {
  DictFile d;
  DictShape shape;
  explicit Opened(const std::string& path) {
    dict_init(&d, nullptr);
    ok = dict_open_read(&d, path.c_str()) == 1;
  }
  ~Opened() {
    dict_unmap(&d);
    dict_release(&d);
  }
  bool ok = false;
};

TEST(DictCount, CountsReadOnlyFromDigits) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"1", 1}, {"42", 42}, {"007", 7}, {"999999999", 999999999}, {"1000000000", 0},
      {"", 0},  {"4a", 0},  {"-1", 0},  {" 1", 0}};
  for (const auto& [text, want] : cases)
    EXPECT_EQ(want, count_of(text, static_cast<uint32_t>(std::string(text).size()))) << text;
}

// A new key goes in with 1 at its place, a known one counts up, its record
// growing when the count gains a digit and shrinking when it loses one
// (a count written with leading zeros); every other record stays.
TEST(DictCount, CountingUpKeepsTheFileSortedAndWhole) {
  TempDir dir;
  const std::string path = dir.file("pairs.db");
  write_bytes(path, dict_of({{"a b", "9"}, {"c d", "0041"}, {"x y", "999999999"}}));
  Opened o(path);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(10, dict_count_up(&o.d, &o.shape, "a b"));
  EXPECT_EQ(1, dict_count_up(&o.d, &o.shape, "b c"));
  EXPECT_EQ(42, dict_count_up(&o.d, &o.shape, "c d"));
  EXPECT_EQ(999999999, dict_count_up(&o.d, &o.shape, "x y"));  // stops, does not wrap
  EXPECT_EQ(2, dict_count_up(&o.d, &o.shape, "b c"));
  EXPECT_EQ(-1, dict_count_up(&o.d, &o.shape, "bad\xCCkey"));
  EXPECT_EQ(dict_of({{"a b", "10"}, {"b c", "2"}, {"c d", "42"}, {"x y", "999999999"}}),
            content_of(read_bytes(path)));
  EXPECT_TRUE(dict_examine(&o.d, &o.shape).searchable);
  EXPECT_EQ(4u, dict_record_count(&o.d));
}

// Past the bound the least counted go; among equal counts the ones that
// go are spread over the file, not taken from its front.
TEST(DictCount, KeepingTheMostCounted) {
  struct Case {
    const char* name;
    Records before;
    uint32_t keep;
    int64_t removed;
    Records after;
  } cases[] = {
      {"within the bound", {{"a", "1"}, {"b", "2"}}, 2, 0, {{"a", "1"}, {"b", "2"}}},
      {"the rarest go", {{"a", "1"}, {"b", "5"}, {"c", "x"}, {"d", "3"}}, 2, 2, {{"b", "5"}, {"d", "3"}}},
      {"ties spread",
       {{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "1"}, {"e", "9"}, {"f", "1"}},
       3, 3, {{"a", "1"}, {"c", "1"}, {"e", "9"}}},
      {"all but none", {{"a", "1"}, {"b", "1"}}, 0, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("pairs.db");
    write_bytes(path, dict_of(c.before));
    Opened o(path);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(c.removed, dict_keep_most_counted(&o.d, &o.shape, c.keep));
    EXPECT_EQ(dict_of(c.after), content_of(read_bytes(path)));
    EXPECT_EQ(c.after.size(), dict_record_count(&o.d));
    // The view follows the edit: the next count needs no fresh look.
    EXPECT_EQ(1, dict_count_up(&o.d, &o.shape, "new"));
  }
}

// A file that is not sorted and well formed is not pruned: its order
// could not be trusted to keep the right ones.
TEST(DictCount, AnUnsortedFileIsLeftAsItIs) {
  TempDir dir;
  const std::string path = dir.file("pairs.db");
  const std::string bytes = dict_of({{"b", "1"}, {"a", "1"}, {"c", "1"}});
  write_bytes(path, bytes);
  Opened o(path);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(-1, dict_keep_most_counted(&o.d, &o.shape, 1));
  EXPECT_EQ(bytes, read_bytes(path));
}

}  // namespace
}  // namespace wordlark
