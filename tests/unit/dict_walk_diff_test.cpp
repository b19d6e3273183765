// The walks against a plain reference walk written from the file format
// alone: random dictionaries, sorted and not, with long texts, stray bytes,
// empty values and broken records; random prefixes; both predicates.
#include <random>

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"
#include "temp_dir.h"

namespace wordlark {
namespace {

using test::CollectSink;
using test::kEnd;
using test::kMarker;
using test::rec;
using Got = std::vector<std::pair<std::string, std::string>>;

// The walk as the format defines it, one byte and one length at a time.
struct Reference {
  Got got;
  uint32_t result = 0;
};

bool read_len(const std::string& s, size_t* i, uint32_t* v) {
  size_t start = *i;
  uint64_t n = 0;
  while (*i < s.size() && s[*i] >= '0' && s[*i] <= '9') {
    if (*i - start >= 10) return false;
    n = n * 10 + static_cast<uint64_t>(s[*i] - '0');
    ++*i;
  }
  if (*i == start || *i >= s.size() || s[*i] != '\0' || n > 0xFFFFFFFFu) return false;
  ++*i;
  *v = static_cast<uint32_t>(n);
  return true;
}

bool matches(const std::string& key, const std::string& prefix, bool exact) {
  if (key.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(key[i]), b = static_cast<unsigned char>(prefix[i]);
    if (!exact) {
      if (a >= 'A' && a <= 'Z') a |= 0x20;
      if (b >= 'A' && b <= 'Z') b |= 0x20;
    }
    if (a != b) return false;
  }
  return true;
}

Reference reference_walk(std::string view, const std::string& prefix, bool exact) {
  Reference r;
  // The read-only view ends with the last 0xCC.
  const size_t last = view.rfind('\xCC');
  view.resize(last == std::string::npos ? 0 : last + 1);
  size_t zero = view.find('\0');
  size_t marker = view.substr(0, zero == std::string::npos ? view.size() : zero).find(kMarker);
  if (marker == std::string::npos) return r;
  size_t i = marker + 3;
  for (;;) {
    while (i < view.size() && view[i] != '\x01' && view[i] != '\xCC') ++i;
    if (i >= view.size() || view[i] == '\xCC') return r;
    size_t j = i + 1;
    uint32_t kl, vl;
    if (!read_len(view, &j, &kl) || view.size() - j <= kl || view[j + kl] != '\0') {
      r.result = 0;
      return r;
    }
    std::string key = view.substr(j, kl);
    j += kl + 1;
    if (!read_len(view, &j, &vl) || view.size() - j <= vl || view[j + vl] != '\0') {
      r.result = 0;
      return r;
    }
    std::string value = view.substr(j, vl);
    if (matches(key, prefix, exact)) {
      r.got.emplace_back(key, value);
      ++r.result;
    }
    if (vl == 0) {
      r.result = 0;
      return r;
    }
    i = j + vl + 1;
  }
}

std::string random_text(std::mt19937& rng, size_t max_len) {
  static const char alphabet[] = "aAbBsStT#_x";
  std::uniform_int_distribution<size_t> len(1, max_len);
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
  std::string s;
  for (size_t n = len(rng); n > 0; --n) s += alphabet[pick(rng)];
  return s;
}

// Now and then a record marker or an end mark inside a text, which the
// format's walk steps over by the lengths.
std::string with_stop_byte(std::mt19937& rng, std::string s) {
  std::uniform_int_distribution<size_t> at(0, s.size() - 1);
  s[at(rng)] = rng() % 2 ? '\x01' : '\xCC';
  return s;
}

std::string random_dictionary(std::mt19937& rng, bool sorted) {
  std::uniform_int_distribution<int> count(0, 60), roll(0, 99);
  std::vector<std::string> keys;
  for (int n = count(rng); n > 0; --n) {
    // Mostly words; now and then texts of ten or a hundred bytes and more.
    const int r = roll(rng);
    keys.push_back(random_text(rng, r < 80 ? 9 : r < 95 ? 30 : 140));
  }
  if (sorted) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
  DictImage image(roll(rng) < 50 ? kDefaultHeaderText : "");
  for (const std::string& k : keys) {
    const int r = roll(rng);
    if (!sorted && r < 3) image.add_bytes("zz");             // stray bytes between records
    if (!sorted && r == 3) image.add(k, "");                 // an empty value ends walks
    if (!sorted && r == 4) image.add_bytes({"\x01" "9", 2});  // a broken record
    if (!sorted && r == 5) image.add_bytes(kEnd);            // an end mark ends walks
    std::string value = roll(rng) < 70 ? k : random_text(rng, 20);
    if (!sorted && r >= 6 && r < 9) value = with_stop_byte(rng, value);
    image.add(!sorted && r == 9 ? with_stop_byte(rng, k) : k, value);
  }
  std::string s = std::move(image).finish();
  if (roll(rng) < 30) s += std::string(static_cast<size_t>(roll(rng)), '\0');
  return s;
}

TEST(DictWalkDifferential, EnumerateMatchesTheReferenceWalk) {
  std::mt19937 rng(181218);
  test::TempDir dir;
  for (int round = 0; round < 400; ++round) {
    const bool sorted = round % 2 == 0;
    const std::string bytes = random_dictionary(rng, sorted);
    const std::string path = dir.file("d" + std::to_string(round % 4) + ".db");
    test::write_bytes(path, bytes);
    DictFile d;
    dict_init(&d, nullptr);
    ASSERT_EQ(1, dict_open_read(&d, path.c_str()));
    DictShape shape;
    if (sorted) {
      EXPECT_TRUE(dict_examine(&d, &shape).searchable) << "round " << round;
    }
    for (int q = 0; q < 6; ++q) {
      const std::string prefix = random_text(rng, 3);
      for (bool exact : {false, true}) {
        SCOPED_TRACE("round " + std::to_string(round) + " prefix " + prefix);
        const Reference want = reference_walk(bytes, prefix, exact);
        CollectSink sink;
        const uint32_t result = dict_enumerate(&d, prefix.c_str(), &sink,
                                               exact ? prefix_match_case : prefix_match_nocase);
        ASSERT_EQ(want.got, sink.got);
        ASSERT_EQ(want.result, result);
        CollectSink fast;
        const uint32_t fast_result = dict_enumerate_sorted(
            &d, &shape, prefix.c_str(), &fast, exact ? prefix_match_case : prefix_match_nocase);
        ASSERT_EQ(want.got, fast.got) << "the search over a sorted file";
        ASSERT_EQ(want.result, fast_result);
      }
    }
    dict_unmap(&d);
    dict_release(&d);
  }
}

// A record whose length texts are well formed but lie, with plenty of
// records before and after it: every test of a record counts, wherever the
// walk reads it.
TEST(DictWalkDifferential, ALyingLengthAmongManyRecordsStopsTheWalk) {
  const std::string broken[] = {
      std::string("\x01" "3\0" "abcZ" "1\0" "y\0", 12),  // no zero after the key
      std::string("\x01" "3\0" "abc\0" "1\0" "yZ", 12),  // no zero after the value
      std::string("\x01" "3\0" "abc\0" "0\0" "\0", 10),  // an empty value
  };
  std::string good;
  for (int i = 0; i < 60; ++i) good += rec("word" + std::to_string(i), "w");
  test::TempDir dir;
  for (const std::string& b : broken) {
    const std::string bytes = kMarker + good + b + good + kEnd;
    const std::string path = dir.file("lying.db");
    test::write_bytes(path, bytes);
    DictFile d;
    dict_init(&d, nullptr);
    ASSERT_EQ(1, dict_open_read(&d, path.c_str()));
    for (const char* prefix : {"s", "W", "abc"}) {
      for (bool exact : {false, true}) {
        SCOPED_TRACE(std::string("prefix ") + prefix);
        const Reference want = reference_walk(bytes, prefix, exact);
        CollectSink sink;
        EXPECT_EQ(want.result, dict_enumerate(&d, prefix, &sink,
                                              exact ? prefix_match_case : prefix_match_nocase));
        EXPECT_EQ(want.got, sink.got);
      }
    }
    dict_unmap(&d);
    dict_release(&d);
  }
}

// Learning by binary search must leave every file byte for byte as the
// walk's insertion does, with the same results, on sorted files and not,
// and the search after each insertion must still see every record.
TEST(DictWalkDifferential, SortedInsertionMatchesTheWalksInsertion) {
  std::mt19937 rng(20261218);
  test::TempDir dir;
  for (int round = 0; round < 200; ++round) {
    const bool sorted = round % 4 != 3;
    const std::string bytes = random_dictionary(rng, sorted);
    const std::string walk_path = dir.file("walk.db"), fast_path = dir.file("fast.db");
    test::write_bytes(walk_path, bytes);
    test::write_bytes(fast_path, bytes);
    DictFile walk, fast;
    dict_init(&walk, nullptr);
    dict_init(&fast, nullptr);
    ASSERT_EQ(1, dict_open_read(&walk, walk_path.c_str()));
    ASSERT_EQ(1, dict_open_read(&fast, fast_path.c_str()));
    DictShape shape;
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + " insertion " + std::to_string(i));
      // New keys, present ones, now and then an empty one or one that
      // cannot be stored.
      const int r = static_cast<int>(rng() % 20);
      std::string key = r == 0 ? std::string() : random_text(rng, r < 3 ? 40 : 6);
      if (r == 1) key = with_stop_byte(rng, key);
      const std::string value = rng() % 3 ? key : random_text(rng, 12);
      const InsertResult want = dict_insert(&walk, key.c_str(), value.c_str());
      const InsertResult got = dict_insert_sorted(&fast, &shape, key.c_str(), value.c_str());
      ASSERT_TRUE(want == got) << "key " << key;
      ASSERT_EQ(test::read_bytes(walk_path), test::read_bytes(fast_path)) << "key " << key;
      if (sorted && got.inserted()) {
        // The shape followed the edit: the next search needs no examination.
        EXPECT_TRUE(shape.searchable && shape.base == fast.base && shape.size == fast.size);
      }
      const std::string prefix = random_text(rng, 2);
      CollectSink plain, searched;
      dict_enumerate(&fast, prefix.c_str(), &plain, prefix_match_nocase);
      dict_enumerate_sorted(&fast, &shape, prefix.c_str(), &searched, prefix_match_nocase);
      ASSERT_EQ(plain.got, searched.got) << "prefix " << prefix;
    }
    for (DictFile* d : {&walk, &fast}) {
      dict_unmap(d);
      dict_release(d);
    }
  }
}

}  // namespace
}  // namespace wordlark
