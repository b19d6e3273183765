// A dictionary file (.db) mapped into memory, and the record primitives.
//
// File layout: header text (no 0x00), the region marker 0xCC 'w' '=', then
// records, then the end mark 0xCC (the last 0xCC of the file), then a tail
// without 0xCC: the room that edits keep their journal in, and its trailer
// (dict_journal.h). A record is
//   0x01 <key length digits> 0x00 <key> 0x00 <value length digits> 0x00 <value> 0x00
// in ascending byte order of key.
//
// Every primitive takes the view's size and never reads outside
// [base, base + size), whatever the bytes hold: a record whose length texts
// or zero bytes do not fit is treated as no record at all.
#pragma once

#include <cstdint>

#include "platform/file_map.h"

namespace wordlark {

constexpr uint8_t kRecordMarker = 0x01;
constexpr uint8_t kEndMark = 0xCC;
constexpr uint8_t kRegionMarker[3] = {0xCC, 'w', '='};
constexpr char kDefaultHeaderText[] = "vellum_data_file";
constexpr int kDictNameChars = 260;
constexpr uint32_t kNoOffset = 0xFFFFFFFFu;

// One record as found in a view: its pointers lie in that view and are
// worth no more than it. A record taken before any of these calls on the
// same DictFile must not be used after it, whatever the call returned:
//   - every edit: dict_insert, dict_insert_sorted, dict_insert_words,
//     dict_delete, dict_count_up, dict_keep_most_counted, dict_repair and
//     dict_edit itself. Each moves the bytes, or maps the view again (a
//     lengthened file, a stale view, a failure that put the file back),
//     the last even when it fails or finds the key present;
//   - dict_refresh, dict_remap, dict_unmap, dict_release, dict_open and
//     dict_open_read;
//   - the calls made of them: dictset_open and dictset_close (every
//     dictionary of the set), gather_candidates (refreshes every one),
//     pairs_count and pairs_followers (the pairs dictionary).
// Another process's edit moves the bytes under a view without unmapping
// it: reads stay inside the view, but what they find is only sound when
// dict_edits is even and the same before and after them.
struct DictRecord {
  const uint8_t* at = nullptr;  // the 0x01 marker
  const char* key = nullptr;
  uint32_t key_len = 0;
  const char* value = nullptr;
  uint32_t value_len = 0;
  uint32_t size = 0;  // bytes of the whole record
};

// The callback object of a dictionary walk.
class RecordSink {
 public:
  virtual void clear() = 0;
  // Takes one record; nonzero to go on, 0 to end the walk.
  virtual int add(const DictRecord& record) = 0;

 protected:
  ~RecordSink() = default;
};

struct DictFile {
  char name[kDictNameChars];     // path of the mapped file; empty without a view
  FileHandle file_handle;        // held only while dict_open runs
  MappingHandle mapping_handle;  // held only while dict_open runs
  uint32_t extra_room;           // room asked for at the last open; 0: read-only
  uint8_t* base;                 // the mapped view, or null
  uint32_t size;                 // bytes in use (read-only: through the last 0xCC)
  uint32_t capacity;             // bytes of the mapping: length + extra_room
  RecordSink* default_sink;      // not owned; may be null
  // Shared by every process that edits or reads the file; may be null.
  uint32_t* edits;
  uint32_t mark;      // the file's mark when the view was made (dict_journal.h)
  bool private_copy;  // the view is this process's copy with a killed edit put back
};

// The edit count of a dictionary: the shared count (DictFile::edits),
// raised before an edit moves bytes (odd) and again after it (even), joined
// with the mark in the file's own trailer, which every writer moves, the
// ones that share no count included. A read of the file is sound when the
// count was even before it and the same after it.
uint32_t dict_edits(const DictFile* d);
void dict_edit_begins(DictFile* d);
void dict_edit_ends(DictFile* d);
inline bool dict_edits_quiet(uint32_t before, uint32_t after) {
  return (before & 1) == 0 && before == after;
}

// Results of the operations below follow one rule: 1 success, 0 failure.
int dict_init(DictFile* d, RecordSink* default_sink);
int dict_open(DictFile* d, const char* path, uint32_t extra_room);
int dict_open_read(DictFile* d, const char* path);
int dict_unmap(DictFile* d);
void dict_release(DictFile* d);
int dict_is_open(const DictFile* d);
// Unmaps and opens the same path again with new room (0: read-only).
int dict_remap(DictFile* d, uint32_t extra_room);

// Another process's edit moves the file's bytes under this view, which
// keeps its old content's end (and, when the edit needed more room, its old
// length): such a view is mapped again, read-only. 1 when it was; 0 when
// the view is current or the file cannot be looked at. Record addresses of
// the old view must not be used.
int dict_refresh(DictFile* d);
// Whether dict_refresh would map the view again (the file's length or its
// mark moved).
bool dict_is_stale(const DictFile* d);

// ---- record primitives over a view of `size` bytes ----

// Offset just after the first region marker, searched as a text (the search
// ends at the first 0x00); kNoOffset when there is none.
uint32_t dict_first_record_offset(const uint8_t* base, uint32_t size);

// Forward from offset: the offset of the first 0x01; kNoOffset when a 0xCC
// or the end of the view comes first.
uint32_t dict_record_at(const uint8_t* base, uint32_t size, uint32_t offset);

// Backward from offset (itself first) down to `floor`: the first 0x01;
// kNoOffset when a 0xCC comes first or floor is passed.
uint32_t dict_record_before(const uint8_t* base, uint32_t size, uint32_t offset, uint32_t floor);

// Reads the record whose marker is at offset. False when no well-formed
// record lies there (wrong marker, bad or absurd length text, missing zero
// byte, texts running past the view).
bool dict_parse_record(const uint8_t* base, uint32_t size, uint32_t offset, DictRecord* out);

// Offset just after the record at offset; 0 when there is no well-formed
// record there or its value is empty (no walk goes past such a record).
uint32_t dict_next_offset(const uint8_t* base, uint32_t size, uint32_t offset);

// Bytes a record for texts of these lengths takes.
uint32_t dict_record_size(uint32_t key_len, uint32_t value_len);

// Writes the bytes of the record key/value at `out`, which has room for
// dict_record_size(key_len, value_len) of them; returns the byte after it.
// The one writer of a record: every other one calls it.
uint8_t* dict_encode_record(uint8_t* out, const char* key, uint32_t key_len, const char* value,
                            uint32_t value_len);

// Inserts a record at `position`, moving the bytes [position, size) up.
// Returns the record size, or its negative when capacity - size is too small.
int64_t dict_write_record(uint8_t* base, const char* key, uint32_t key_len, const char* value,
                          uint32_t value_len, uint32_t position, uint32_t capacity, uint32_t size);

// Removes the record at position, moving the bytes up to `last` (the offset
// of the view's last byte) down and zeroing the freed bytes at the end.
// 1 when removed, 0 when no well-formed record is there.
int dict_remove_record(uint8_t* base, uint32_t position, uint32_t last);

}  // namespace wordlark
