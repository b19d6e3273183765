// wordlark_keyhook.dll and wordlark_keyhook64.dll: the entry point, the
// hook procedures the system calls, and the exports. Both bitnesses are
// built from this file; they share the application's named mapping.
#define WORDLARK_KEYHOOK_BUILD
#include <windows.h>

#include <new>

#include "common/keyhook_api.h"
#include "keyhook/char_class.h"
#include "keyhook/hook_chain.h"
#include "keyhook/hook_proc.h"
#include "keyhook/key_event.h"
#include "keyhook/key_route.h"
#include "keyhook/library.h"
#include "keyhook/process_registry.h"
#include "keyhook/win32/remote_threads.h"
#include "keyhook/win32/shared_view.h"
#include "keyhook/win32/win32_desktop.h"

using namespace wordlark;

namespace {

constexpr LibraryBits kBits = sizeof(void*) == 8 ? kLibrary64 : kLibrary32;
constexpr LibraryBits kOtherBits = kBits == kLibrary64 ? kLibrary32 : kLibrary64;
// A library without the shared data looks for it again at most this often:
// opening costs a round trip, and the hooks call many times a second.
constexpr DWORD kReopenMs = 500;

HINSTANCE g_instance = nullptr;
SharedMapping* g_view = nullptr;
HookData* g_shared = nullptr;  // set once everything below it is made
Win32Desktop* g_desktop = nullptr;
Win32Desktop* g_hook_desktop = nullptr;  // installs and removes the hooks
HookProcess* g_process = nullptr;
ProcessSlot* g_slot = nullptr;
// In the process that installed the hooks: the system hands it the keys of
// programs of the other bitness, in the installing thread.
bool g_installer = false;
RemoteThreads* g_remotes = nullptr;
volatile LONG g_connecting = 0;
volatile DWORD g_last_try = 0;
bool g_tried = false;

// The dictionaries are opened at this process's first keystroke, not when
// the library is loaded: the mouse hook loads it into every process the
// pointer crosses, and most of them never take a key.
enum : LONG { kNotOpened, kOpening, kOpened, kUnusable };
volatile LONG g_opened = kNotOpened;

bool process_alive(uint32_t pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to open
  const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
}

// The shared data, mapped at the first call that finds it; null while the
// application has not made it (or made one of another layout). The hooks
// look again only now and then; the application's calls (`now`) at once,
// since it makes the data just before it calls.
HookData* shared(bool now_please = false) {
  HookData* hook_data = __atomic_load_n(&g_shared, __ATOMIC_ACQUIRE);
  if (hook_data) return hook_data;
  const DWORD now = GetTickCount();
  if (!now_please && g_tried && now - g_last_try < kReopenMs) return nullptr;
  if (InterlockedCompareExchange(&g_connecting, 1, 0) != 0) return nullptr;
  g_tried = true;
  g_last_try = now;
  SharedMapping* view = open_shared_view();
  if (view) {
    HookData* data = &view->data;
    auto* desktop = new (std::nothrow) Win32Desktop(data, g_instance, nullptr, nullptr);
    auto* process = desktop ? new (std::nothrow) HookProcess(desktop, data) : nullptr;
    if (process) {
      g_view = view;
      g_desktop = desktop;
      g_process = process;
      g_slot = registry_claim(*data, GetCurrentProcessId(), kBits, process_alive);
      __atomic_store_n(&g_shared, data, __ATOMIC_RELEASE);
      hook_data = data;
    } else {
      delete desktop;
      close_shared_view(view);
    }
  }
  InterlockedExchange(&g_connecting, 0);
  return hook_data;
}

bool opened() {
  const LONG now = InterlockedCompareExchange(&g_opened, kOpening, kNotOpened);
  if (now == kOpened) return true;
  if (now != kNotOpened) return false;  // another thread is at it, or it failed
  const bool ok = attach_guarded(*g_process);
  InterlockedExchange(&g_opened, ok ? kOpened : kUnusable);
  return ok;
}

LRESULT next_hook(uint32_t handle, int code, WPARAM wparam, LPARAM lparam) {
  return CallNextHookEx(to_hhook(handle), code, wparam, lparam);
}

// The thread and process of another process's window in front, when this
// is the installing process; 0 when the keys are this process's own.
DWORD foreign_thread(HWND window, DWORD* pid_out) {
  if (!g_installer || !window) return 0;
  DWORD pid = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &pid);
  if (pid == GetCurrentProcessId()) return 0;
  if (pid_out) *pid_out = pid;
  return thread;
}

