// wordlark_look.exe: what the end-to-end harness cannot see from X alone:
// Win32 windows and their children, the clipboard, and reference images of
// text drawn the way a user should see it.
//
//   wordlark_look windows
//   wordlark_look info (--title T | --class C) [--timeout MS]
//   wordlark_look clip-set FILE
//   wordlark_look clip-get | clip-formats | clip-hold MS
//   wordlark_look command (--title T | --class C) --id N
//   wordlark_look render --width W --height H --out FILE.bmp [--fill RRGGBB]
//                 { --text T | --hl T | --newline }...
//
// info prints "window X Y W H VISIBLE CX CY CW CH" (window and client
// rectangles on the screen), then "child CLASS ID X Y W H TEXT" for each
// child. render lays its texts out left to right, a --newline starting the
// next line one "W" high below: --text is black on the fill, --hl white on
// the highlight colour. clip-get prints the clipboard's text, clip-formats
// the names of its registered formats, one a line; clip-hold keeps the
// clipboard open for MS milliseconds (printing "held" once it has it), as
// a program busy with it would. Exit 2: no such window (within the timeout).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kFill = RGB(212, 208, 200);
constexpr COLORREF kHighlight = RGB(10, 36, 106);

std::string text_of(HWND h) {
  char buf[1024] = {};
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf),
                           SMTO_ABORTIFHUNG, 2000, &got))
    return std::string();
  return std::string(buf, strnlen(buf, sizeof buf));
}

// Line breaks would split one record over several lines.
std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

BOOL CALLBACK list_top(HWND h, LPARAM) {
  char cls[128] = {};
  GetClassNameA(h, cls, sizeof cls);
  RECT r{};
  GetWindowRect(h, &r);
  std::printf("%p %s \"%s\" visible=%d %ld %ld %ld %ld\n", static_cast<void*>(h), cls,
              one_line(text_of(h)).c_str(), IsWindowVisible(h) ? 1 : 0, r.left, r.top,
              r.right - r.left, r.bottom - r.top);
  return TRUE;
}

BOOL CALLBACK list_child(HWND h, LPARAM) {
  char cls[128] = {};
  GetClassNameA(h, cls, sizeof cls);
  RECT r{};
  GetWindowRect(h, &r);
  std::printf("child %s %d %ld %ld %ld %ld %s\n", cls, GetDlgCtrlID(h), r.left, r.top,
              r.right - r.left, r.bottom - r.top, one_line(text_of(h)).c_str());
  return TRUE;
}

HWND find(const char* cls, const char* title, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND h = FindWindowA(cls, title)) return h;
    if (GetTickCount() - start >= timeout_ms) return nullptr;
    Sleep(50);
  }
}

int info(HWND h) {
  RECT r{}, c{};
  GetWindowRect(h, &r);
  GetClientRect(h, &c);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  std::printf("window %ld %ld %ld %ld %d %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left,
              r.bottom - r.top, IsWindowVisible(h) ? 1 : 0, o.x, o.y, c.right, c.bottom);
  EnumChildWindows(h, list_child, 0);
  return 0;
}

int clip_set(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return 1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!mem) return 1;
  char* p = static_cast<char*>(GlobalLock(mem));
  std::memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  // Another program may hold the clipboard for a moment.
  for (int tries = 0; tries < 40; ++tries) {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      const bool ok = SetClipboardData(CF_TEXT, mem) != nullptr;
      CloseClipboard();
      return ok ? 0 : 1;
    }
    Sleep(50);
  }
  GlobalFree(mem);
  return 1;
}

bool open_clipboard(HWND owner = nullptr) {
  for (int tries = 0; tries < 40; ++tries) {
    if (OpenClipboard(owner)) return true;
    Sleep(50);
  }
  return false;
}

int clip_get() {
  if (!open_clipboard()) return 1;
  HANDLE h = GetClipboardData(CF_TEXT);
  const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (p) {
    std::fwrite(p, 1, std::strlen(p), stdout);
    GlobalUnlock(h);
  }
  CloseClipboard();
  return p ? 0 : 1;
}

int clip_formats() {
  if (!open_clipboard()) return 1;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    char name[256];
    if (GetClipboardFormatNameA(f, name, sizeof name) > 0) std::printf("%s\n", name);
  }
  CloseClipboard();
  return 0;
}

