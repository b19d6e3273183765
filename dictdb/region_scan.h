// The one pass over a dictionary's records that says what is sound in
// them: where they begin and end, whether each is whole and storable,
// whether they stand back to back in ascending order, and every problem
// with its offset. The check, the sorted search's examination and the
// word import's merge all judge a file by it, each by its own rule.
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"
#include "dictdb/record_format.h"

namespace wordlark {

enum class RegionFault : uint8_t {
  no_region_marker,   // at 0: nothing says where records begin
  stray_bytes,        // bytes between records that are no record; count: how many
  stray_end_mark,     // a 0xCC before the end mark; count: the end mark's offset
  unreadable_record,  // record: why; count: the length that runs past the end
  record_marker_in_key,
  end_mark_in_key,
  record_marker_in_value,
  end_mark_in_value,
  empty_value,
  duplicate_key,
  keys_descending,
  no_end_mark,  // at the end of the view: no 0xCC after the records
};

struct RegionProblem {
  RegionFault fault;
  uint32_t offset;
  uint32_t count = 0;
  detail::RecordFault record = detail::RecordFault::none;
};

// Whether a problem ends the leading stretch of records that a walk and a
// binary search over 0x01 markers can both trust.
inline bool ends_sound_stretch(RegionFault f) {
  return f != RegionFault::stray_bytes && f != RegionFault::duplicate_key &&
         f != RegionFault::keys_descending && f != RegionFault::no_end_mark;
}

// Takes each problem in file order; false ends the scan there.
class RegionProblems {
 public:
  virtual bool take(const RegionProblem& problem) = 0;

 protected:
  ~RegionProblems() = default;
};

struct RegionScan {
  uint32_t first = kNoOffset;     // offset of the first record
  uint32_t end_mark = kNoOffset;  // offset of the end mark (the last 0xCC); none: no end mark
  uint32_t records = 0;           // records read whole
  // Where the leading stretch of whole records with storable texts and a
  // value ends: at the first record that is not one, a 0xCC before the end
  // mark, or the end mark.
  uint32_t sound_end = 0;
  // Within that stretch the records stand back to back, keys strictly ascending.
  bool ordered = true;
  bool stopped = false;  // the problems' taker ended the scan
};

// The records from `first` up to `end` (the end mark's offset, or the
// view's size when it has none). Reads nothing at or past `end`.
RegionScan scan_records(const uint8_t* base, uint32_t first, uint32_t end,
                        RegionProblems* problems);

// A whole view of `size` bytes: the records after the region marker, up
// to the last 0xCC.
RegionScan scan_region(const uint8_t* base, uint32_t size, RegionProblems* problems);

}  // namespace wordlark