// `window`: the one the key or click is for; null for a key, whose window
// is then asked for only where it matters (a question to the window
// server, on every key of every program otherwise).
KeyRoute route(HookData* hook_data, HWND window, DWORD* thread) {
  RouteFacts f{};
  f.shared_open = hook_data != nullptr;
  f.hooks_on = hook_data && hook_data->hooks_on != 0;
  DWORD pid = 0;
  // A key for one of this thread's own windows finds one of them focused.
  const bool maybe_foreign = f.hooks_on && g_installer && !GetFocus();
  *thread = maybe_foreign ? foreign_thread(window ? window : GetForegroundWindow(), &pid) : 0;
  f.foreign = *thread != 0;
  f.library_there = f.foreign && registry_has(*hook_data, pid, kOtherBits);
  // Only the 32-bit library types into programs of the other bitness: the
  // 64-bit one's hook is called first for a 32-bit program, before the
  // library there has even been loaded.
  f.remote_path = kBits == kLibrary32;
  return route_key(f);
}

void note_holding() {
  if (g_slot && g_process) registry_set_holding(g_slot, holds_text(*g_process) ? GetCurrentThreadId() : 0);
}

LRESULT CALLBACK hook_entry(int code, WPARAM wparam, LPARAM lparam) {
  HookData* hook_data = shared();
  const uint32_t own = hook_data ? hook_data->hooks[kBits].keyboard : 0;
  DWORD thread = 0;
  HookProcess* p = nullptr;
  switch (route(hook_data, nullptr, &thread)) {
    case KeyRoute::kHandle:
      p = opened() ? g_process : nullptr;
      break;
    case KeyRoute::kRemote:
      p = g_remotes ? g_remotes->for_thread(thread) : nullptr;
      break;
    case KeyRoute::kPass:
      // Untouched, marked keys too: a paste key that the library in the
      // program let go on must reach the program.
      return next_hook(own, code, wparam, lparam);
  }
  if (!p) {
    // The library's own keys never reach an application as bare keys.
    if (code == HC_ACTION && decode_key(wparam, lparam).own()) return 1;
    return next_hook(own, code, wparam, lparam);
  }
  const LRESULT r = keyboard_hook(*p, code, static_cast<uintptr_t>(wparam),
                                  static_cast<intptr_t>(lparam));
  if (p == g_process) note_holding();
  return r;
}

bool is_button_press(WPARAM msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: case WM_NCXBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK mouse_entry(int code, WPARAM wparam, LPARAM lparam) {
  HookData* hook_data = shared();
  const uint32_t own = hook_data ? hook_data->hooks[kBits].mouse : 0;
  // Moves cost nothing here; a press matters only where a key came first.
  if (hook_data && code == HC_ACTION && is_button_press(wparam)) {
    const auto* m = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lparam);
    DWORD thread = 0;
    const KeyRoute r = m ? route(hook_data, m->hwnd, &thread) : KeyRoute::kPass;
    HookProcess* p = nullptr;
    if (r == KeyRoute::kRemote)
      p = g_remotes ? g_remotes->find(thread) : nullptr;
    else if (r == KeyRoute::kHandle && g_opened == kOpened)
      p = g_process;
    if (p) button_pressed(*p);
    if (p == g_process) note_holding();
  }
  return next_hook(own, code, wparam, lparam);
}

// The application's request that a held word go where it was typed: a
// thread message, posted to each thread that holds one while the message
// hook is in. It names the process meant, since the hook is also called
// out of process for the other bitness's programs.
UINT deliver_message() {
  static UINT message = RegisterWindowMessageA("wordlark_deliver_held");
  return message;
}

