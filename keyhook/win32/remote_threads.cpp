/*
 * Looks up a thread's engine in a fixed table and builds it on a miss. A new pair goes into a free
 * slot or replaces the longest unused one. Pointers handed out last only until their slot is
 * reused.
 */
#include "keyhook/win32/remote_threads.h"

#include <new>

#include "keyhook/hook_proc.h"
#include "keyhook/library.h"

namespace wordlark {

RemoteThreads::~RemoteThreads() {
  for (Entry& e : entries_) release(e);
}

void RemoteThreads::release(Entry& e) {
  // Detached first, while the desktop the engine was built on still exists.
  if (e.process) detach_guarded(*e.process);
  delete e.process;
  delete e.desktop;
  e = Entry{};
}

HookProcess* RemoteThreads::find(DWORD thread) {
  for (Entry& e : entries_) {
    if (e.process && e.thread == thread) {
      e.used = GetTickCount();
      return e.process;
    }
  }
  return nullptr;
}

HookProcess* RemoteThreads::for_thread(DWORD thread) {
  if (HookProcess* p = find(thread)) return p;
  Entry* slot = &entries_[0];
  for (Entry& e : entries_) {
    if (!e.process) {
      slot = &e;
      break;
    }
    // Unsigned subtraction keeps ages right across the tick counter's wrap: used 0xFFFFFFF0, now
    // 0x10, gives 32 ms.
    if (GetTickCount() - e.used > GetTickCount() - slot->used) slot = &e;
  }
  // Emptied before the new pair is built, so a failure below leaves the slot free.
  release(*slot);
  Entry e;
  e.desktop = new (std::nothrow) Win32Desktop(shared_, instance_, keys_, mouse_, thread);
  if (e.desktop) e.process = new (std::nothrow) HookProcess(e.desktop, shared_, KeysOf::another_thread);
  if (!e.process) {
    release(e);
    return nullptr;
  }
  if (!attach_guarded(*e.process)) {
    delete e.process;  // nothing was opened to be saved
    delete e.desktop;
    return nullptr;
  }
  e.thread = thread;
  e.used = GetTickCount();
  *slot = e;
  return slot->process;
}

void RemoteThreads::deliver_all() {
  for (Entry& e : entries_)
    if (e.process) deliver_held_now(*e.process);
}

}  // namespace wordlark
