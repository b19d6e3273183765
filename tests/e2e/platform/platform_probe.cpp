// wordlark_platform_probe.exe: checks, in a window of its own, the facts of
// the real system that the library's delivery relies on and the simulated
// desktop models. Prints one line a fact, "ok" or "FAILED", and exits 1
// when any fails.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

HHOOK g_hook = nullptr;
HWND g_edit = nullptr;
std::vector<std::string> g_seen;  // "vk scan up" of each key the hook saw
bool g_swallow_shift_up = false;
bool g_insert_reply = false;       // at a marked Insert, send 'Z' behind it

LRESULT CALLBACK hook(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION) {
    const unsigned scan = (static_cast<unsigned>(l) >> 16) & 0xFF;
    const bool up = (static_cast<unsigned>(l) >> 31) != 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02x %02x %d", static_cast<unsigned>(w), scan, up ? 1 : 0);
    g_seen.push_back(buf);
    if (w == VK_SHIFT && up && g_swallow_shift_up) return 1;
    if (w == VK_INSERT && scan == 0xE7) {
      // The paste key alone: the state shows Shift for it, then not.
      BYTE ks[256];
      GetKeyboardState(ks);
      if (!up) {
        ks[VK_SHIFT] |= 0x80;
        ks[VK_LSHIFT] |= 0x80;
        if (g_insert_reply) keybd_event('Z', 0x2C, 0, 0), keybd_event('Z', 0x2C, KEYEVENTF_KEYUP, 0);
      } else {
        ks[VK_SHIFT] &= 0x7F;
        ks[VK_LSHIFT] &= 0x7F;
      }
      SetKeyboardState(ks);
    }
  }
  return CallNextHookEx(g_hook, code, w, l);
}

void pump(DWORD ms) {
  const DWORD start = GetTickCount();
  MSG m;
  while (GetTickCount() - start < ms) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(5);
  }
}

std::string text() {
  char buf[256] = {};
  GetWindowTextA(g_edit, buf, sizeof buf);
  return buf;
}

void set_clipboard(const char* s) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  const size_t n = std::strlen(s) + 1;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
  if (g) {
    std::memcpy(GlobalLock(g), s, n);
    GlobalUnlock(g);
    if (!SetClipboardData(CF_TEXT, g)) GlobalFree(g);
  }
  CloseClipboard();
}

int failures = 0;
void report(const char* fact, bool ok, const std::string& seen) {
  std::printf("%s: %s%s%s\n", fact, ok ? "ok" : "FAILED", ok ? "" : " -- saw ", ok ? "" : seen.c_str());
  if (!ok) ++failures;
}

// A window that renders the clipboard's text only when a program asks.
int g_renders = 0;
LRESULT CALLBACK owner_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_RENDERFORMAT && wp == CF_TEXT) {
    ++g_renders;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 5);
    if (g) {
      std::memcpy(GlobalLock(g), "LATE", 5);
      GlobalUnlock(g);
      if (!SetClipboardData(CF_TEXT, g)) GlobalFree(g);
    }
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

char g_read[16];
DWORD WINAPI read_clipboard(LPVOID) {
  Sleep(200);  // a program that reads the clipboard late
  if (!OpenClipboard(nullptr)) return 1;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      std::snprintf(g_read, sizeof g_read, "%s", p);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return 0;
}

void clear() {
  SetWindowTextA(g_edit, "");
  g_seen.clear();
}

}  // namespace

