#include "dictdb/dict_words.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "dictdb/dict_edit.h"
#include "dictdb/dict_query.h"
#include "dictdb/region_scan.h"
#include "dictdb/sorted_bound.h"

namespace wordlark {
namespace {

// Ends the scan where the sound stretch ends.
class UntilUnsound : public RegionProblems {
 public:
  bool take(const RegionProblem& p) override { return !ends_sound_stretch(p.fault); }
};

// The merge's binary search finds record boundaries by their 0x01 markers,
// so it may only run over records that are well-formed throughout: every
// record parses, no text holds 0x01 or 0xCC, no value is empty. Returns
// the length of the stretch at the region's start that is so, up to the
// first record that is not (or a 0xCC before the end mark); the region's
// last byte, the end mark, when the whole region is.
// *in_order: besides, the records of that stretch stand back to back in
// strictly ascending order of key, so that a plain merge gives the same
// bytes.
uint32_t well_formed_prefix(const uint8_t* region, uint32_t used, bool* in_order) {
  *in_order = false;
  if (used == 0 || region[used - 1] != kEndMark) return 0;
  UntilUnsound until;
  const RegionScan scan = scan_records(region, 0, used - 1, &until);
  *in_order = scan.ordered;
  return scan.sound_end;
}

// The sorted union of an ordered region and sorted distinct words, in one
// pass into `out`: the bytes the record-by-record merge gives, without
// moving the rest of the region for every new word.
uint32_t merge_in_order(const uint8_t* region, uint32_t used, const WordList& list, uint8_t* out,
                        uint32_t out_size, uint32_t* added) {
  uint32_t r = 0, o = 0, count = 0;
  size_t w = 0;
  DictRecord rec;
  const uint32_t end_mark = used - 1;
  auto put_word = [&](const WordItem& item) {
    const uint32_t len = static_cast<uint32_t>(item.length);
    const int64_t n = dict_write_record(out, item.start, len, item.start, len, o, out_size, o);
    if (n > 0) {
      o += static_cast<uint32_t>(n);
      ++count;
    }
  };
  while (r < end_mark) {
    dict_parse_record(region, used, r, &rec);
    while (w < list.items.size()) {
      const WordItem& item = list.items[w];
      const int c = compare_texts(item.start, static_cast<uint32_t>(item.length), rec.key, rec.key_len);
      if (c > 0) break;
      if (c < 0) put_word(item);
      ++w;  // a word equal to the key adds nothing
    }
    std::memcpy(out + o, region + r, rec.size);
    o += rec.size;
    r += rec.size;
  }
  for (; w < list.items.size(); ++w) put_word(list.items[w]);
  out[o++] = kEndMark;
  *added = count;
  return o - used;
}

int compare_word(const WordItem& a, const WordItem& b) {
  return compare_texts(a.start, static_cast<uint32_t>(a.length), b.start,
                       static_cast<uint32_t>(b.length));
}

}  // namespace

bool split_words(const char* text, int32_t limit, WordCharPredicate is_word, WordList* out) {
  if (!is_word || limit < 1 || !text || !out) return false;
  out->items.clear();
  out->capacity = static_cast<uint32_t>(limit);
  const char* p = text;
  while (*p) {
    while (*p && !is_word(static_cast<signed char>(*p))) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && is_word(static_cast<signed char>(*p))) ++p;
    out->items.push_back({start, static_cast<int32_t>(p - start)});
    if (out->items.size() >= out->capacity) break;
  }
  return !out->items.empty();
}

SortedFind dict_find_sorted(const uint8_t* buffer, uint32_t region_size, uint32_t lo, uint32_t hi,
                            const char* word, uint32_t word_len) {
  const detail::Bound b = detail::sorted_bound(buffer, region_size, lo, hi, word, word_len);
  SortedFind result;
  result.found = b.kind == detail::BoundKind::equal;
  result.has_place = b.kind == detail::BoundKind::place;
  if (result.found || result.has_place) result.offset = b.offset;
  return result;
}

uint32_t dict_merge_words(uint8_t* buffer, uint32_t buffer_size, uint32_t used,
                          const WordList& list, uint32_t* added) {
  uint32_t start = 0;
  uint32_t total = 0;
  uint32_t count = 0;
  const size_t n_words = list.items.size();
  for (size_t i = 0; i < n_words; ++i) {
    const WordItem& w = list.items[i];
    const uint32_t wl = static_cast<uint32_t>(w.length);
    const SortedFind f = dict_find_sorted(buffer, used, start, used, w.start, wl);
    if (f.found) {
      DictRecord rec;
      dict_parse_record(buffer, used, f.offset, &rec);
      start = f.offset + rec.size;
    } else if (f.has_place) {
      const int64_t n = dict_write_record(buffer, w.start, wl, w.start, wl, f.offset, buffer_size, used);
      if (n <= 0) break;
      used += static_cast<uint32_t>(n);
      total += static_cast<uint32_t>(n);
      ++count;
      start = f.offset + static_cast<uint32_t>(n);
    } else {
      // Past the last key: the rest goes in order before the end mark.
      uint32_t p = used - 1;
      for (size_t j = i; j < n_words; ++j) {
        const WordItem& x = list.items[j];
        const uint32_t xl = static_cast<uint32_t>(x.length);
        const int64_t n = dict_write_record(buffer, x.start, xl, x.start, xl, p, buffer_size, used);
        if (n <= 0) break;
        p += static_cast<uint32_t>(n);
        used += static_cast<uint32_t>(n);
        total += static_cast<uint32_t>(n);
        ++count;
      }
      break;
    }
  }
  if (added) *added = count;
  return total;
}

