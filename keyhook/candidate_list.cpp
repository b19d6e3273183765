#include "keyhook/candidate_list.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/ascii.h"
#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"

namespace wordlark {
namespace {

constexpr uint8_t fold(uint8_t c) { return ascii_lower(c); }

}  // namespace

void CandidateList::clear() {
  // The list's memory is kept for the next word: fresh pages cost more
  // than filling them (about 1 ms for a first letter's 30 000 candidates
  // under Wine). Only an unusually long list's goes back, so that a hooked
  // process holds at most about a megabyte for it.
  constexpr size_t kKeptBytes = size_t{1} << 20;
  if (items.capacity() > kKeptBytes / sizeof(Candidate)) std::vector<Candidate>().swap(items);
  items.clear();
  current_index = 0;
  out_of_memory = false;
  matched.clear();
  stretches.clear();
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
  // rather than walked, with the same records in the same order; their
  // stretch of the list is then in key order too.
  std::vector<CandidateStretch> stretches;
  // Views that another process's edit has moved are mapped again first;
  // nothing found out about the old view holds for the new one.
  dict_refresh(&dicts.temp);
  for (size_t i = 0; i < dicts.list.size(); ++i) {
    if (!dict_refresh(&dicts.list[i])) continue;
    forget_findings(&dicts, static_cast<uint32_t>(i));
    if (i < dicts.list_shapes.size()) dicts.list_shapes[i] = DictShape{};
  }
  int32_t source = -1;
  auto from = [&](const DictFile& d, DictShape* shape) {
    const uint32_t begin = list.count();
    if (shape)
      dict_enumerate_sorted(&d, shape, comp.c_str(), &list, predicate);
    else
      dict_enumerate(&d, comp.c_str(), &list, predicate);
    const bool sorted = shape && shape->searchable && shape->base == d.base && shape->size == d.size;
    if (list.count() > begin) stretches.push_back({begin, list.count(), sorted, source});
  };
  from(dicts.temp, &dicts.temp_shape);
  for (size_t i = 0; i < dicts.list.size(); ++i) {
    if (list.out_of_memory) return;
    source = static_cast<int32_t>(i);
    from(dicts.list[i], i < dicts.list_shapes.size() ? &dicts.list_shapes[i] : nullptr);
  }
  if (list.out_of_memory) return;
  // The first bytes a sorted stretch's keys can begin with: the prefix's
  // own, and its other case when case is folded (as the search folds it).
  std::bitset<256> first_bytes;
  if (!comp.empty()) {
    const uint8_t c = static_cast<uint8_t>(comp.text[0]);
    first_bytes.set(c);
    const bool letter = is_ascii_letter(c);
    if (!case_sensitive && letter) first_bytes.set(c ^ 0x20);
  }
  drop_repeated_candidates(list, stretches, dicts, first_bytes, comp.length() == 1);
  order_by_recency(list, recent, stretches);
  list.stretches.swap(stretches);
  list.matched.assign(comp.text);
  list.matched_case = case_sensitive;
}

namespace {

bool same_candidate(const Candidate& a, const Candidate& b) {
  return a.key_len == b.key_len && a.value_len == b.value_len &&
         std::memcmp(a.key(), b.key(), a.key_len) == 0 &&
         std::memcmp(a.value(), b.value(), a.value_len) == 0;
}

int compare_keys(const Candidate& a, const Candidate& b) {
  return compare_texts(a.key(), a.key_len, b.key(), b.key_len);
}

// The place in a sorted stretch of the only record that can equal c: its
// keys ascend strictly.
const Candidate* sorted_find(const std::vector<Candidate>& items, const CandidateStretch& stretch,
                             const Candidate& c) {
  const auto first = items.begin() + stretch.begin;
  const auto last = items.begin() + stretch.end;
  const auto it = std::lower_bound(first, last, c, [](const Candidate& x, const Candidate& y) {
    return compare_keys(x, y) < 0;
  });
  return it != last && same_candidate(*it, c) ? &*it : nullptr;
}

uint32_t log2_ceil(uint32_t n) {
  uint32_t bits = 1;
  while (bits < 32 && (1u << bits) < n) ++bits;
  return bits;
}

// Marks what the later sorted stretch repeats of the earlier one: the few
// of a small one are searched for in the other, two large ones are walked
// side by side. True when the later one repeats any of the earlier one.
bool mark_sorted_repeats(const std::vector<Candidate>& items, const CandidateStretch& earlier,
                         const CandidateStretch& later, std::vector<bool>& repeated) {
  const uint32_t ne = earlier.end - earlier.begin;
  const uint32_t nl = later.end - later.begin;
  if (ne == 0 || nl == 0) return false;
  // Stretches whose key ranges do not meet share nothing.
  if (compare_keys(items[earlier.end - 1], items[later.begin]) < 0 ||
      compare_keys(items[later.end - 1], items[earlier.begin]) < 0)
    return false;
  bool met = false;
  const uint64_t walk = uint64_t{ne} + nl;
  if (uint64_t{ne} * log2_ceil(nl) < walk) {
    for (uint32_t i = earlier.begin; i < earlier.end; ++i)
      if (const Candidate* hit = sorted_find(items, later, items[i])) {
        repeated[static_cast<size_t>(hit - items.data())] = true;
        met = true;
      }
    return met;
  }
  if (uint64_t{nl} * log2_ceil(ne) < walk) {
    for (uint32_t j = later.begin; j < later.end; ++j)
      if (sorted_find(items, earlier, items[j])) repeated[j] = met = true;
    return met;
  }
  uint32_t i = earlier.begin, j = later.begin;
  while (i < earlier.end && j < later.end) {
    const int c = compare_keys(items[i], items[j]);
    if (c < 0) {
      ++i;
    } else if (c > 0) {
      ++j;
    } else {
      if (same_candidate(items[i], items[j])) repeated[j] = met = true;
      ++i;
      ++j;
    }
  }
  return met;
}

struct CandidateTextHash {
  const std::vector<Candidate>* items;
  size_t operator()(uint32_t i) const {
    const Candidate& c = (*items)[i];
    return std::hash<std::string_view>()(std::string_view(c.key(), c.key_len)) ^ c.value_len;
  }
};
struct CandidateTextEqual {
  const std::vector<Candidate>* items;
  bool operator()(uint32_t a, uint32_t b) const { return same_candidate((*items)[a], (*items)[b]); }
};

void drop_repeats(CandidateList& list, std::vector<CandidateStretch>& stretches, DictSet* set,
                  const std::bitset<256>& first_bytes, bool learn) {
  // One sorted stretch cannot repeat itself: nothing to look at.
  if (stretches.empty() || (stretches.size() == 1 && stretches[0].sorted)) return;
  std::vector<Candidate>& items = list.items;
  for (CandidateStretch& stretch : stretches) {
    stretch.end = std::min<uint32_t>(stretch.end, list.count());
    stretch.begin = std::min(stretch.begin, stretch.end);
  }
  std::vector<bool> repeated(items.size(), false);
  // Sorted stretches against each other by their order, but for two
  // dictionaries already found to share nothing here.
  const bool memo = set && first_bytes.any();
  bool marked = false;
  for (size_t s = 0; s < stretches.size(); ++s) {
    if (!stretches[s].sorted) continue;
    for (size_t e = 0; e < s; ++e) {
      if (!stretches[e].sorted) continue;
      const int32_t a = stretches[e].source, b = stretches[s].source;
      const bool listed = memo && a >= 0 && b >= 0;
      if (listed && known_apart(*set, static_cast<uint32_t>(a), static_cast<uint32_t>(b), first_bytes))
        continue;
      const bool met = mark_sorted_repeats(items, stretches[e], stretches[s], repeated);
      marked = marked || met;
      if (listed && learn && !met)
        record_apart(set, static_cast<uint32_t>(a), static_cast<uint32_t>(b), first_bytes);
    }
  }
  // Sorted stretches that repeat nothing of each other leave all as it is.
  bool all_sorted = true;
  for (const CandidateStretch& stretch : stretches) all_sorted = all_sorted && stretch.sorted;
  if (all_sorted && !marked) return;
  // The candidates of the other stretches go into a table as they come;
  // each is looked up in the sorted stretches before it.
  std::unordered_set<uint32_t, CandidateTextHash, CandidateTextEqual> unsorted(
      0, CandidateTextHash{&items}, CandidateTextEqual{&items});
  for (size_t s = 0; s < stretches.size(); ++s) {
    const CandidateStretch& stretch = stretches[s];
    for (uint32_t i = stretch.begin; i < stretch.end; ++i) {
      if (repeated[i]) continue;
      if (!unsorted.empty() && unsorted.count(i)) {
        repeated[i] = true;
        continue;
      }
      if (stretch.sorted) continue;
      bool seen = false;
      for (size_t e = 0; e < s && !seen; ++e)
        if (stretches[e].sorted) seen = sorted_find(items, stretches[e], items[i]) != nullptr;
      if (seen)
        repeated[i] = true;
      else
        unsorted.insert(i);
    }
  }
  // Compact in place; each stretch shrinks by what it lost.
  uint32_t kept = 0;
  for (CandidateStretch& stretch : stretches) {
    const uint32_t begin = kept;
    for (uint32_t i = stretch.begin; i < stretch.end; ++i)
      if (!repeated[i]) items[kept++] = items[i];
    stretch.begin = begin;
    stretch.end = kept;
  }
  items.resize(kept);
}

}  // namespace

void drop_repeated_candidates(CandidateList& list, std::vector<CandidateStretch>& stretches) {
  drop_repeats(list, stretches, nullptr, {}, false);
}

void drop_repeated_candidates(CandidateList& list, std::vector<CandidateStretch>& stretches,
                              DictSet& set, const std::bitset<256>& first_bytes, bool learn) {
  drop_repeats(list, stretches, &set, first_bytes, learn);
}

namespace {

// Whether the stretches lie end to end over the whole list.
bool tile_the_list(const std::vector<CandidateStretch>& stretches, uint32_t count) {
  uint32_t at = 0;
  for (const CandidateStretch& s : stretches) {
    if (s.begin != at || s.end < s.begin) return false;
    at = s.end;
  }
  return at == count;
}

bool matches_from(const Candidate& c, const uint8_t* want, uint32_t from, uint32_t n,
                  bool case_sensitive) {
  if (c.key_len < n) return false;
  const auto* k = reinterpret_cast<const uint8_t*>(c.key());
  for (uint32_t j = from; j < n; ++j)
    if (case_sensitive ? k[j] != want[j] : fold(k[j]) != fold(want[j])) return false;
  return true;
}

struct Run {
  uint32_t begin, end;
};

// Of the keys of a sorted run that share their first j bytes, those with
// byte x next: a run of their own, since the shorter key comes first and
// the rest follow in the order of that byte.
Run with_byte_at(const std::vector<Candidate>& items, Run run, uint32_t j, uint8_t x) {
  const auto first = items.begin() + run.begin;
  const auto last = items.begin() + run.end;
  const auto byte = [j](const Candidate& c) { return static_cast<uint8_t>(c.key()[j]); };
  const auto lo = std::lower_bound(first, last, x, [&](const Candidate& c, uint8_t b) {
    return c.key_len <= j || byte(c) < b;
  });
  const auto hi = std::lower_bound(lo, last, x, [&](const Candidate& c, uint8_t b) {
    return c.key_len <= j || byte(c) <= b;
  });
  return {static_cast<uint32_t>(lo - items.begin()), static_cast<uint32_t>(hi - items.begin())};
}

// Past this many runs of one stretch (keys in many mixes of case) each key
// is looked at instead: the searches would cost more than the look.
constexpr size_t kMostRuns = 64;

// The runs of a sorted stretch whose keys begin with want[0, j) under the
// rule, in their order: the stretch is split byte by byte, into at most
// two runs per run under folding (the byte in either case). Gives j: n, or
// where it stopped because the runs grew too many; from there each key of
// the runs is to be looked at.
uint32_t sorted_matches(const std::vector<Candidate>& items, Run stretch, const uint8_t* want,
                        uint32_t n, bool case_sensitive, std::vector<Run>& runs,
                        std::vector<Run>& scratch) {
  runs.assign(1, stretch);
  for (uint32_t j = 0; j < n; ++j) {
    if (runs.empty() || runs.size() > kMostRuns) return j;
    uint8_t bytes[2] = {want[j], want[j]};
    uint32_t kinds = 1;
    const uint8_t small = fold(want[j]);
    if (!case_sensitive && small >= 'a' && small <= 'z') {
      bytes[0] = static_cast<uint8_t>(small & ~0x20);  // capitals sort first
      bytes[1] = small;
      kinds = 2;
    }
    scratch.clear();
    for (const Run& r : runs)
      for (uint32_t k = 0; k < kinds; ++k) {
        const Run sub = with_byte_at(items, r, j, bytes[k]);
        if (sub.end > sub.begin) scratch.push_back(sub);
      }
    runs.swap(scratch);
  }
  return n;
}

}  // namespace

void narrow_candidates(CandidateList& list, const Composition& comp, bool case_sensitive) {
  // Every candidate already begins with the text the list was last matched
  // against (under the same rule): only the bytes typed since need looking at.
  const uint32_t n = comp.length();
  uint32_t from = 0;
  if (list.matched_case == case_sensitive && list.matched.size() <= n &&
      std::memcmp(list.matched.data(), comp.c_str(), list.matched.size()) == 0)
    from = static_cast<uint32_t>(list.matched.size());
  const auto* want = reinterpret_cast<const uint8_t*>(comp.c_str());
  std::vector<Candidate>& items = list.items;
  if (!tile_the_list(list.stretches, list.count())) list.stretches.assign(1, {0, list.count(), false});
  // Each stretch moves up to follow the one before. A sorted one is
  // searched: with 30 000 candidates of a first letter, looking at every
  // key was most of a further letter's cost. All memory is taken before
  // the first candidate moves, so that running out of it leaves the list
  // as it was.
  std::vector<Run> runs, scratch;
  runs.reserve(2 * kMostRuns + 2);
  scratch.reserve(2 * kMostRuns + 2);
  std::vector<CandidateStretch> narrowed;
  narrowed.reserve(list.stretches.size());
  list.matched.reserve(comp.text.size());
  uint32_t kept = 0;
  for (const CandidateStretch& s : list.stretches) {
    const uint32_t begin = kept;
    if (s.sorted) {
      const uint32_t j = sorted_matches(items, {s.begin, s.end}, want, n, case_sensitive, runs, scratch);
      for (const Run& r : runs) {
        if (j == n) {
          std::copy(items.begin() + r.begin, items.begin() + r.end, items.begin() + kept);
          kept += r.end - r.begin;
          continue;
        }
        for (uint32_t i = r.begin; i < r.end; ++i)
          if (matches_from(items[i], want, j, n, case_sensitive)) items[kept++] = items[i];
      }
    } else {
      for (uint32_t i = s.begin; i < s.end; ++i)
        if (matches_from(items[i], want, from, n, case_sensitive)) items[kept++] = items[i];
    }
    if (kept > begin) narrowed.push_back({begin, kept, s.sorted, s.source});
  }
  items.resize(kept);
  list.stretches.swap(narrowed);
  list.current_index = 0;
  list.matched.assign(comp.text);
  list.matched_case = case_sensitive;
}

namespace {

// A candidate found in the recent list: its place there and in the list.
struct Ranked {
  int32_t position;
  uint32_t index;
};

// The recent words by text, made at the first stretch that needs it; most
// keys are turned away by their length before any hashing.
class RecentTable {
 public:
  explicit RecentTable(const RecentList& recent) : recent_(recent) {}

