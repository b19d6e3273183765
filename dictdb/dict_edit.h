// The one way an edit changes a dictionary file, whatever it changes:
// under the file's lock, save the bytes the change will overwrite in the
// room past the content (giving the file more room first when it has too
// little), raise the edit count, move the bytes, raise the count again,
// make the trailer idle with a new mark. The read-only view then shows the
// file as the edit left it: kept where its length did not change (a shared
// view sees what is written), mapped again where it did.
// The room stays for the next edit: the file's length follows the largest
// edit it has seen, not the number of edits.
//
// It needs write access to the file and nothing else. An edit that cannot
// be carried out leaves the file exactly as it was, its length included.
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"

namespace wordlark {

struct DictEditPlan {
  uint32_t from;     // the first byte that changes
  uint32_t new_end;  // the content ends here after the edit (after its end mark)
};

// Changes the bytes of a writable view of the file, whose content ended
// at old_end before the edit; the bytes up to the plan's new_end are room
// it may write. It writes no byte before the plan's from or from
// max(old_end, new_end) on.
using DictEditWrite = int64_t (*)(void* context, uint8_t* base, uint32_t old_end);

enum class DictEditOutcome {
  done,    // *result holds what the write returned; the view is read-only again
  failed,  // nothing changed (or the view could not be made again)
  stale,   // the file changed since the view was made: it was mapped again, plan anew
};

// d must be open read-only; the plan is made from its view.
DictEditOutcome dict_edit(DictFile* d, const DictEditPlan& plan, DictEditWrite write, void* context,
                          int64_t* result);

// What dict_recover did.
enum class RecoverOutcome : uint8_t {
  restored,     // a killed edit's saved bytes are back
  nothing_due,  // the file holds no journal of a killed edit
  failed,       // the file could not be opened for writing, locked or written
};

// Puts back what a killed edit's journal saved, when the file holds one and
// no edit runs. `edits` (may be null) is the file's shared edit count, left
// odd by the killed edit.
RecoverOutcome dict_recover(const char* path, uint32_t* edits);

}  // namespace wordlark
