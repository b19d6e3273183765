// libFuzzer target: the input is a dictionary file, whatever its bytes.
//
// Reads go over a heap copy of exactly the view's bytes as well as over
// the mapped view itself: AddressSanitizer sees no overrun inside a file
// mapping (the rest of the last page reads as zeros), but it does past a
// heap block. Edits each start from a fresh copy of the input file.
//
// The bytes after the file's last 0xCC lie outside every view, so the
// fuzzer's choices live there: up to the first 0x00 the key to insert,
// after it the text whose words are inserted.
//
// Beyond "no crash, no out-of-bounds read", inputs in the plain form (the
// records back to back after the region marker, each well-formed with
// storable texts and a non-empty value, keys strictly ascending, the end
// mark right after the last) are checked against a model: what each edit
// must leave in the file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define FUZZ_TARGET "dict_fuzz"
#include "fuzz_support.h"

#include "dictdb/dict_check.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"
#include "dictdb/dict_words.h"
#include "dictdb/mapped_dict.h"

namespace {

using namespace wordlark;

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "dict_fuzz: check failed at line %d: %s\n", line, what);
  std::abort();
}
#define CHECK(cond)                     \
  do {                                  \
    if (!(cond)) fail(#cond, __LINE__); \
  } while (0)

// The dictionary file of the input being run.
std::string g_path;

void write_file(const std::string& bytes) { CHECK(fuzz::write_file(g_path, bytes)); }

std::string read_file() { return fuzz::read_file(g_path); }

// A file's bytes through its last 0xCC.
std::string content_of(const std::string& bytes) {
  const size_t end = bytes.rfind('\xCC');
  return end == std::string::npos ? bytes : bytes.substr(0, end + 1);
}

struct Rec {
  std::string key;
  std::string value;
  bool operator==(const Rec& o) const { return key == o.key && value == o.value; }
  bool operator<(const Rec& o) const {
    return compare_texts(key.data(), static_cast<uint32_t>(key.size()), o.key.data(),
                         static_cast<uint32_t>(o.key.size())) < 0;
  }
};

bool storable(const std::string& s) {
  return s.find('\x01') == std::string::npos && s.find('\xCC') == std::string::npos;
}

// The records when the view is in the plain form (see the top); false when not.
bool plain_records(const uint8_t* base, uint32_t size, std::vector<Rec>* out) {
  out->clear();
  uint32_t offset = dict_first_record_offset(base, size);
  if (offset == kNoOffset) return false;
  for (;;) {
    if (offset >= size) return false;
    if (base[offset] == kEndMark) return offset == size - 1;
    DictRecord r;
    // Length texts as "%d" writes them: no leading zeros.
    if (!dict_parse_record(base, size, offset, &r) || r.value_len == 0 ||
        r.size != dict_record_size(r.key_len, r.value_len))
      return false;
    Rec rec{std::string(r.key, r.key_len), std::string(r.value, r.value_len)};
    if (!storable(rec.key) || !storable(rec.value)) return false;
    if (!out->empty() && !(out->back() < rec)) return false;
    out->push_back(std::move(rec));
    offset += r.size;
  }
}

// Reads every byte it is handed, after checking the texts lie in the view.
class ReadingSink : public RecordSink {
 public:
  ReadingSink(const uint8_t* base, uint32_t size) : lo_(base), hi_(base + size) {}
  std::vector<Rec> got;
  void clear() override { got.clear(); }
  int add(const DictRecord& r) override {
    const uint8_t* key = reinterpret_cast<const uint8_t*>(r.key);
    const uint8_t* value = reinterpret_cast<const uint8_t*>(r.value);
    CHECK(r.at >= lo_ && r.at < hi_);
    CHECK(key > r.at && key <= hi_ && static_cast<size_t>(hi_ - key) > r.key_len);
    CHECK(value > key && value <= hi_ && static_cast<size_t>(hi_ - value) > r.value_len);
    CHECK(key[r.key_len] == 0 && value[r.value_len] == 0);
    CHECK(r.at + r.size == value + r.value_len + 1);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < r.key_len; ++i) sum += key[i];
    for (uint32_t i = 0; i < r.value_len; ++i) sum += value[i];
    sink_sum_ = sum;
    got.push_back({std::string(r.key, r.key_len), std::string(r.value, r.value_len)});
    return 1;
  }

 private:
  const uint8_t* lo_;
  const uint8_t* hi_;
  volatile uint32_t sink_sum_ = 0;
};

