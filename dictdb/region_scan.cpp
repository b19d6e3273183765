#include "dictdb/region_scan.h"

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
  const char* prev_key = nullptr;
  uint32_t prev_len = 0;
  uint32_t o = first;
  while (o < end) {
    const uint8_t b = base[o];
    if (b == kEndMark) {
      s.report(RegionFault::stray_end_mark, o, end);
      break;
    }
    if (b != kRecordMarker) {
      uint32_t j = o;
      while (j < end && base[j] != kRecordMarker && base[j] != kEndMark) ++j;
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
    bool found = false;
    RegionFault f = unstorable(r.key, r.key_len, RegionFault::record_marker_in_key,
                               RegionFault::end_mark_in_key, &found);
    if (found && !s.report(f, o)) break;
    f = unstorable(r.value, r.value_len, RegionFault::record_marker_in_value,
                   RegionFault::end_mark_in_value, &found);
    if (found && !s.report(f, o)) break;
    if (r.value_len == 0 && !s.report(RegionFault::empty_value, o)) break;
    if (prev_key) {
      const int c = compare_texts(prev_key, prev_len, r.key, r.key_len);
      if (c == 0 && !s.report(RegionFault::duplicate_key, o)) break;
      if (c > 0 && !s.report(RegionFault::keys_descending, o)) break;
    }
    prev_key = r.key;
    prev_len = r.key_len;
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
  uint32_t end = size;
  for (uint32_t i = size; i-- > first;) {
    if (base[i] == kEndMark) {
      end = i;
      break;
    }
  }
  RegionScan scan = scan_records(base, first, end, problems);
  if (end == size) {
    scan.end_mark = kNoOffset;
    if (!scan.stopped && problems && !problems->take(RegionProblem{RegionFault::no_end_mark, size}))
      scan.stopped = true;
  }
  return scan;
}

}  // namespace wordlark
