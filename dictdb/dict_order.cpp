#include "dictdb/dict_order.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "dictdb/record_format.h"
#include "dictdb/region_scan.h"
#include "dictdb/sorted_bound.h"

namespace wordlark {
namespace {

bool is_letter(uint8_t c) { return is_ascii_letter(c); }

struct Range {
  uint32_t lo, hi;  // record boundaries
};

class Search {
 public:
  Search(const uint8_t* base, const DictShape& s) : base_(base), size_(s.size) {}

  bool parse(uint32_t at, DictRecord* r) const { return dict_parse_record(base_, size_, at, r); }

  // The first record boundary in [lo, hi] whose key is not below x; false
  // when the bytes are not what the examination found (changed underneath).
  bool lower_bound(uint32_t lo, uint32_t hi, const std::string& x, uint32_t* out) const {
    if (lo >= hi) {
      *out = lo;
      return true;
    }
    const detail::Bound b =
        detail::sorted_bound(base_, size_, lo, hi, x.data(), static_cast<uint32_t>(x.size()));
    switch (b.kind) {
      case detail::BoundKind::equal:
      case detail::BoundKind::place:
        if (b.offset > hi) return false;
        *out = b.offset;
        return true;
      case detail::BoundKind::past_last: *out = hi; return true;
      case detail::BoundKind::unreadable: break;
    }
    return false;
  }

  // The records whose key begins with x, within [lo, hi).
  bool prefix_range(Range within, const std::string& x, Range* out) const {
    uint32_t lo, hi;
    if (!lower_bound(within.lo, within.hi, x, &lo)) return false;
    // The smallest text above every text that begins with x.
    std::string above = x;
    while (!above.empty() && static_cast<uint8_t>(above.back()) == 0xFF) above.pop_back();
    if (above.empty()) {
      hi = within.hi;
    } else {
      above.back() = static_cast<char>(static_cast<uint8_t>(above.back()) + 1);
      if (!lower_bound(lo, within.hi, above, &hi)) return false;
    }
    *out = Range{lo, hi};
    return true;
  }

  // Every case variant of the prefix in ascending byte order (which is the
  // file order of their records), descending only into ranges that hold any.
  bool collect(Range r, const std::string& prefix, bool fold, std::string* have,
               std::vector<Range>* out) const {
    if (r.lo >= r.hi) return true;
    const size_t i = have->size();
    if (i == prefix.size()) {
      out->push_back(r);
      return true;
    }
    const uint8_t c = static_cast<uint8_t>(prefix[i]);
    uint8_t variants[2] = {c, c};
    int n = 1;
    if (fold && is_letter(c)) {
      variants[0] = static_cast<uint8_t>(c & ~0x20);  // upper case sorts first
      variants[1] = static_cast<uint8_t>(c | 0x20);
      n = 2;
    }
    for (int v = 0; v < n; ++v) {
      have->push_back(static_cast<char>(variants[v]));
      Range sub;
      const bool ok = prefix_range(r, *have, &sub) && collect(sub, prefix, fold, have, out);
      have->pop_back();
      if (!ok) return false;
    }
    return true;
  }

 private:
  const uint8_t* base_;
  uint32_t size_;
};

// Stops the examination at the first problem that a search over 0x01
// markers cannot pass: all but a 0xCC inside a text, which no search or
// walk looks for.
class BarsSearch : public RegionProblems {
 public:
  bool barred = false;
  bool take(const RegionProblem& p) override {
    if (p.fault == RegionFault::end_mark_in_key || p.fault == RegionFault::end_mark_in_value)
      return true;
    barred = true;
    return false;
  }
};

}  // namespace

const DictShape& dict_examine(const DictFile* d, DictShape* shape) {
  const uint32_t edits = dict_edits(d);
  if (shape->base == d->base && shape->size == d->size && shape->edits == edits) return *shape;
  *shape = DictShape{};
  shape->base = d->base;
  shape->size = d->size;
  shape->edits = edits;
  if (!d->base || d->size == 0 || d->base[d->size - 1] != kEndMark) return *shape;
  BarsSearch bars;
  const RegionScan scan = scan_region(d->base, d->size, &bars);
  if (bars.barred || scan.first == kNoOffset || scan.end_mark != d->size - 1) return *shape;
  shape->first = scan.first;
  shape->end_mark = scan.end_mark;
  shape->searchable = true;
  return *shape;
}

uint32_t dict_enumerate_sorted(const DictFile* d, DictShape* shape, const char* prefix,
                               RecordSink* sink, PrefixPredicate predicate) {
  const bool exact = predicate == &prefix_match_case;
  const bool fold = predicate == &prefix_match_nocase;
  if (!d || !shape || !dict_is_open(d) || !d->base || !prefix || !*prefix || !(exact || fold) ||
      !dict_examine(d, shape).searchable)
    return dict_enumerate(d, prefix, sink, predicate);
  if (!sink) sink = d->default_sink;
  if (!sink) return 0;

  const Search search(d->base, *shape);
  std::vector<Range> ranges;
  std::string have;
  const std::string want(prefix);
  if (!search.collect(Range{shape->first, shape->end_mark}, want, fold, &have, &ranges)) {
    // The bytes moved under this view: trust nothing found out about it.
    shape->searchable = false;
    return dict_enumerate(d, prefix, sink, predicate);
  }
  uint32_t count = 0;
  DictRecord r;
  for (const Range& range : ranges) {
    for (uint32_t at = range.lo; at < range.hi; at += r.size) {
      if (!search.parse(at, &r)) return count;  // never a record that is not one
      if (!sink->add(r)) return count;
      ++count;
    }
  }
  return count;
}

InsertResult dict_insert_sorted(DictFile* d, DictShape* shape, const char* key, const char* value) {
  uint32_t kl = 0, vl = 0;
  if (!shape || !detail::insert_texts_valid(d, key, value, &kl, &vl) ||
      (dict_edits(d) & 1) != 0 || !dict_examine(d, shape).searchable)
    return dict_insert(d, key, value);
  const Search search(d->base, *shape);
  const std::string k(key, kl);
  uint32_t place = 0;
  DictRecord r;
  if (!search.lower_bound(shape->first, shape->end_mark, k, &place) ||
      (place < shape->end_mark && !search.parse(place, &r))) {
    shape->searchable = false;
    return dict_insert(d, key, value);
  }
  if (place < shape->end_mark && compare_texts(r.key, r.key_len, key, kl) == 0)
    return {InsertOutcome::present};
  const uint32_t old_size = d->size;
  const detail::Inserted n = detail::insert_at(d, key, kl, value, vl, place);
  if (n.stale) {
    *shape = DictShape{};
    return dict_is_open(d) ? dict_insert(d, key, value) : InsertResult{};
  }
  // A key put at its place keeps the keys ascending: the shape holds for
  // the new view when the file is as the edit left it.
  if (n.result.inserted() && d->base && d->size == old_size + n.result.size &&
      d->base[d->size - 1] == kEndMark) {
    shape->base = d->base;
    shape->size = d->size;
    shape->end_mark = d->size - 1;
    shape->edits = dict_edits(d);
  } else {
    *shape = DictShape{};
  }
  return n.result;
}

}  // namespace wordlark
