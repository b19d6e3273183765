// All or nothing for the edits that move a dictionary's bytes in place,
// against a process killed in the middle (not against a power cut).
// Before an edit touches the file, the bytes it will change are saved in a
// journal beside it ("PATH-journal"); once the edit is done the journal is
// made void and removed. A process killed in between leaves a journal that
// is whole and not void, and whoever opens the dictionary next puts the
// saved bytes back: the file is then exactly as before the edit.
//
// Journal layout: "WLJ1", old length, offset, byte count (32-bit little
// endian each), the bytes, "DONE". Void: the first four bytes are zero.
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"
#include "platform/file_map.h"

namespace wordlark {

constexpr char kJournalSuffix[] = "-journal";

struct DictJournal {
  FileHandle file = kNoFile;
  char path[kDictNameChars + sizeof(kJournalSuffix)] = {};
};

// Saves bytes [from, old_length) of the file `dict_path`, whose first
// old_length bytes `base` holds, and keeps the journal locked while the
// edit runs. False (and no journal left) when it cannot be written whole;
// the edit must then not begin.
bool journal_begin(DictJournal* j, const char* dict_path, const uint8_t* base,
                   uint32_t old_length, uint32_t from);

// The edit is complete: the journal is made void, unlocked and removed.
void journal_end(DictJournal* j);

// Puts back what a killed edit's journal saved, if there is one: the saved
// bytes at their offset, zeros from the old length to the file's end (the
// views of other processes may keep the file from being shortened).
// 1 restored, 0 nothing to restore, -1 a journal is there but could not be
// applied now (another process's edit is running, or the file is busy).
int journal_recover(const char* dict_path);

}  // namespace wordlark
