#include "dictdb/dict_check.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dictdb/dict_edit.h"
#include "dictdb/dict_image.h"
#include "dictdb/dict_query.h"
#include "dictdb/record_format.h"
#include "dictdb/region_scan.h"

namespace wordlark {
namespace {

// What is wrong with a record that cannot be read, its texts reaching no
// further than limit_name says.
std::string record_fault_text(detail::RecordFault fault, uint32_t length, const char* limit_name) {
  using detail::RecordFault;
  switch (fault) {
    case RecordFault::bad_key_length: return "bad key length text";
    case RecordFault::key_past_end:
      return "key length " + std::to_string(length) + " runs past " + limit_name;
    case RecordFault::no_zero_after_key: return "no 0x00 byte after the key";
    case RecordFault::bad_value_length: return "bad value length text";
    case RecordFault::value_past_end:
      return "value length " + std::to_string(length) + " runs past " + limit_name;
    case RecordFault::no_zero_after_value: return "no 0x00 byte after the value";
    case RecordFault::none:
    case RecordFault::no_marker: break;
  }
  return "no record";
}

class AllProblems : public RegionProblems {
 public:
  std::vector<RegionProblem> list;
  bool take(const RegionProblem& p) override {
    list.push_back(p);
    return true;
  }
};

// One problem as a line of the check's report.
std::string problem_text(const RegionProblem& p, const char* limit_name) {
  switch (p.fault) {
    case RegionFault::no_region_marker: return "no region marker before the first 0x00 byte";
    case RegionFault::stray_bytes: return std::to_string(p.count) + " bytes that are no record";
    case RegionFault::stray_end_mark:
      return "0xCC byte before the end mark at offset " + std::to_string(p.count) +
             ": the records after it are out of reach";
    case RegionFault::unreadable_record:
      return record_fault_text(p.record, p.count, limit_name) +
             "; the records after it cannot be found";
    case RegionFault::record_marker_in_key: return "0x01 byte inside the key";
    case RegionFault::end_mark_in_key: return "0xCC byte inside the key";
    case RegionFault::record_marker_in_value: return "0x01 byte inside the value";
    case RegionFault::end_mark_in_value: return "0xCC byte inside the value";
    case RegionFault::empty_value: return "empty value";
    case RegionFault::duplicate_key: return "duplicate key";
    case RegionFault::keys_descending: return "keys not ascending";
    case RegionFault::no_end_mark: return "no end mark (no 0xCC byte after the records)";
  }
  return "problem";
}

// The problems' texts name the end the records run to.
const char* limit_name(const RegionScan& scan) {
  return scan.end_mark != kNoOffset ? "the end mark" : "the end of the file";
}

// Keeps the first problem and ends the scan there.
class FirstProblem : public RegionProblems {
 public:
  bool found = false;
  RegionProblem problem{};
  bool take(const RegionProblem& p) override {
    found = true;
    problem = p;
    return false;
  }
};

}  // namespace

std::vector<DictProblem> dict_check_view(const uint8_t* base, uint32_t size, uint32_t* records) {
  AllProblems all;
  const RegionScan scan = scan_region(base, size, &all);
  *records = scan.records;
  std::vector<DictProblem> problems;
  problems.reserve(all.list.size());
  for (const RegionProblem& p : all.list)
    problems.push_back({p.offset, problem_text(p, limit_name(scan))});
  return problems;
}

std::string dict_first_problem(const DictFile* d) {
  if (!d || !d->base || !dict_is_open(d)) return "cannot be read";
  FirstProblem first;
  // The view to the end of the room: a file without an end mark must be
  // seen to its end.
  const RegionScan scan = scan_region(d->base, d->capacity, &first);
  if (!first.found) return std::string();
  return "offset " + std::to_string(first.problem.offset) + ": " +
         problem_text(first.problem, limit_name(scan));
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
  FirstProblem problem;
  const RegionScan scan = scan_region(d->base, d->capacity, &problem);
  if (!problem.found) {
    r.kept = scan.records;
    if (report) *report = r;
    return RepairOutcome::nothing_wrong;
  }
  const uint8_t* base = d->base;
  // Without a region marker nothing says where records begin.
  const uint32_t first = scan.first;
  if (first == kNoOffset) return RepairOutcome::failed;
  // The records run to the last 0xCC; without an end mark, to the end of
  // the file.
  const uint32_t end = scan.end_mark != kNoOffset ? scan.end_mark : d->capacity;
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
    DictImage mended = DictImage::region_only();
    for (size_t i = 0; i < kept.size(); ++i) {
      if (i > 0 && compare_texts(kept[i - 1].key, kept[i - 1].key_len, kept[i].key,
                                 kept[i].key_len) == 0) {
        ++r.duplicates;
        continue;
      }
      mended.add_bytes({reinterpret_cast<const char*>(base + kept[i].at), kept[i].size});
      ++r.kept;
    }
    const std::string region = std::move(mended).finish();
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
