// libFuzzer target: clipboard text, whatever its bytes, through the word
// import and the paragraph store into a small temporary dictionary.
//
// The input: the text, then after a zero byte the keyword it is stored
// under, then after another zero byte characters the word table counts as
// word characters besides letters and digits (0x01 among them makes words
// a dictionary cannot store).
//
// Beyond "no crash": the dictionary afterwards holds its records back to
// back in order, none with 0x01 or 0xCC, and exactly the records each step
// must have added.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/core/clipboard_import.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_image.h"
#include "dictdb/mapped_dict.h"
#include "dictdb/dict_query.h"

#define FUZZ_TARGET "clipboard_fuzz"
#include "fuzz_support.h"

namespace {

using namespace wordlark;
using Record = std::pair<std::string, std::string>;
using Records = std::vector<Record>;

bool g_word_table[128];
int32_t table_is_word(int32_t c) { return c >= 0 && c < 128 && g_word_table[c] ? 1 : 0; }
// What the import must take as a word character: bytes 0x80..0xFF never.
bool word_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 128 && g_word_table[b];
}

bool less_key(const std::string& a, const std::string& b) {
  return compare_texts(a.data(), static_cast<uint32_t>(a.size()), b.data(),
                       static_cast<uint32_t>(b.size())) < 0;
}

std::string record_bytes(const std::string& key, const std::string& value) {
  return '\x01' + std::to_string(key.size()) + '\0' + key + '\0' + std::to_string(value.size()) +
         '\0' + value + '\0';
}

const Records kStart = {{"Beta", "Beta"}, {"alpha", "alpha"}, {"gamma", "a value"}};

std::string start_dict() { return dict_image(kStart); }

// The records of a dictionary in the form every edit must keep: back to
// back after the region marker, keys ascending, storable texts, the end mark
// as the last byte.
Records plain_records(const std::string& path) {
  MappedDict owner;
  FUZZ_CHECK(owner.open_read(path.c_str()));
  const DictFile& d = *owner.get();
  Records out;
  uint32_t at = dict_first_record_offset(d.base, d.size);
  FUZZ_CHECK(at != kNoOffset);
  while (at + 1 < d.size) {
    DictRecord r;
    FUZZ_CHECK(dict_parse_record(d.base, d.size, at, &r));
    FUZZ_CHECK(r.value_len > 0 && dict_text_storable(r.key, r.key_len) &&
               dict_text_storable(r.value, r.value_len));
    Record rec{std::string(r.key, r.key_len), std::string(r.value, r.value_len)};
    FUZZ_CHECK(out.empty() || less_key(out.back().first, rec.first));
    out.push_back(std::move(rec));
    at += r.size;
  }
  FUZZ_CHECK(at + 1 == d.size && d.base[at] == kEndMark);
  return out;
}

bool has_key(const Records& records, const std::string& key) {
  return std::any_of(records.begin(), records.end(),
                     [&](const Record& r) { return r.first == key; });
}

void add_sorted(Records* records, Record r) {
  auto at = std::upper_bound(records->begin(), records->end(), r,
                             [](const Record& a, const Record& b) { return less_key(a.first, b.first); });
  records->insert(at, std::move(r));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t z1 = input.find('\0');
  const std::string text = input.substr(0, z1);
  const size_t z2 = z1 == std::string::npos ? z1 : input.find('\0', z1 + 1);
  const std::string keyword =
      z1 == std::string::npos ? std::string() : input.substr(z1 + 1, z2 - z1 - 1);
  const std::string extra = z2 == std::string::npos ? std::string() : input.substr(z2 + 1);

  for (int c = 0; c < 128; ++c)
    g_word_table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  for (char c : extra)
    if (c > 0) g_word_table[static_cast<int>(c)] = true;
  set_clip_word_table(table_is_word);

  const fuzz::ScratchDir dir(FUZZ_TARGET);
  const std::string db = dir.file("tmp.db");
  FUZZ_CHECK(fuzz::write_file(db, start_dict()));

  // The words: maximal runs of word characters; those holding 0x01 stay out.
  Records want = kStart;
  uint32_t new_words = 0;
  for (size_t i = 0; i < text.size();) {
    if (!word_byte(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && word_byte(text[j])) ++j;
    const std::string w = text.substr(i, j - i);
    i = j;
    if (w.find('\x01') != std::string::npos || has_key(want, w)) continue;
    add_sorted(&want, {w, w});
    ++new_words;
  }
  const std::string before = fuzz::read_file(db);
  FUZZ_CHECK(import_words(db.c_str(), text) == new_words);
  if (new_words == 0) FUZZ_CHECK(fuzz::read_file(db) == before);
  FUZZ_CHECK(plain_records(db) == want);

  const std::string key = keyword.substr(0, kKeywordChars);
  const bool refused = key.empty() || text.empty() ||
                       !dict_text_storable(key.data(), static_cast<uint32_t>(key.size())) ||
                       !dict_text_storable(text.data(), static_cast<uint32_t>(text.size()));
  const std::string stored = fuzz::read_file(db);
  const InsertResult r = store_paragraph(db.c_str(), keyword, text);
  if (refused || has_key(want, key)) {
    FUZZ_CHECK(r.outcome == (refused ? InsertOutcome::failed : InsertOutcome::present));
    FUZZ_CHECK(fuzz::read_file(db) == stored);
    return 0;
  }
  FUZZ_CHECK(r.inserted() && r.size == record_bytes(key, text).size());
  add_sorted(&want, {key, text});
  FUZZ_CHECK(plain_records(db) == want);
  return 0;
}
