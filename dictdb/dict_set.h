// The per-process set of dictionaries of the hook library: the temporary
// dictionary (learnt words) and the db_list dictionaries in list order.
#pragma once

#include <string>
#include <vector>

#include "common/config.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_order.h"

namespace wordlark {

struct DictSet {
  DictFile temp{};
  std::vector<DictFile> list;  // the db_list files that could be opened
  // What is known about each view's order, for searching instead of walking.
  DictShape temp_shape;
  std::vector<DictShape> list_shapes;  // one per entry of list
};

// Splits a list at `separator`; runs of separators count as one and leading
// ones are passed over; a separator at the very end gives one empty name.
std::vector<std::string> split_list(const char* text, char separator);

// Opens temp from config.tmp_db, then every db_list file that opens.
// 1 when the temporary dictionary is open; 0 (and nothing else opened) when not.
int dictset_open(DictSet* set, const Config& config, RecordSink* sink);

// Unmaps and releases every dictionary; harmless on a closed set.
void dictset_close(DictSet* set);

}  // namespace wordlark