  // The key's place in the recent list; -1 when it is not there.
  int32_t position_of(const Candidate& c) {
    if (!made_) make();
    if (c.key_len < 256 ? !lengths_.test(c.key_len) : !long_words_) return -1;
    const auto it = positions_.find(std::string_view(c.key(), c.key_len));
    return it == positions_.end() ? -1 : it->second;
  }

 private:
  void make() {
    positions_.reserve(recent_.words.size() * 2);
    for (size_t i = 0; i < recent_.words.size(); ++i) {
      const std::string& w = recent_.words[i];
      if (w.size() < 256)
        lengths_.set(w.size());
      else
        long_words_ = true;
      positions_[std::string_view(w)] = static_cast<int32_t>(i);
    }
    made_ = true;
  }

  const RecentList& recent_;
  std::bitset<256> lengths_;
  bool long_words_ = false;
  std::unordered_map<std::string_view, int32_t> positions_;
  bool made_ = false;
};

// A stretch from a sorted dictionary: each recent word is searched for,
// none that lies outside the stretch's first and last keys.
void rank_sorted_stretch(const CandidateList& list, uint32_t begin, uint32_t end,
                         const RecentList& recent, std::vector<Ranked>& ranked) {
  const auto first = list.items.begin() + begin;
  const auto last = list.items.begin() + end;
  const Candidate& lowest = *first;
  const Candidate& highest = *(last - 1);
  for (size_t i = 0; i < recent.words.size(); ++i) {
    const std::string& w = recent.words[i];
    const uint32_t wl = static_cast<uint32_t>(w.size());
    if (compare_texts(w.data(), wl, lowest.key(), lowest.key_len) < 0 ||
        compare_texts(w.data(), wl, highest.key(), highest.key_len) > 0)
      continue;
    const auto it = std::lower_bound(first, last, w, [wl](const Candidate& c, const std::string& x) {
      return compare_texts(c.key(), c.key_len, x.data(), wl) < 0;
    });
    if (it != last && compare_texts(it->key(), it->key_len, w.data(), wl) == 0)
      ranked.push_back({static_cast<int32_t>(i), static_cast<uint32_t>(it - list.items.begin())});
  }
}

// Any other stretch: each key is looked up in the table.
void rank_unsorted_stretch(const CandidateList& list, uint32_t begin, uint32_t end,
                           RecentTable& table, std::vector<Ranked>& ranked) {
  for (uint32_t i = begin; i < end; ++i) {
    const int32_t position = table.position_of(list.items[i]);
    if (position >= 0) ranked.push_back({position, i});
  }
}

// Each candidate's recent position, found once.
std::vector<Ranked> rank_by_recent_list(const CandidateList& list, const RecentList& recent,
                                        const std::vector<CandidateStretch>& stretches) {
  std::vector<Ranked> ranked;
  RecentTable table(recent);
  for (const CandidateStretch& stretch : stretches) {
    const uint32_t end = std::min<uint32_t>(stretch.end, list.count());
    if (stretch.begin >= end) continue;
    if (stretch.sorted)
      rank_sorted_stretch(list, stretch.begin, end, recent, ranked);
    else
      rank_unsorted_stretch(list, stretch.begin, end, table, ranked);
  }
  return ranked;
}

// The places of the ranked candidates, the most recent first; equal
// positions (the same key twice) keep the list's order.
std::vector<uint32_t> most_recent_first(std::vector<Ranked> ranked) {
  std::sort(ranked.begin(), ranked.end(),
            [](const Ranked& a, const Ranked& b) { return a.index < b.index; });
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Ranked& a, const Ranked& b) { return a.position > b.position; });
  std::vector<uint32_t> picked;
  picked.reserve(ranked.size());
  for (const Ranked& r : ranked) picked.push_back(r.index);
  return picked;
}

}  // namespace

