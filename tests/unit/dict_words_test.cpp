/*
 * Tests bringing the words of a text into a dictionary file: cutting the text into words, merging
 * the new ones in byte order and counting them. Tests that use a file build its image in memory,
 * open it through a fixture, insert a text and check the returned count, the records a walk finds
 * or the bytes on disk. Splitting and sorted search are also tested directly on memory. The last
 * test does the split, sort, removal of duplicates and merge by hand and compares the result with
 * the file the insertion leaves.
 */
#include "dictdb/dict_words.h"

#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "dictdb/mapped_dict.h"
#include "dictdb/dict_query.h"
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

int letters_only(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Word characters as the application's clipboard import sees them: bytes
// from 0x80 arrive negative and always separate words.
int ascii_alnum(int c) { return c > 0 && c < 128 && (letters_only(c) || (c >= '0' && c <= '9')); }

// Member order matters: path is made from dir, and d refers to what owner holds, so both must be
// declared after them.
struct WordsFixture {
  TempDir dir;
  std::string path = dir.file("tmp.db");
  MappedDict owner;
  DictFile& d = *owner.get();
  explicit WordsFixture(const std::string& bytes) {
    write_bytes(path, bytes);
    // EXPECT, not ASSERT: a fatal assertion returns from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(owner.open_read(path.c_str()));
  }
  // Passes a writable copy of the text, and the size includes the closing zero: "x" is passed as
  // two bytes.
  uint32_t insert(std::string text, WordCharPredicate p = letters_only) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    return dict_insert_words(&d, buf.data(), static_cast<uint32_t>(buf.size()), p);
  }
  // With a null predicate the prefix "x" filters nothing: the tests get back keys such as "ant".
  // An imported word is stored as both key and value, hence the comparison of k with v.
  Keys keys() {
    CollectSink sink;
    dict_enumerate(&d, "x", &sink, nullptr);
    for (const auto& [k, v] : sink.got) EXPECT_EQ(k, v);
    return sink.keys();
  }
};

TEST(SplitWords, FindsMaximalRunsUpToTheLimit) {
  const char text[] = ",,the cat;;dog";
  WordList list;
  ASSERT_TRUE(split_words(text, 10, letters_only, &list));
  ASSERT_EQ(3u, list.items.size());
  EXPECT_EQ(std::string("cat"), std::string(list.items[1].start, list.items[1].length));
  // The limit counts words, not bytes, and a second call replaces the list: two items here, not
  // five.
  ASSERT_TRUE(split_words(text, 2, letters_only, &list));
  EXPECT_EQ(2u, list.items.size());
  EXPECT_FALSE(split_words(" ,; ", 10, letters_only, &list));
  EXPECT_FALSE(split_words(text, 0, letters_only, &list));
  EXPECT_FALSE(split_words(text, 10, nullptr, &list));
}

TEST(DictInsertWords, AddsNewWordsSortedOnceAndCountsThem) {
  WordsFixture f(kMarker + kEnd);
  EXPECT_EQ(3u, f.insert("the, cat the dog"));
  EXPECT_EQ(words_dict({"cat", "dog", "the"}), content_of(read_bytes(f.path)));
  const std::string after = read_bytes(f.path);
  EXPECT_EQ(0u, f.insert("the, cat the dog"));
  EXPECT_EQ(after, read_bytes(f.path)) << "nothing new: the file is not touched";
}

