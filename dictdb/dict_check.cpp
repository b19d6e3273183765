#include "dictdb/dict_check.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dictdb/dict_edit.h"
#include "dictdb/dict_query.h"
#include "dictdb/record_format.h"

namespace wordlark {
namespace {

// What is wrong with a record that cannot be read, its texts reaching no
// further than limit_name says.
std::string record_fault_text(detail::RecordFault fault, const DictRecord& r,
                              const char* limit_name) {
  using detail::RecordFault;
  switch (fault) {
    case RecordFault::bad_key_length: return "bad key length text";
    case RecordFault::key_past_end:
      return "key length " + std::to_string(r.key_len) + " runs past " + limit_name;
    case RecordFault::no_zero_after_key: return "no 0x00 byte after the key";
    case RecordFault::bad_value_length: return "bad value length text";
    case RecordFault::value_past_end:
      return "value length " + std::to_string(r.value_len) + " runs past " + limit_name;
    case RecordFault::no_zero_after_value: return "no 0x00 byte after the value";
    case RecordFault::none:
    case RecordFault::no_marker: break;
  }
  return "no record";
}

const char* unstorable_byte(const char* text, uint32_t len) {
  if (std::memchr(text, kRecordMarker, len)) return "0x01";
  if (std::memchr(text, kEndMark, len)) return "0xCC";
  return nullptr;
}

}  // namespace

std::vector<DictProblem> dict_check_view(const uint8_t* base, uint32_t size, uint32_t* records) {
  std::vector<DictProblem> problems;
  *records = 0;
  const uint32_t first = dict_first_record_offset(base, size);
  if (first == kNoOffset) {
    problems.push_back({0, "no region marker before the first 0x00 byte"});
    return problems;
  }
  // The end mark is the last 0xCC, the marker's own one not counted.
  uint32_t end = size;
  for (uint32_t i = size; i-- > first;) {
    if (base[i] == kEndMark) {
      end = i;
      break;
    }
  }
  const bool has_end = end < size;
  const char* limit_name = has_end ? "the end mark" : "the end of the file";

  const char* prev_key = nullptr;
  uint32_t prev_len = 0;
  uint32_t o = first;
  while (o < end) {
    const uint8_t b = base[o];
    if (b == kEndMark) {
      problems.push_back({o, "0xCC byte before the end mark at offset " + std::to_string(end) +
                                 ": the records after it are out of reach"});
      break;
    }
    if (b != kRecordMarker) {
      uint32_t j = o;
      while (j < end && base[j] != kRecordMarker && base[j] != kEndMark) ++j;
      problems.push_back({o, std::to_string(j - o) + " bytes that are no record"});
      o = j;
      continue;
    }
    DictRecord r;
    const detail::RecordFault fault = detail::read_record(base + o, base + end, &r);
    if (fault != detail::RecordFault::none) {
      problems.push_back(
          {o, record_fault_text(fault, r, limit_name) + "; the records after it cannot be found"});
      break;
    }
    const char* key = r.key;
    const uint32_t key_len = r.key_len;
    const char* value = r.value;
    const uint32_t value_len = r.value_len;
    ++*records;
    if (const char* byte = unstorable_byte(key, key_len))
      problems.push_back({o, std::string(byte) + " byte inside the key"});
    if (const char* byte = unstorable_byte(value, value_len))
      problems.push_back({o, std::string(byte) + " byte inside the value"});
    if (value_len == 0) problems.push_back({o, "empty value"});
    if (prev_key) {
      const int c = compare_texts(prev_key, prev_len, key, key_len);
      if (c == 0) problems.push_back({o, "duplicate key"});
      if (c > 0) problems.push_back({o, "keys not ascending"});
    }
    prev_key = key;
    prev_len = key_len;
    o += r.size;
  }
  if (!has_end) problems.push_back({size, "no end mark (no 0xCC byte after the records)"});
  return problems;
}


std::string dict_first_problem(const DictFile* d) {
  if (!d || !d->base || !dict_is_open(d)) return "cannot be read";
  uint32_t records = 0;
  // The view to the end of the room: a file without an end mark must be
  // seen to its end.
  const std::vector<DictProblem> problems = dict_check_view(d->base, d->capacity, &records);
  if (problems.empty()) return std::string();
  return "offset " + std::to_string(problems[0].offset) + ": " + problems[0].what;
}

namespace {

struct Kept {
  uint32_t at;
  const char* key;
  uint32_t key_len;
  uint32_t size;
};

// Writes the mended region over the old one; what the old one held past
// the new end becomes zeros.
struct MendWrite {
  const std::string* region;
  uint32_t first;
  static int64_t run(void* context, uint8_t* base, uint32_t old_end) {
    const auto* w = static_cast<const MendWrite*>(context);
    const uint32_t n = static_cast<uint32_t>(w->region->size());
    std::memcpy(base + w->first, w->region->data(), n);
    if (w->first + n < old_end) std::memset(base + w->first + n, 0, old_end - (w->first + n));
    return 1;
  }
};

enum class RepairOutcome {
  mended,
  nothing_wrong,
  failed,  // the file is as it was
  stale,   // another edit changed the file meanwhile: the view is new, try again
};

// One try of dict_repair over the view as it is.
RepairOutcome repair_once(DictFile* d, DictRepair* report) {
  DictRepair r;
  if (!d || !d->base || !dict_is_open(d)) return RepairOutcome::failed;
  uint32_t records = 0;
  if (dict_check_view(d->base, d->capacity, &records).empty()) {
    r.kept = records;
    if (report) *report = r;
    return RepairOutcome::nothing_wrong;
  }
  const uint8_t* base = d->base;
  // Without a region marker nothing says where records begin.
  const uint32_t first = dict_first_record_offset(base, d->capacity);
  if (first == kNoOffset) return RepairOutcome::failed;
  // The records run to the last 0xCC; without an end mark, to the end of
  // the file.
  uint32_t end = d->capacity;
  for (uint32_t i = d->capacity; i-- > first;) {
    if (base[i] == kEndMark) {
      end = i;
      break;
    }
  }
  try {
    std::vector<Kept> kept;
    for (uint32_t o = first; o < end;) {
      DictRecord rec;
      if (base[o] != kRecordMarker || !dict_parse_record(base, end, o, &rec)) {
        ++r.skipped_bytes;
        ++o;
        continue;
      }
      if (rec.value_len == 0 || !dict_text_storable(rec.key, rec.key_len) ||
          !dict_text_storable(rec.value, rec.value_len))
        ++r.dropped;
      else
        kept.push_back({o, rec.key, rec.key_len, rec.size});
      o += rec.size;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
      return compare_texts(a.key, a.key_len, b.key, b.key_len) < 0;
    });
    std::string region;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (i > 0 && compare_texts(kept[i - 1].key, kept[i - 1].key_len, kept[i].key,
                                 kept[i].key_len) == 0) {
        ++r.duplicates;
        continue;
      }
      region.append(reinterpret_cast<const char*>(base + kept[i].at), kept[i].size);
      ++r.kept;
    }
    region.push_back(static_cast<char>(kEndMark));
    if (static_cast<uint64_t>(first) + region.size() > 0xFFFFFFFFull) return RepairOutcome::failed;
    const uint32_t new_end = first + static_cast<uint32_t>(region.size());
    MendWrite w{&region, first};
    int64_t result = 0;
    // The content so far ends at the last 0xCC, which is the marker's own
    // when the end mark is missing: the records then lie in what counts as
    // room, and the journal has none of them to save.
    const uint32_t from = first < d->size ? first : d->size;
    const DictEditOutcome outcome =
        dict_edit(d, DictEditPlan{from, new_end}, &MendWrite::run, &w, &result);
    if (outcome == DictEditOutcome::stale) return RepairOutcome::stale;
    if (outcome != DictEditOutcome::done) return RepairOutcome::failed;
  } catch (const std::bad_alloc&) {
    return RepairOutcome::failed;
  }
  if (report) *report = r;
  return RepairOutcome::mended;
}

}  // namespace

int dict_repair(DictFile* d, DictRepair* report) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    switch (repair_once(d, report)) {
      case RepairOutcome::mended: return 1;
      case RepairOutcome::nothing_wrong: return 0;
      case RepairOutcome::failed: return -1;
      case RepairOutcome::stale: break;
    }
  }
  return -1;
}

}  // namespace wordlark