void order_by_recency(CandidateList& list, const RecentList* recent,
                      std::vector<CandidateStretch>& stretches) {
  if (!recent || recent->words.empty() || list.items.size() < 2) return;
  std::vector<Ranked> ranked = rank_by_recent_list(list, *recent, stretches);
  if (ranked.empty()) return;
  move_to_front(list, most_recent_first(std::move(ranked)), stretches);
}

void move_to_front(CandidateList& list, const std::vector<uint32_t>& picked,
                   std::vector<CandidateStretch>& stretches) {
  if (picked.empty()) return;
  // In place, so that a long list is never held twice: the others move up
  // to the end keeping their order, then the picked ones fill the front.
  std::vector<Candidate> front;
  front.reserve(picked.size());
  for (uint32_t i : picked) front.push_back(list.items[i]);
  std::vector<uint32_t> taken(picked);
  std::sort(taken.begin(), taken.end());
  // Each run between taken places moves up, as one block, by the number of
  // taken places before it; what follows the last taken place stays.
  for (size_t t = taken.size(); t-- > 0;) {
    const size_t run_begin = t == 0 ? 0 : taken[t - 1] + 1;
    const size_t run_end = taken[t];
    if (run_end > run_begin)
      std::copy_backward(list.items.begin() + run_begin, list.items.begin() + run_end,
                         list.items.begin() + run_end + (taken.size() - t));
  }
  std::copy(front.begin(), front.end(), list.items.begin());
  // Each stretch moves back by the taken places after it, and loses its own.
  const uint32_t front_size = static_cast<uint32_t>(taken.size());
  auto moved = [&](uint32_t at) {
    at = std::min<uint32_t>(at, list.count());
    const auto before = std::lower_bound(taken.begin(), taken.end(), at) - taken.begin();
    return front_size + at - static_cast<uint32_t>(before);
  };
  for (CandidateStretch& stretch : stretches) {
    stretch.begin = moved(stretch.begin);
    stretch.end = std::max(stretch.begin, moved(stretch.end));
  }
  stretches.insert(stretches.begin(), CandidateStretch{0, front_size, false});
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
