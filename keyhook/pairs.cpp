#include "keyhook/pairs.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "dictdb/dict_count.h"
#include "dictdb/dict_query.h"

namespace wordlark {
namespace {

// "a b" and a one-digit count: no record of the file is shorter.
constexpr uint32_t kSmallestPairRecord = 11;
// Longer words make no pair: they are seldom words at all.
constexpr size_t kLongestWord = 64;

bool pairable(const std::string& w) {
  return !w.empty() && w.size() <= kLongestWord && w.find(' ') == std::string::npos &&
         dict_text_storable(w.data(), static_cast<uint32_t>(w.size()));
}

// Whether the file may hold more pairs than its bound; counts them when
// the size alone cannot tell.
bool over_bound(PairsDict* d) {
  const uint32_t size = d->file.size;
  const uint32_t growth = size > d->size_at_count ? size - d->size_at_count : 0;
  if (static_cast<uint64_t>(d->counted) + growth / kSmallestPairRecord <= d->most) return false;
  d->counted = dict_record_count(&d->file);
  d->size_at_count = size;
  return d->counted > d->most;
}

struct FollowerSink final : RecordSink {
  uint32_t skip;  // the previous word and its space
  struct Seen {
    std::string word;
    uint32_t best = 0;  // the count of the form kept
    uint32_t total = 0;
    size_t order;
  };
  std::unordered_map<std::string, Seen> by_word;
  void clear() override { by_word.clear(); }
  int add(const DictRecord& r) override {
    if (r.key_len <= skip) return 1;
    const uint32_t count = count_of(r.value, r.value_len);
    if (count == 0) return 1;
    const char* next = r.key + skip;
    const uint32_t len = r.key_len - skip;
    if (std::memchr(next, ' ', len)) return 1;
    Seen& s = by_word[fold_ascii(next, len)];
    if (s.total == 0) s.order = by_word.size();
    s.total = s.total + count > kMostCount ? kMostCount : s.total + count;
    if (count > s.best) {
      s.best = count;
      s.word.assign(next, len);
    }
    // A word followed by very many others: the rest are not looked at.
    return by_word.size() < 20000 ? 1 : 0;
  }
};

}  // namespace

std::string fold_ascii(const char* text, uint32_t len) {
  std::string out(text, len);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return out;
}

bool pairs_open(PairsDict* d, const Config& config, uint32_t* edits) {
  pairs_close(d);
  dict_init(&d->file, nullptr);
  if (!field_is_text(config.pairs_db) || config.pairs_db[0] == '\0' ||
      !dict_open_read(&d->file, config.pairs_db)) {
    dict_release(&d->file);
    return false;
  }
  d->file.edits = edits;
  d->open = true;
  return true;
}

void pairs_close(PairsDict* d) {
  if (d->open) {
    dict_unmap(&d->file);
    dict_release(&d->file);
  }
  d->open = false;
  d->shape = DictShape{};
  d->counted = 0;
  d->size_at_count = 0;
}

bool pairs_count(PairsDict* d, const std::string& previous, const std::string& next) {
  if (!d->open || !pairable(previous) || !pairable(next)) return false;
  // Another process may have counted meanwhile; counted into what is there.
  dict_refresh(&d->file);
  const std::string key = previous + ' ' + next;
  const int64_t count = dict_count_up(&d->file, &d->shape, key.c_str());
  if (count < 0) return false;
  if (count == 1 && over_bound(d)) {
    const int64_t removed = dict_keep_most_counted(&d->file, &d->shape, d->most - d->most / 10);
    if (removed > 0) {
      d->counted -= static_cast<uint32_t>(removed);
      d->size_at_count = d->file.size;
    }
  }
  return true;
}

std::vector<Follower> pairs_followers(PairsDict* d, const std::string& previous,
                                      const std::string& prefix, size_t most) {
  std::vector<Follower> out;
  if (!d->open || most == 0 || !pairable(previous)) return out;
  const std::string want = previous + ' ' + prefix;
  // Another process may be moving the bytes right now: a reading that
  // overlapped an edit is done again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    dict_refresh(&d->file);
    const uint32_t before = dict_edits(&d->file);
    if ((before & 1) != 0) continue;
    FollowerSink sink;
    sink.skip = static_cast<uint32_t>(previous.size() + 1);
    dict_enumerate_sorted(&d->file, &d->shape, want.c_str(), &sink, prefix_match_nocase);
    if (!dict_edits_quiet(before, dict_edits(&d->file))) continue;
    std::vector<FollowerSink::Seen*> seen;
    seen.reserve(sink.by_word.size());
    for (auto& [folded, s] : sink.by_word) seen.push_back(&s);
    // The most counted first; equal counts in the file's order.
    std::sort(seen.begin(), seen.end(), [](const FollowerSink::Seen* a, const FollowerSink::Seen* b) {
      return a->total != b->total ? a->total > b->total : a->order < b->order;
    });
    if (seen.size() > most) seen.resize(most);
    for (const FollowerSink::Seen* s : seen) out.push_back({s->word, s->total});
    return out;
  }
  return out;
}

}  // namespace wordlark
