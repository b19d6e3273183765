// The eight-bytes-at-a-time searches against one byte at a time, over
// random texts of every length up to a few words, each in a heap block of
// exactly its size so that the sanitizer sees any load outside it.
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "dictdb/byte_scan.h"
#include "dictdb/dict_query.h"

namespace wordlark {
namespace {

using detail::compare_texts_inline;
using detail::count_either;
using detail::find_either;
using detail::find_last;
using detail::has_either;

// Bytes that the searches look for, their neighbours in value, and a letter.
constexpr uint8_t kAlphabet[] = {0x00, 0x01, 0x02, 0xCB, 0xCC, 0xCD, 0x80, 0x7F, 'a'};

std::unique_ptr<uint8_t[]> random_text(std::mt19937* rng, size_t n, int letters_in_ten) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[n ? n : 1]);
  std::uniform_int_distribution<int> ten(0, 9);
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 1);
  for (size_t i = 0; i < n; ++i) p[i] = ten(*rng) < letters_in_ten ? 'a' : kAlphabet[pick(*rng)];
  return p;
}

TEST(ByteScan, AgreesWithAByteByByteSearch) {
  std::mt19937 rng(7);
  const struct {
    uint8_t a, b;
  } pairs[] = {{0x01, 0xCC}, {0xCB, 0xCC}, {0x01, 0x01}, {0x00, 0x80}};
  for (int trial = 0; trial < 4000; ++trial) {
    const size_t n = static_cast<size_t>(trial % 41);
    // Mostly letters, so that hits are rare and come at every place.
    const auto text = random_text(&rng, n, trial % 3 == 0 ? 5 : 9);
    const uint8_t* p = text.get();
    for (const auto& pair : pairs) {
      size_t first = n, count = 0;
      for (size_t i = n; i-- > 0;) {
        if (p[i] == pair.a || p[i] == pair.b) {
          first = i;
          ++count;
        }
      }
      size_t last = n;
      for (size_t i = 0; i < n; ++i)
        if (p[i] == pair.a) last = i;
      SCOPED_TRACE(testing::Message() << "length " << n << " bytes " << int(pair.a) << ","
                                      << int(pair.b));
      EXPECT_EQ(find_either(p, n, pair.a, pair.b), first);
      EXPECT_EQ(has_either(p, n, pair.a, pair.b), first != n);
      EXPECT_EQ(count_either(p, n, pair.a, pair.b), count);
      EXPECT_EQ(find_last(p, n, pair.a), last);
    }
  }
}

TEST(ByteScan, InlineComparisonOrdersAsCompareTexts) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<uint32_t> len(0, 20);
  for (int trial = 0; trial < 20000; ++trial) {
    const uint32_t an = len(rng), bn = len(rng);
    auto a = random_text(&rng, an, 8);
    auto b = random_text(&rng, bn, 8);
    // Shared beginnings of every length, so that the first difference
    // falls in every byte of a word and in the tail.
    for (uint32_t i = 0; i < an && i < bn && trial % 4 != 0; ++i) {
      if (i == static_cast<uint32_t>(trial) % 17) break;
      b[i] = a[i];
    }
    const int want = compare_texts(reinterpret_cast<const char*>(a.get()), an,
                                   reinterpret_cast<const char*>(b.get()), bn);
    const int got = compare_texts_inline(a.get(), an, b.get(), bn);
    ASSERT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << "lengths " << an << ", " << bn;
  }
}

}  // namespace
}  // namespace wordlark