LRESULT CALLBACK message_entry(int code, WPARAM wparam, LPARAM lparam) {
  HookData* hook_data = shared();
  const uint32_t own = hook_data ? hook_data->hooks[kBits].messages : 0;
  const auto* m = reinterpret_cast<const MSG*>(lparam);
  if (hook_data && code == HC_ACTION && wparam == PM_REMOVE && m && !m->hwnd && m->message != 0 &&
      m->message == deliver_message() &&
      static_cast<DWORD>(m->lParam) == GetCurrentProcessId() && g_opened == kOpened) {
    deliver_held_now(*g_process);
    note_holding();
  }
  return next_hook(own, code, wparam, lparam);
}

// Answers messages sent to this thread (the libraries' hides and sends)
// for at most `ms`, running nothing that was posted.
void take_sent_messages(DWORD ms) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_SENDMESSAGE);
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

BOOL process_attach(HINSTANCE instance) {
  g_instance = instance;
  // Registered before the first call returns: the other bitness's library,
  // called for this process's keys, must know this one is here. The
  // application's own process finds no mapping yet; it opens it later.
  shared();
  return TRUE;
}

void process_detach() {
  delete g_remotes;
  g_remotes = nullptr;
  if (g_process && g_opened == kOpened) detach_guarded(*g_process);
  registry_release(g_slot);
  g_slot = nullptr;
  g_shared = nullptr;
  delete g_process;
  g_process = nullptr;
  delete g_desktop;
  g_desktop = nullptr;
  delete g_hook_desktop;
  g_hook_desktop = nullptr;
  close_shared_view(g_view);
  g_view = nullptr;
}

Win32Desktop* hooking_desktop() {
  // The desktop that installs: its procedures are this file's entries.
  if (!g_hook_desktop && g_shared)
    g_hook_desktop = new (std::nothrow) Win32Desktop(g_shared, g_instance, hook_entry, mouse_entry);
  return g_hook_desktop;
}

// This process installs the hooks: the system hands it the keys of the
// other bitness's programs, which the 32-bit library may have to type into.
Win32Desktop* become_installer(HookData* hook_data) {
  Win32Desktop* d = hook_data ? hooking_desktop() : nullptr;
  if (!d) return nullptr;
  if (!g_remotes && kBits == kLibrary32)
    g_remotes = new (std::nothrow) RemoteThreads(hook_data, g_instance, hook_entry, mouse_entry);
  g_installer = true;
  return d;
}

void stop_being_installer() {
  g_installer = false;
  // Their recent words are saved now, while the files are still named.
  delete g_remotes;
  g_remotes = nullptr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return process_attach(instance);
    case DLL_PROCESS_DETACH:
      process_detach();
      return TRUE;
    default:
      return TRUE;
  }
}

WLKH_API void WLKH_CALL wlkh_config_init_all(const Config* config) {
  if (HookData* hook_data = shared(true)) config_init_all(*hook_data, config);
}

WLKH_API void WLKH_CALL wlkh_config_read_all(Config* config) {
  if (HookData* hook_data = shared(true)) config_read_all(*hook_data, config);
}

WLKH_API void WLKH_CALL wlkh_config_destroy_all() {}

WLKH_API int32_t WLKH_CALL wlkh_config_toggle_enabled() {
  HookData* hook_data = shared(true);
  return hook_data ? config_toggle_enabled(*hook_data) : 0;
}

WLKH_API int32_t WLKH_CALL wlkh_config_is_enabled() {
  HookData* hook_data = shared(true);
  return hook_data ? config_is_enabled(*hook_data) : 0;
}

WLKH_API void WLKH_CALL wlkh_suspend(int32_t on) {
  if (HookData* hook_data = shared(true)) set_suspended(*hook_data, on);
}

WLKH_API void WLKH_CALL wlkh_set_title_rect(int32_t left, int32_t top, int32_t right,
                                            int32_t bottom) {
  if (HookData* hook_data = shared(true)) set_title_rect(*hook_data, left, top, right, bottom);
}

WLKH_API void WLKH_CALL wlkh_popups_hidden() {
  if (HookData* hook_data = shared(true)) popups_hidden_elsewhere(*hook_data);
}

