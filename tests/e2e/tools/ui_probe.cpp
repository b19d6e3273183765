// wordlark_ui.exe: looks at and pokes wordlark.exe's windows for the
// end-to-end harness, where xdotool cannot read Win32 state.
//
//   wordlark_ui [--expect TEXT] [--timeout MS] COMMAND ARGS
//
//   command ID            posts WM_COMMAND ID to the main window
//   responsive            1/0: the main window answers a message within 1 s
//   rect TITLE ID         "left top right bottom" of the visible control ID
//   text TITLE ID         the text of the visible control ID
//   check TITLE ID        1/0: the visible button ID is checked
//   items TITLE ID        the visible list box's items, one a line
//   exists TITLE          1/0: a visible top-level window TITLE exists
//   popup                 "left top right bottom" of the open popup menu
//   shown CLASS           1/0: a visible window of class CLASS exists
//   foreground            the title of the active (foreground) window
//   activate TITLE        makes window TITLE the active one
//   at X Y                the title of the top-level window at screen X, Y
//   window TITLE          "left top right bottom" of top-level window TITLE
//   workarea TITLE        the same of the work area of the monitor it is on
//   enabled TITLE ID      1/0: the visible control ID is enabled
//   fits TITLE ID         1/0: the control's text, in the dialogs' font
//                         (MS Sans Serif 8), fits on one line of its width
//   tip                   the text of a visible tooltip of any program, UTF-8
//
// TITLE names a top-level window by its exact title. With --expect the
// answer is polled until it equals TEXT (exit 0) or the timeout ends
// (exit 1, printing the last answer). Exit 2: the window or control was
// not found (within the timeout), 3: bad usage.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char kMainClass[] = "wordlark_mainwindow_class";

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK match_control(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  // Pages of a property sheet that are not showing are hidden.
  if (GetDlgCtrlID(w) == s->id && IsWindowVisible(w)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND find_control(const char* title, int id) {
  HWND top = FindWindowA(nullptr, title);
  if (!top) return nullptr;
  Search s{id, nullptr};
  EnumChildWindows(top, match_control, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

bool send(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR* result) {
  return SendMessageTimeoutA(w, msg, wp, lp, SMTO_ABORTIFHUNG, 2000, result) != 0;
}

std::string window_text(HWND w) {
  DWORD_PTR len = 0;
  if (!send(w, WM_GETTEXTLENGTH, 0, 0, &len)) return std::string();
  std::string buf(static_cast<size_t>(len) + 1, '\0');
  DWORD_PTR got = 0;
  if (!send(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(&buf[0]), &got)) return {};
  buf.resize(static_cast<size_t>(got));
  return buf;
}

std::string rect_text(const RECT& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
  return buf;
}

// The answer of one look; false when its window or control is missing.
bool look(int argc, char** argv, std::string* out) {
  const std::string cmd = argv[0];
  if (cmd == "command") {
    HWND main = FindWindowA(kMainClass, nullptr);
    if (!main) return false;
    PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[1])), 0);
    return true;
  }
  if (cmd == "responsive") {
    HWND main = FindWindowA(kMainClass, nullptr);
    if (!main) return false;
    DWORD_PTR ignored = 0;
    *out = SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored) ? "1" : "0";
    return true;
  }
  if (cmd == "popup") {
    HWND w = FindWindowA("#32768", nullptr);
    if (!w || !IsWindowVisible(w)) return false;
    RECT r;
    GetWindowRect(w, &r);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
    *out = buf;
    return true;
  }
  if (cmd == "foreground") {
    HWND w = GetForegroundWindow();
    char title[256] = {};
    if (w) GetWindowTextA(w, title, sizeof title);
    *out = title;
    return true;
  }
  if (cmd == "at") {
    const POINT pt{std::atoi(argv[1]), std::atoi(argv[2])};
    HWND w = WindowFromPoint(pt);
    char title[256] = {};
    if (w) GetWindowTextA(GetAncestor(w, GA_ROOT), title, sizeof title);
    *out = title;
    return true;
  }
  if (cmd == "activate") {
    HWND w = FindWindowA(nullptr, argv[1]);
    if (!w) return false;
    SetForegroundWindow(w);
    return true;
  }
  if (cmd == "shown") {
    HWND w = nullptr;
    bool any = false;
    while (!any && (w = FindWindowExA(nullptr, w, argv[1], nullptr)) != nullptr)
      any = IsWindowVisible(w) != 0;
    *out = any ? "1" : "0";
    return true;
  }
  if (cmd == "window" || cmd == "workarea") {
    HWND w = FindWindowA(nullptr, argv[1]);
    if (!w || !IsWindowVisible(w)) return false;
    RECT r;
    GetWindowRect(w, &r);
    if (cmd == "workarea") {
      MONITORINFO mi{};
      mi.cbSize = sizeof mi;
      if (!GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi)) return false;
      r = mi.rcWork;
    }
    *out = rect_text(r);
    return true;
  }
  if (cmd == "tip") {
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "tooltips_class32", nullptr)) != nullptr) {
      if (!IsWindowVisible(w)) continue;
      wchar_t text[512] = {};
      DWORD_PTR got = 0;
      if (!SendMessageTimeoutW(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                               2000, &got))
        continue;
      char utf8[1536] = {};
      WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
      *out = utf8;
      return true;
    }
    return false;
  }
  if (cmd == "exists") {
    HWND w = FindWindowA(nullptr, argv[1]);
    *out = w && IsWindowVisible(w) ? "1" : "0";
    return true;
  }
  HWND c = find_control(argv[1], std::atoi(argv[2]));
  if (!c) return false;
  if (cmd == "rect") {
    RECT r;
    GetWindowRect(c, &r);
    *out = rect_text(r);
  } else if (cmd == "enabled") {
    *out = IsWindowEnabled(c) ? "1" : "0";
  } else if (cmd == "fits") {
    const std::string text = window_text(c);
    RECT client;
    GetClientRect(c, &client);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0,
                             0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    *out = size.cx <= client.right ? "1" : "0";
  } else if (cmd == "text") {
    *out = window_text(c);
  } else if (cmd == "check") {
    DWORD_PTR state = 0;
    if (!send(c, BM_GETCHECK, 0, 0, &state)) return false;
    *out = state == BST_CHECKED ? "1" : "0";
  } else {
    DWORD_PTR count = 0;
    if (!send(c, LB_GETCOUNT, 0, 0, &count)) return false;
    out->clear();
    for (DWORD_PTR i = 0; i < count; ++i) {
      // Wine hands another process's LB_GETTEXT back unconverted; ask in UTF-16.
      wchar_t item[1024] = {};
      char narrow[2048] = {};
      DWORD_PTR len = 0;
      if (!SendMessageTimeoutW(c, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 2000, &len) ||
          len >= sizeof item / sizeof item[0])
        return false;
      if (!SendMessageTimeoutW(c, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG,
                               2000, &len))
        return false;
      WideCharToMultiByte(CP_ACP, 0, item, -1, narrow, sizeof narrow, nullptr, nullptr);
      *out += narrow;
      *out += '\n';
    }
  }
  return true;
}

