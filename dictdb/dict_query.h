// Prefix queries and single-record edits on an open DictFile.
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"

namespace wordlark {

// 0 when `key` begins with `prefix` (both zero-terminated), nonzero otherwise.
using PrefixPredicate = int (*)(const char* prefix, const char* key);

// ASCII letters A-Z and a-z compare equal to each other; all else exactly.
int prefix_match_nocase(const char* prefix, const char* key);
// Every byte compared exactly.
int prefix_match_case(const char* prefix, const char* key);

// Hands every record whose key matches the prefix, in file order, to the
// sink (the dictionary's default_sink when none is given). Returns the
// number of records the sink took; 0 when the dictionary is not open, the
// prefix is empty, there is no region marker, or the walk ended at a record
// with an empty value or at bytes that are no record.
uint32_t dict_enumerate(const DictFile* d, const char* prefix, RecordSink* sink,
                        PrefixPredicate predicate);

// What an insertion did.
enum class InsertOutcome : uint8_t {
  inserted,  // the record went in
  present,   // the key was there already: file unchanged
  failed,    // file unchanged: the texts cannot be stored, or the file not edited
};
struct InsertResult {
  InsertOutcome outcome = InsertOutcome::failed;
  uint32_t size = 0;  // inserted: the new record's bytes
  bool inserted() const { return outcome == InsertOutcome::inserted; }
  bool operator==(const InsertResult&) const = default;
};

// Inserts key/value at the key's sorted place. Keys and values holding
// 0x01 or 0xCC, and empty values, are refused (failed): they would break
// the record boundaries that the sorted search relies on.
InsertResult dict_insert(DictFile* d, const char* key, const char* value);

namespace detail {
// dict_insert's checks of the texts (their lengths into kl and vl).
bool insert_texts_valid(const DictFile* d, const char* key, const char* value, uint32_t* kl,
                        uint32_t* vl);
// One try at an insertion: besides what dict_insert says, it may find the
// file changed since the view was made, which is then mapped again, and the
// place must be found anew.
struct Inserted {
  InsertResult result;
  bool stale = false;
};
// dict_insert's edit at a place already found: the key's sorted place, a
// record boundary or the end mark.
Inserted insert_at(DictFile* d, const char* key, uint32_t kl, const char* value, uint32_t vl,
                   uint32_t place);
}  // namespace detail

// Deletes the record at `record`, which must lie in this dictionary's view.
// 1 when deleted, 0 otherwise. The file grows by one zero byte.
int dict_delete(DictFile* d, const uint8_t* record);

// Unsigned byte-wise comparison of two texts of given lengths, as strcmp
// orders zero-terminated ones.
int compare_texts(const char* a, uint32_t a_len, const char* b, uint32_t b_len);

// True when a text can be stored (no 0x01 and no 0xCC byte in it).
bool dict_text_storable(const char* text, uint32_t len);

}  // namespace wordlark
