// The one reader and writer of a record's bytes:
//   0x01 <key length digits> 0x00 <key> 0x00 <value length digits> 0x00 <value> 0x00
// Inline, so that a walk over a large file costs no call per record. The
// readers never read outside [p, end), whatever the bytes hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dictdb/dict_file.h"

namespace wordlark::detail {

// A length text of one or two digits at p, whose first three bytes the
// caller knows to lie inside the view: true when the text there is of
// that shape. *taken gets the bytes it would take with its 0x00 (2 or 3)
// either way, so that a walk's next address waits on no test. Decided
// without a branch on which: word lengths mix both, and mispredictions
// would dominate a walk.
inline bool read_short_length(const uint8_t* p, uint32_t* value, uint32_t* taken) {
  const uint32_t a = static_cast<uint32_t>(p[0]) - '0';
  const uint32_t b = static_cast<uint32_t>(p[1]) - '0';
  const bool one = p[1] == 0;
  *value = one ? a : a * 10 + b;
  *taken = one ? 2u : 3u;
  return (a <= 9) & (one | ((p[2] == 0) & (b <= 9)));
}

// How far past its marker a record with one- or two-digit lengths can
// reach: marker, two digits and a zero, 99 key bytes and a zero, two digits
// and a zero, 99 value bytes and a zero.
constexpr ptrdiff_t kShortRecordReach = 4 + 99 + 1 + 3 + 99 + 1;

// A length text at p: 1 to 10 digits, then 0x00, the value within 32 bits.
// Returns the position after the 0x00, or null.
inline const uint8_t* read_length(const uint8_t* p, const uint8_t* end, uint32_t* value) {
  if (end - p >= 3 && (p[1] == 0 || p[2] == 0)) {
    uint32_t taken = 0;
    return read_short_length(p, value, &taken) ? p + taken : nullptr;
  }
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

// Why a record could not be read.
enum class RecordFault : uint8_t {
  none,
  no_marker,         // the byte there is no 0x01
  bad_key_length,    // no length text of 1 to 10 digits worth 32 bits, then 0x00
  key_past_end,      // the key's length reaches the end (out->key_len says how long)
  no_zero_after_key,
  bad_value_length,
  value_past_end,    // out->value_len says how long
  no_zero_after_value,
};

// One text of a record at p: its length text, its bytes and its 0x00, all
// below end. *len is set once its length text reads.
inline RecordFault read_text(const uint8_t* p, const uint8_t* end, bool is_value,
                             const uint8_t** text, uint32_t* len) {
  const uint8_t* t = read_length(p, end, len);
  if (!t) return is_value ? RecordFault::bad_value_length : RecordFault::bad_key_length;
  if (static_cast<uint64_t>(end - t) <= *len)
    return is_value ? RecordFault::value_past_end : RecordFault::key_past_end;
  if (t[*len] != 0) return is_value ? RecordFault::no_zero_after_value : RecordFault::no_zero_after_key;
  *text = t;
  return RecordFault::none;
}

// The record whose 0x01 marker is at rec (rec < end). On a fault, the
// lengths read so far are in *out and the rest of it is unset.
inline RecordFault read_record(const uint8_t* rec, const uint8_t* end, DictRecord* out) {
  if (*rec != kRecordMarker) return RecordFault::no_marker;
  const uint8_t* key = nullptr;
  const uint8_t* value = nullptr;
  uint32_t key_len = 0, value_len = 0;
  RecordFault f = read_text(rec + 1, end, false, &key, &key_len);
  out->key_len = key_len;
  if (f != RecordFault::none) return f;
  f = read_text(key + key_len + 1, end, true, &value, &value_len);
  out->value_len = value_len;
  if (f != RecordFault::none) return f;
  out->at = rec;
  out->key = reinterpret_cast<const char*>(key);
  out->value = reinterpret_cast<const char*>(value);
  out->size = static_cast<uint32_t>(value + value_len + 1 - rec);
  return RecordFault::none;
}

inline bool parse_at(const uint8_t* rec, const uint8_t* end, DictRecord* out) {
  return read_record(rec, end, out) == RecordFault::none;
}

// Digits of a length text as "%d" prints it.
inline uint32_t length_digits(uint32_t n) {
  uint32_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Bytes a record of texts of these lengths takes: marker, two length texts
// and three zero bytes besides the texts.
inline uint64_t record_bytes(uint32_t key_len, uint32_t value_len) {
  return static_cast<uint64_t>(key_len) + value_len + length_digits(key_len) +
         length_digits(value_len) + 5;
}

// A length text as "%d" prints it, then its 0x00; returns the byte after.
inline uint8_t* put_length(uint8_t* p, uint32_t n) {
  uint8_t digits[10];
  int len = 0;
  do {
    digits[len++] = static_cast<uint8_t>('0' + n % 10);
    n /= 10;
  } while (n);
  while (len) *p++ = digits[--len];
  *p++ = 0;
  return p;
}

}  // namespace wordlark::detail
