#include "dictdb/sorted_bound.h"

#include "dictdb/dict_file.h"
#include "dictdb/dict_query.h"

namespace wordlark::detail {

namespace {

// The nearest 0x01 at or below `at`; kNoOffset when none. Only 0x01 is
// looked for: a 0xCC inside a text is no boundary to a search.
uint32_t marker_at_or_below(const uint8_t* base, uint32_t at) {
  for (uint32_t i = at + 1; i-- > 0;)
    if (base[i] == kRecordMarker) return i;
  return kNoOffset;
}

// The nearest 0x01 at or above `at`, below `size`; kNoOffset when none.
uint32_t marker_at_or_above(const uint8_t* base, uint32_t size, uint32_t at) {
  for (uint32_t i = at; i < size; ++i)
    if (base[i] == kRecordMarker) return i;
  return kNoOffset;
}

}  // namespace

Bound sorted_bound(const uint8_t* base, uint32_t size, uint32_t lo, uint32_t hi, const char* key,
                   uint32_t key_len) {
  if (lo >= hi || hi > size) return {BoundKind::unreadable};
  DictRecord rec;
  while (lo + 1 < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    // A probe that lands on the end mark has run past every record.
    if (mid == size - 1 && base[mid] == kEndMark) return {BoundKind::unreadable};
    const uint32_t at = marker_at_or_below(base, mid);
    if (at == kNoOffset) {
      // Nothing but bytes before the first record below mid: it lies above.
      lo = mid;
      continue;
    }
    if (!dict_parse_record(base, size, at, &rec)) return {BoundKind::unreadable};
    const int c = compare_texts(key, key_len, rec.key, rec.key_len);
    if (c == 0) return {BoundKind::equal, at};
    if (c < 0)
      hi = mid;
    else
      lo = mid;
  }
  const uint32_t at = marker_at_or_above(base, size, lo);
  if (at == kNoOffset) return {BoundKind::past_last};
  if (!dict_parse_record(base, size, at, &rec)) return {BoundKind::unreadable};
  const int c = compare_texts(key, key_len, rec.key, rec.key_len);
  // The first record of the range may be the key itself: found, not a place for a second copy.
  if (c == 0) return {BoundKind::equal, at};
  return {BoundKind::place, c < 0 ? at : at + rec.size};
}

}  // namespace wordlark::detail
