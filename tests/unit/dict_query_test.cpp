/*
 * Exercises prefix walks over a mapped dictionary file, and the insertion and deletion of single
 * records in it. Tests that need a file build its bytes with the helpers, let DictFixture write
 * and map them, then call the dict_ functions on the mapped DictFile. Walks are observed through a
 * sink that collects records and can refuse one; edits are observed by reading the file back from
 * disk. The sums below rest on one layout: a 3-byte region marker, records of 0x01 plus four
 * zero-ended texts (key length, key, value length, value), and a one-byte 0xCC end mark.
 */
#include "dictdb/dict_query.h"

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "dictdb/mapped_dict.h"
#include "temp_dir.h"

namespace wordlark {
namespace {

using test::content_of;
using test::CollectSink;
using test::dict_of;
using test::kEnd;
using test::kMarker;
using test::read_bytes;
using test::rec;
using test::TempDir;
using test::words_dict;
using test::write_bytes;

using Keys = std::vector<std::string>;

// One dictionary file in a temp dir, opened read-only.
struct DictFixture {
  // Member order matters: path needs dir, and d binds to the DictFile that owner holds. The bytes
  // are written before open_read maps them, and owner is destroyed before dir.
  TempDir dir;
  std::string path = dir.file("d.db");
  MappedDict owner;
  DictFile& d = *owner.get();
  explicit DictFixture(const std::string& bytes, RecordSink* sink = nullptr) : owner(sink) {
    write_bytes(path, bytes);
    EXPECT_TRUE(owner.open_read(path.c_str()));
  }
  // p counts only together with a non-empty prefix. With the default "" it is dropped, so keys()
  // lists the whole file in file order.
  Keys keys(const char* prefix = "", PrefixPredicate p = nullptr) {
    CollectSink sink;
    // A walk with no predicate takes every record; any one-byte prefix will do.
    dict_enumerate(&d, *prefix ? prefix : "x", &sink, *prefix ? p : nullptr);
    return sink.keys();
  }
};

TEST(PrefixPredicates, FoldOnlyAsciiLetters) {
  // The prefix comes first, the key second. A prefix longer than the key ("abc" against "ab")
  // matches in neither mode. "[" and "{" differ by 0x20 just as "A" and "a" do, and so do 0xC4 and
  // 0xE4, so folding by that bit alone would wrongly match them.
  struct Case {
    const char* prefix;
    const char* key;
    bool nocase;
    bool exact;
  } cases[] = {
      {"ab", "abc", true, true},      {"ab", "ab", true, true},
      {"AB", "abc", true, false},     {"Th", "They", true, true},
      {"Th", "the", true, false},     {"abc", "ab", false, false},
      {"[", "{", false, false},       {"@", "`", false, false},  // 0x40/0x60 are not letters
      {"\xC4", "\xE4", false, false}, {"a", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " / " + c.key);
    // Both predicates answer 0 for a match, as strcmp does, hence the comparison with zero.
    EXPECT_EQ(c.nocase, prefix_match_nocase(c.prefix, c.key) == 0);
    EXPECT_EQ(c.exact, prefix_match_case(c.prefix, c.key) == 0);
  }
}

TEST(DictEnumerate, HandsMatchingRecordsInFileOrder) {
  DictFixture f(words_dict({"ABC", "Abd", "They", "abc", "abd", "the"}));
  struct Case {
    const char* prefix;
    PrefixPredicate p;
    Keys want;
  } cases[] = {
      {"ab", prefix_match_case, {"abc", "abd"}},
      {"ab", prefix_match_nocase, {"ABC", "Abd", "abc", "abd"}},
      {"AB", prefix_match_case, {"ABC"}},
      {"abcd", prefix_match_nocase, {}},
      {"Th", prefix_match_case, {"They"}},
      {"th", prefix_match_nocase, {"They", "the"}},
      {"the", prefix_match_nocase, {"They", "the"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(c.want, f.keys(c.prefix, c.p));
  }
}

TEST(DictEnumerate, DoesNotRelyOnSortedKeys) {
  // Matches are not adjacent here: "zoo" lies between "ape" and "apple", and "ape" between "zap"
  // and "zoo". A walk that stopped at the first key past the prefix would lose the second match of
  // each pair.
  DictFixture f(words_dict({"zap", "ape", "zoo", "apple"}));
  EXPECT_EQ((Keys{"ape", "apple"}), f.keys("ap", prefix_match_nocase));
  EXPECT_EQ((Keys{"zap", "zoo"}), f.keys("z", prefix_match_case));
}

TEST(DictEnumerate, ResultCountsTakenRecordsAndStopsWhereTheSinkSays) {
  // Declared before the fixture that is given its address, so it outlives the dictionary that uses
  // it as default sink.
  CollectSink fallback;
  DictFixture f(words_dict({"abc", "abd", "abe"}), &fallback);
  CollectSink refusing;
  // The very first record is refused: the sink is called once, but the result counts only records
  // taken, so it is 0.
  refusing.refuse_after = 0;
  EXPECT_EQ(0u, dict_enumerate(&f.d, "ab", &refusing, prefix_match_case));
  EXPECT_EQ(1, refusing.calls);
  CollectSink two;
  two.refuse_after = 2;
  EXPECT_EQ(2u, dict_enumerate(&f.d, "ab", &two, prefix_match_case));
  // Two records taken plus the refused third make three calls; the refusal ends the walk.
  EXPECT_EQ(3, two.calls);

  // No sink given: the dictionary's default sink takes them.
  EXPECT_EQ(3u, dict_enumerate(&f.d, "a", nullptr, prefix_match_case));
  EXPECT_EQ(3u, fallback.got.size());

  // The same far from the end of a long file, where records are read
  // straight from their short lengths.
  std::vector<std::string> many;
  // Odd numbers give "ab1", "ab3" and so on, even ones "xy0", "xy2": 100 matches spread among 100
  // other records, in no sorted order.
  for (int i = 0; i < 200; ++i) many.push_back((i % 2 ? "ab" : "xy") + std::to_string(i));
  DictFixture g(words_dict(many));
  for (int after : {0, 2, 50}) {
    CollectSink stops;
    stops.refuse_after = after;
    EXPECT_EQ(static_cast<uint32_t>(after), dict_enumerate(&g.d, "aB", &stops, prefix_match_nocase));
    EXPECT_EQ(after + 1, stops.calls);
    // With after = 0 nothing was collected, so the comparison is satisfied by its own stand-by
    // value; for 2 and 50 it checks that the first match is "ab1".
    EXPECT_EQ("ab1", stops.got.empty() ? "ab1" : stops.got.front().first);
  }

  CollectSink none;
  // An empty or null prefix is not a request for everything: the walk returns 0 without calling
  // the sink at all.
  EXPECT_EQ(0u, dict_enumerate(&f.d, "", &none, prefix_match_case));
  EXPECT_EQ(0u, dict_enumerate(&f.d, nullptr, &none, prefix_match_case));
  EXPECT_EQ(0, none.calls);
}

TEST(DictEnumerate, AnEmptyValueEndsTheWalkWithResultZero) {
  DictFixture f(dict_of({{"aa", "aa"}, {"ab", ""}, {"ac", "ac"}}));
  CollectSink sink;
  // The record with the empty value is itself handed out, but nothing after it is. The result is 0
  // although the sink received two records, so 0 does not mean that nothing was delivered.
  EXPECT_EQ(0u, dict_enumerate(&f.d, "a", &sink, prefix_match_case));
  EXPECT_EQ((Keys{"aa", "ab"}), sink.keys());
}

TEST(DictEnumerate, ABrokenRecordEndsTheWalkWithoutHandingItOut) {
  // The length text says 9 while the key has 2 bytes. The literal is split after \x01 because a
  // hex escape would swallow the digit that follows, and the explicit 10 keeps the embedded zeros.
  const std::string broken("\x01" "9\0ab\0" "1\0x\0", 10);  // key length lies
  DictFixture f(kMarker + rec("aa", "aa") + broken + rec("ac", "ac") + kEnd);
  CollectSink sink;
  EXPECT_EQ(0u, dict_enumerate(&f.d, "a", &sink, prefix_match_nocase));
  EXPECT_EQ((Keys{"aa"}), sink.keys());
}

TEST(DictEnumerate, CustomPredicateIsCalledWithZeroTerminatedKeys) {
  DictFixture f(words_dict({"cat", "dog", "cow"}));
  auto ends_with_t = [](const char*, const char* key) {
    std::string k(key);
    return k.empty() || k.back() != 't' ? 1 : 0;
  };
  // The predicate ignores the prefix, so it alone decides; "q" only has to be non-empty for keys()
  // to pass the predicate on.
  EXPECT_EQ((Keys{"cat"}), f.keys("q", ends_with_t));
}

TEST(DictInsert, PutsRecordsAtTheirSortedPlace) {
  DictFixture f(kMarker + kEnd);
  // 13 is the length of the new record: 1 for 0x01, 2 for "3" and its zero, 4 for "abc" and its
  // zero, then 2 and 4 again for the value.
  EXPECT_EQ((InsertResult{InsertOutcome::inserted, 13}), dict_insert(&f.d, "abc", "abc"));
  EXPECT_EQ(dict_of({{"abc", "abc"}}), content_of(read_bytes(f.path))) << "the 17-byte dictionary";
  EXPECT_TRUE(dict_insert(&f.d, "Zed", "Zed").inserted());    // smaller than every key
  EXPECT_TRUE(dict_insert(&f.d, "zulu", "zulu").inserted());  // greater than every key
  // The value has 14 characters, so its length text takes two digits, unlike the other records
  // here.
  EXPECT_TRUE(dict_insert(&f.d, "abd", "a longer value").inserted());
  EXPECT_EQ(dict_of({{"Zed", "Zed"}, {"abc", "abc"}, {"abd", "a longer value"}, {"zulu", "zulu"}}),
            content_of(read_bytes(f.path)));
  EXPECT_EQ(1, dict_is_open(&f.d)) << "read-only again after the edit";
  EXPECT_EQ(0u, f.d.extra_room);
}

TEST(DictInsert, PresentKeyAndRefusedTextsLeaveTheFileAlone) {
  DictFixture f(words_dict({"abc", "abd"}));
  const std::string before = read_bytes(f.path);
  // A key already there gives present, whatever value is offered; texts that cannot be stored give
  // failed. Bytes 0x01 and 0xCC are refused because they mark a record's start and the region's
  // end. "a\x01" "b" is split since \x01b would read as the single byte 0x1B.
  struct Case {
    const char* key;
    const char* value;
    InsertOutcome result;
  } cases[] = {
      {"abc", "other value", InsertOutcome::present},
      {"a\x01" "b", "v", InsertOutcome::failed},
      {"k", "v\xCC", InsertOutcome::failed},
      {"k", "", InsertOutcome::failed},  // an empty value would hide every later record
      {nullptr, "v", InsertOutcome::failed},
      {"k", nullptr, InsertOutcome::failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "(null)");
    EXPECT_EQ(c.result, dict_insert(&f.d, c.key, c.value).outcome);
    EXPECT_EQ(before, read_bytes(f.path));
  }
  EXPECT_EQ((Keys{"abc", "abd"}), f.keys());
}

TEST(DictInsert, FailsWhereTheWalkCannotGoOn) {
  // A smaller key's record with an empty value: no place can be found.
  DictFixture f(dict_of({{"a", ""}, {"c", "c"}}));
  const std::string before = read_bytes(f.path);
  EXPECT_EQ(InsertOutcome::failed, dict_insert(&f.d, "b", "b").outcome);
  EXPECT_EQ(before, read_bytes(f.path));

  // Opening succeeds on any such text, as the fixture expects it to; it is the insertion that
  // notices there is no region marker.
  DictFixture no_marker(std::string("no marker \xCC here"));
  EXPECT_EQ(InsertOutcome::failed, dict_insert(&no_marker.d, "b", "b").outcome);
}

TEST(DictDelete, RemovesARecord) {
  DictFixture f(dict_of({{"abc", "abc"}}));
  CollectSink sink;
  DictRecord first{};
  // Keeps the whole record, because dict_delete needs its address in the mapped view and not its
  // key.
  struct Grab : RecordSink {
    DictRecord* out;
    void clear() override {}
    int add(const DictRecord& r) override {
      *out = r;
      return 0;
    }
  } grab;
  grab.out = &first;
  dict_enumerate(&f.d, "abc", &grab, prefix_match_case);
  // Without a match `at` would still be null from the initialiser, and the deletion below would
  // test nothing.
  ASSERT_NE(nullptr, first.at);
  EXPECT_EQ(1, dict_delete(&f.d, first.at));
  EXPECT_EQ(kMarker + kEnd, content_of(read_bytes(f.path)));
  EXPECT_EQ((Keys{}), f.keys());
}

TEST(DictDelete, RefusesRecordsOfAnotherViewAndNonRecords) {
  DictFixture mine(words_dict({"abc", "abd"}));
  DictFixture other(words_dict({"abc"}));
  const std::string before = read_bytes(mine.path);
  // Both files begin with the same marker, so this offset fits either. That makes the first case a
  // genuine record address that merely belongs to the wrong view, and base + first + 1 the length
  // text of a record in the right one.
  const uint32_t first = dict_first_record_offset(other.d.base, other.d.size);
  EXPECT_EQ(0, dict_delete(&mine.d, other.d.base + first));
  EXPECT_EQ(0, dict_delete(&mine.d, mine.d.base + first + 1)) << "not a marker";
  EXPECT_EQ(0, dict_delete(&mine.d, mine.d.base)) << "the view's first byte is no record";
  EXPECT_EQ(0, dict_delete(&mine.d, nullptr));
  EXPECT_EQ(before, read_bytes(mine.path));
}

}  // namespace
}  // namespace wordlark

namespace wordlark {
namespace {

// Another process's edit moves the bytes under a read-only view that keeps
// its old size: a walk over it may find fewer records, never a false one.
TEST(DictEnumerate, AViewChangedUnderneathStaysInsideItsView) {
  // Keys run from "w100" to "w149", all of one length, so they are in byte order as the insertions
  // need.
  std::vector<std::string> words;
  for (int i = 0; i < 50; ++i) words.push_back("w" + std::to_string(100 + i));
  DictFixture reader(words_dict(words));
  MappedDict writer_file;
  DictFile& writer = *writer_file.get();
  ASSERT_TRUE(writer_file.open_read(reader.path.c_str()));
  // The four places differ: "a" goes before everything, "w1" before "w100", "w1205" between "w120"
  // and "w121", and "zz" at the end. Each insertion shifts the records behind it.
  for (const char* w : {"a", "w1205", "w1", "zz"})
    ASSERT_TRUE(dict_insert(&writer, w, w).inserted());
  DictRecord first{};
  // Offset 3 is just past the marker, where the newly added "a" now lies; deleting it shifts the
  // rest back again.
  ASSERT_TRUE(dict_parse_record(writer.base, writer.size, 3, &first));
  ASSERT_EQ(1, dict_delete(&writer, first.at));

  CollectSink sink;
  // The count is deliberately not checked, since a stale view may lawfully yield fewer records.
  dict_enumerate(&reader.d, "w", &sink, prefix_match_nocase);
  for (const auto& [k, v] : sink.got) {
    // Each word is its own value, so a record pieced together from two others would show up as a
    // key differing from its value.
    EXPECT_EQ(k, v);
    EXPECT_EQ('w', k[0]);
  }
}

}  // namespace
}  // namespace wordlark