namespace {

struct CopyRegion {
  const uint8_t* merged;
  uint32_t first, from, length;
  static int64_t run(void* context, uint8_t* base, uint32_t) {
    const auto* c = static_cast<const CopyRegion*>(context);
    std::memcpy(base + c->first + c->from, c->merged + c->from, c->length - c->from);
    return 1;
  }
};

// One merge of the sorted, distinct words into the dictionary as its view
// holds it. stale: the file had changed under the view; merge again.
DictEditOutcome merge_into(DictFile* d, const WordList& list, uint64_t extra, uint32_t* added) {
  *added = 0;
  const uint32_t first = dict_first_record_offset(d->base, d->size);
  if (first == kNoOffset || first > d->size) return DictEditOutcome::failed;
  const uint32_t used = d->size - first;
  const uint64_t buffer_size = used + extra;
  if (buffer_size > 0xFFFFFFFFull) return DictEditOutcome::failed;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_size]);
  if (!buffer) return DictEditOutcome::failed;
  std::memcpy(buffer.get(), d->base + first, used);
  bool in_order = false;
  // A record that is not whole (an older writer's, a hand edit's) keeps
  // the words from nothing: they go in before it, where every walk finds
  // them, and it stays with what follows it as it was.
  const uint32_t sound = well_formed_prefix(buffer.get(), used, &in_order);
  if (sound == 0 && used > 0 && buffer[used - 1] != kEndMark) return DictEditOutcome::failed;
  const uint8_t* rest = d->base + first + sound;
  const uint32_t rest_len = used - sound;  // the end mark, or the damage and all after it
  buffer[sound] = kEndMark;
  uint32_t total = 0;
  if (in_order) {
    std::unique_ptr<uint8_t[]> merged(new (std::nothrow) uint8_t[buffer_size]);
    if (!merged) return DictEditOutcome::failed;
    total = merge_in_order(buffer.get(), sound + 1, list, merged.get(),
                           static_cast<uint32_t>(buffer_size), added);
    buffer.swap(merged);
  } else {
    total = dict_merge_words(buffer.get(), static_cast<uint32_t>(buffer_size), sound + 1, list,
                             added);
  }
  if (total == 0) return DictEditOutcome::failed;
  std::memcpy(buffer.get() + sound + total, rest, rest_len);
  // Only the bytes from the first difference on change, and only they
  // need saving in the journal.
  uint32_t from = 0;
  while (from < used && buffer[from] == d->base[first + from]) ++from;
  CopyRegion copy{buffer.get(), first, from, used + total};
  int64_t r = 0;
  return dict_edit(d, DictEditPlan{first + from, first + used + total}, &CopyRegion::run,
                   &copy, &r);
}

}  // namespace

uint32_t dict_insert_words(DictFile* d, char* text, uint32_t text_len, WordCharPredicate is_word) {
  if (!d || !d->base || !dict_is_open(d) || !text || text_len == 0 || !is_word) return 0;
  if (text[text_len - 1] != '\0') return 0;
  if (dict_first_record_offset(d->base, d->size) == kNoOffset) return 0;

  // No text has more words than 1 + its runs of non-word characters (the
  // terminating zero is one).
  uint64_t limit = 1;
  bool in_gap = false;
  for (uint32_t i = 0; i < text_len; ++i) {
    const bool word_char = text[i] != '\0' && is_word(static_cast<signed char>(text[i]));
    if (!word_char && !in_gap) ++limit;
    in_gap = !word_char;
  }
  // Every word's record needs at most twice its length and 129 bytes.
  const uint64_t extra = 2ull * text_len + 129ull * limit;
  if (extra > 0xFFFFFFFFull || limit > 0x7FFFFFFF) return 0;

  try {
    WordList list;
    if (!split_words(text, static_cast<int32_t>(limit), is_word, &list)) return 0;
    for (const WordItem& w : list.items) text[(w.start - text) + w.length] = '\0';

    // Words the format cannot hold are left out rather than break the file.
    list.items.erase(std::remove_if(list.items.begin(), list.items.end(),
                                    [](const WordItem& w) {
                                      return !dict_text_storable(w.start,
                                                                 static_cast<uint32_t>(w.length));
                                    }),
                     list.items.end());
    std::sort(list.items.begin(), list.items.end(),
              [](const WordItem& a, const WordItem& b) { return compare_word(a, b) < 0; });
    list.items.erase(std::unique(list.items.begin(), list.items.end(),
                                 [](const WordItem& a, const WordItem& b) {
                                   return compare_word(a, b) == 0;
                                 }),
                     list.items.end());

    for (int attempt = 0; attempt < 3; ++attempt) {
      uint32_t added = 0;
      switch (merge_into(d, list, extra, &added)) {
        case DictEditOutcome::done: return added;
        case DictEditOutcome::failed: return 0;
        case DictEditOutcome::stale:
          if (!dict_is_open(d)) return 0;
          break;
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace wordlark
