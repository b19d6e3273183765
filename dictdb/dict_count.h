// Counted keys: a dictionary whose values are decimal counts (which word
// followed which, and how often). Every change goes through dict_edit, as
// learning does: all or nothing, under the file's lock, shared by every
// process that has the file open.
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"
#include "dictdb/dict_order.h"

namespace wordlark {

// Counts stop here rather than wrap.
constexpr uint32_t kMostCount = 999999999;

// The count a value holds: 1 to 9 digits; 0 for anything else.
uint32_t count_of(const char* value, uint32_t len);

// Adds one to the count of `key`, or puts the key in with count 1. The
// count it has now (> 0), or -1 when the file could not be changed (it is
// then as it was). Keys holding 0x01 or 0xCC are refused (-1).
int64_t dict_count_up(DictFile* d, DictShape* shape, const char* key);

// The records of the view (a plain walk; stops at the first that is none).
uint32_t dict_record_count(const DictFile* d);

// Leaves at most `keep` records: the least counted go first (a value that
// is no count counts as 0); among equal counts those that go are spread
// over the file. The number of records taken out (0 when there were no
// more than `keep`), or -1 when the file could not be changed or is not
// sorted and well formed (it is then as it was).
int64_t dict_keep_most_counted(DictFile* d, DictShape* shape, uint32_t keep);

}  // namespace wordlark
