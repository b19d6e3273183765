/*
 * Builds a byte-by-byte case table and uses such a table to carry the capitals of the typed text
 * over to a candidate's value. The rules run from the narrowest to the widest, and the first that
 * fits returns. Bytes map one to one, so the value's length is kept.
 */
#include "keyhook/case_fit.h"

#include <cstring>

namespace wordlark {

CaseMap windows_1252_case() {
  CaseMap m;
  // Each byte starts as its own capital and small letter, so one left unpaired, such as a digit or
  // 0xDF, counts as neither.
  for (int c = 0; c < 256; ++c) m.capital[c] = m.small[c] = static_cast<uint8_t>(c);
  auto pair = [&m](int capital, int small) {
    m.capital[small] = static_cast<uint8_t>(capital);
    m.small[capital] = static_cast<uint8_t>(small);
  };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) pair(c, c + 0x20);
  pair(0x8A, 0x9A);  // S caron
  pair(0x8C, 0x9C);  // OE
  pair(0x8E, 0x9E);  // Z caron
  pair(0x9F, 0xFF);  // Y diaeresis
  return m;
}

namespace {

bool equal_but_case(const std::string& typed, const char* text, uint32_t len, const CaseMap& m) {
  if (typed.size() != len) return false;
  for (uint32_t i = 0; i < len; ++i)
    if (m.small[static_cast<uint8_t>(typed[i])] != m.small[static_cast<uint8_t>(text[i])]) return false;
  return true;
}

bool all_capitals(const std::string& typed, const CaseMap& m) {
  int letters = 0;
  for (char ch : typed) {
    const auto c = static_cast<uint8_t>(ch);
    if (m.is_small(c)) return false;
    if (m.is_capital(c)) ++letters;
  }
  // One capital is left to the first-letter rule: "H" makes "hello" into "Hello", "HE" makes it
  // "HELLO".
  return letters >= 2;
}

}  // namespace

std::string fit_case(const std::string& typed, const char* key, uint32_t key_len,
                     const char* value, uint32_t value_len, const CaseMap& m) {
  std::string out(value, value_len);
  // Equal lengths are checked first, which keeps memcmp within both texts.
  const bool word = key_len == value_len && std::memcmp(key, value, key_len) == 0;
  if (word && equal_but_case(typed, value, value_len, m)) return typed;
  if (word && all_capitals(typed, m)) {
    for (char& ch : out) ch = static_cast<char>(m.capital[static_cast<uint8_t>(ch)]);
    return out;
  }
  if (!typed.empty() && m.is_capital(static_cast<uint8_t>(typed[0])) && !out.empty())
    out[0] = static_cast<char>(m.capital[static_cast<uint8_t>(out[0])]);
  return out;
}

}  // namespace wordlark
