// Finding what is wrong with a dictionary file, and mending it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictdb/dict_file.h"

namespace wordlark {

struct DictProblem {
  uint32_t offset;
  std::string what;
};

// Every problem of the records of a view of `size` bytes, in file order,
// walking byte by byte and never past `size`; *records counts the records
// read. Empty: the dictionary is well-formed (every record whole, no text
// holding 0x01 or 0xCC, no value empty, keys strictly ascending, an end mark
// after the last record).
std::vector<DictProblem> dict_check_view(const uint8_t* base, uint32_t size, uint32_t* records);

// The first problem of an open dictionary as one line ("offset N: what"),
// empty when it has none.
std::string dict_first_problem(const DictFile* d);

struct DictRepair {
  uint32_t kept = 0;           // whole records the mended file holds
  uint32_t dropped = 0;        // records left out: an empty value, 0x01 or 0xCC in a text
  uint32_t duplicates = 0;     // records left out: a key met before
  uint32_t skipped_bytes = 0;  // bytes that were no record at all
};

// Mends an open dictionary in place through the edit path (journal, lock,
// edit count): keeps every whole record with storable texts and a value,
// the first of each key, in ascending order of key, then the end mark. 1
// mended, 0 nothing was wrong, -1 it could not be written (the file is as
// it was).
int dict_repair(DictFile* d, DictRepair* report);

}  // namespace wordlark
