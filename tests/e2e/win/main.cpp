// wordlark_win.exe: reads and drives other programs' windows for the
// end-to-end harness, where xdotool cannot see Win32 state.
//
//   wordlark_win [--expect TEXT] [--timeout MS] [--out FILE] VERB ARGS
//
// WINDOW is a top-level window's exact title, or class:NAME; CONTROL a
// control identifier (visible controls only), or CLASS / CLASS#N: the
// first / N-th descendant of that class.
//
//   windows               every top-level window: HANDLE CLASS "TITLE" visible=V X Y W H
//   info WINDOW           "window X Y W H VISIBLE CX CY CW CH" (window and client
//                         rectangles on the screen), then "child CLASS ID X Y W H TEXT"
//   rect WINDOW [CONTROL] "left top right bottom" of the visible window or control
//   workarea WINDOW       the same of the work area of the monitor it is on
//   caret WINDOW          "X Y H": the caret of the window's thread on the screen
//   shown WINDOW          1/0: a visible window so named exists
//   text WINDOW [CONTROL] the text of the window or of the control
//   check WINDOW CONTROL  1/0: the button is checked
//   enabled WINDOW CONTROL 1/0: the control is enabled
//   items WINDOW CONTROL  the list box's items, one a line
//   fits WINDOW CONTROL   1/0: the control's text, in the dialogs' font
//                         (MS Sans Serif 8), fits on one line of its width
//   command WINDOW ID     posts WM_COMMAND ID to the window
//   close WINDOW          posts WM_CLOSE to the window
//   activate WINDOW       makes the window the active one
//   responsive WINDOW     1/0: the window answers a message within 1 s
//   foreground            the title of the active window
//   at X Y                the title of the top-level window at screen X, Y
//   tip                   the text of a visible tooltip of any program, UTF-8
//   clip-set FILE | clip-get | clip-formats | clip-hold MS
//   render ...            a reference image of popup texts (render.h)
//   names                 the product's identifiers and classes as shell assignments
//
// With --expect the answer is polled until it equals TEXT (exit 0) or the
// timeout ends (exit 1); without, a missing window or control is looked
// for until the timeout (default none). The last answer goes to stdout (or
// FILE), byte for byte. Exit 2: the window or control was not found, 3: bad
// usage.
#include <windows.h>

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clipboard.h"
#include "names.h"
#include "render.h"
#include "window_find.h"

