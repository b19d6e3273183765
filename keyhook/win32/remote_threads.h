// Keys of other processes' threads that the system hands to the thread
// that installed the hook (a 64-bit program's keys, for this 32-bit
// library): one engine state per such thread, each with a desktop that
// reads that thread's focus and caret and types into it directly.
#pragma once

#include <windows.h>

#include "common/hook_data.h"
#include "keyhook/hook_process.h"
#include "keyhook/win32/win32_desktop.h"

namespace wordlark {

class RemoteThreads {
 public:
  RemoteThreads(HookData* shared, HINSTANCE instance, HOOKPROC keys, HOOKPROC mouse)
      : shared_(shared), instance_(instance), keys_(keys), mouse_(mouse) {}
  RemoteThreads(const RemoteThreads&) = delete;
  RemoteThreads& operator=(const RemoteThreads&) = delete;
  ~RemoteThreads();

  // The state for the thread, made when it has none (the least recently
  // used one gives its place up when all are taken); null when it cannot
  // be made.
  HookProcess* for_thread(DWORD thread);
  // The state for the thread if it has one.
  HookProcess* find(DWORD thread);
  // Every thread's held word goes where it was typed (before the hooks go).
  void deliver_all();

 private:
  struct Entry {
    DWORD thread = 0;
    DWORD used = 0;
    Win32Desktop* desktop = nullptr;
    HookProcess* process = nullptr;
  };
  static constexpr int kSlots = 8;

  void release(Entry& e);

  HookData* shared_;
  HINSTANCE instance_;
  HOOKPROC keys_;
  HOOKPROC mouse_;
  Entry entries_[kSlots];
};

}  // namespace wordlark
