#include "dictdb/dict_count.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dictdb/dict_edit.h"
#include "dictdb/dict_query.h"
#include "dictdb/record_format.h"

namespace wordlark {
namespace {

// The record whose key is exactly the one asked for.
struct ExactKey final : RecordSink {
  const char* key;
  uint32_t len;
  DictRecord found{};
  bool hit = false;
  ExactKey(const char* k, uint32_t n) : key(k), len(n) {}
  void clear() override { hit = false; }
  int add(const DictRecord& r) override {
    if (r.key_len != len || std::memcmp(r.key, key, len) != 0) return 1;
    found = r;
    hit = true;
    return 0;
  }
};

struct Counter final : RecordSink {
  uint32_t n = 0;
  void clear() override { n = 0; }
  int add(const DictRecord&) override {
    ++n;
    return 1;
  }
};

// Puts a record of another size in place of the one at `place`: what
// follows moves by the difference, the bytes a shorter one frees at the
// end become zeros.
struct ReplaceWrite {
  uint32_t place;
  uint32_t old_size;
  const char* key;
  uint32_t kl;
  const char* value;
  uint32_t vl;
  static int64_t run(void* context, uint8_t* base, uint32_t old_end) {
    const auto* w = static_cast<const ReplaceWrite*>(context);
    const uint32_t n = dict_record_size(w->kl, w->vl);
    const uint32_t tail = w->place + w->old_size;
    if (tail > old_end) return -1;
    std::memmove(base + w->place + n, base + tail, old_end - tail);
    dict_encode_record(base + w->place, w->key, w->kl, w->value, w->vl);
    if (n < w->old_size) std::memset(base + old_end - (w->old_size - n), 0, w->old_size - n);
    return n;
  }
};

// The shape holds for the view an edit left when the file is as the edit
// made it: the keys kept their order, the first record its place.
void follow_shape(const DictFile* d, DictShape* shape, uint32_t first, uint32_t want_size) {
  if (d->base && d->size == want_size && d->size > 0 && d->base[d->size - 1] == kEndMark) {
    shape->base = d->base;
    shape->size = d->size;
    shape->first = first;
    shape->end_mark = d->size - 1;
    shape->edits = dict_edits(d);
    shape->searchable = true;
  } else {
    *shape = DictShape{};
  }
}

enum class Step { done, failed, stale };

Step count_up_once(DictFile* d, DictShape* shape, const char* key, uint32_t kl, int64_t* count) {
  ExactKey exact(key, kl);
  dict_enumerate_sorted(d, shape, key, &exact, prefix_match_case);
  if (!exact.hit) {
    const InsertResult r = dict_insert_sorted(d, shape, key, "1");
    *count = r.inserted() ? 1 : -1;
    switch (r.outcome) {
      case InsertOutcome::inserted: return Step::done;
      // Another process put it in between the look and the insert.
      case InsertOutcome::present: return Step::stale;
      case InsertOutcome::failed: break;
    }
    return Step::failed;
  }
  const uint32_t now = count_of(exact.found.value, exact.found.value_len);
  const uint32_t next = now >= kMostCount ? kMostCount : now + 1;
  const std::string value = std::to_string(next);
  const bool searchable = dict_examine(d, shape).searchable;
  const uint32_t first = shape->first;
  const uint32_t place = static_cast<uint32_t>(exact.found.at - d->base);
  const uint32_t old_record = exact.found.size;
  const uint32_t n = dict_record_size(kl, static_cast<uint32_t>(value.size()));
  const uint32_t old_end = d->size;
  const uint32_t new_end = old_end - old_record + n;
  ReplaceWrite w{place, old_record, key, kl, value.c_str(), static_cast<uint32_t>(value.size())};
  int64_t r = -1;
  switch (dict_edit(d, DictEditPlan{place, new_end}, &ReplaceWrite::run, &w, &r)) {
    case DictEditOutcome::done:
      if (searchable) follow_shape(d, shape, first, new_end);
      else *shape = DictShape{};
      *count = r > 0 ? next : -1;
      return r > 0 ? Step::done : Step::failed;
    case DictEditOutcome::stale:
      *shape = DictShape{};
      return Step::stale;
    case DictEditOutcome::failed:
      break;
  }
  return Step::failed;
}

// Leaves out the records marked, in order, moving the kept ones down.
struct KeepWrite {
  uint32_t first;
  const std::vector<bool>* gone;
  static int64_t run(void* context, uint8_t* base, uint32_t old_end) {
    const auto* w = static_cast<const KeepWrite*>(context);
    DictRecord r;
    // Every record is looked at before any byte moves: a write that stopped
    // half way would be no edit at all.
    uint32_t read = w->first;
    for (size_t i = 0; i < w->gone->size(); ++i) {
      if (read >= old_end || !detail::parse_at(base + read, base + old_end, &r)) return -1;
      read += r.size;
    }
    uint32_t write = w->first;
    read = w->first;
    for (size_t i = 0; i < w->gone->size(); ++i) {
      detail::parse_at(base + read, base + old_end, &r);
      if (!(*w->gone)[i]) {
        if (write != read) std::memmove(base + write, base + read, r.size);
        write += r.size;
      }
      read += r.size;
    }
    // The end mark follows the last record kept.
    std::memmove(base + write, base + read, old_end - read);
    const uint32_t end = write + (old_end - read);
    std::memset(base + end, 0, old_end - end);
    return static_cast<int64_t>(old_end - end);
  }
};

}  // namespace

uint32_t count_of(const char* value, uint32_t len) {
  if (!value || len == 0 || len > 9) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < len; ++i) {
    const uint32_t digit = static_cast<uint8_t>(value[i]) - static_cast<uint32_t>('0');
    if (digit > 9) return 0;
    n = n * 10 + digit;
  }
  return n;
}

