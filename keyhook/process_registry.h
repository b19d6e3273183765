// The processes that have a hook library loaded, in the shared data: a
// library claims a slot for its process when it loads and gives it up when
// it unloads. The other bitness's library, called for that process's keys
// out of process, leaves them to the one active there; the application
// finds there the threads that hold a word back.
#pragma once

#include <cstdint>

#include "common/hook_data.h"

namespace wordlark {

// The slot claimed for `pid` by the library of `bits`; null when every slot
// is taken (the process is then handled as if unregistered). A slot whose
// process is gone (`alive` says no) is taken over when none is free.
ProcessSlot* registry_claim(HookData& shared, uint32_t pid, LibraryBits bits,
                            bool (*alive)(uint32_t pid));
void registry_release(ProcessSlot* slot);
// Whether the library of `bits` is loaded in process `pid`.
bool registry_has(const HookData& shared, uint32_t pid, LibraryBits bits);
// The slot's process holds a word back in `thread` (0: none).
void registry_set_holding(ProcessSlot* slot, uint32_t thread);
struct Holder {
  uint32_t thread;
  uint32_t pid;
};
// Each thread that holds a word for the library of `bits`, up to `max`;
// returns how many were written.
int registry_holders(const HookData& shared, LibraryBits bits, Holder* out, int max);

}  // namespace wordlark
