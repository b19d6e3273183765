// wordlark_target.exe: a window to type into for the end-to-end harness,
// with a plain multi-line edit, a password edit and a rich edit that shows
// '*' for what is typed (set by EM_SETPASSWORDCHAR, no style), in that child
// order. --password starts with the focus on the password edit,
// --rich-password on the rich edit. --late-paste MS makes the plain edit
// paste (Shift+Insert, Ctrl+V) by reading the clipboard MS milliseconds
// after the paste key, as some programs do.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

HWND g_plain = nullptr;
HWND g_password = nullptr;
HWND g_rich_password = nullptr;
HWND g_focus = nullptr;  // the edit that takes the focus whenever the window does
UINT g_late_ms = 0;
UINT_PTR g_next_timer = 100;

bool is_paste_key(const MSG& m) {
  if (m.message != WM_KEYDOWN || m.hwnd != g_plain) return false;
  const bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000;
  return (m.wParam == VK_INSERT && shift && !ctrl) || (m.wParam == 'V' && ctrl);
}

void paste_now() {
  // Opened as an edit control opens it, with its own window.
  if (!OpenClipboard(g_plain)) return;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* text = static_cast<const char*>(GlobalLock(h))) {
      SendMessageA(g_plain, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
}

LRESULT CALLBACK main_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      g_plain = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE |
                                    ES_AUTOVSCROLL | ES_WANTRETURN,
                                10, 10, 460, 150, w, reinterpret_cast<HMENU>(1), cs->hInstance,
                                nullptr);
      g_password = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "",
                                   WS_CHILD | WS_VISIBLE | ES_PASSWORD | ES_AUTOHSCROLL, 10, 170,
                                   460, 24, w, reinterpret_cast<HMENU>(2), cs->hInstance, nullptr);
      LoadLibraryA("riched20.dll");
      g_rich_password = CreateWindowExA(WS_EX_CLIENTEDGE, "RichEdit20A", "",
                                        WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 200, 460, 24,
                                        w, reinterpret_cast<HMENU>(3), cs->hInstance, nullptr);
      if (g_rich_password) SendMessageA(g_rich_password, EM_SETPASSWORDCHAR, '*', 0);
      return (g_plain && g_password && g_rich_password) ? 0 : -1;
    }
    case WM_ACTIVATE:
      // The window itself never keeps the focus: it goes to the chosen edit.
      if (LOWORD(wp) != WA_INACTIVE && g_focus) SetFocus(g_focus);
      return 0;
    case WM_SETFOCUS:
      if (g_focus) SetFocus(g_focus);
      return 0;
    case WM_TIMER:
      KillTimer(w, wp);
      paste_now();
      return 0;
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(w, msg, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  bool password = false, rich_password = false;
  for (int i = 1; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--password") == 0) password = true;
    if (std::strcmp(__argv[i], "--rich-password") == 0) rich_password = true;
    if (std::strcmp(__argv[i], "--late-paste") == 0 && i + 1 < __argc)
      g_late_ms = static_cast<UINT>(std::atoi(__argv[++i]));
  }

  WNDCLASSA wc{};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "wordlark_target_class";
  if (!RegisterClassA(&wc)) return 1;
  HWND w = CreateWindowExA(0, "wordlark_target_class", "Wordlark Target", WS_OVERLAPPEDWINDOW, 20,
                           120, 500, 290, nullptr, nullptr, inst, nullptr);
  if (!w) return 1;
  g_focus = password ? g_password : rich_password ? g_rich_password : g_plain;
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  SetFocus(g_focus);

  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (g_late_ms && is_paste_key(m)) {
      SetTimer(w, g_next_timer++, g_late_ms, nullptr);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