int64_t dict_count_up(DictFile* d, DictShape* shape, const char* key) {
  if (!d || !shape || !key || !*key || !dict_is_open(d) || !d->base) return -1;
  const size_t len = std::strlen(key);
  if (len > 0xFFFF || !dict_text_storable(key, static_cast<uint32_t>(len))) return -1;
  // Another process's edit since this view was made: looked up again in
  // the new view.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int64_t count = -1;
    const Step s = count_up_once(d, shape, key, static_cast<uint32_t>(len), &count);
    if (s == Step::done) return count;
    if (s == Step::failed || !dict_is_open(d)) return -1;
  }
  return -1;
}

uint32_t dict_record_count(const DictFile* d) {
  Counter c;
  // Without a predicate every record is handed over, whatever the prefix.
  dict_enumerate(d, "*", &c, nullptr);
  return c.n;
}

int64_t dict_keep_most_counted(DictFile* d, DictShape* shape, uint32_t keep) {
  if (!d || !shape || !dict_is_open(d) || !d->base) return -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if ((dict_edits(d) & 1) != 0 || !dict_examine(d, shape).searchable) return -1;
    const uint32_t first = shape->first;
    std::vector<uint32_t> counts;
    DictRecord r;
    for (uint32_t at = first; at < shape->end_mark; at += r.size) {
      if (!dict_parse_record(d->base, d->size, at, &r)) return -1;
      counts.push_back(count_of(r.value, r.value_len));
    }
    if (counts.size() <= keep) return 0;
    const size_t remove = counts.size() - keep;
    std::vector<uint32_t> sorted(counts);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(remove - 1), sorted.end());
    const uint32_t cut = sorted[remove - 1];
    size_t below = 0, at_cut = 0;
    for (uint32_t c : counts) {
      below += c < cut;
      at_cut += c == cut;
    }
    // Of the records counted `cut`, this many go, spread evenly.
    const size_t more = remove - below;
    std::vector<bool> gone(counts.size(), false);
    size_t seen = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
      if (counts[i] < cut) {
        gone[i] = true;
      } else if (counts[i] == cut) {
        gone[i] = (seen + 1) * more / at_cut > seen * more / at_cut;
        ++seen;
      }
    }
    uint32_t removed_bytes = 0;
    {
      uint32_t at = first;
      for (size_t i = 0; i < gone.size(); ++i) {
        dict_parse_record(d->base, d->size, at, &r);
        if (gone[i]) removed_bytes += r.size;
        at += r.size;
      }
    }
    const uint32_t old_end = d->size;
    KeepWrite w{first, &gone};
    int64_t result = -1;
    switch (dict_edit(d, DictEditPlan{first, old_end - removed_bytes}, &KeepWrite::run, &w, &result)) {
      case DictEditOutcome::done:
        if (result != static_cast<int64_t>(removed_bytes)) {
          *shape = DictShape{};
          return -1;
        }
        follow_shape(d, shape, first, old_end - removed_bytes);
        return static_cast<int64_t>(remove);
      case DictEditOutcome::stale:
        *shape = DictShape{};
        continue;
      case DictEditOutcome::failed:
        return -1;
    }
  }
  return -1;
}

}  // namespace wordlark
