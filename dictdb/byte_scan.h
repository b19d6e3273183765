// Searches for one or two byte values eight bytes at a time, portable to
// both targets (no SIMD headers, no memrchr on Windows). Every load lies
// inside [p, p + n): a view ends where its mapping ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wordlark::detail {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Nonzero when some byte of w is zero (exact: no false alarm).
inline uint64_t zero_byte_in(uint64_t w) { return (w - kEveryByte) & ~w & kHighBits; }

inline bool word_has_either(uint64_t w, uint64_t a, uint64_t b) {
  return (zero_byte_in(w ^ a) | zero_byte_in(w ^ b)) != 0;
}

// Whether any of the n bytes at p is a or b.
inline bool has_either(const uint8_t* p, size_t n, uint8_t a, uint8_t b) {
  if (n < 8) {
    bool found = false;
    for (size_t i = 0; i < n; ++i) found |= (p[i] == a) | (p[i] == b);
    return found;
  }
  const uint64_t wa = kEveryByte * a, wb = kEveryByte * b;
  uint64_t hit = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t w = load8(p + i);
    hit |= zero_byte_in(w ^ wa) | zero_byte_in(w ^ wb);
  }
  // The last bytes as one load that ends with them, overlapping the ones
  // already seen.
  if (i < n) {
    const uint64_t w = load8(p + n - 8);
    hit |= zero_byte_in(w ^ wa) | zero_byte_in(w ^ wb);
  }
  return hit != 0;
}

inline bool has_byte(const uint8_t* p, size_t n, uint8_t c) { return has_either(p, n, c, c); }

// The first of the n bytes at p that is a or b; n when none is.
inline size_t find_either(const uint8_t* p, size_t n, uint8_t a, uint8_t b) {
  const uint64_t wa = kEveryByte * a, wb = kEveryByte * b;
  size_t i = 0;
  while (i + 8 <= n && !word_has_either(load8(p + i), wa, wb)) i += 8;
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b) return i;
  return n;
}

// How many of the n bytes at p are a or b.
inline size_t count_either(const uint8_t* p, size_t n, uint8_t a, uint8_t b) {
  const uint64_t wa = kEveryByte * a, wb = kEveryByte * b;
  size_t count = 0, i = 0;
  for (;;) {
    // Long runs without either are the rule: eight bytes a test.
    while (i + 8 <= n && !word_has_either(load8(p + i), wa, wb)) i += 8;
    const size_t stop = i + 8 <= n ? i + 8 : n;
    for (; i < stop; ++i) count += (p[i] == a) | (p[i] == b);
    if (i >= n) return count;
  }
}

// The last of the n bytes at p that is c; n when none is. An open runs it
// over the room after the content, as long as half the file.
inline size_t find_last(const uint8_t* p, size_t n, uint8_t c) {
#if defined(__GLIBC__)
  const void* hit = memrchr(p, c, n);
  return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - p) : n;
#else
  const uint64_t wc = kEveryByte * c;
  size_t i = n;
  while (i >= 8 && !zero_byte_in(load8(p + i - 8) ^ wc)) i -= 8;
  while (i > 0) {
    --i;
    if (p[i] == c) return i;
  }
  return n;
#endif
}

// Unsigned byte order of two texts of lengths a_len and b_len, as strcmp
// orders zero-terminated ones: <0, 0 or >0. Inline, for the scans that
// compare every neighbouring pair of keys, most of them a few bytes long.
inline int compare_texts_inline(const uint8_t* a, uint32_t a_len, const uint8_t* b, uint32_t b_len) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read little-endian");
  const uint32_t n = a_len < b_len ? a_len : b_len;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = load8(a + i), y = load8(b + i);
    // The first byte that differs decides: highest once the bytes are reversed.
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a_len < b_len ? -1 : (a_len > b_len ? 1 : 0);
}

}  // namespace wordlark::detail
