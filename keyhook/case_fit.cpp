#include "keyhook/case_fit.h"

#include <cstring>

namespace wordlark {

bool is_capital(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }

bool is_small_letter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}

// 0xDF (sharp s) has no capital in the code page and stays as it is.
uint8_t to_capital(uint8_t c) { return is_small_letter(c) ? static_cast<uint8_t>(c - 0x20) : c; }

namespace {

uint8_t to_small(uint8_t c) { return is_capital(c) ? static_cast<uint8_t>(c + 0x20) : c; }

bool equal_but_case(const std::string& typed, const char* text, uint32_t len) {
  if (typed.size() != len) return false;
  for (uint32_t i = 0; i < len; ++i)
    if (to_small(static_cast<uint8_t>(typed[i])) != to_small(static_cast<uint8_t>(text[i])))
      return false;
  return true;
}

bool all_capitals(const std::string& typed) {
  int letters = 0;
  for (char ch : typed) {
    const auto c = static_cast<uint8_t>(ch);
    if (is_small_letter(c)) return false;
    if (is_capital(c)) ++letters;
  }
  return letters >= 2;
}

}  // namespace

std::string fit_case(const std::string& typed, const char* key, uint32_t key_len,
                     const char* value, uint32_t value_len) {
  std::string out(value, value_len);
  const bool word = key_len == value_len && std::memcmp(key, value, key_len) == 0;
  if (word && equal_but_case(typed, value, value_len)) return typed;
  if (word && all_capitals(typed)) {
    for (char& ch : out) ch = static_cast<char>(to_capital(static_cast<uint8_t>(ch)));
    return out;
  }
  if (!typed.empty() && is_capital(static_cast<uint8_t>(typed[0])) && !out.empty())
    out[0] = static_cast<char>(to_capital(static_cast<uint8_t>(out[0])));
  return out;
}

}  // namespace wordlark