namespace e2e {
namespace {

enum class Look { kDone, kMissing, kFailed };

// Line breaks would split one record over several lines.
std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

std::string text_or_empty(HWND w) {
  std::string t;
  window_text(w, &t);
  return t;
}

std::string class_of(HWND w) {
  char cls[128] = {};
  GetClassNameA(w, cls, sizeof cls);
  return cls;
}

BOOL CALLBACK list_top(HWND h, LPARAM p) {
  RECT r{};
  GetWindowRect(h, &r);
  char line[1536];
  std::snprintf(line, sizeof line, "%p %s \"%s\" visible=%d %ld %ld %ld %ld\n",
                static_cast<void*>(h), class_of(h).c_str(), one_line(text_or_empty(h)).c_str(),
                IsWindowVisible(h) ? 1 : 0, r.left, r.top, r.right - r.left, r.bottom - r.top);
  *reinterpret_cast<std::string*>(p) += line;
  return TRUE;
}

BOOL CALLBACK list_child(HWND h, LPARAM p) {
  RECT r{};
  GetWindowRect(h, &r);
  char line[1536];
  std::snprintf(line, sizeof line, "child %s %d %ld %ld %ld %ld %s\n", class_of(h).c_str(),
                GetDlgCtrlID(h), r.left, r.top, r.right - r.left, r.bottom - r.top,
                one_line(text_or_empty(h)).c_str());
  *reinterpret_cast<std::string*>(p) += line;
  return TRUE;
}

std::string info(HWND h) {
  RECT r{}, c{};
  GetWindowRect(h, &r);
  GetClientRect(h, &c);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  char line[256];
  std::snprintf(line, sizeof line, "window %ld %ld %ld %ld %d %ld %ld %ld %ld\n", r.left, r.top,
                r.right - r.left, r.bottom - r.top, IsWindowVisible(h) ? 1 : 0, o.x, o.y,
                c.right, c.bottom);
  std::string out = line;
  EnumChildWindows(h, list_child, reinterpret_cast<LPARAM>(&out));
  return out;
}

bool send(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR* result) {
  return SendMessageTimeoutA(w, msg, wp, lp, SMTO_ABORTIFHUNG, 2000, result) != 0;
}

bool list_items(HWND c, std::string* out) {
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
  return true;
}

std::string fits(HWND c) {
  const std::string text = text_or_empty(c);
  RECT client;
  GetClientRect(c, &client);
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0,
                           0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size.cx <= client.right ? "1" : "0";
}

bool tip(std::string* out) {
  HWND w = nullptr;
  while ((w = FindWindowExA(nullptr, w, TOOLTIPS_CLASSA, nullptr)) != nullptr) {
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

std::string title_of(HWND w) {
  char title[256] = {};
  if (w) GetWindowTextA(w, title, sizeof title);
  return title;
}

// Verbs that name no window.
Look look_global(const std::string& verb, char** args, std::string* out) {
  if (verb == "windows") {
    out->clear();
    EnumWindows(list_top, reinterpret_cast<LPARAM>(out));
    return Look::kDone;
  }
  if (verb == "foreground") {
    *out = title_of(GetForegroundWindow());
    return Look::kDone;
  }
  if (verb == "at") {
    const POINT pt{std::atoi(args[0]), std::atoi(args[1])};
    HWND w = WindowFromPoint(pt);
    *out = title_of(w ? GetAncestor(w, GA_ROOT) : nullptr);
    return Look::kDone;
  }
  if (verb == "tip") return tip(out) ? Look::kDone : Look::kMissing;
  if (verb == "clip-set") return clip_set_from_file(args[0]) ? Look::kDone : Look::kFailed;
  if (verb == "clip-get") return clip_text(out) ? Look::kDone : Look::kFailed;
  if (verb == "clip-formats") return clip_format_names(out) ? Look::kDone : Look::kFailed;
  if (verb == "clip-hold")
    return clip_hold(static_cast<DWORD>(std::atol(args[0]))) ? Look::kDone : Look::kFailed;
  *out = shell_names();  // names
  return Look::kDone;
}

// Verbs about one top-level window.
Look look_window(const std::string& verb, char** args, std::string* out) {
  const WindowName name = parse_window(args[0]);
  if (verb == "shown") {
    *out = find_window(name, true) ? "1" : "0";
    return Look::kDone;
  }
  const bool visible_only = verb == "rect" || verb == "workarea";
  HWND top = find_window(name, visible_only);
  if (!top) return Look::kMissing;
  if (verb == "info") {
    *out = info(top);
    return Look::kDone;
  }
  if (verb == "command")
    return PostMessageA(top, WM_COMMAND, static_cast<WPARAM>(std::atoi(args[1])), 0)
               ? Look::kDone
               : Look::kFailed;
  if (verb == "close") return PostMessageA(top, WM_CLOSE, 0, 0) ? Look::kDone : Look::kFailed;
  if (verb == "activate") return SetForegroundWindow(top) ? Look::kDone : Look::kFailed;
  if (verb == "responsive") {
    DWORD_PTR ignored = 0;
    *out = SendMessageTimeoutA(top, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored) ? "1" : "0";
    return Look::kDone;
  }
  if (verb == "caret") {
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gi) || !gi.hwndCaret)
      return Look::kMissing;
    POINT p{gi.rcCaret.left, gi.rcCaret.top};
    if (!ClientToScreen(gi.hwndCaret, &p)) return Look::kFailed;
    *out = std::to_string(p.x) + " " + std::to_string(p.y) + " " +
           std::to_string(gi.rcCaret.bottom - gi.rcCaret.top);
    return Look::kDone;
  }
  if (verb == "workarea") {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoA(MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST), &mi))
      return Look::kFailed;
    *out = rect_text(mi.rcWork);
    return Look::kDone;
  }
  HWND target = top;
  if (args[1]) {
    target = find_control(top, args[1]);
    if (!target) return Look::kMissing;
  }
  if (verb == "rect") {
    RECT r;
    GetWindowRect(target, &r);
    *out = rect_text(r);
    return Look::kDone;
  }
  if (verb == "text") return window_text(target, out) ? Look::kDone : Look::kFailed;
  if (verb == "enabled") {
    *out = IsWindowEnabled(target) ? "1" : "0";
    return Look::kDone;
  }
  if (verb == "fits") {
    *out = fits(target);
    return Look::kDone;
  }
  if (verb == "check") {
    DWORD_PTR state = 0;
    if (!send(target, BM_GETCHECK, 0, 0, &state)) return Look::kFailed;
    *out = state == BST_CHECKED ? "1" : "0";
    return Look::kDone;
  }
  return list_items(target, out) ? Look::kDone : Look::kFailed;  // items
}