// The same tests as the library's two predicates, through pointers the
// walk cannot recognise: it must then call them, with the same outcome.
int case_by_call(const char* prefix, const char* key) { return prefix_match_case(prefix, key); }
int nocase_by_call(const char* prefix, const char* key) { return prefix_match_nocase(prefix, key); }

bool model_match(const std::string& key, const std::string& prefix, bool fold) {
  if (key.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(key[i]);
    unsigned char b = static_cast<unsigned char>(prefix[i]);
    if (fold) {
      if (a >= 'A' && a <= 'Z') a |= 0x20;
      if (b >= 'A' && b <= 'Z') b |= 0x20;
    }
    if (a != b) return false;
  }
  return true;
}

int is_word_char(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A full record walk with the primitives, over bytes that end the block.
void walk_primitives(const uint8_t* base, uint32_t size) {
  const uint32_t first = dict_first_record_offset(base, size);
  if (first == kNoOffset) return;
  CHECK(first >= 3 && first <= size && std::memcmp(base + first - 3, kRegionMarker, 3) == 0);
  uint32_t offset = first;
  for (;;) {
    const uint32_t at = dict_record_at(base, size, offset);
    if (at == kNoOffset) return;
    CHECK(at >= offset && at < size && base[at] == kRecordMarker);
    DictRecord r;
    if (!dict_parse_record(base, size, at, &r)) {
      CHECK(dict_next_offset(base, size, at) == 0);
      return;
    }
    CHECK(r.at == base + at && r.size <= size - at);
    if (dict_text_storable(r.key, r.key_len) && dict_text_storable(r.value, r.value_len))
      CHECK(dict_record_before(base, size, at + r.size - 1, first) == at);
    const uint32_t next = dict_next_offset(base, size, at);
    if (r.value_len == 0) {
      CHECK(next == 0);
      return;
    }
    CHECK(next == at + r.size);
    offset = next;
  }
}

struct Opened {
  MappedDict owner;
  DictFile& d = *owner.get();
  bool ok = false;
  explicit Opened(const std::string& bytes) {
    write_file(bytes);
    ok = owner.open_read(g_path.c_str());
  }
};

std::vector<Rec> records_after_edit() {
  Opened o(read_file());
  std::vector<Rec> recs;
  CHECK(o.ok);
  CHECK(plain_records(o.d.base, o.d.size, &recs));
  return recs;
}

void fuzz_reads(const DictFile& mapped, const std::string& prefix) {
  const uint32_t size = mapped.size;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  std::memcpy(copy.get(), mapped.base, size);
  DictFile heap = mapped;
  heap.base = copy.get();
  heap.capacity = size;

  walk_primitives(copy.get(), size);

  std::vector<Rec> plain;
  const bool is_plain = plain_records(copy.get(), size, &plain);

  const struct {
    PrefixPredicate direct;
    PrefixPredicate by_call;
    bool fold;
  } kinds[] = {{&prefix_match_case, &case_by_call, false},
               {&prefix_match_nocase, &nocase_by_call, true}};
  for (const auto& k : kinds) {
    ReadingSink on_heap(copy.get(), size);
    const uint32_t n = dict_enumerate(&heap, prefix.c_str(), &on_heap, k.direct);
    CHECK(n == on_heap.got.size() || n == 0);

    ReadingSink called(copy.get(), size);
    const uint32_t n_called = dict_enumerate(&heap, prefix.c_str(), &called, k.by_call);
    CHECK(n_called == n && called.got == on_heap.got);

    ReadingSink on_map(mapped.base, size);
    CHECK(dict_enumerate(&mapped, prefix.c_str(), &on_map, k.direct) == n);
    CHECK(on_map.got == on_heap.got);

    // The search over sorted dictionaries gives the walk's records, in order.
    DictShape shape;
    ReadingSink searched(copy.get(), size);
    CHECK(dict_enumerate_sorted(&heap, &shape, prefix.c_str(), &searched, k.direct) == n);
    CHECK(searched.got == on_heap.got);

    if (is_plain) {
      std::vector<Rec> want;
      for (const Rec& r : plain)
        if (model_match(r.key, prefix, k.fold)) want.push_back(r);
      CHECK(n == want.size() && on_heap.got == want);
    }
  }

  if (is_plain) {
    // The binary search must find every key of a sorted region.
    const uint32_t first = dict_first_record_offset(copy.get(), size);
    const uint8_t* region = copy.get() + first;
    const uint32_t used = size - first;
    uint32_t at = 0;
    for (const Rec& r : plain) {
      const SortedFind f = dict_find_sorted(region, used, 0, used, r.key.data(),
                                            static_cast<uint32_t>(r.key.size()));
      CHECK(f.found && f.offset == at);
      at += dict_record_size(static_cast<uint32_t>(r.key.size()),
                             static_cast<uint32_t>(r.value.size()));
    }
  }
}

void fuzz_insert(const std::string& input, const std::string& key) {
  Opened o(input);
  if (!o.ok) return;
  std::vector<Rec> before;
  const bool is_plain = plain_records(o.d.base, o.d.size, &before);
  const std::string value = key.empty() ? "v" : key;

  const uint32_t o_size = o.d.size;
  const InsertResult r = dict_insert(&o.d, key.c_str(), value.c_str());
  const std::string after = read_file();
  if (!r.inserted()) {
    CHECK(after == input);
  } else {
    // The record went in whole at one place, everything else unmoved.
    std::string rec(1, '\x01');
    rec += std::to_string(key.size()) + '\0' + key + '\0' + std::to_string(value.size()) + '\0' +
           value + '\0';
    // The content, through its last 0xCC; the room after it ends in the
    // idle trailer.
    const std::string was = input.substr(0, o_size);
    const std::string now = content_of(after);
    CHECK(r.size == rec.size() && now.size() == was.size() + rec.size());
    CHECK(after.size() >= now.size() + 4 && after.compare(after.size() - 4, 4, "IDLE") == 0);
    size_t lcp = 0;
    while (lcp < was.size() && now[lcp] == was[lcp]) ++lcp;
    size_t lcs = 0;
    while (lcs < was.size() && now[now.size() - 1 - lcs] == was[was.size() - 1 - lcs]) ++lcs;
    bool placed = false;
    for (size_t p = was.size() - lcs; p <= lcp && !placed; ++p)
      placed = now.compare(p, rec.size(), rec) == 0;
    CHECK(placed);
  }
  if (!storable(key)) CHECK(r.outcome == InsertOutcome::failed);
  if (!is_plain || !storable(key)) return;

  const bool present =
      std::any_of(before.begin(), before.end(), [&](const Rec& x) { return x.key == key; });
  const uint32_t n = dict_record_size(static_cast<uint32_t>(key.size()),
                                      static_cast<uint32_t>(value.size()));
  const InsertResult put{InsertOutcome::inserted, n};
  CHECK(present ? r.outcome == InsertOutcome::present : r == put);
  if (present) return;
  std::vector<Rec> want = before;
  want.insert(std::upper_bound(want.begin(), want.end(), Rec{key, value}), Rec{key, value});
  CHECK(records_after_edit() == want);
  CHECK(dict_is_open(&o.d));
  CHECK(dict_insert(&o.d, key.c_str(), value.c_str()).outcome == InsertOutcome::present);
}

// The insertion by binary search leaves the bytes the walk's leaves.
void fuzz_insert_sorted(const std::string& input, const std::string& key) {
  const std::string value = key.empty() ? "v" : key;
  std::string walked;
  InsertResult want;
  {
    Opened o(input);
    if (!o.ok) return;
    want = dict_insert(&o.d, key.c_str(), value.c_str());
    walked = read_file();
  }
  Opened o(input);
  CHECK(o.ok);
  DictShape shape;
  CHECK(dict_insert_sorted(&o.d, &shape, key.c_str(), value.c_str()) == want);
  CHECK(read_file() == walked);
}

void fuzz_delete(const std::string& input) {
  Opened o(input);
  if (!o.ok) return;
  std::vector<Rec> before;
  const bool is_plain = plain_records(o.d.base, o.d.size, &before);
  const uint32_t first = dict_first_record_offset(o.d.base, o.d.size);
  if (first == kNoOffset) return;
  const uint32_t at = dict_record_at(o.d.base, o.d.size, first);
  DictRecord r;
  if (at == kNoOffset || !dict_parse_record(o.d.base, o.d.size, at, &r)) return;
  const uint32_t n = r.size;

  const uint32_t end = o.d.size;
  CHECK(dict_delete(&o.d, o.d.base + at) == 1);
  // The content after the record moves down; the bytes it left hold no
  // end mark.
  const std::string want = input.substr(0, at) + input.substr(at + n, end - at - n);
  CHECK(content_of(read_file()) == want);
  if (is_plain) CHECK(records_after_edit() == std::vector<Rec>(before.begin() + 1, before.end()));
}

void fuzz_insert_words(const std::string& input, std::string text) {
  Opened o(input);
  if (!o.ok) return;
  std::vector<Rec> before;
  const bool is_plain = plain_records(o.d.base, o.d.size, &before);

  std::vector<std::string> words;
  for (size_t i = 0; i < text.size();) {
    if (!is_word_char(static_cast<signed char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && is_word_char(static_cast<signed char>(text[j]))) ++j;
    words.push_back(text.substr(i, j - i));
    i = j;
  }
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  const uint32_t added =
      dict_insert_words(&o.d, buffer.data(), static_cast<uint32_t>(buffer.size()), &is_word_char);
  const std::string after = read_file();
  if (added == 0) CHECK(after == input);
  if (!is_plain) return;

  std::vector<Rec> want = before;
  uint32_t expected_added = 0;
  for (const std::string& w : words) {
    const Rec rec{w, w};
    auto place = std::lower_bound(want.begin(), want.end(), rec);
    if (place != want.end() && place->key == w) continue;
    want.insert(place, rec);
    ++expected_added;
  }
  CHECK(added == expected_added);
  if (added) CHECK(records_after_edit() == want);
}

// Repair leaves a file that checks clean, or the file as it was.
void fuzz_repair(const std::string& input) {
  Opened o(input);
  if (!o.ok) return;
  const int r = dict_repair(&o.d, nullptr);
  const std::string after = read_file();
  if (r <= 0) {
    CHECK(after == input);
    return;
  }
  Opened mended(after);
  CHECK(mended.ok);
  uint32_t records = 0;
  CHECK(dict_check_view(mended.d.base, mended.d.capacity, &records).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const fuzz::ScratchDir scratch(FUZZ_TARGET);
  g_path = scratch.file("d.db");

  // The controls: the bytes after the last 0xCC.
  const size_t last_cc = input.rfind('\xCC');
  const std::string tail = last_cc == std::string::npos ? input : input.substr(last_cc + 1);
  const size_t zero = tail.find('\0');
  const std::string key = zero == std::string::npos ? tail : tail.substr(0, zero);
  std::string text = zero == std::string::npos ? std::string() : tail.substr(zero + 1);
  std::replace(text.begin(), text.end(), '\0', ' ');
  text += " alpha Beta alpha zeta";

  {
    Opened o(input);
    if (!o.ok) return 0;
    // The prefix: the start of the first record's key, else "a".
    std::string prefix = "a";
    const uint32_t first = dict_first_record_offset(o.d.base, o.d.size);
    DictRecord r;
    if (first != kNoOffset) {
      const uint32_t at = dict_record_at(o.d.base, o.d.size, first);
      if (at != kNoOffset && dict_parse_record(o.d.base, o.d.size, at, &r)) {
        std::string k(r.key, std::min<uint32_t>(r.key_len, 1 + key.size() % 3));
        k = k.substr(0, k.find('\0'));
        if (!k.empty()) prefix = k;
      }
    }
    fuzz_reads(o.d, prefix);
  }
  fuzz_insert(input, key);
  fuzz_insert_sorted(input, key);
  fuzz_delete(input);
  fuzz_insert_words(input, text);
  fuzz_repair(input);
  return 0;
}
