#include "keyhook/candidate_list.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"

namespace wordlark {
namespace {

inline uint8_t fold(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c | 0x20) : c;
}

// The prefix predicate over a key of known length.
bool key_begins_with(const char* key, uint32_t key_len, const Composition& comp,
                     bool case_sensitive) {
  const uint32_t n = comp.length();
  if (key_len < n) return false;
  if (case_sensitive) return std::memcmp(key, comp.c_str(), n) == 0;
  const auto* k = reinterpret_cast<const uint8_t*>(key);
  const auto* c = reinterpret_cast<const uint8_t*>(comp.c_str());
  for (uint32_t i = 0; i < n; ++i)
    if (fold(k[i]) != fold(c[i])) return false;
  return true;
}

}  // namespace

void CandidateList::clear() {
  // A long list's memory goes back once it is over: a hooked process keeps
  // only the room a short one needs.
  if (items.capacity() > 4 * 1024) std::vector<Candidate>().swap(items);
  items.clear();
  current_index = 0;
  out_of_memory = false;
  try {
    items.reserve(1024);
  } catch (const std::bad_alloc&) {
  }
}

int CandidateList::add(const DictRecord& r) {
  try {
    items.push_back({r.at, r.key_len, r.value_len,
                     static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(r.value) - r.at),
                     static_cast<uint8_t>(reinterpret_cast<const uint8_t*>(r.key) - r.at)});
    return 1;
  } catch (const std::bad_alloc&) {
    out_of_memory = true;  // gathering stops with what it has
    return 0;
  }
}

uint32_t CandidateList::page_end() const {
  const uint32_t end = page_start() + page_size;
  return end < count() ? end : count();
}

const Candidate* CandidateList::current() const {
  return current_index < items.size() ? &items[current_index] : nullptr;
}

void gather_candidates(CandidateList& list, DictSet& dicts, const Composition& comp,
                       const RecentList* recent, bool case_sensitive) {
  list.clear();
  const PrefixPredicate predicate = case_sensitive ? prefix_match_case : prefix_match_nocase;
  // A dictionary that is not open yields nothing. Sorted ones are searched
  // rather than walked, with the same records in the same order.
  dict_enumerate_sorted(&dicts.temp, &dicts.temp_shape, comp.c_str(), &list, predicate);
  for (size_t i = 0; i < dicts.list.size(); ++i) {
    if (list.out_of_memory) return;
    const DictFile& d = dicts.list[i];
    if (i < dicts.list_shapes.size())
      dict_enumerate_sorted(&d, &dicts.list_shapes[i], comp.c_str(), &list, predicate);
    else
      dict_enumerate(&d, comp.c_str(), &list, predicate);
  }
  if (list.out_of_memory) return;
  order_by_recency(list, recent);
}

void narrow_candidates(CandidateList& list, const Composition& comp, bool case_sensitive) {
  auto keep_end = std::remove_if(list.items.begin(), list.items.end(), [&](const Candidate& c) {
    return !key_begins_with(c.key(), c.key_len, comp, case_sensitive);
  });
  list.items.erase(keep_end, list.items.end());
  list.current_index = 0;
}

void order_by_recency(CandidateList& list, const RecentList* recent) {
  if (!recent || recent->words.empty() || list.items.size() < 2) return;

  // Each candidate's recent position is looked up once, in a table of the
  // recent words made for this ordering; most keys are turned away by
  // their length before any hashing.
  std::bitset<256> lengths;
  bool long_words = false;
  std::unordered_map<std::string_view, int32_t> positions;
  positions.reserve(recent->words.size() * 2);
  for (size_t i = 0; i < recent->words.size(); ++i) {
    const std::string& w = recent->words[i];
    if (w.size() < 256)
      lengths.set(w.size());
    else
      long_words = true;
    positions[std::string_view(w)] = static_cast<int32_t>(i);
  }
  struct Ranked {
    int32_t position;
    uint32_t index;
  };
  std::vector<Ranked> ranked;
  for (uint32_t i = 0; i < list.items.size(); ++i) {
    const Candidate& c = list.items[i];
    if (c.key_len < 256 ? !lengths.test(c.key_len) : !long_words) continue;
    const auto it = positions.find(std::string_view(c.key(), c.key_len));
    if (it != positions.end()) ranked.push_back({it->second, i});
  }
  if (ranked.empty()) return;

  // The most recent first; equal positions (the same key twice) keep their order.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Ranked& a, const Ranked& b) { return a.position > b.position; });
  // In place, so that a long list is never held twice: the others move up
  // to the end keeping their order, then the recent ones fill the front.
  std::vector<Candidate> front;
  front.reserve(ranked.size());
  for (const Ranked& r : ranked) front.push_back(list.items[r.index]);
  std::vector<uint32_t> taken;
  taken.reserve(ranked.size());
  for (const Ranked& r : ranked) taken.push_back(r.index);
  std::sort(taken.begin(), taken.end());
  size_t write = list.items.size();
  size_t next_taken = taken.size();
  for (size_t i = list.items.size(); i-- > 0;) {
    if (next_taken > 0 && taken[next_taken - 1] == i) {
      --next_taken;
      continue;
    }
    list.items[--write] = list.items[i];
  }
  std::copy(front.begin(), front.end(), list.items.begin());
}

int page_back(CandidateList& list) {
  if (list.current_index < list.page_size) return 0;
  list.current_index -= list.page_size;
  return 1;
}

int page_forward(CandidateList& list) {
  const uint32_t i = list.current_index;
  const uint32_t count = list.count();
  if (i + list.page_size < count) {
    list.current_index = i + list.page_size;
    return 1;
  }
  const uint32_t next_page = list.page_size * (i / list.page_size + 1);
  if (next_page < count) {
    list.current_index = next_page;
    return 1;
  }
  return 0;
}

int step_back(CandidateList& list) {
  if (list.current_index < 1) return 0;
  --list.current_index;
  return 1;
}

int step_forward(CandidateList& list) {
  if (list.current_index + 1 >= list.count()) return 0;
  ++list.current_index;
  return 1;
}

int delete_current_candidate(CandidateList& list, DictSet& dicts) {
  const Candidate* c = list.current();
  if (!c) return 0;
  return dict_delete(&dicts.temp, c->record);
}

}  // namespace wordlark
