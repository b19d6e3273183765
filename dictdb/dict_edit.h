// The one way an edit changes a dictionary file, whatever it changes:
// under the file's lock, give the file room for the change and for its
// journal, save the bytes the change will overwrite, raise the edit count,
// move the bytes, raise the count again, void the journal, cut the file to
// its new length and map it read-only again.
//
// It needs write access to the file and nothing else. An edit that cannot
// be carried out leaves the file exactly as it was, its length included.
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"

namespace wordlark {

struct DictEditPlan {
  uint32_t from;         // the first byte that changes
  uint32_t touched_end;  // the edit writes bytes [from, touched_end) only
  uint32_t growth;       // bytes by which the file grows
};

// Changes the bytes of a writable view of the file, which was old_length
// bytes long before the edit and has room for the growth after them.
using DictEditWrite = int64_t (*)(void* context, uint8_t* base, uint32_t old_length);

enum class DictEditOutcome {
  done,    // *result holds what the write returned; the view is read-only again
  failed,  // nothing changed (or the view could not be made again)
  stale,   // the file changed since the view was made: it was mapped again, plan anew
};

// d must be open read-only; the plan is made from its view.
DictEditOutcome dict_edit(DictFile* d, const DictEditPlan& plan, DictEditWrite write, void* context,
                          int64_t* result);

// Puts back what a killed edit's journal saved, when the file holds one and
// no edit runs. 1 restored, 0 nothing to restore, -1 the file could not be
// opened for writing or locked. `edits` (may be null) is the file's shared
// edit count, left odd by the killed edit.
int dict_recover(const char* path, uint32_t* edits);

}  // namespace wordlark
