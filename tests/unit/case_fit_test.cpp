#include "keyhook/case_fit.h"

#include <gtest/gtest.h>

namespace wordlark {
namespace {

std::string fit(const std::string& typed, const std::string& word, const CaseMap& m) {
  return fit_case(typed, word.data(), static_cast<uint32_t>(word.size()), word.data(),
                  static_cast<uint32_t>(word.size()), m);
}

// What counts as a capital is the system's code page: 0xD7 is the
// multiplication sign in 1252 but a capital (Che) in 1251, whose small
// letters are 0xE0-0xFF.
TEST(FitCase, CapitalsAreThoseOfTheSystemsCodePage) {
  CaseMap cyrillic = windows_1252_case();
  for (int c = 0xC0; c <= 0xDF; ++c) {
    cyrillic.small[c] = static_cast<uint8_t>(c + 0x20);
    cyrillic.capital[c + 0x20] = static_cast<uint8_t>(c);
  }
  const CaseMap western = windows_1252_case();
  EXPECT_EQ("\xD7\xE0\xE9", fit("\xD7", "\xF7\xE0\xE9", cyrillic)) << "a capital first";
  EXPECT_EQ("\xF7\xE0\xE9", fit("\xD7", "\xF7\xE0\xE9", western)) << "no letter in 1252";
  EXPECT_EQ("\xD7\xC0\xC9", fit("\xD7\xC0", "\xF7\xE0\xE9", cyrillic)) << "all capitals";
  EXPECT_EQ("\x9F" "es", fit("\x9F", "\xFF" "es", western)) << "Y diaeresis has its capital in 1252";
  EXPECT_EQ("STRA\xDF" "E", fit("ST", "stra\xDF" "e", western)) << "sharp s has none";
}

}  // namespace
}  // namespace wordlark
