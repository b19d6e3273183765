#include "app/win32/keyboard_hooks.h"

#include <windows.h>

#include "app/win32/app.h"
#include "app/win32/companion.h"
#include "app/win32/wait_answering.h"
#include "common/keyhook_api.h"
#include "keyhook/win32/shared_view.h"

namespace wordlark {
namespace {

constexpr UINT kLetGo = WM_APP + 1;  // to the hook thread: deliver, unhook, end

HANDLE g_mapping = nullptr;
SharedMapping* g_view = nullptr;
HANDLE g_thread = nullptr;
DWORD g_thread_id = 0;
UINT_PTR g_companion_timer = 0;

// The companion is started again when it ends without being asked.
void CALLBACK check_companion(HWND, UINT, UINT_PTR, DWORD) { companion_check(); }

struct StartRequest {
  InitHookParams params;
  HANDLE ready;
  bool ok;
  uint32_t timeout_ms;
};
StartRequest g_request{};

DWORD WINAPI hook_thread(void*) {
  MSG m;
  // The queue exists before anyone posts to it.
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  auto init = hook_export<InitHookFn>("wlkh_init_hook");
  g_request.ok = init && init(g_request.params);
  SetEvent(g_request.ready);
  if (!g_request.ok) return 1;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (!m.hwnd && m.message == kLetGo) break;
    DispatchMessageA(&m);
  }
  if (auto deliver = hook_export<DeliverHeldFn>("wlkh_deliver_held"))
    deliver(g_request.timeout_ms);
  if (auto destroy = hook_export<DestroyHookFn>("wlkh_destroy_hook")) destroy();
  return 0;
}

}  // namespace

bool shared_data_create() {
  if (g_view) return true;
  g_view = create_shared_mapping(&g_mapping);
  return g_view != nullptr;
}

const HookData* shared_data() { return g_view ? &g_view->data : nullptr; }

bool keyboard_hooks_start(const InitHookParams& params) {
  if (g_thread) return true;
  g_request = StartRequest{params, CreateEventA(nullptr, TRUE, FALSE, nullptr), false, 0};
  if (!g_request.ready) return false;
  g_thread = CreateThread(nullptr, 0, hook_thread, nullptr, 0, &g_thread_id);
  if (g_thread) wait_answering(g_request.ready, INFINITE);
  CloseHandle(g_request.ready);
  g_request.ready = nullptr;
  if (g_thread && !g_request.ok) {
    WaitForSingleObject(g_thread, INFINITE);
    CloseHandle(g_thread);
    g_thread = nullptr;
  }
  if (!g_thread) return false;
  // Installed after the 32-bit hook, the 64-bit one is called first for
  // a 64-bit program: the library in it decides before this one is asked.
  companion_start();
  g_companion_timer = SetTimer(nullptr, 0, 1000, check_companion);
  return true;
}

void keyboard_hooks_stop(uint32_t timeout_ms) {
  if (!g_thread) return;
  const DWORD start = GetTickCount();
  if (g_companion_timer) KillTimer(nullptr, g_companion_timer);
  g_companion_timer = 0;
  companion_request_stop();
  g_request.timeout_ms = timeout_ms;
  PostThreadMessageA(g_thread_id, kLetGo, 0, 0);
  wait_answering(g_thread, timeout_ms + 500);
  const DWORD spent = GetTickCount() - start;
  companion_stop(spent < timeout_ms + 500 ? timeout_ms + 500 - spent : 0);
  // A thread still stuck in a library call is left: the hooks go with the
  // process, which ends next.
  CloseHandle(g_thread);
  g_thread = nullptr;
  g_thread_id = 0;
}

void shared_data_release() {
  close_shared_view(g_view);
  g_view = nullptr;
  if (g_mapping) CloseHandle(g_mapping);
  g_mapping = nullptr;
}

}  // namespace wordlark
