/*
 * Checks how a separated list is split into names, and how a DictSet opens its temp dictionary and
 * the listed files from a Config. SetFixture supplies a zeroed Config, real files and a sink; each
 * DictSet test fills the path fields, opens the set and looks at temp and list. The temp
 * dictionary is required, while listed files that are missing are passed over.
 */
#include "common/name_list.h"
#include "dictdb/dict_set.h"

#include <cstring>

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "dictdb/dict_query.h"
#include "temp_dir.h"

namespace wordlark {
namespace {

using test::CollectSink;
using test::TempDir;
using test::words_dict;
using test::write_bytes;

using Names = std::vector<std::string>;

TEST(SplitList, RunsOfSeparatorsCountAsOne) {
  // Separators before a name vanish, but a run at the very end leaves one empty name: "a,,," gives
  // "a" and "". In ",,," the same rule leaves a single empty name, while an empty text gives none.
  struct Case {
    const char* text;
    Names want;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {",a,,b", {"a", "b"}},
      {"a,b,", {"a", "b", ""}},
      {"a,,,", {"a", ""}},
      {",,,", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, split_list(c.text, ','));
  }
  EXPECT_EQ(Names{}, split_list("a,b", '\0'));
}

// The zeroed config makes both paths empty until a test sets them. The destructor body runs before
// any member is destroyed, so the set is closed while its sink and directory still exist.
struct SetFixture {
  TempDir dir;
  Config config{};
  CollectSink sink;
  DictSet set;
  std::string make(const std::string& name, const std::vector<std::string>& words) {
    const std::string path = dir.file(name);
    write_bytes(path, words_dict(words));
    return path;
  }
  ~SetFixture() { dictset_close(&set); }
};

TEST(DictSet, OpensTempThenTheListedFilesThatExistInOrder) {
  SetFixture f;
  std::strcpy(f.config.tmp_db, f.make("tmp.db", {"learnt"}).c_str());
  const std::string a = f.make("a.db", {"alpha"});
  const std::string b = f.make("b.db", {"beta"});
  // Leading, doubled and trailing commas and a missing file add no entries. b stands before a, so
  // the result shows list order, not name order.
  const std::string list = "," + b + ",," + f.dir.file("missing.db") + "," + a + ",";
  std::strcpy(f.config.db_list, list.c_str());
  ASSERT_EQ(1, dictset_open(&f.set, f.config, &f.sink));
  ASSERT_EQ(2u, f.set.list.size());
  EXPECT_STREQ(b.c_str(), f.set.list[0].name);
  EXPECT_STREQ(a.c_str(), f.set.list[1].name);
  EXPECT_EQ(1u, dict_enumerate(&f.set.list[1], "al", nullptr, prefix_match_case))
      << "each file has the set's sink as default";
  EXPECT_EQ(1u, f.sink.got.size());

  dictset_close(&f.set);
  EXPECT_EQ(0, dict_is_open(&f.set.temp));
  EXPECT_TRUE(f.set.list.empty());
  dictset_close(&f.set);  // harmless twice
}

TEST(DictSet, MissingTempDictionaryOpensNothing) {
  SetFixture f;
  std::strcpy(f.config.tmp_db, f.dir.file("missing.db").c_str());
  // This file exists, so an empty list afterwards comes from the missing temp dictionary alone.
  std::strcpy(f.config.db_list, f.make("a.db", {"alpha"}).c_str());
  EXPECT_EQ(0, dictset_open(&f.set, f.config, &f.sink));
  EXPECT_TRUE(f.set.list.empty());
  EXPECT_EQ(0, dict_is_open(&f.set.temp));
}

TEST(DictSet, EmptyListLeavesOnlyTemp) {
  // db_list stays an empty string from the zeroed config, and a temp dictionary without records is
  // still a valid one.
  SetFixture f;
  std::strcpy(f.config.tmp_db, f.make("tmp.db", {}).c_str());
  EXPECT_EQ(1, dictset_open(&f.set, f.config, &f.sink));
  EXPECT_TRUE(f.set.list.empty());
  EXPECT_EQ(1, dict_is_open(&f.set.temp));
}

// Fields filled to their end without a zero. Read with the last byte cut,
// tmp_db would name the file made here, and db_list would begin with a
// dictionary that exists; neither names anything.
TEST(DictSet, PathsWithoutTheirZeroNameNoFile) {
  SetFixture f;
  const size_t n = sizeof f.config.tmp_db;
  // The name is padded so that the whole path has exactly n - 1 characters. With a field of 100
  // bytes and a directory part of 20, for example, it would be 79 letters.
  const std::string cut = f.dir.file(std::string(n - 1 - f.dir.file("").size(), 'd'));
  write_bytes(cut, words_dict({"learnt"}));
  std::memcpy(f.config.tmp_db, cut.data(), n - 1);
  // The last byte is taken by 'x' instead of a zero. Overwriting it with a zero would yield the
  // existing file's path, so a result of 0 shows the field is not cut to fit.
  f.config.tmp_db[n - 1] = 'x';
  EXPECT_EQ(0, dictset_open(&f.set, f.config, &f.sink));
  EXPECT_EQ(0, dict_is_open(&f.set.temp));

  // tmp_db is valid again, which leaves db_list as the only bad field.
  std::strcpy(f.config.tmp_db, f.make("tmp.db", {}).c_str());
  const std::string list = f.make("a.db", {"alpha"}) + ",";
  std::memset(f.config.db_list, 'x', sizeof f.config.db_list);
  std::memcpy(f.config.db_list, list.data(), list.size());
  // A list without its zero does not fail the opening: temp opens, and even the good first name is
  // ignored.
  EXPECT_EQ(1, dictset_open(&f.set, f.config, &f.sink));
  EXPECT_TRUE(f.set.list.empty());
}

}  // namespace
}  // namespace wordlark
