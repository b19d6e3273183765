// A faster path to the records of a prefix in a dictionary that is sorted:
// binary searches over byte offsets instead of a walk through every record.
// It gives exactly the records, in the order, that dict_enumerate gives;
// any dictionary it cannot be sure of takes the plain walk.
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"
#include "dictdb/dict_query.h"

namespace wordlark {

// What one full pass over a view found out; valid for that view only.
struct DictShape {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  uint32_t first = 0;     // offset of the first record
  uint32_t end_mark = 0;  // offset of the end mark
  uint32_t edits = 0;     // the dictionary's edit count when examined
  bool searchable = false;
};

// Examines the view when the shape is not of it (another view, or the file
// edited since). Searchable: every record
// well-formed and back to back up to the end mark in the view's last byte,
// keys strictly ascending, no value empty, no 0x01 inside any text.
const DictShape& dict_examine(const DictFile* d, DictShape* shape);

// dict_enumerate, by binary search when the dictionary is searchable and
// the predicate is prefix_match_case or prefix_match_nocase.
uint32_t dict_enumerate_sorted(const DictFile* d, DictShape* shape, const char* prefix,
                               RecordSink* sink, PrefixPredicate predicate);

// dict_insert, the place found by binary search when the dictionary is
// searchable; the shape then follows the edit, so that the next search
// needs no examination.
InsertResult dict_insert_sorted(DictFile* d, DictShape* shape, const char* key, const char* value);

}  // namespace wordlark
