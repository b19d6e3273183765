/*
 * Opens and closes a set of dictionaries and keeps findings about which pairs of listed ones share
 * no records. Findings and shapes refer to dictionaries by position in the list, so closing drops
 * them along with it. A finding counts only while both view ids still match; record_apart widens
 * it and known_apart consults it.
 */
#include "dictdb/dict_set.h"

#include <cstring>
#include <new>
#include <utility>

#include "common/name_list.h"

namespace wordlark {

// The set must be new or closed, since temp is initialised afresh and the list is appended to.
// Listed files that fail to open are skipped and the result stays 1.
int dictset_open(DictSet* set, const Config& config, RecordSink* sink) {
  dict_init(&set->temp, sink);
  // The shared record's texts may lack their zero when filled carelessly;
  // such a text names no file.
  if (!field_is_text(config.tmp_db) || !dict_open_read(&set->temp, config.tmp_db)) {
    dict_release(&set->temp);
    return 0;
  }
  if (!field_is_text(config.db_list) || config.db_list[0] == '\0') return 1;
  try {
    std::string list(config.db_list, strnlen(config.db_list, sizeof(config.db_list)));
    for (const std::string& name : split_list(list.c_str(), ',')) {
      DictFile d;
      dict_init(&d, sink);
      if (dict_open_read(&d, name.c_str())) {
        try {
          // From here the list's copy is the one dictset_close unmaps and releases.
          set->list.push_back(d);
        } catch (const std::bad_alloc&) {
          dict_unmap(&d);
          dict_release(&d);
          break;
        }
      }
    }
  } catch (const std::bad_alloc&) {
  }
  try {
    set->list_shapes.resize(set->list.size());
  } catch (const std::bad_alloc&) {
    // Without shapes the dictionaries are walked.
  }
  return 1;
}

// The edit count tells apart views whose address and size stayed the same.
DictViewId dict_view_id(const DictFile& d) { return DictViewId{d.base, d.size, dict_edits(&d)}; }

namespace {

// The place of the finding about (i, j); the count of findings when none.
size_t finding_of(const DictSet& set, uint32_t i, uint32_t j) {
  size_t at = 0;
  while (at < set.shared_nothing.size() &&
         !(set.shared_nothing[at].first == i && set.shared_nothing[at].second == j))
    ++at;
  return at;
}

}  // namespace

bool known_apart(const DictSet& set, uint32_t i, uint32_t j, const std::bitset<256>& bytes) {
  if (i > j) std::swap(i, j);
  if (i == j || j >= set.list.size()) return false;
  const size_t at = finding_of(set, i, j);
  if (at == set.shared_nothing.size()) return false;
  const SharedNothing& f = set.shared_nothing[at];
  // The finding must cover every byte asked about: with {a, b, c} recorded, {a, b} is known, but
  // {a, d} leaves d over and is not.
  return f.first_view == dict_view_id(set.list[i]) && f.second_view == dict_view_id(set.list[j]) &&
         (bytes & ~f.first_bytes).none();
}

void record_apart(DictSet* set, uint32_t i, uint32_t j, const std::bitset<256>& bytes) {
  if (i > j) std::swap(i, j);
  if (i == j || j >= set->list.size()) return;
  const DictViewId vi = dict_view_id(set->list[i]), vj = dict_view_id(set->list[j]);
  const size_t at = finding_of(*set, i, j);
  if (at == set->shared_nothing.size()) {
    try {
      set->shared_nothing.push_back(SharedNothing{i, j, vi, vj, {}});
    } catch (const std::bad_alloc&) {
      return;  // found again next time
    }
  }
  SharedNothing* f = &set->shared_nothing[at];
  // Bytes gathered in an earlier view prove nothing about this one, so they go before the new ones
  // are added.
  if (!(f->first_view == vi) || !(f->second_view == vj)) {
    f->first_view = vi;
    f->second_view = vj;
    f->first_bytes.reset();
  }
  f->first_bytes |= bytes;
}

// The emptied entries stay, and record_apart fills them again.
void forget_findings(DictSet* set, uint32_t i) {
  for (SharedNothing& f : set->shared_nothing)
    if (f.first == i || f.second == i) f.first_bytes.reset();
}

void dictset_close(DictSet* set) {
  for (DictFile& d : set->list) {
    dict_unmap(&d);
    dict_release(&d);
  }
  set->list.clear();
  set->list_shapes.clear();
  set->shared_nothing.clear();
  set->temp_shape = DictShape{};
  dict_unmap(&set->temp);
  dict_release(&set->temp);
}

}  // namespace wordlark
