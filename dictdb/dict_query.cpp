#include "dictdb/dict_query.h"

#include <cstddef>
#include <cstring>

#include "common/ascii.h"
#include "dictdb/dict_edit.h"
#include "dictdb/record_format.h"

namespace wordlark {
namespace {

// How a walk decides which keys match, each a loop of its own so that the
// common cases make no indirect call per record.
enum class WalkMode {
  every_key,     // no predicate
  exact_prefix,  // prefix_match_case
  folded_prefix, // prefix_match_nocase: ASCII letters in either case
  predicate,     // any other predicate, called for each record
};

constexpr uint8_t fold(uint8_t c) { return ascii_lower(c); }

// Walks the records while they are plainly well formed and lie where every
// byte such a record can reach is inside the view (the last few records
// take the full reader), straight from their short length texts, handing
// over those whose key begins with the prefix; returns the offset of the
// first record that needs the full reader, or kNoOffset once the sink
// wants no more. A pointer, not an offset, runs from record to record: the
// chain from one record's lengths to the next is what the loop waits on,
// and the tests beside it are few. `want` is folded in the folding walk.
template <WalkMode Mode>
inline uint32_t walk_short(const uint8_t* base, uint32_t size, uint32_t offset, const uint8_t* want,
                           uint32_t prefix_len, RecordSink* sink, uint32_t* count) {
  constexpr bool folded = Mode == WalkMode::folded_prefix;
  const uint8_t* p = base + offset;
  const uint8_t* const end = base + size;
  const uint8_t first = folded ? fold(want[0]) : want[0];
  // Folded, a letter matches itself in either case, so one OR decides; any
  // other byte matches only itself.
  const uint8_t either_case = folded && first >= 'a' && first <= 'z' ? 0x20 : 0;
  uint32_t k = 0, v = 0, key_at = 0, value_at = 0;
  while (end - p >= detail::kShortRecordReach && p[0] == kRecordMarker) {
    if (!detail::read_short_length(p + 1, &k, &key_at)) break;
    const uint8_t* key = p + 1 + key_at;
    const bool value_shaped = detail::read_short_length(key + k + 1, &v, &value_at);
    if (!(value_shaped & (key[k] == 0))) break;
    const uint8_t* value = key + k + 1 + value_at;
    if (!((v != 0) & (value[v] == 0))) break;
    const uint8_t* next = value + v + 1;
    const bool differs = static_cast<uint8_t>(key[0] | either_case) != first;
    if (!((k < prefix_len) | differs)) {
      // The first byte matches: the rest of the prefix decides.
      bool match = true;
      for (uint32_t i = 1; i < prefix_len && match; ++i)
        match = folded ? fold(key[i]) == fold(want[i]) : key[i] == want[i];
      if (match) {
        DictRecord r;
        r.at = p;
        r.key = reinterpret_cast<const char*>(key);
        r.key_len = k;
        r.value = reinterpret_cast<const char*>(value);
        r.value_len = v;
        r.size = static_cast<uint32_t>(next - p);
        if (!sink->add(r)) return kNoOffset;
        ++*count;
      }
    }
    p = next;
  }
  return static_cast<uint32_t>(p - base);
}

// The walk's inner loop, one per mode.
template <WalkMode Mode>
uint32_t walk(const DictFile* d, const char* prefix, uint32_t prefix_len, RecordSink* sink,
              PrefixPredicate predicate) {
  constexpr bool by_prefix = Mode == WalkMode::exact_prefix || Mode == WalkMode::folded_prefix;
  constexpr bool folded = Mode == WalkMode::folded_prefix;
  const uint8_t* base = d->base;
  const uint32_t size = d->size;
  uint32_t offset = dict_first_record_offset(base, size);
  if (offset == kNoOffset) return 0;

  uint8_t folded_prefix[256];
  const uint8_t* want = reinterpret_cast<const uint8_t*>(prefix);
  if (folded && prefix_len <= sizeof(folded_prefix)) {
    for (uint32_t i = 0; i < prefix_len; ++i) folded_prefix[i] = fold(want[i]);
    want = folded_prefix;
  }
  const bool fold_on_the_fly = folded && prefix_len > sizeof(folded_prefix);

  uint32_t count = 0;
  DictRecord rec;
  for (;;) {
    if (by_prefix) {
      offset = walk_short<Mode>(base, size, offset, want, prefix_len, sink, &count);
      if (offset == kNoOffset) return count;
    }
    // Usually the next byte is the marker; anything else is passed over.
    if (offset >= size) return count;
    if (base[offset] != kRecordMarker) {
      offset = dict_record_at(base, size, offset);
      if (offset == kNoOffset) return count;
    }
    if (!detail::parse_at(base + offset, base + size, &rec)) return 0;

    bool match = true;
    if (by_prefix) {
      if (rec.key_len < prefix_len) {
        match = false;
      } else {
        const uint8_t* k = reinterpret_cast<const uint8_t*>(rec.key);
        if (!folded) {
          match = std::memcmp(k, want, prefix_len) == 0;
        } else if (fold_on_the_fly) {
          for (uint32_t i = 0; i < prefix_len && match; ++i) match = fold(k[i]) == fold(want[i]);
        } else {
          for (uint32_t i = 0; i < prefix_len; ++i) {
            if (fold(k[i]) != want[i]) {
              match = false;
              break;
            }
          }
        }
      }
    } else if (Mode == WalkMode::predicate) {
      match = predicate(prefix, rec.key) == 0;
    }
    if (match) {
      if (!sink->add(rec)) return count;
      ++count;
    }
    if (rec.value_len == 0) return 0;
    offset += rec.size;
  }
}

}  // namespace

int prefix_match_nocase(const char* prefix, const char* key) {
  for (; *prefix; ++prefix, ++key) {
    if (fold(static_cast<uint8_t>(*prefix)) != fold(static_cast<uint8_t>(*key))) return 1;
  }
  return 0;
}

int prefix_match_case(const char* prefix, const char* key) {
  for (; *prefix; ++prefix, ++key) {
    if (*prefix != *key) return 1;
  }
  return 0;
}

uint32_t dict_enumerate(const DictFile* d, const char* prefix, RecordSink* sink,
                        PrefixPredicate predicate) {
  if (!d) return 0;
  if (!sink) sink = d->default_sink;
  if (!sink || !dict_is_open(d) || !prefix || !*prefix || !d->base) return 0;
  const size_t prefix_len = std::strlen(prefix);
  if (prefix_len > 0xFFFFFFFFu) return 0;
  const uint32_t n = static_cast<uint32_t>(prefix_len);
  if (!predicate) return walk<WalkMode::every_key>(d, prefix, n, sink, predicate);
  if (predicate == &prefix_match_case)
    return walk<WalkMode::exact_prefix>(d, prefix, n, sink, predicate);
  if (predicate == &prefix_match_nocase)
    return walk<WalkMode::folded_prefix>(d, prefix, n, sink, predicate);
  return walk<WalkMode::predicate>(d, prefix, n, sink, predicate);
}

int compare_texts(const char* a, uint32_t a_len, const char* b, uint32_t b_len) {
  const uint32_t n = a_len < b_len ? a_len : b_len;
  int c = std::memcmp(a, b, n);
  if (c != 0) return c;
  return a_len < b_len ? -1 : (a_len > b_len ? 1 : 0);
}

bool dict_text_storable(const char* text, uint32_t len) {
  return !std::memchr(text, kRecordMarker, len) && !std::memchr(text, kEndMark, len);
}

namespace detail {

bool insert_texts_valid(const DictFile* d, const char* key, const char* value, uint32_t* kl,
                        uint32_t* vl) {
  if (!d || !d->base || !key || !value || !dict_is_open(d)) return false;
  const size_t key_len = std::strlen(key);
  const size_t value_len = std::strlen(value);
  if (key_len > 0x7FFFFFFF || value_len == 0 || value_len > 0x7FFFFFFF) return false;
  *kl = static_cast<uint32_t>(key_len);
  *vl = static_cast<uint32_t>(value_len);
  return dict_text_storable(key, *kl) && dict_text_storable(value, *vl);
}

namespace {

struct InsertWrite {
  const char* key;
  uint32_t kl;
  const char* value;
  uint32_t vl;
  uint32_t place;
  // The content after the place moves up into the room.
  static int64_t run(void* context, uint8_t* base, uint32_t old_end) {
    const auto* w = static_cast<const InsertWrite*>(context);
    const uint32_t n = dict_record_size(w->kl, w->vl);
    return dict_write_record(base, w->key, w->kl, w->value, w->vl, w->place, old_end + n, old_end);
  }
};

}  // namespace

Inserted insert_at(DictFile* d, const char* key, uint32_t kl, const char* value, uint32_t vl,
                   uint32_t place) {
  const uint32_t n = dict_record_size(kl, vl);
  if (place >= d->size || static_cast<uint64_t>(d->size) + n > 0xFFFFFFFFull) return {};
  InsertWrite w{key, kl, value, vl, place};
  int64_t r = -1;
  switch (dict_edit(d, DictEditPlan{place, d->size + n}, &InsertWrite::run, &w, &r)) {
    case DictEditOutcome::done:
      if (r > 0) return {{InsertOutcome::inserted, static_cast<uint32_t>(r)}};
      break;
    case DictEditOutcome::stale: return {{}, true};
    case DictEditOutcome::failed: break;
  }
  return {};
}

}  // namespace detail

namespace {

detail::Inserted insert_once(DictFile* d, const char* key, uint32_t kl, const char* value, uint32_t vl) {
  uint32_t offset = dict_first_record_offset(d->base, d->size);
  if (offset == kNoOffset) return {};
  uint32_t place = 0;
  DictRecord rec;
  for (;;) {
    const uint32_t at = offset < d->size && d->base[offset] == kRecordMarker
                            ? offset
                            : dict_record_at(d->base, d->size, offset);
    if (at == kNoOffset) {
      // The end mark: the record goes where the last one ended.
      if (offset >= d->size) return {};
      place = offset;
      break;
    }
    if (!detail::parse_at(d->base + at, d->base + d->size, &rec)) return {};
    // Most keys differ from the new one in their first byte.
    const int first = static_cast<int>(static_cast<uint8_t>(key[0])) -
                      static_cast<int>(rec.key_len ? static_cast<uint8_t>(rec.key[0]) : 0);
    const int c = kl && rec.key_len && first != 0 ? first : compare_texts(key, kl, rec.key, rec.key_len);
    if (c == 0) return {{InsertOutcome::present}};
    if (c < 0) {
      place = at;
      break;
    }
    if (rec.value_len == 0) return {};
    offset = at + rec.size;
  }
  return detail::insert_at(d, key, kl, value, vl, place);
}

struct DeleteWrite {
  uint32_t place;
  // The content after it moves down; the bytes it leaves become zeros.
  static int64_t run(void* context, uint8_t* base, uint32_t old_end) {
    return dict_remove_record(base, static_cast<const DeleteWrite*>(context)->place, old_end - 1);
  }
};

}  // namespace

InsertResult dict_insert(DictFile* d, const char* key, const char* value) {
  uint32_t kl = 0, vl = 0;
  if (!detail::insert_texts_valid(d, key, value, &kl, &vl)) return {};
  // Another process's edit since this view was made: the place is found
  // again in the new view.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const detail::Inserted r = insert_once(d, key, kl, value, vl);
    if (!r.stale) return r.result;
    if (!dict_is_open(d)) return {};
  }
  return {};
}

int dict_delete(DictFile* d, const uint8_t* record) {
  if (!d || !record || !dict_is_open(d) || !d->base) return 0;
  if (record <= d->base || record >= d->base + d->capacity) return 0;
  const uint32_t place = static_cast<uint32_t>(record - d->base);
  DictRecord rec;
  if (!dict_parse_record(d->base, d->size, place, &rec) || place + rec.size >= d->size) return 0;
  DeleteWrite w{place};
  int64_t r = 0;
  // A record address of a view that another edit has made old names no
  // record of the file now: such a deletion is refused.
  if (dict_edit(d, DictEditPlan{place, d->size - rec.size}, &DeleteWrite::run, &w, &r) !=
      DictEditOutcome::done)
    return 0;
  return static_cast<int>(r);
}

}  // namespace wordlark
