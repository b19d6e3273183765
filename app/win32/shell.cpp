/*
 * Keeps one icon in the notification area, opens help pages through the HTML Help control and
 * shows the About box. The tray functions share g_tray: tray_add fills it, and its window handle
 * doubles as the mark that an icon was added, so tray_update, tray_balloon and tray_remove return
 * at once before tray_add and after tray_remove. show_help builds a page's address from the
 * program's own folder and passes it to html_help, which loads the control on the first call and
 * keeps it, or the failure, in g_help.
 */
#include "app/win32/shell.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "res/version.h"

namespace wordlark {
namespace {

// Wide, so that the tip's dash shows whatever the code page.
NOTIFYICONDATAW g_tray{};

// What html_help found, kept between calls. Once `failed` is set it stays set, so a missing
// control is not searched for again.
struct HelpControl {
  HMODULE module = nullptr;
  using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
  HtmlHelpFn entry = nullptr;
  bool failed = false;
} g_help;

constexpr char kHelpClsidKey[] =
    "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";

}  // namespace

void tray_add(HWND window, UINT id, HICON icon, const wchar_t* tip, UINT callback_message) {
  g_tray = NOTIFYICONDATAW{};
  // The shell reads the structure by this size: the V1 layout ends after 64 characters of szTip,
  // before the balloon's fields.
  g_tray.cbSize = NOTIFYICONDATAW_V1_SIZE;
  g_tray.hWnd = window;
  g_tray.uID = id;
  g_tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  g_tray.uCallbackMessage = callback_message;
  g_tray.hIcon = icon;
  lstrcpynW(g_tray.szTip, tip, sizeof g_tray.szTip / sizeof g_tray.szTip[0]);
  Shell_NotifyIconW(NIM_ADD, &g_tray);
}

void tray_update(HICON icon, const wchar_t* tip) {
  if (!g_tray.hWnd) return;
  g_tray.cbSize = NOTIFYICONDATAW_V1_SIZE;
  g_tray.uFlags = NIF_ICON | NIF_TIP;
  g_tray.hIcon = icon;
  lstrcpynW(g_tray.szTip, tip, sizeof g_tray.szTip / sizeof g_tray.szTip[0]);
  Shell_NotifyIconW(NIM_MODIFY, &g_tray);
}

namespace {

std::wstring wide(const char* text) {
  // With -1 as the length the count includes the terminating null: "abc" gives n = 4, the string
  // is filled at that length and then cut to 3. A failed conversion gives an empty string.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace

void tray_balloon(const char* title, const char* text) {
  if (!g_tray.hWnd) return;
  // A copy, so that g_tray keeps its own size and flags; the window and id copied with it tell the
  // shell which icon is meant.
  NOTIFYICONDATAW balloon = g_tray;
  // The balloon's title and text lie beyond the V1 layout, so the larger size is needed here.
  balloon.cbSize = NOTIFYICONDATAW_V2_SIZE;
  balloon.uFlags = NIF_INFO;
  balloon.dwInfoFlags = NIIF_WARNING;
  balloon.uTimeout = 15000;
  // A text longer than the balloon holds is cut.
  lstrcpynW(balloon.szInfoTitle, wide(title).c_str(),
            sizeof balloon.szInfoTitle / sizeof balloon.szInfoTitle[0]);
  lstrcpynW(balloon.szInfo, wide(text).c_str(), sizeof balloon.szInfo / sizeof balloon.szInfo[0]);
  Shell_NotifyIconW(NIM_MODIFY, &balloon);
}

namespace {

DWORD WINAPI delete_tray_icon(void* data) {
  Shell_NotifyIconW(NIM_DELETE, static_cast<NOTIFYICONDATAW*>(data));
  return 0;
}

}  // namespace

void tray_remove() {
  if (!g_tray.hWnd) return;
  g_tray.cbSize = NOTIFYICONDATAW_V1_SIZE;
  // The shell takes the request at once but may answer late: a tray that
  // hides its own window when its last icon goes can hold the caller for
  // seconds (Wine without a window manager waits 2 s). The icon goes all
  // the same; the program does not wait for the answer beyond a moment.
  static NOTIFYICONDATAW request;
  // Static, because the thread may still be using it after this function has returned; a copy, so
  // that clearing g_tray.hWnd below does not reach the thread.
  request = g_tray;
  if (HANDLE t = CreateThread(nullptr, 0, delete_tray_icon, &request, 0, nullptr)) {
    WaitForSingleObject(t, 250);
    // Closing the handle does not end the thread, which goes on waiting for a late answer.
    CloseHandle(t);
  } else {
    Shell_NotifyIconW(NIM_DELETE, &request);
  }
  g_tray.hWnd = nullptr;
}

LRESULT tray_callback(HWND window, LPARAM mouse_message) {
  if (mouse_message == WM_RBUTTONUP) {
    POINT pt;
    GetCursorPos(&pt);
    // Without this the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    HMENU menu = GetSubMenu(GetMenu(window), 0);
    if (menu)
      TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, pt.x, pt.y, 0, window, nullptr);
    // A message that does nothing, posted so that the window gets a turn after the menu closes;
    // otherwise the next menu could vanish as soon as it opens.
    PostMessageA(window, WM_NULL, 0, 0);
  }
  return 1;
}

HWND html_help(HWND owner, const char* file, UINT command, DWORD_PTR data) {
  if (!g_help.module && !g_help.failed) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kHelpClsidKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      char path[261] = {};
      // One less than the buffer: a registry string may be stored without its terminating null,
      // and the last byte is kept for it.
      DWORD size = 260;
      DWORD type = 0;
      const LONG r = RegQueryValueExA(key, nullptr, nullptr, &type,
                                      reinterpret_cast<BYTE*>(path), &size);
      RegCloseKey(key);
      path[260] = '\0';
      if (r == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && path[0])
        g_help.module = LoadLibraryA(path);
    }
    // Reached when the key is absent, its value cannot be used or the load from it failed.
    if (!g_help.module) g_help.module = LoadLibraryA("hhctrl.ocx");
    if (!g_help.module) {
      g_help.failed = true;
      return nullptr;
    }
  }
  if (g_help.failed) return nullptr;
  if (!g_help.entry) {
    // HtmlHelpA is looked up by its ordinal, not by name.
    g_help.entry = reinterpret_cast<HelpControl::HtmlHelpFn>(
        reinterpret_cast<void*>(GetProcAddress(g_help.module, MAKEINTRESOURCEA(14))));
    if (!g_help.entry) {
      g_help.failed = true;
      return nullptr;
    }
  }
  return g_help.entry(owner, file, command, data);
}

void show_help(const char* page) {
  char path[261];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result equal to the buffer's size means that the path was cut.
  if (n == 0 || n >= sizeof path) return;
  path[n] = '\0';
  char* slash = std::strrchr(path, '\\');
  if (!slash || slash == path) return;
  *slash = '\0';
  // From C:\Apps\wordlark.exe and the page intro.htm this makes C:\Apps\wordlark.chm::/intro.htm.
  const std::string file = std::string(path) + "\\wordlark.chm::/" + page;
  html_help(nullptr, file.c_str(), 0 /* HH_DISPLAY_TOPIC */, 0);
}

void show_about(HWND owner) {
  char text[512];
  std::snprintf(text, sizeof text,
                "Wordlark %s\n\n"
                "Word completion for every application: type the start of a word and "
                "choose it from the list with Ctrl+1..9, Enter or Tab.\n\n"
                "Written by the Wordlark developers. Dictionaries from Debian's word lists.",
                WORDLARK_VERSION_TEXT);
  MessageBoxA(owner, text, "About Wordlark", MB_OK);
}

}  // namespace wordlark