struct Verb {
  const char* name;
  int min_args;
  int max_args;
  bool names_window;
};

const Verb kVerbs[] = {
    {"windows", 0, 0, false},    {"foreground", 0, 0, false}, {"at", 2, 2, false},
    {"tip", 0, 0, false},        {"clip-set", 1, 1, false},   {"clip-get", 0, 0, false},
    {"clip-formats", 0, 0, false}, {"clip-hold", 1, 1, false}, {"names", 0, 0, false},
    {"info", 1, 1, true},        {"rect", 1, 2, true},        {"workarea", 1, 1, true},
    {"caret", 1, 1, true},
    {"shown", 1, 1, true},       {"text", 1, 2, true},        {"check", 2, 2, true},
    {"enabled", 2, 2, true},     {"items", 2, 2, true},       {"fits", 2, 2, true},
    {"command", 2, 2, true},     {"close", 1, 1, true},       {"activate", 1, 1, true},
    {"responsive", 1, 1, true},
};

const Verb* find_verb(const std::string& name, int args) {
  for (const Verb& v : kVerbs)
    if (name == v.name && args >= v.min_args && args <= v.max_args) return &v;
  return nullptr;
}

void emit(const char* path, const std::string& text) {
  FILE* f = path ? std::fopen(path, "wb") : stdout;
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  if (f == stdout)
    std::fflush(f);
  else
    std::fclose(f);
}

int run(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // answers byte for byte
  const char* expect = nullptr;
  const char* out_path = nullptr;
  DWORD timeout_ms = 0;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    const std::string a = argv[i];
    if (a == "--expect") expect = argv[i + 1];
    else if (a == "--timeout") timeout_ms = static_cast<DWORD>(std::atol(argv[i + 1]));
    else if (a == "--out") out_path = argv[i + 1];
    else break;
  }
  if (i < argc && std::strcmp(argv[i], "render") == 0) return render(argc - i - 1, argv + i + 1);
  const Verb* verb = i < argc ? find_verb(argv[i], argc - i - 1) : nullptr;
  if (!verb) {
    std::fprintf(stderr, "wordlark_win: bad usage (see tests/e2e/win/main.cpp)\n");
    return 3;
  }
  char* args[3] = {nullptr, nullptr, nullptr};
  for (int k = 0; k < argc - i - 1; ++k) args[k] = argv[i + 1 + k];

  const DWORD start = GetTickCount();
  std::string answer;
  bool seen = false;  // some look found what it looks at
  Look last = Look::kMissing;
  for (;;) {
    std::string now;
    last = verb->names_window ? look_window(verb->name, args, &now)
                              : look_global(verb->name, args, &now);
    if (last == Look::kDone) {
      seen = true;
      answer = now;
      if (!expect || answer == expect) {
        emit(out_path, answer);
        return 0;
      }
    }
    if (last == Look::kFailed && !expect) break;
    if (GetTickCount() - start >= timeout_ms) break;
    Sleep(50);
  }
  emit(out_path, answer);
  if (last == Look::kFailed && !expect) return 1;
  return seen ? 1 : 2;
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) { return e2e::run(argc, argv); }