int clip_hold(DWORD ms) {
  // Opened for a window of its own: Wine lets any opener without a window
  // in while another without one holds it.
  HWND w = CreateWindowExA(0, "STATIC", "clipboard holder", WS_POPUP, 0, 0, 1, 1, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w || !open_clipboard(w)) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(ms);
  CloseClipboard();
  return 0;
}

bool write_bmp(const char* path, HDC dc, HBITMAP bmp, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  const int stride = (w * 3 + 3) & ~3;
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * h);
  if (!GetDIBits(dc, bmp, 0, h, pixels.data(), &bi, DIB_RGB_COLORS)) return false;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size());
  bi.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fwrite(&fh, sizeof fh, 1, f);
  std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
  std::fwrite(pixels.data(), 1, pixels.size(), f);
  return std::fclose(f) == 0;
}

int render(int argc, char** argv, int i) {
  int w = 0, h = 0;
  const char* out = nullptr;
  struct Item {
    int kind;  // 0 text, 1 highlighted, 2 new line
    std::string text;
  };
  std::vector<Item> items;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    const bool v = i + 1 < argc;
    if (a == "--width" && v) w = std::atoi(argv[++i]);
    else if (a == "--height" && v) h = std::atoi(argv[++i]);
    else if (a == "--out" && v) out = argv[++i];
    else if (a == "--text" && v) items.push_back({0, argv[++i]});
    else if (a == "--hl" && v) items.push_back({1, argv[++i]});
    else if (a == "--newline") items.push_back({2, ""});
    else {
      std::fprintf(stderr, "wordlark_look: bad render option %s\n", a.c_str());
      return 2;
    }
  }
  if (w <= 0 || h <= 0 || !out) return 2;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  SetBkColor(dc, kFill);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &all, "", 0, nullptr);
  SIZE line{};
  GetTextExtentPoint32A(dc, "W", 1, &line);
  int x = 0, y = 0;
  for (const Item& it : items) {
    if (it.kind == 2) {
      x = 0;
      y += line.cy;
      continue;
    }
    SetBkColor(dc, it.kind == 1 ? kHighlight : kFill);
    SetTextColor(dc, it.kind == 1 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    ExtTextOutA(dc, x, y, 0, nullptr, it.text.data(), static_cast<UINT>(it.text.size()), nullptr);
    SIZE s{};
    GetTextExtentPoint32A(dc, it.text.data(), static_cast<int>(it.text.size()), &s);
    x += s.cx;
  }
  SelectObject(dc, old);
  const bool ok = write_bmp(out, dc, bmp, w, h);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "wordlark_look: a command is needed\n");
    return 2;
  }
  const std::string cmd = argv[1];
  if (cmd == "windows") {
    EnumWindows(list_top, 0);
    return 0;
  }
  if (cmd == "clip-set" && argc == 3) return clip_set(argv[2]);
  if (cmd == "clip-get") return clip_get();
  if (cmd == "clip-formats") return clip_formats();
  if (cmd == "clip-hold" && argc == 3) return clip_hold(static_cast<DWORD>(std::atol(argv[2])));
  if (cmd == "render") return render(argc, argv, 2);

  const char* title = nullptr;
  const char* cls = nullptr;
  DWORD timeout_ms = 0;
  int id = -1;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool v = i + 1 < argc;
    if (a == "--title" && v) title = argv[++i];
    else if (a == "--class" && v) cls = argv[++i];
    else if (a == "--timeout" && v) timeout_ms = static_cast<DWORD>(std::atol(argv[++i]));
    else if (a == "--id" && v) id = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "wordlark_look: bad option %s\n", a.c_str());
      return 2;
    }
  }
  if (!title && !cls) return 2;
  HWND h = find(cls, title, timeout_ms);
  if (!h) {
    std::fprintf(stderr, "wordlark_look: no window found\n");
    return 2;
  }
  if (cmd == "info") return info(h);
  if (cmd == "command" && id >= 0) {
    return PostMessageA(h, WM_COMMAND, static_cast<WPARAM>(id), 0) ? 0 : 1;
  }
  std::fprintf(stderr, "wordlark_look: bad command %s\n", cmd.c_str());
  return 2;
}
