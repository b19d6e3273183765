#include "dictdb/region_scan.h"

#include <cstring>

#include "dictdb/byte_scan.h"
#include "dictdb/dict_query.h"

namespace wordlark {
namespace {

// 0x01 first, then 0xCC: the byte that breaks a text worst.
RegionFault unstorable(const char* text, uint32_t len, RegionFault marker, RegionFault end_mark,
                       bool* found) {
  bool has_marker = false, has_end_mark = false;
  for (uint32_t i = 0; i < len; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    has_marker |= c == kRecordMarker;
    has_end_mark |= c == kEndMark;
  }
  *found = has_marker || has_end_mark;
  return has_marker ? marker : end_mark;
}

// The last key read, which the next one must come after.
struct PrevKey {
  const uint8_t* key = nullptr;
  uint32_t len = 0;
};

// Steps over records that are plainly sound, straight from their short
// length texts: well formed, wholly below `end` (every byte such a record
// can reach lies below it), below the first 0xCC, no 0x01 after the
// marker, a value, a key above the last one. Returns the offset of the
// first record that needs the full reader, which judges it from scratch.
inline uint32_t skip_sound(const uint8_t* base, uint32_t o, uint32_t end, uint32_t first_end_mark_byte,
                           PrevKey* prev, uint32_t* records) {
  uint32_t k = 0, v = 0, key_at = 0, value_at = 0;
  while (end - o >= detail::kShortRecordReach && base[o] == kRecordMarker) {
    const uint8_t* p = base + o;
    if (!detail::read_short_length(p + 1, &k, &key_at)) break;
    const uint8_t* key = p + 1 + key_at;
    const bool value_shaped = detail::read_short_length(key + k + 1, &v, &value_at);
    if (!(value_shaped & (key[k] == 0))) break;
    const uint8_t* value = key + k + 1 + value_at;
    const uint32_t size = static_cast<uint32_t>(value + v + 1 - p);
    if (!((v != 0) & (value[v] == 0) & (o + size <= first_end_mark_byte))) break;
    if (std::memchr(p + 1, kRecordMarker, size - 1)) break;
    if (prev->key && detail::compare_texts_inline(prev->key, prev->len, key, k) >= 0) break;
    *prev = PrevKey{key, k};
    ++*records;
    o += size;
  }
  return o;
}

class Scanner {
 public:
  Scanner(RegionScan* scan, RegionProblems* problems) : scan_(scan), problems_(problems) {}

  // False once the taker has ended the scan.
  bool report(RegionFault fault, uint32_t offset, uint32_t count = 0,
              detail::RecordFault record = detail::RecordFault::none) {
    if (in_stretch_) {
      if (ends_sound_stretch(fault)) {
        in_stretch_ = false;
        scan_->sound_end = offset;
      } else if (fault != RegionFault::no_end_mark) {
        scan_->ordered = false;
      }
    }
    if (problems_ && !problems_->take(RegionProblem{fault, offset, count, record})) {
      scan_->stopped = true;
      return false;
    }
    return true;
  }

  bool in_stretch() const { return in_stretch_; }

 private:
  RegionScan* scan_;
  RegionProblems* problems_;
  bool in_stretch_ = true;
};

}  // namespace

RegionScan scan_records(const uint8_t* base, uint32_t first, uint32_t end,
                        RegionProblems* problems) {
  RegionScan scan;
  scan.first = first;
  scan.end_mark = end;
  Scanner s(&scan, problems);
  PrevKey prev;
  uint32_t o = first;
  // Where a 0xCC first stands, found in one pass: in a sound file, nowhere.
  const void* end_mark_byte = first < end ? std::memchr(base + first, kEndMark, end - first) : nullptr;
  const uint32_t first_end_mark_byte =
      end_mark_byte ? static_cast<uint32_t>(static_cast<const uint8_t*>(end_mark_byte) - base) : end;
  while (o < end) {
    // Records with nothing to report are only counted.
    o = skip_sound(base, o, end, first_end_mark_byte, &prev, &scan.records);
    if (o >= end) break;
    const uint8_t b = base[o];
    if (b == kEndMark) {
      s.report(RegionFault::stray_end_mark, o, end);
      break;
    }
    if (b != kRecordMarker) {
      const uint32_t j =
          o + static_cast<uint32_t>(detail::find_either(base + o, end - o, kRecordMarker, kEndMark));
      if (!s.report(RegionFault::stray_bytes, o, j - o)) break;
      o = j;
      continue;
    }
    DictRecord r;
    const detail::RecordFault fault = detail::read_record(base + o, base + end, &r);
    if (fault != detail::RecordFault::none) {
      const bool past_value = fault == detail::RecordFault::value_past_end;
      const bool past_key = fault == detail::RecordFault::key_past_end;
      s.report(RegionFault::unreadable_record, o,
               past_key ? r.key_len : past_value ? r.value_len : 0, fault);
      break;
    }
    ++scan.records;
    // One pass over all of the record after its marker: its length texts
    // and zeros never hold either byte, so only a hit needs the texts apart.
    // Below the first 0xCC of the records only 0x01 can be there.
    const uint8_t* body = base + o + 1;
    const bool may_hold_end_mark = o + r.size > first_end_mark_byte;
    if (may_hold_end_mark ? detail::has_either(body, r.size - 1, kRecordMarker, kEndMark)
                          : std::memchr(body, kRecordMarker, r.size - 1) != nullptr) {
      bool found = false;
      RegionFault f = unstorable(r.key, r.key_len, RegionFault::record_marker_in_key,
                                 RegionFault::end_mark_in_key, &found);
      if (found && !s.report(f, o)) break;
      f = unstorable(r.value, r.value_len, RegionFault::record_marker_in_value,
                     RegionFault::end_mark_in_value, &found);
      if (found && !s.report(f, o)) break;
    }
    if (r.value_len == 0 && !s.report(RegionFault::empty_value, o)) break;
    const auto* key = reinterpret_cast<const uint8_t*>(r.key);
    if (prev.key) {
      const int c = detail::compare_texts_inline(prev.key, prev.len, key, r.key_len);
      if (c == 0 && !s.report(RegionFault::duplicate_key, o)) break;
      if (c > 0 && !s.report(RegionFault::keys_descending, o)) break;
    }
    prev = PrevKey{key, r.key_len};
    o += r.size;
  }
  if (s.in_stretch()) scan.sound_end = o < end ? o : end;
  return scan;
}

RegionScan scan_region(const uint8_t* base, uint32_t size, RegionProblems* problems) {
  const uint32_t first = dict_first_record_offset(base, size);
  if (first == kNoOffset) {
    RegionScan none;
    if (problems && !problems->take(RegionProblem{RegionFault::no_region_marker, 0}))
      none.stopped = true;
    none.ordered = false;
    return none;
  }
  // The end mark is the last 0xCC, the marker's own one not counted.
  const size_t last = detail::find_last(base + first, size - first, kEndMark);
  const uint32_t end = last == size - first ? size : first + static_cast<uint32_t>(last);
  RegionScan scan = scan_records(base, first, end, problems);
  if (end == size) {
    scan.end_mark = kNoOffset;
    if (!scan.stopped && problems && !problems->take(RegionProblem{RegionFault::no_end_mark, size}))
      scan.stopped = true;
  }
  return scan;
}

}  // namespace wordlark
