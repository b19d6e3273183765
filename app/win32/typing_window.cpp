/*
 * Remembers in g_last the latest foreground window of another process, hiding the popups when it
 * changes. The system calls foreground_changed through the message loop of the thread that ran
 * start_following_foreground, so that thread must keep taking messages. typing_window prefers the
 * present foreground window and falls back on g_last.
 */
#include "app/win32/typing_window.h"

#include "app/win32/popup_windows.h"

namespace wordlark {
namespace {

HWINEVENTHOOK g_hook = nullptr;
HWND g_last = nullptr;

bool ours(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid == GetCurrentProcessId();
}

void CALLBACK foreground_changed(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD) {
  if (!window || ours(window)) return;
  // A word held in the program left behind is not typed here: its popups go.
  if (g_last && window != g_last) hide_popups();
  g_last = window;
}

}  // namespace

void start_following_foreground() {
  g_hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                           foreground_changed, 0, 0,
                           WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

void stop_following_foreground() {
  if (g_hook) UnhookWinEvent(g_hook);
  g_hook = nullptr;
}

HWND typing_window() {
  HWND now = GetForegroundWindow();
  if (now && !ours(now)) return now;
  // The remembered window may have been closed since, hence the test.
  return g_last && IsWindow(g_last) ? g_last : nullptr;
}

void return_to_typing_window(HWND window) {
  if (window && IsWindow(window)) SetForegroundWindow(window);
}

}  // namespace wordlark
