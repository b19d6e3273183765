// The per-process set of dictionaries of the hook library: the temporary
// dictionary (learnt words) and the db_list dictionaries in list order.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "common/config.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_order.h"

namespace wordlark {

// The view of a dictionary a finding was made in.
struct DictViewId {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  uint32_t edits = 0;
  bool operator==(const DictViewId& o) const {
    return base == o.base && size == o.size && edits == o.edits;
  }
};
DictViewId dict_view_id(const DictFile& d);

// Found while gathering: listed dictionaries `first` and `second` (first <
// second) share no record among the keys that begin with any byte of
// `first_bytes`, as long as both are still the views of the finding.
struct SharedNothing {
  uint32_t first = 0, second = 0;
  DictViewId first_view, second_view;
  std::bitset<256> first_bytes;
};

struct DictSet {
  DictFile temp{};
  std::vector<DictFile> list;  // the db_list files that could be opened
  // What is known about each view's order, for searching instead of walking.
  DictShape temp_shape;
  std::vector<DictShape> list_shapes;  // one per entry of list
  std::vector<SharedNothing> shared_nothing;
};

// Whether listed dictionaries i and j are known to share no record among
// keys beginning with any of `bytes`.
bool known_apart(const DictSet& set, uint32_t i, uint32_t j, const std::bitset<256>& bytes);
// Records that they share none there (for their views now); forgets what
// was known of them in other views.
void record_apart(DictSet* set, uint32_t i, uint32_t j, const std::bitset<256>& bytes);
// Forgets everything found out about listed dictionary i (its view changed).
void forget_findings(DictSet* set, uint32_t i);

// Opens temp from config.tmp_db, then every db_list file that opens.
// 1 when the temporary dictionary is open; 0 (and nothing else opened) when not.
int dictset_open(DictSet* set, const Config& config, RecordSink* sink);

// Unmaps and releases every dictionary; harmless on a closed set.
void dictset_close(DictSet* set);

}  // namespace wordlark
