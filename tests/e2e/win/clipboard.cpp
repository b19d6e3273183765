/*
 * Puts a file's text on the clipboard, reads text back, lists format names, or blocks other
 * programs by holding the clipboard open. All four operations open it through one retrying helper
 * and close it again before returning. A clipboard that stays busy makes them return false.
 */
#include "clipboard.h"

#include <cstdio>
#include <cstring>

namespace e2e {

namespace {

// Another program may hold the clipboard for a moment.
bool open_clipboard(HWND owner = nullptr) {
  // Gives up after 40 tries 50 ms apart, about two seconds.
  for (int tries = 0; tries < 40; ++tries) {
    if (OpenClipboard(owner)) return true;
    Sleep(50);
  }
  return false;
}

}  // namespace

bool clip_set_from_file(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  // The extra byte holds the terminating NUL that CF_TEXT needs.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!mem) return false;
  char* p = static_cast<char*>(GlobalLock(mem));
  std::memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  if (!open_clipboard()) {
    // The clipboard never took the block, so it is still ours to free.
    GlobalFree(mem);
    return false;
  }
  EmptyClipboard();
  // On success the system owns mem, which must not be freed here.
  const bool ok = SetClipboardData(CF_TEXT, mem) != nullptr;
  CloseClipboard();
  return ok;
}

bool clip_text(std::string* out) {
  if (!open_clipboard()) return false;
  HANDLE h = GetClipboardData(CF_TEXT);
  const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (p) {
    *out = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  // Empty text still counts as success; on failure out is untouched.
  return p != nullptr;
}

bool clip_format_names(std::string* out) {
  if (!open_clipboard()) return false;
  out->clear();
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    char name[256];
    // Predefined formats such as CF_TEXT have no registered name and are skipped.
    if (GetClipboardFormatNameA(f, name, sizeof name) > 0) {
      *out += name;
      *out += '\n';
    }
  }
  CloseClipboard();
  return true;
}

bool clip_hold(DWORD ms) {
  // Opened for a window of its own: Wine lets any opener without a window
  // in while another without one holds it.
  HWND w = CreateWindowExA(0, "STATIC", "clipboard holder", WS_POPUP, 0, 0, 1, 1, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w || !open_clipboard(w)) return false;
  std::printf("held\n");
  // Without the flush, a piped reader might not see "held" until the hold is over.
  std::fflush(stdout);
  Sleep(ms);
  CloseClipboard();
  DestroyWindow(w);
  return true;
}

}  // namespace e2e
