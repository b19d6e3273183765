// Upper and lower case of the system's single-byte code page, byte by
// byte: what counts as a capital where the user's capitals are kept.
#pragma once

#include <cstdint>

namespace wordlark {

struct CaseMap {
  uint8_t capital[256];  // the capital of each byte; itself when it has none
  uint8_t small[256];    // the small letter of each byte; itself when it has none

  bool is_capital(uint8_t c) const { return small[c] != c; }
  bool is_small(uint8_t c) const { return capital[c] != c; }
};

// Windows-1252: A-Z and the accented capitals 0xC0-0xDE (not the
// multiplication sign), and the few of 0x80-0x9F (S, OE and Z with their
// marks, Y with diaeresis). Where the system tells no other.
CaseMap windows_1252_case();

}  // namespace wordlark
