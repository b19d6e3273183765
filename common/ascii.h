// ASCII case folding, the one rule for names, keys and dictionary prefixes
// that compare "in either case": only A-Z change, every other byte (the
// code page's upper half too) stays as it is.
#pragma once

#include <cstdint>

namespace wordlark {

constexpr uint8_t ascii_lower(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c | 0x20) : c;
}

constexpr char ascii_lower(char c) {
  return static_cast<char>(ascii_lower(static_cast<uint8_t>(c)));
}

constexpr bool is_ascii_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The characters that make words unless the settings say otherwise, and
// that every dictionary the tools build is made of: ASCII letters, digits,
// '#' and '_'.
constexpr bool is_default_word_char(int c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '#' || c == '_';
}

}  // namespace wordlark
