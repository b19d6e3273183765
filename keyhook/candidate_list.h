// The candidates for the word being typed: records of the process's
// dictionaries whose key begins with it, recently used ones first.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "common/hook_data.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_set.h"
#include "keyhook/composition.h"
#include "keyhook/recent_list.h"

namespace wordlark {

// A record as it was found at gathering time. The spans lie inside the
// view the record came from, so reading them never leaves that view even
// when another process moves the file's bytes meanwhile. Valid as long as
// a DictRecord of that view is (dict_file.h lists the calls that end it).
struct Candidate {
  const uint8_t* record;  // the 0x01 marker
  uint32_t key_len;
  uint32_t value_len;
  uint32_t value_offset;  // from the marker; the texts are kept as offsets
  uint8_t key_offset;     // so that a long list stays small

  const char* key() const { return reinterpret_cast<const char*>(record) + key_offset; }
  const char* value() const { return reinterpret_cast<const char*>(record) + value_offset; }
};

// A stretch of the list from one dictionary; sorted: its keys ascend
// strictly (it came from a sorted dictionary by search).
struct CandidateStretch {
  uint32_t begin, end;
  bool sorted;
  int32_t source = -1;  // index of the listed dictionary it came from; -1: another
};

class CandidateList : public RecordSink {
 public:
  std::vector<Candidate> items;  // display order
  // A page is what the popups show: the shared arrays' rows.
  static constexpr uint32_t page_size = kPageSize;
  uint32_t current_index = 0;
  bool out_of_memory = false;  // the array could not grow during the last gathering
  // The text every candidate was last matched against, and under which rule.
  std::string matched;
  bool matched_case = false;
  // The list in stretches, front to back, as gathering left them: a sorted
  // one is narrowed by search instead of key by key. Empty: no stretch is
  // known, every key is looked at.
  std::vector<CandidateStretch> stretches;

  void clear() override;
  int add(const DictRecord& record) override;  // appends; always 1 (0 only when out of memory)

  uint32_t count() const { return static_cast<uint32_t>(items.size()); }
  bool empty() const { return items.empty(); }
  uint32_t page_start() const { return page_size * (current_index / page_size); }
  uint32_t page_end() const;
  const Candidate* current() const;
};

// Fills the list afresh: temp first, then the list dictionaries in order,
// each in file order, then ordered by the recent list (stable among equals).
void gather_candidates(CandidateList& list, DictSet& dicts, const Composition& comp,
                       const RecentList* recent, bool case_sensitive);
// Drops candidates whose key no longer begins with the composition,
// keeping the others' order.
void narrow_candidates(CandidateList& list, const Composition& comp, bool case_sensitive);
// Recently used keys first, the most recent first; the rest in their order.
// The stretches follow the reordered list: the recent ones come first as a
// stretch of no order, the others keep theirs.
void order_by_recency(CandidateList& list, const RecentList* recent,
                      std::vector<CandidateStretch>& stretches);
// The candidates at these places (each once) come first, in this order; the
// rest keep theirs. The stretches follow, the front as a stretch of no order.
void move_to_front(CandidateList& list, const std::vector<uint32_t>& picked,
                   std::vector<CandidateStretch>& stretches);

// Leaves out every candidate whose key and value equal an earlier one's
// (a learnt word that a listed dictionary has too); the first keeps its
// place. The stretches follow the shortened list.
void drop_repeated_candidates(CandidateList& list, std::vector<CandidateStretch>& stretches);
// The same, passing over sorted stretches of two listed dictionaries of
// `set` known to share nothing among keys beginning with `first_bytes` (all
// the stretches' keys begin with one of them). With `learn`, a pair of such
// stretches found to share nothing is recorded so; only a gathering of a
// one-byte prefix holds every key of a first byte, so only it may learn.
void drop_repeated_candidates(CandidateList& list, std::vector<CandidateStretch>& stretches,
                              DictSet& set, const std::bitset<256>& first_bytes, bool learn);

int page_back(CandidateList& list);
int page_forward(CandidateList& list);
int step_back(CandidateList& list);
int step_forward(CandidateList& list);
// Deletes the current candidate from the temporary dictionary; 0 when it
// is not a record of that dictionary or the file could not be changed.
// Either way the list's records are then of no use: the deletion may have
// mapped the view again, the failed one too.
int delete_current_candidate(CandidateList& list, DictSet& dicts);

}  // namespace wordlark