TEST(DictInsertWords, MergesBetweenBeforeAndAfterExistingKeys) {
  // added counts only keys the dictionary lacked. In "interleaved" the text has five words, but d
  // is already present, so 4. Order is by byte value, so THE comes before The and the.
  struct Case {
    const char* name;
    Keys existing;
    const char* text;
    uint32_t added;
    Keys want;
  } cases[] = {
      {"all after", {"ant", "bee"}, "yak zebra cow", 3, {"ant", "bee", "cow", "yak", "zebra"}},
      {"all before", {"yak", "zoo"}, "ant bee", 2, {"ant", "bee", "yak", "zoo"}},
      {"first key again", {"ant", "bee", "cow"}, "ant", 0, {"ant", "bee", "cow"}},
      {"interleaved", {"b", "d", "f"}, "a c e g d", 4, {"a", "b", "c", "d", "e", "f", "g"}},
      {"case makes two words", {"the"}, "The THE the", 2, {"THE", "The", "the"}},
      {"one letter is a word", {}, "x", 1, {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordsFixture f(words_dict(c.existing));
    EXPECT_EQ(c.added, f.insert(c.text));
    EXPECT_EQ(c.want, f.keys());
    // Cut to the expected length, so bytes after the end mark are not compared.
    EXPECT_EQ(words_dict(c.want), read_bytes(f.path).substr(0, words_dict(c.want).size()));
  }
}

TEST(DictInsertWords, HighBytesSplitWords) {
  WordsFixture f(kMarker + kEnd);
  // The two high bytes cut the text into caf, s, na and ve. Neither s nor v is a hex digit, so
  // each escape ends where it should.
  EXPECT_EQ(4u, f.insert("caf\xE9s na\xEFve", ascii_alnum));
  EXPECT_EQ((Keys{"caf", "na", "s", "ve"}), f.keys());
}

TEST(DictInsertWords, MatchesASortedSetUnionOnRandomInput) {
  std::mt19937 rng(20261218);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    std::set<std::string> existing, text_words;
    // Four letters and short lengths make repeated words and words differing only in case likely.
    std::uniform_int_distribution<int> len(1, 6), letter(0, 3), count(0, 40);
    auto word = [&] {
      std::string w;
      for (int i = len(rng); i > 0; --i) w += static_cast<char>("abAB"[letter(rng)]);
      return w;
    };
    for (int i = count(rng); i > 0; --i) existing.insert(word());
    std::string text;
    // The extra one guarantees at least one word in the text.
    for (int i = count(rng) + 1; i > 0; --i) {
      std::string w = word();
      text_words.insert(w);
      text += w + (i % 3 ? " " : ", ");
    }
    WordsFixture f(words_dict(Keys(existing.begin(), existing.end())));
    std::set<std::string> all = existing;
    all.insert(text_words.begin(), text_words.end());
    EXPECT_EQ(all.size() - existing.size(), f.insert(text));
    EXPECT_EQ(Keys(all.begin(), all.end()), f.keys());
  }
}

// A record that is not whole does not keep every word out: the words go in
// before it, and it stays with everything after it as it was.
TEST(DictInsertWords, ImportsBeforeTheFirstDamagedRecord) {
  const std::string added = rec("new", "new") + rec("words", "words");
  // A marker and one length digit, nothing more. The literal is split because \x017 would be read
  // as a single escape.
  const std::string broken_record("\x01" "7", 2);
  // The damaged record bounds the sorted part: "new" goes before the record c with the empty
  // value, although it sorts after c.
  struct Case {
    const char* name;
    std::string bytes;
    std::string want;
  } cases[] = {
      {"empty value", dict_of({{"b", "b"}, {"c", ""}}),
       kMarker + rec("b", "b") + added + rec("c", "") + kEnd},
      {"0xCC inside the first key", kMarker + rec("a\xCC", "a") + kEnd,
       kMarker + added + rec("a\xCC", "a") + kEnd},
      {"broken record", kMarker + rec("a", "a") + broken_record + kEnd,
       kMarker + rec("a", "a") + added + broken_record + kEnd},
      {"0xCC before the end mark", kMarker + rec("a", "a") + kEnd + rec("z", "z") + kEnd,
       kMarker + rec("a", "a") + added + kEnd + rec("z", "z") + kEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordsFixture f(c.bytes);
    EXPECT_EQ(2u, f.insert("new words"));
    EXPECT_EQ(c.want, content_of(read_bytes(f.path)));
  }
}

TEST(DictFindSorted, FindsTheFirstRecordOfTheRangeInsteadOfPlacingACopy) {
  const std::string region = rec("ant", "ant") + rec("bee", "bee") + rec("cow", "cow") + kEnd;
  const auto* buf = reinterpret_cast<const uint8_t*>(region.data());
  const auto n = static_cast<uint32_t>(region.size());
  SortedFind f = dict_find_sorted(buf, n, 0, n, "ant", 3);
  EXPECT_TRUE(f.found);
  EXPECT_EQ(0u, f.offset);
  // "bat" falls between ant and bee, so its place is the start of bee, just behind the whole ant
  // record.
  f = dict_find_sorted(buf, n, 0, n, "bat", 3);
  EXPECT_FALSE(f.found);
  ASSERT_TRUE(f.has_place);
  EXPECT_EQ(rec("ant", "ant").size(), f.offset);
  f = dict_find_sorted(buf, n, 0, n, "dog", 3);
  EXPECT_FALSE(f.found);
  EXPECT_FALSE(f.has_place) << "past the last key";
  // An empty range offers no place, even for a key that is in the buffer.
  EXPECT_FALSE(dict_find_sorted(buf, n, 5, 5, "ant", 3).has_place);
}

}  // namespace
}  // namespace wordlark

