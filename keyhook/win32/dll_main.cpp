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
#include "keyhook/win32/win32_desktop.h"

using namespace wordlark;

// Shared by every process that has the library loaded. It must be
// initialised to land in the named section rather than in .bss.
__attribute__((section(".wlshare"), shared)) HookData g_hook_data = {};

namespace {

HINSTANCE g_instance = nullptr;
Win32Desktop* g_desktop = nullptr;
HookProcess* g_process = nullptr;

LRESULT CALLBACK hook_entry(int code, WPARAM wparam, LPARAM lparam) {
  if (!g_process) {
    // The library's own keys never reach an application as bare keys.
    if (code == HC_ACTION && decode_key(wparam, lparam).own()) return 1;
    return CallNextHookEx(reinterpret_cast<HHOOK>(static_cast<uintptr_t>(g_hook_data.hook_handle)),
                          code, wparam, lparam);
  }
  return keyboard_hook_proc(*g_process, code, static_cast<uintptr_t>(wparam),
                            static_cast<intptr_t>(lparam));
}

BOOL process_attach(HINSTANCE instance) {
  g_instance = instance;
  g_desktop = new (std::nothrow) Win32Desktop(&g_hook_data, instance, hook_entry);
  if (!g_desktop) return FALSE;
  g_process = new (std::nothrow) HookProcess(g_desktop, &g_hook_data);
  if (!g_process) return FALSE;
  if (field_is_text(g_hook_data.config.tmp_db) && g_hook_data.config.tmp_db[0] != '\0') {
    try {
      if (!library_attach(*g_process)) return FALSE;
    } catch (...) {
      return FALSE;
    }
  }
  return TRUE;
}

void process_detach() {
  if (g_process) {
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

WLKH_API int32_t WLKH_CALL wlkh_init_hook(InitHookParams params) {
  if (!g_desktop) return 0;
  return init_hook(g_hook_data, *g_desktop, params);
}

WLKH_API int32_t WLKH_CALL wlkh_destroy_hook() {
  if (!g_desktop) return 0;
  return destroy_hook(g_hook_data, *g_desktop);
}

WLKH_API int32_t WLKH_CALL CHARTYPE_init_default() { return chartype_init_default(g_hook_data); }

WLKH_API int32_t WLKH_CALL CHARTYPE_is_word(int32_t c) { return chartype_is_word(g_hook_data, c); }

WLKH_API int32_t WLKH_CALL CHARTYPE_is_noword(int32_t c) {
  return chartype_is_noword(g_hook_data, c);
}