WLKH_API void WLKH_CALL wlkh_display_changed() {
  if (HookData* hook_data = shared(true)) display_changed(*hook_data);
}

WLKH_API void WLKH_CALL wlkh_paint_taken(int32_t buffer, uint32_t serial) {
  if (HookData* hook_data = shared(true)) paint_taken(*hook_data, buffer, serial);
}

WLKH_API int32_t WLKH_CALL wlkh_start_hooks() {
  HookData* hook_data = shared(true);
  Win32Desktop* d = become_installer(hook_data);
  return d ? start_hooks(hook_data->hooks[kBits], *d) : 0;
}

WLKH_API int32_t WLKH_CALL wlkh_stop_hooks() {
  HookData* hook_data = shared(true);
  Win32Desktop* d = hook_data ? hooking_desktop() : nullptr;
  if (!d) return 0;
  const int32_t removed = stop_hooks(hook_data->hooks[kBits], *d);
  stop_being_installer();
  return removed;
}

WLKH_API int32_t WLKH_CALL wlkh_init_hook(InitHookParams params) {
  HookData* hook_data = shared(true);
  Win32Desktop* d = become_installer(hook_data);
  return d ? init_hook(*hook_data, hook_data->hooks[kBits], *d, params) : 0;
}

WLKH_API int32_t WLKH_CALL wlkh_destroy_hook() {
  HookData* hook_data = shared(true);
  Win32Desktop* d = hook_data ? hooking_desktop() : nullptr;
  if (!d) return 0;
  const int32_t removed = destroy_hook(*hook_data, hook_data->hooks[kBits], *d);
  stop_being_installer();
  return removed;
}

WLKH_API int32_t WLKH_CALL wlkh_deliver_held(uint32_t timeout_ms) {
  HookData* hook_data = shared(true);
  if (!hook_data) return 0;
  // The keys this thread took for programs of the other bitness.
  if (g_remotes) g_remotes->deliver_all();
  constexpr int kMax = 64;
  Holder holders[kMax];
  int held = registry_holders(*hook_data, kBits, holders, kMax);
  if (held == 0) return 0;
  HHOOK messages = SetWindowsHookExA(WH_GETMESSAGE, message_entry, g_instance, 0);
  if (!messages) return held;
  hook_data->hooks[kBits].messages = from_hhook(messages);
  const DWORD start = GetTickCount();
  DWORD last_post = 0;
  bool posted = false;
  while (held > 0 && GetTickCount() - start < timeout_ms) {
    // Asked again now and then: a thread may have been busy the first time.
    if (!posted || GetTickCount() - last_post >= 200) {
      for (int i = 0; i < held; ++i)
        PostThreadMessageA(holders[i].thread, deliver_message(), holders[i].thread,
                           static_cast<LPARAM>(holders[i].pid));
      posted = true;
      last_post = GetTickCount();
    }
    take_sent_messages(20);
    held = registry_holders(*hook_data, kBits, holders, kMax);
  }
  hook_data->hooks[kBits].messages = 0;
  UnhookWindowsHookEx(messages);
  return held;
}

WLKH_API uint32_t* WLKH_CALL wlkh_temp_edits() {
  HookData* hook_data = shared(true);
  return hook_data ? &hook_data->temp_edits : nullptr;
}

WLKH_API char* WLKH_CALL wlkh_excluded_programs() {
  HookData* hook_data = shared(true);
  return hook_data ? hook_data->excluded_programs : nullptr;
}

WLKH_API int32_t WLKH_CALL CHARTYPE_init_default() {
  HookData* hook_data = shared(true);
  return hook_data ? chartype_init_default(*hook_data) : 0;
}

WLKH_API int32_t WLKH_CALL CHARTYPE_is_word(int32_t c) {
  HookData* hook_data = shared(true);
  return hook_data ? chartype_is_word(*hook_data, c) : 0;
}

WLKH_API int32_t WLKH_CALL CHARTYPE_is_noword(int32_t c) {
  HookData* hook_data = shared(true);
  return hook_data ? chartype_is_noword(*hook_data, c) : 0;
}