namespace wordlark {
namespace {

// On an ordered dictionary the one-pass merge must give exactly the bytes
// of the record-by-record merge.
TEST(DictInsertWords, OnePassMergeGivesTheRecordByRecordBytes) {
  std::mt19937 rng(7);
  // The underscore is an ordinary byte in existing keys but separates words in the text, so "a_b"
  // there gives a and b.
  std::uniform_int_distribution<int> len(1, 14), letter(0, 5), count(0, 50);
  auto word = [&] {
    std::string w;
    for (int i = len(rng); i > 0; --i) w += "abcAB_"[letter(rng)];
    return w;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::set<std::string> existing;
    for (int i = count(rng); i > 0; --i) existing.insert(word());
    std::string text;
    for (int i = count(rng) + 1; i > 0; --i) text += word() + " ";
    const std::string before = words_dict(Keys(existing.begin(), existing.end()));

    // The record-by-record merge over a copy of the region.
    const uint32_t first = 3;
    // The region starts after the three-byte marker, which is put back in front when want is
    // built.
    const uint32_t used = static_cast<uint32_t>(before.size()) - first;
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    WordList list;
    // The limit is never reached: at most 51 pieces of 14 bytes, each with at most seven runs of
    // letters, make 357 words.
    ASSERT_TRUE(split_words(copy.data(), 1000, letters_only, &list));
    // Ends each word with a zero in place, over a separator or the final zero, so no word loses a
    // byte. The items point into copy, which must not be resized from here on.
    for (const WordItem& w : list.items) copy[(w.start - copy.data()) + w.length] = '\0';
    auto less = [](const WordItem& a, const WordItem& b) {
      return compare_texts(a.start, a.length, b.start, b.length) < 0;
    };
    std::sort(list.items.begin(), list.items.end(), less);
    // unique only drops neighbours, so the sort must come first. Two words are equal when neither
    // is less than the other.
    list.items.erase(std::unique(list.items.begin(), list.items.end(),
                                 [&](const WordItem& a, const WordItem& b) {
                                   return !less(a, b) && !less(b, a);
                                 }),
                     list.items.end());
    std::vector<uint8_t> buffer(before.begin() + first, before.end());
    // Room for the new records: a 14-byte piece gives at most 65 bytes of them (seven words, eight
    // letters), and 51 pieces need 3315.
    buffer.resize(used + 4096);
    uint32_t added = 0;
    // total is the number of bytes the region grows by, added the number of new words.
    const uint32_t total = dict_merge_words(buffer.data(), static_cast<uint32_t>(buffer.size()),
                                            used, list, &added);
    const std::string want =
        before.substr(0, first) + std::string(buffer.begin(), buffer.begin() + used + total);

    WordsFixture f(before);
    EXPECT_EQ(added, f.insert(text));
    EXPECT_EQ(want, read_bytes(f.path).substr(0, want.size()));
  }
}

}  // namespace
}  // namespace wordlark