void emit(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int arity(const std::string& cmd) {
  if (cmd == "popup" || cmd == "foreground" || cmd == "responsive" || cmd == "tip") return 0;
  if (cmd == "command" || cmd == "exists" || cmd == "shown" || cmd == "activate" ||
      cmd == "window" || cmd == "workarea")
    return 1;
  if (cmd == "at" || cmd == "rect" || cmd == "text" || cmd == "check" || cmd == "items" ||
      cmd == "enabled" || cmd == "fits")
    return 2;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // answers byte for byte
  const char* expect = nullptr;
  DWORD timeout_ms = 0;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
    const std::string a = argv[i];
    if (a == "--expect") expect = argv[i + 1];
    else if (a == "--timeout") timeout_ms = static_cast<DWORD>(std::atol(argv[i + 1]));
    else return 3;
  }
  if (i >= argc || arity(argv[i]) != argc - i - 1) {
    std::fprintf(stderr, "wordlark_ui: bad usage\n");
    return 3;
  }
  const DWORD start = GetTickCount();
  std::string answer;
  bool seen = false;
  for (;;) {
    std::string now;
    if (look(argc - i, argv + i, &now)) {
      seen = true;
      answer = now;
      if (!expect || answer == expect) {
        emit(answer);
        return 0;
      }
    }
    if (GetTickCount() - start >= timeout_ms) break;
    Sleep(50);
  }
  emit(answer);
  return seen ? 1 : 2;
}