int main() {
  HWND top = CreateWindowA("STATIC", "Wordlark Platform Probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  g_edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 380, 180, top,
                         nullptr, nullptr, nullptr);
  if (!top || !g_edit) return 2;
  SetForegroundWindow(top);
  SetFocus(g_edit);
  pump(300);
  g_hook = SetWindowsHookExA(WH_KEYBOARD, hook, nullptr, GetCurrentThreadId());
  if (!g_hook) return 2;

  // 1. The scan code a key is sent with arrives unchanged: the mark.
  const unsigned scans[] = {0x80, 0x9a, 0xe7, 0xff};
  for (unsigned s : scans) {
    keybd_event('A', static_cast<BYTE>(s), 0, 0);
    keybd_event('A', static_cast<BYTE>(s), KEYEVENTF_KEYUP, 0);
  }
  pump(300);
  std::string seen;
  for (const auto& s : g_seen) seen += s + "; ";
  report("marks travel in the scan code",
         g_seen.size() == 8 && g_seen[0] == "41 80 0" && g_seen[3] == "41 9a 1" &&
             g_seen[6] == "41 ff 0" && text() == "aaaa",
         seen + "text " + text());

  // 2. A bare Insert pastes with Shift shown in the state for it alone, and
  //    a key sent from the hook comes behind keys already queued.
  clear();
  set_clipboard("PASTED");
  g_insert_reply = true;
  keybd_event(VK_INSERT, 0xE7, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_INSERT, 0xE7, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
  keybd_event('B', 0x30, 0, 0);
  keybd_event('B', 0x30, KEYEVENTF_KEYUP, 0);
  pump(300);
  g_insert_reply = false;
  report("the paste key pastes with Shift shown, keys sent behind queued ones",
         text() == "PASTEDbz" && !(GetKeyState(VK_SHIFT) & 0x8000), text());

  // 3. A key the hook swallows still moves the thread's key state.
  clear();
  keybd_event(VK_SHIFT, 0x2A, 0, 0);
  pump(100);
  g_swallow_shift_up = true;
  keybd_event(VK_SHIFT, 0x2A, KEYEVENTF_KEYUP, 0);
  pump(100);
  g_swallow_shift_up = false;
  keybd_event('C', 0x2E, 0, 0);
  keybd_event('C', 0x2E, KEYEVENTF_KEYUP, 0);
  pump(200);
  report("a swallowed key still updates the key state",
         !(GetKeyState(VK_SHIFT) & 0x8000) && text() == "c", text());

  // 4. Text offered for delayed rendering is asked for only when a program
  //    reads it, however late, not when it is offered.
  WNDCLASSA wc{};
  wc.lpfnWndProc = owner_proc;
  wc.lpszClassName = "WordlarkProbeOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowA("WordlarkProbeOwner", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
  int before_read = -1;
  if (owner && OpenClipboard(owner)) {
    EmptyClipboard();
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    HANDLE reader = CreateThread(nullptr, 0, read_clipboard, nullptr, 0, nullptr);
    pump(150);
    before_read = g_renders;
    pump(350);
    if (reader) {
      WaitForSingleObject(reader, 2000);
      CloseHandle(reader);
    }
  }
  char got[64];
  std::snprintf(got, sizeof got, "renders before the read %d, after %d, read '%s'", before_read,
                g_renders, g_read);
  report("delayed rendering waits for the reader", before_read == 0 && g_renders == 1 &&
             std::strcmp(g_read, "LATE") == 0, got);
  if (owner) DestroyWindow(owner);

  // 5. A multiline edit control takes no password character, so the
  //    library does not ask one for it; a single-line one does take it.
  SendMessageA(g_edit, EM_SETPASSWORDCHAR, '*', 0);
  HWND single = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top, nullptr,
                              nullptr, nullptr);
  if (single) SendMessageA(single, EM_SETPASSWORDCHAR, '*', 0);
  const LRESULT multi_char = SendMessageA(g_edit, EM_GETPASSWORDCHAR, 0, 0);
  const LRESULT single_char = single ? SendMessageA(single, EM_GETPASSWORDCHAR, 0, 0) : 0;
  std::snprintf(got, sizeof got, "multiline %ld, single-line %ld", static_cast<long>(multi_char),
                static_cast<long>(single_char));
  report("a multiline edit control takes no password character",
         multi_char == 0 && single_char == '*', got);
  if (single) DestroyWindow(single);

  UnhookWindowsHookEx(g_hook);
  DestroyWindow(top);
  return failures ? 1 : 0;
}
