// The record reader every walk shares, inline so that a walk over a large
// file costs no call per record. Never reads outside [base, base + size).
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"

namespace wordlark::detail {

// A length text at p: 1 to 10 digits, then 0x00, the value within 32 bits.
// Returns the position after the 0x00, or null.
inline const uint8_t* read_length_slow(const uint8_t* p, const uint8_t* end, uint32_t* value) {
  uint64_t v = 0;
  const uint8_t* start = p;
  uint32_t d;
  while (p < end && (d = static_cast<uint32_t>(*p) - '0') <= 9) {
    if (p - start >= 10) return nullptr;
    v = v * 10 + d;
    ++p;
  }
  if (p == start || p >= end || *p != 0 || v > 0xFFFFFFFFu) return nullptr;
  *value = static_cast<uint32_t>(v);
  return p + 1;
}

inline const uint8_t* read_length(const uint8_t* p, const uint8_t* end, uint32_t* value) {
  // One and two digits (texts under a hundred bytes) without a branch that
  // depends on which: word lengths mix both, and mispredictions dominate.
  if (end - p >= 3 && (p[1] == 0 || p[2] == 0)) {
    const uint32_t d0 = static_cast<uint32_t>(p[0]) - '0';
    const uint32_t d1 = static_cast<uint32_t>(p[1]) - '0';
    const bool one = p[1] == 0;
    if (d0 > 9 || (!one && d1 > 9)) return nullptr;
    *value = one ? d0 : d0 * 10 + d1;
    return p + (one ? 2 : 3);
  }
  return read_length_slow(p, end, value);
}

// The record whose 0x01 marker is at rec (rec < end).
inline bool parse_at(const uint8_t* rec, const uint8_t* end, DictRecord* out) {
  if (*rec != kRecordMarker) return false;
  uint32_t key_len = 0, value_len = 0;
  const uint8_t* key = read_length(rec + 1, end, &key_len);
  if (!key || static_cast<uint64_t>(end - key) <= key_len || key[key_len] != 0) return false;
  const uint8_t* value = read_length(key + key_len + 1, end, &value_len);
  if (!value || static_cast<uint64_t>(end - value) <= value_len || value[value_len] != 0)
    return false;
  out->at = rec;
  out->key = reinterpret_cast<const char*>(key);
  out->key_len = key_len;
  out->value = reinterpret_cast<const char*>(value);
  out->value_len = value_len;
  out->size = static_cast<uint32_t>(value + value_len + 1 - rec);
  return true;
}

}  // namespace wordlark::detail
