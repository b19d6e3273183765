// All or nothing for the edits that move a dictionary's bytes in place,
// against a process killed in the middle (not against a power cut).
//
// The journal lives in the dictionary file itself, in the room past its
// content, so an edit needs nothing but write access to the file: not to
// its folder, not to a temporary folder that may be emptied at boot. Before
// an edit moves a byte, the bytes it will change are saved in the room, and
// a trailer that describes them is written as the file's last bytes. Once
// the edit is done the trailer becomes an idle one again. The room stays
// for the next edit, and the file grows only when an edit needs more room
// than there is: on Windows a file that another process has mapped cannot
// be made shorter, and every program that types keeps its view.
//
// Readers never see the journal: a dictionary's content ends at its last
// 0xCC, and neither the saved bytes (0xCB and 0xCC are written as 0xCB 0x01
// and 0xCB 0x02) nor a trailer (digits and letters) hold that byte.
//
// Trailer, kJournalTrailerBytes at the file's end, one of:
//   journal: "WLJ3", seven 32-bit numbers as 8 hex digits each (from,
//            old_end, old_length, old_mark, body_at, body_len, check), "DONE";
//            "WLJ2", from an earlier version, likewise with another check
//   idle:    "WLJ0", the file's mark as 8 hex digits, zeros, "IDLE"
// A file with neither (one written by `build`, or never edited) has mark 0.
//
// The mark tells readers that an edit ran without asking the system: an
// idle trailer holds an even number that every finished edit changes, and
// a journal makes it odd while its edit runs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file_map.h"

namespace wordlark {

constexpr uint32_t kJournalTrailerBytes = 64;

// What a journal says.
struct JournalEntry {
  uint32_t from = 0;        // first byte the edit changes
  uint32_t old_end = 0;     // the old content's end (just after its end mark)
  uint32_t old_length = 0;  // the file's length before the edit
  uint32_t old_mark = 0;    // the file's mark before the edit
  uint32_t body_at = 0;     // where the saved bytes are kept, encoded
  uint32_t body_len = 0;
  std::vector<uint8_t> saved;  // bytes [from, old_end) as they were
};

// Bytes that `n` bytes take once encoded.
uint32_t journal_encoded_size(const uint8_t* bytes, uint32_t n);

// Writes the journal of `old` (the old bytes [e.from, e.old_end) of the
// file) at e.body_at, and its trailer as the last bytes of a file that is
// `length` long. e.saved and e.body_len are not read. False when a write
// failed; the edit must then not begin.
bool journal_write(FileHandle file, uint64_t length, const uint8_t* old, const JournalEntry& e);

// Writes the idle trailer of `mark` as the last bytes of a file that is
// `length` long; mark 0 writes zeros there.
bool journal_end(FileHandle file, uint64_t length, uint32_t mark);

// Bytes from..to of the file become zeros (saved bytes turned back into room).
bool journal_write_zeros(FileHandle file, uint64_t from, uint64_t to);

// The room of a file `length` long whose content ends at old_end becomes
// zeros with the idle trailer of `mark` last (zeros alone where there is
// no room for a trailer).
bool journal_clear_room(FileHandle file, uint64_t length, uint32_t old_end, uint32_t mark);

// The mark of a file whose last `n` bytes are `tail`: even for an idle
// trailer, odd for a journal (the old mark + 1), 0 for neither.
uint32_t journal_mark_of(const uint8_t* tail, uint32_t n);

// The same, read from a file of `length` bytes; 0 when it cannot be read.
uint32_t journal_file_mark(FileHandle file, uint64_t length);

// The mark a finished edit leaves after `mark` (never 0, never odd).
uint32_t journal_next_mark(uint32_t mark, uint64_t length);

// Reads a whole journal from the end of a file of `length` bytes. False
// when there is none (no trailer, an idle one, or one that does not check:
// the edit never began).
bool journal_read(FileHandle file, uint64_t length, JournalEntry* out);

// Puts the saved bytes back, zeroes the room, puts the old mark back and
// cuts the file to its old length (which fails harmlessly on Windows while
// others have views: the file then stays longer, its room zeros).
bool journal_apply(FileHandle file, uint64_t length, const JournalEntry& entry);

// The same, for a private copy of the file's `length` bytes in memory.
void journal_apply_view(uint8_t* view, uint32_t length, const JournalEntry& entry);

// Whether the dictionary at path holds a journal (a killed edit's, or one
// running now).
bool journal_pending(const char* dict_path);

}  // namespace wordlark
