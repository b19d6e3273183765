// All or nothing for the edits that move a dictionary's bytes in place,
// against a process killed in the middle (not against a power cut).
//
// The journal lives in the dictionary file itself, past its content, so an
// edit needs nothing but write access to the file: not to its folder, not
// to a temporary folder that may be emptied at boot. Before an edit moves a
// byte, the bytes it will change are saved there, and a trailer that
// describes them is written as the file's last bytes. Once the edit is done
// the trailer is made void and the file is cut back to its new length.
//
// Readers never see the journal: a dictionary's content ends at its last
// 0xCC, and neither the saved bytes (0xCB and 0xCC are written as 0xCB 0x01
// and 0xCB 0x02) nor the trailer (digits and letters) hold that byte.
//
// Trailer, kJournalTrailerBytes at the file's end: "WLJ2", then six 32-bit
// numbers as 8 hex digits each (from, old_end, old_length, body_at,
// body_len, check), then "DONE". Void: all zero.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file_map.h"

namespace wordlark {

constexpr uint32_t kJournalTrailerBytes = 56;

// What a pending journal says.
struct JournalEntry {
  uint32_t from = 0;        // first byte the edit changes
  uint32_t old_end = 0;     // the old content's end (just after its end mark)
  uint32_t old_length = 0;  // the file's length before the edit
  uint32_t body_at = 0;     // where the saved bytes are kept, encoded
  uint32_t body_len = 0;
  std::vector<uint8_t> saved;  // bytes [from, old_end) as they were
};

// Bytes that `n` bytes take once encoded.
uint32_t journal_encoded_size(const uint8_t* bytes, uint32_t n);

// Writes the journal of `old` (the old bytes [from, old_end) of the file)
// at body_at, and its trailer as the last bytes of a file that is
// `length` long. False when a write failed; the edit must then not begin.
bool journal_write(FileHandle file, uint64_t length, const uint8_t* old, uint32_t from,
                   uint32_t old_end, uint32_t old_length, uint32_t body_at);

// Makes the trailer of a file that is `length` long void.
bool journal_void(FileHandle file, uint64_t length);

// Reads a whole journal from the end of a file of `length` bytes. False
// when there is none (no trailer, a void one, or one that does not check:
// the edit never began).
bool journal_read(FileHandle file, uint64_t length, JournalEntry* out);

// Puts the saved bytes back, zeroes what the edit may have written after
// the old content, voids the trailer and cuts the file to its old length
// (which fails harmlessly on Windows while others have views).
bool journal_apply(FileHandle file, uint64_t length, const JournalEntry& entry);

// The same, for a private copy of the file's `length` bytes in memory.
void journal_apply_view(uint8_t* view, uint32_t length, const JournalEntry& entry);

// Whether the dictionary at path holds a journal that is not void (a
// killed edit's, or one running now).
bool journal_pending(const char* dict_path);

}  // namespace wordlark
