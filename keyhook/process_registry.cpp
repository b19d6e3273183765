/*
 * Processes share a table of slots without a lock: a compare-and-swap on pid decides who owns a
 * slot, and the owner then fills in the rest with atomic stores. A pid of 0 marks a free slot.
 * Lookups match pid and bits together, since a pid alone does not tell which library claimed the
 * slot.
 */
#include "keyhook/process_registry.h"

namespace wordlark {
namespace {

uint32_t load(const uint32_t* v) { return __atomic_load_n(v, __ATOMIC_ACQUIRE); }

bool take(ProcessSlot& s, uint32_t expected, uint32_t pid, LibraryBits bits) {
  uint32_t had = expected;
  if (!__atomic_compare_exchange_n(&s.pid, &had, pid, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return false;
  __atomic_store_n(&s.holding_thread, 0u, __ATOMIC_RELEASE);
  // Stored plus one, so that an enum value of 0 reads as 1, and 0 is left to mean that no library
  // is published here.
  __atomic_store_n(&s.bits, static_cast<uint32_t>(bits) + 1, __ATOMIC_RELEASE);
  return true;
}

}  // namespace

ProcessSlot* registry_claim(HookData& shared, uint32_t pid, LibraryBits bits,
                            bool (*alive)(uint32_t pid)) {
  if (pid == 0) return nullptr;
  for (ProcessSlot& s : shared.processes)
    if (load(&s.pid) == 0 && take(s, 0, pid, bits)) return &s;
  // Full: a process that ended without unloading (killed) left its slot.
  if (!alive) return nullptr;
  for (ProcessSlot& s : shared.processes) {
    const uint32_t was = load(&s.pid);
    // The swap expects the dead pid just read, so when two claimers find the same dead slot, one
    // wins and the other goes on to the next.
    if (was != 0 && was != pid && !alive(was) && take(s, was, pid, bits)) return &s;
  }
  return nullptr;
}

void registry_release(ProcessSlot* slot) {
  if (!slot) return;
  // pid is cleared last: once it is 0 another process may take the slot, and a later store here
  // would wipe what that process wrote.
  __atomic_store_n(&slot->holding_thread, 0u, __ATOMIC_RELEASE);
  __atomic_store_n(&slot->bits, 0u, __ATOMIC_RELEASE);
  __atomic_store_n(&slot->pid, 0u, __ATOMIC_RELEASE);
}

bool registry_has(const HookData& shared, uint32_t pid, LibraryBits bits) {
  if (pid == 0) return false;
  const uint32_t want = static_cast<uint32_t>(bits) + 1;
  for (const ProcessSlot& s : shared.processes)
    if (load(&s.pid) == pid && load(&s.bits) == want) return true;
  return false;
}

void registry_set_holding(ProcessSlot* slot, uint32_t thread) {
  // Read far more often than it changes: a keystroke writes only a change.
  if (slot && load(&slot->holding_thread) != thread)
    __atomic_store_n(&slot->holding_thread, thread, __ATOMIC_RELEASE);
}

int registry_holders(const HookData& shared, LibraryBits bits, Holder* out, int max) {
  const uint32_t want = static_cast<uint32_t>(bits) + 1;
  int n = 0;
  for (const ProcessSlot& s : shared.processes) {
    if (n >= max) break;
    const uint32_t t = load(&s.holding_thread);
    const uint32_t pid = load(&s.pid);
    if (t != 0 && pid != 0 && load(&s.bits) == want) out[n++] = Holder{t, pid};
  }
  return n;
}

}  // namespace wordlark
