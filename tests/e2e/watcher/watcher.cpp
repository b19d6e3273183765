// wordlark_clip_watcher.exe: a clipboard manager as the end-to-end harness
// needs one. It listens for clipboard changes (AddClipboardFormatListener)
// and reads CF_TEXT at once on each, whatever marks the content carries,
// as the least careful manager does.
//
//   wordlark_clip_watcher --log FILE
//
// Writes READY to FILE once it listens, then one line per change:
// "read TEXT" (line breaks as \n), or "none" when it got no text.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE* g_log = nullptr;

void note(const std::string& line) {
  std::fputs(line.c_str(), g_log);
  std::fputc('\n', g_log);
  std::fflush(g_log);
}

void read_clipboard(HWND w) {
  // The owner may still hold it for a moment.
  bool open = false;
  for (int i = 0; i < 20 && !open; ++i) {
    open = OpenClipboard(w) != FALSE;
    if (!open) Sleep(5);
  }
  if (!open) {
    note("busy");
    return;
  }
  std::string line = "none";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* t = static_cast<const char*>(GlobalLock(h))) {
      line = "read ";
      for (; *t; ++t) {
        if (*t == '\n') line += "\\n";
        else if (*t != '\r') line += *t;
      }
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  note(line);
}

LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLIPBOARDUPDATE) {
    read_clipboard(w);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--log") == 0) path = argv[i + 1];
  if (!path || !(g_log = std::fopen(path, "wb"))) return 3;

  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "wordlark_clip_watcher";
  if (!RegisterClassA(&wc)) return 1;
  HWND w = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
  if (!w || !AddClipboardFormatListener(w)) return 1;
  note("READY");
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  RemoveClipboardFormatListener(w);
  std::fclose(g_log);
  return 0;
}
