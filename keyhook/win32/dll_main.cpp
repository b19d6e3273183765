// wordlark_keyhook.dll: the entry point, the shared data section, the hook
// procedure the system calls, and the exports.
#define WORDLARK_KEYHOOK_BUILD
#include <windows.h>

#include <new>

#include "common/keyhook_api.h"
#include "keyhook/char_class.h"
#include "keyhook/hook_proc.h"
#include "keyhook/key_event.h"
#include "keyhook/library.h"
#include "keyhook/win32/remote_threads.h"
#include "keyhook/win32/win32_desktop.h"

using namespace wordlark;

// Shared by every process that has the library loaded. It must be
// initialised to land in the named section rather than in .bss.
__attribute__((section(".wlshare"), shared)) HookData g_hook_data = {};

namespace {

HINSTANCE g_instance = nullptr;
Win32Desktop* g_desktop = nullptr;
HookProcess* g_process = nullptr;
// In the process that installed the hook: the system hands it the keys of
// programs that cannot load this library (64-bit ones).
bool g_installer = false;
RemoteThreads* g_remotes = nullptr;

// The dictionaries are opened at this process's first keystroke, not when
// the library is loaded: the mouse hook loads it into every process the
// pointer crosses, and most of them never take a key.
enum : LONG { kNotOpened, kOpening, kOpened, kUnusable };
volatile LONG g_opened = kNotOpened;

bool opened() {
  const LONG now = InterlockedCompareExchange(&g_opened, kOpening, kNotOpened);
  if (now == kOpened) return true;
  if (now != kNotOpened) return false;  // another thread is at it, or it failed
  bool ok = true;
  if (field_is_text(g_hook_data.config.tmp_db) && g_hook_data.config.tmp_db[0] != '\0') {
    try {
      ok = library_attach(*g_process) != 0;
    } catch (...) {
      ok = false;
    }
  }
  InterlockedExchange(&g_opened, ok ? kOpened : kUnusable);
  return ok;
}

LRESULT next_hook(uint32_t handle, int code, WPARAM wparam, LPARAM lparam) {
  return CallNextHookEx(reinterpret_cast<HHOOK>(static_cast<uintptr_t>(handle)), code, wparam,
                        lparam);
}

// Another process's thread whose window is in front, when this is the
// installing process; 0 when the keys are this process's own.
DWORD remote_thread(HWND window) {
  if (!g_installer || !window) return 0;
  DWORD pid = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &pid);
  return pid != GetCurrentProcessId() ? thread : 0;
}

HookProcess* process_for_keys() {
  // A key for one of this thread's own windows finds one of them focused.
  // Only the installing process asks: every other takes its own keys.
  const DWORD thread = g_installer && !GetFocus() ? remote_thread(GetForegroundWindow()) : 0;
  if (thread) return g_remotes ? g_remotes->for_thread(thread) : nullptr;
  return g_process && opened() ? g_process : nullptr;
}

LRESULT CALLBACK hook_entry(int code, WPARAM wparam, LPARAM lparam) {
  HookProcess* p = process_for_keys();
  if (!p) {
    // The library's own keys never reach an application as bare keys.
    if (code == HC_ACTION && decode_key(wparam, lparam).own()) return 1;
    return next_hook(g_hook_data.hook_handle, code, wparam, lparam);
  }
  return keyboard_hook_proc(*p, code, static_cast<uintptr_t>(wparam),
                            static_cast<intptr_t>(lparam));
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
  // Moves cost nothing here; a press matters only where a key came first.
  if (code == HC_ACTION && is_button_press(wparam)) {
    const auto* m = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lparam);
    const DWORD thread = m ? remote_thread(m->hwnd) : 0;
    HookProcess* p = nullptr;
    if (thread)
      p = g_remotes ? g_remotes->find(thread) : nullptr;
    else if (g_process && g_opened == kOpened)
      p = g_process;
    if (p) button_pressed(*p);
  }
  return next_hook(g_hook_data.mouse_hook_handle, code, wparam, lparam);
}

BOOL process_attach(HINSTANCE instance) {
  g_instance = instance;
  g_desktop = new (std::nothrow) Win32Desktop(&g_hook_data, instance, hook_entry, mouse_entry);
  if (!g_desktop) return FALSE;
  g_process = new (std::nothrow) HookProcess(g_desktop, &g_hook_data);
  return g_process ? TRUE : FALSE;
}

void process_detach() {
  delete g_remotes;
  g_remotes = nullptr;
  if (g_process && g_opened == kOpened) {
    try {
      library_detach(*g_process);
    } catch (...) {
    }
  }
  delete g_process;
  g_process = nullptr;
  delete g_desktop;
  g_desktop = nullptr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      const BOOL ok = process_attach(instance);
      if (!ok) process_detach();
      return ok;
    }
    case DLL_PROCESS_DETACH:
      process_detach();
      return TRUE;
    default:
      return TRUE;
  }
}

WLKH_API void WLKH_CALL wlkh_config_init_all(const Config* config) {
  config_init_all(g_hook_data, config);
}

WLKH_API void WLKH_CALL wlkh_config_read_all(Config* config) {
  config_read_all(g_hook_data, config);
}

WLKH_API void WLKH_CALL wlkh_config_destroy_all() {}

WLKH_API int32_t WLKH_CALL wlkh_config_toggle_enabled() {
  return config_toggle_enabled(g_hook_data);
}

WLKH_API int32_t WLKH_CALL wlkh_config_is_enabled() { return config_is_enabled(g_hook_data); }

WLKH_API void WLKH_CALL wlkh_set_title_rect(int32_t left, int32_t top, int32_t right,
                                            int32_t bottom) {
  set_title_rect(g_hook_data, left, top, right, bottom);
}

WLKH_API void WLKH_CALL wlkh_popups_hidden() { popups_hidden_elsewhere(g_hook_data); }

WLKH_API void WLKH_CALL wlkh_display_changed() { display_changed(g_hook_data); }

WLKH_API void WLKH_CALL wlkh_paint_taken(int32_t buffer, uint32_t serial) {
  paint_taken(g_hook_data, buffer, serial);
}

WLKH_API int32_t WLKH_CALL wlkh_init_hook(InitHookParams params) {
  if (!g_desktop) return 0;
  if (!g_remotes)
    g_remotes = new (std::nothrow) RemoteThreads(&g_hook_data, g_instance, hook_entry, mouse_entry);
  g_installer = true;
  return init_hook(g_hook_data, *g_desktop, params);
}

WLKH_API int32_t WLKH_CALL wlkh_destroy_hook() {
  if (!g_desktop) return 0;
  const int32_t removed = destroy_hook(g_hook_data, *g_desktop);
  g_installer = false;
  // Their recent words are saved now, while the files are still named.
  delete g_remotes;
  g_remotes = nullptr;
  return removed;
}

WLKH_API int32_t WLKH_CALL CHARTYPE_init_default() { return chartype_init_default(g_hook_data); }

WLKH_API int32_t WLKH_CALL CHARTYPE_is_word(int32_t c) { return chartype_is_word(g_hook_data, c); }

WLKH_API int32_t WLKH_CALL CHARTYPE_is_noword(int32_t c) {
  return chartype_is_noword(g_hook_data, c);
}
