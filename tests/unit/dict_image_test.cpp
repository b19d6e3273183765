// The image builder against the layout dict_file.h and record_format.h
// document, spelt out byte by byte: every new file is made by it, so its
// bytes must stay those files written before hold.
#include <string>

#include <gtest/gtest.h>

#include "dictdb/dict_image.h"

namespace wordlark {
namespace {

std::string bytes(const char* text, size_t n) { return std::string(text, n); }

TEST(DictImage, WritesTheDocumentedLayout) {
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  } cases[] = {
      {"empty, default header", DictImage().finish(), bytes("vellum_data_file\xCC" "w=\xCC", 20)},
      {"no header", dict_image({}, ""), bytes("\xCC" "w=\xCC", 4)},
      {"one- and two-digit lengths",
       dict_image({{"ab", "ab"}, {"key", "0123456789ab"}}, "hdr"),
       bytes("hdr\xCC" "w="
             "\x01" "2\0ab\0" "2\0ab\0"
             "\x01" "3\0key\0" "12\0" "0123456789ab\0"
             "\xCC", 3 + 3 + 11 + 23 + 1)},
      {"region only, bytes as they are",
       [] {
         DictImage region = DictImage::region_only();
         region.add("a", "b");
         region.add_bytes("zz");
         return std::move(region).finish();
       }(),
       bytes("\x01" "1\0a\0" "1\0b\0" "zz\xCC", 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, c.got);
  }
}

TEST(DictImage, RecordsOfManyDigitsReadBack) {
  const std::string value(12345, 'v');
  const std::string image = dict_image({{"k", value}}, "");
  DictRecord r;
  ASSERT_TRUE(dict_parse_record(reinterpret_cast<const uint8_t*>(image.data()),
                                static_cast<uint32_t>(image.size()), 3, &r));
  EXPECT_EQ(value, std::string(r.value, r.value_len));
  EXPECT_EQ(bytes("\x01" "1\0k\0" "12345\0", 10), image.substr(3, 10));
  EXPECT_EQ(3u + r.size + 1, image.size());
}

}  // namespace
}  // namespace wordlark
