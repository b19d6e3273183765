// The one binary search over byte offsets of a sorted stretch of records:
// each probe finds its record through the nearest 0x01 marker at or below
// it, which no text holds. The sorted prefix search and the word import's
// merge both place keys by it.
#pragma once

#include <cstdint>

namespace wordlark::detail {

enum class BoundKind {
  equal,       // offset: the record whose key is the one sought
  place,       // offset: the record boundary the key goes before
  past_last,   // every key of the stretch is below the one sought
  unreadable,  // the bytes are not a sorted stretch of whole records (or the range is empty)
};

struct Bound {
  BoundKind kind;
  uint32_t offset = 0;
};

// Searches the records in byte offsets [lo, hi) of a view of `size` bytes
// (the records run to an end mark); reads nothing at or past `size`.
Bound sorted_bound(const uint8_t* base, uint32_t size, uint32_t lo, uint32_t hi, const char* key,
                   uint32_t key_len);

}  // namespace wordlark::detail
