#include "keyhook/win32/win32_desktop.h"

#include <cstring>
#include <string>

#include "common/messages.h"
#include "keyhook/deliver.h"
#include "keyhook/win32/dpi.h"

namespace wordlark {
namespace {

// Whether the window exists and its class is `want`.
bool has_class(uint32_t hwnd, const char* want) {
  char have[40] = {};
  HWND w = to_hwnd(hwnd);
  return IsWindow(w) && GetClassNameA(w, have, sizeof have) > 0 && std::strcmp(have, want) == 0;
}

// The executable's full path of process `pid`, into found; its length, 0
// when it cannot be found.
uint32_t process_image_name(uint32_t pid, char* found, uint32_t size) {
  if (pid == GetCurrentProcessId()) {
    const DWORD n = GetModuleFileNameA(nullptr, found, size);
    return n >= size ? 0 : n;
  }
  // Another process (the hook may run in Wordlark's own process for
  // 64-bit programs): ask the system its name.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return 0;
  DWORD n = size;
  if (!QueryFullProcessImageNameA(process, 0, found, &n)) n = 0;
  CloseHandle(process);
  return n;
}

}  // namespace

bool Win32Desktop::ours(uint32_t hwnd) {
  return owned_.ours(*shared_, hwnd, GetTickCount(), has_class);
}

intptr_t Win32Desktop::call_next_hook(int code, uintptr_t wparam, intptr_t lparam) {
  // Each library calls on from its own hook.
  const uint32_t own = shared_->hooks[sizeof(void*) == 8 ? kLibrary64 : kLibrary32].keyboard;
  return CallNextHookEx(to_hhook(own), code, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
}

uint32_t Win32Desktop::install_keyboard_hook() {
  return from_hhook(SetWindowsHookExA(WH_KEYBOARD, proc_, instance_, 0));
}

int Win32Desktop::remove_keyboard_hook(uint32_t hook) {
  return UnhookWindowsHookEx(to_hhook(hook)) ? 1 : 0;
}

uint32_t Win32Desktop::install_mouse_hook() {
  return from_hhook(SetWindowsHookExA(WH_MOUSE, mouse_proc_, instance_, 0));
}

int Win32Desktop::remove_mouse_hook(uint32_t hook) {
  return UnhookWindowsHookEx(to_hhook(hook)) ? 1 : 0;
}

bool Win32Desktop::foreground_class(char* buf, int size, uint32_t* window) {
  HWND fg = GetForegroundWindow();
  if (window) *window = from_hwnd(fg);
  return fg && GetClassNameA(fg, buf, size) > 0;
}

namespace {

bool ascii_same(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] | 0x20) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] | 0x20) : b[i];
    if (x != y) return false;
    if (!x) return true;
  }
  return true;
}

}  // namespace

FocusFacts Win32Desktop::focus_facts() {
  // The keystroke is being taken by this thread (or the one it stands in
  // for), so its focus is the control the user types into, and its caret
  // window tells a text field: a button, a list or a menu has none
  // (GetCaretPos alone answers for them too). One question for both.
  FocusFacts facts;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  forget_thread_info();
  if (!GetGUIThreadInfo(keyboard_thread(), &info)) return facts;
  // The caret's place is asked for later in this keystroke (a round trip
  // to the server under Wine): the same answer serves.
  if (keystroke_by_ == GetCurrentThreadId()) {
    kept_info_ = info;
    kept_info_for_ = keyboard_thread();
  }
  const DWORD menus = GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE;
  facts.system_caret = info.hwndCaret != nullptr;
  facts.in_menu = (info.flags & menus) != 0;
  HWND focus = info.hwndFocus;
  if (!focus) return facts;
  last_focus_ = focus;
  facts.focus = from_hwnd(focus);
  facts.accessible_askable = !facts.system_caret && accessible_askable(focus);
  char cls[16];
  if (GetClassNameA(focus, cls, sizeof cls) <= 0) return facts;
  // Class names compare without regard to case, letter by ASCII letter.
  const bool edit = ascii_same(cls, "Edit", 5);
  // RichEdit, RichEdit20A/W, RICHEDIT50W and the like.
  const bool rich = ascii_same(cls, "RichEdit", 8);
  if (!edit && !rich) return facts;
  const LONG style = GetWindowLongA(focus, GWL_STYLE);
  if (style & ES_PASSWORD) {
    facts.password = true;
    return facts;
  }
  // A multiline edit control takes no password character at all, so the
  // question below (80 us in notepad under Wine, on every letter) has
  // nothing to find there.
  if (edit && (style & ES_MULTILINE)) return facts;
  // A password character set by message leaves no style behind in a rich
  // edit. A control of this thread's is called directly either way, and a
  // timeout asks the server besides (a round trip under Wine, on every
  // letter); another thread's, a hung one, must not hang us.
  if (GetWindowThreadProcessId(focus, nullptr) == GetCurrentThreadId()) {
    facts.password = SendMessageA(focus, EM_GETPASSWORDCHAR, 0, 0) != 0;
    return facts;
  }
  DWORD_PTR shown = 0;
  facts.password = SendMessageTimeoutA(focus, EM_GETPASSWORDCHAR, 0, 0, SMTO_ABORTIFHUNG,
                                       kAnswerTimeoutMs, &shown) != 0 &&
                   shown != 0;
  return facts;
}

bool Win32Desktop::foreground_program(uint32_t window, char* name, int size) {
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(to_hwnd(window), &pid)) pid = 0;
  return programs_.name_of(window, pid, name, size, process_image_name);
}

DWORD Win32Desktop::keyboard_thread() const {
  return target_thread_ ? target_thread_ : GetCurrentThreadId();
}

HWND Win32Desktop::focus_window() const {
  HWND focus = nullptr;
  if (!target_thread_) {
    focus = GetFocus();
  } else {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(target_thread_, &info)) focus = info.hwndFocus;
  }
  if (focus) last_focus_ = focus;
  return focus;
}

HWND Win32Desktop::typing_window() const {
  if (HWND focus = focus_window()) return focus;
  // A click that activates the window comes before its focus is back: the
  // control typed into last still takes characters at its caret.
  return last_focus_ && IsWindow(last_focus_) ? last_focus_ : nullptr;
}

bool Win32Desktop::get_keyboard_state(uint8_t state[256]) {
  if (!target_thread_) return GetKeyboardState(state) != FALSE;
  // Another thread's state is out of reach: the keys held now, and the
  // lock keys' toggles as this thread last saw them.
  for (int vk = 1; vk < 256; ++vk)
    state[vk] = (GetAsyncKeyState(vk) & 0x8000) ? 0x80 : 0;
  state[0] = 0;
  for (int vk : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL})
    state[vk] = static_cast<uint8_t>(state[vk] | (GetKeyState(vk) & 1));
  return true;
}

bool Win32Desktop::set_keyboard_state(const uint8_t state[256]) {
  forget_thread_info();
  if (target_thread_) return false;  // it would change this thread's, not the target's
  return SetKeyboardState(const_cast<BYTE*>(state)) != FALSE;
}

int Win32Desktop::to_ascii(uint32_t vk, uint32_t scan, const uint8_t state[256], uint8_t out[2]) {
  WORD chars = 0;
  // Another thread's keys are read with that thread's layout, not this
  // one's: the typist may have switched it there.
  const int n = target_thread_ ? ToAsciiEx(vk, scan, state, &chars, 0, GetKeyboardLayout(target_thread_))
                               : ToAscii(vk, scan, state, &chars, 0);
  out[0] = static_cast<uint8_t>(chars & 0xFF);
  out[1] = static_cast<uint8_t>(chars >> 8);
  return n;
}

bool Win32Desktop::clipboard_offer(const char* text, uint32_t length) {
  // Pastes go through the clipboard only from the program's own thread.
  PasteRequest who{};
  who.process = GetCurrentProcessId();
  who.window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(typing_window()));
  std::string request;
  try {
    request.reserve(sizeof who + length);
    request.append(reinterpret_cast<const char*>(&who), sizeof who);
    request.append(text, length);
  } catch (...) {
    return false;  // typed instead
  }
  COPYDATASTRUCT data{};
  data.dwData = kCopyDataPasteText;
  data.cbData = static_cast<DWORD>(request.size());
  data.lpData = &request[0];
  return send_message(shared_->main_window, WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data)) == 1;
}

void Win32Desktop::clipboard_users_paste() {
  send_message(shared_->main_window, WM_USERS_PASTE, 0, 0);
}

bool Win32Desktop::send_chars(const char* text, uint32_t length) {
  // Sent, not posted: the window takes them before this call returns,
  // ahead of anything still queued.
  forget_thread_info();
  HWND focus = typing_window();
  if (!focus) return false;
  // Another thread waiting on this hook takes sent messages meanwhile; one
  // that does not must not hold the keyboard up for long: the rest is
  // posted, to come right after the key being handled.
  const UINT wait_ms = target_thread_ ? 100 : 1000;
  for (uint32_t i = 0; i < length; ++i) {
    DWORD_PTR ignored = 0;
    const WPARAM c = static_cast<unsigned char>(text[i]);
    if (SendMessageTimeoutA(focus, WM_CHAR, c, 1, SMTO_NORMAL | SMTO_ABORTIFHUNG, wait_ms, &ignored))
      continue;
    if (!target_thread_) return false;
    // The one that timed out is still taken when that thread gets to it.
    for (++i; i < length; ++i)
      if (!PostMessageA(focus, WM_CHAR, static_cast<unsigned char>(text[i]), 1)) return false;
    return true;
  }
  return true;
}

bool Win32Desktop::focus_class(char* buf, int size) {
  HWND focus = focus_window();
  return focus && GetClassNameA(focus, buf, size) > 0;
}

uint32_t Win32Desktop::foreground_window() { return from_hwnd(GetForegroundWindow()); }

void Win32Desktop::send_key(uint8_t vk, uint8_t scan, uint32_t flags) {
  forget_thread_info();
  keybd_event(vk, scan, flags, 0);
}

void Win32Desktop::send_key_now(uint8_t vk, uint32_t flags, const uint8_t modifiers[9]) {
  forget_thread_info();
  HWND focus = typing_window();
  if (!focus) return;
  const bool up = (flags & kKeyUp) != 0;
  const bool alt = (modifiers[6] & 0x80) != 0;
  const UINT scan = MapVirtualKeyA(vk, 0 /* MAPVK_VK_TO_VSC */);
  // Built unsigned: a key-up's top bit must not spread into the upper half
  // of a 64-bit lParam, where the system leaves zeros.
  uint32_t bits = 1 | ((scan & 0xFF) << 16);
  if (flags & kKeyExtended) bits |= 1u << 24;
  if (alt) bits |= 1u << 29;
  if (up) bits |= (1u << 30) | (1u << 31);
  const LPARAM lparam = static_cast<LPARAM>(static_cast<uintptr_t>(bits));
  DWORD_PTR ignored = 0;
  const auto send = [&](UINT msg, WPARAM w) {
    SendMessageTimeoutA(focus, msg, w, lparam, SMTO_NORMAL, 1000, &ignored);
  };
  if (up) {
    send(alt ? WM_SYSKEYUP : WM_KEYUP, vk);
    return;
  }
  send(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk);
  // What TranslateMessage would add: the key's character, if it has one.
  BYTE state[256];
  if (!GetKeyboardState(state)) return;
  for (int i = 0; i < 9; ++i) state[kModifierEntries[i]] = modifiers[i];
  WORD chars = 0;
  if (ToAscii(vk, scan, state, &chars, 0) == 1)
    send(alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(chars & 0xFF));
}

intptr_t Win32Desktop::send_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // While it waits, this thread takes messages sent to it, which may move
  // its caret.
  forget_thread_info();
  if (answers_.silent() || !ours(hwnd)) return 0;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(to_hwnd(hwnd), msg, static_cast<WPARAM>(wparam),
                           static_cast<LPARAM>(lparam), SMTO_NORMAL | SMTO_ABORTIFHUNG,
                           kAnswerTimeoutMs, &result)) {
    // Gone, hung or stopped: typing everywhere must not wait on it.
    if (IsWindow(to_hwnd(hwnd))) answers_.unanswered(GetTickCount());
    return 0;
  }
  return static_cast<intptr_t>(result);
}

bool Win32Desktop::application_answers() {
  return answers_.answers(GetTickCount(), [this] {
    forget_thread_info();
    DWORD_PTR ignored = 0;
    return ours(shared_->main_window) &&
           SendMessageTimeoutA(to_hwnd(shared_->main_window), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 50,
                               &ignored) != 0;
  });
}

void Win32Desktop::beep() { MessageBeep(0xFFFFFFFF); }

Win32Desktop::~Win32Desktop() {
  // The kept font is let go after the device context it is selected into.
  if (measure_dc_) DeleteDC(measure_dc_);
  if (measure_font_) DeleteObject(measure_font_);
}

DeviceContext Win32Desktop::get_dc(uint32_t hwnd, uint32_t dpi) {
  if (!ours(hwnd)) return 0;
  // Text is measured in a memory device context of our own, with the font
  // the application paints the popups with at this DPI (the system font,
  // or one made like it for a monitor of another DPI): asking for another
  // process's window DC costs round trips to the window server on every
  // letter. It is kept for the thread that made it; another thread gets
  // one for the call.
  const DWORD self = GetCurrentThreadId();
  HDC dc = nullptr;
  if (!measure_dc_) {
    // Another thread may make one at the same moment: the loser's is only
    // for its call (release_dc deletes it).
    HDC made = CreateCompatibleDC(nullptr);
    if (made && InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&measure_dc_),
                                                  made, nullptr) == nullptr)
      measure_thread_ = self;
    dc = made;
  } else {
    dc = measure_thread_ == self ? measure_dc_ : CreateCompatibleDC(nullptr);
  }
  if (dc) select_popup_font(dc, dpi);
  return reinterpret_cast<DeviceContext>(dc);
}

void Win32Desktop::release_dc(uint32_t, DeviceContext dc) {
  HDC h = reinterpret_cast<HDC>(dc);
  if (!h || h == measure_dc_) return;
  drop_popup_font(h);
  DeleteDC(h);
}

bool Win32Desktop::text_extent(DeviceContext dc, const char* text, int32_t len, Size* out) {
  SIZE s;
  if (!GetTextExtentPoint32A(reinterpret_cast<HDC>(dc), text, len, &s)) return false;
  out->cx = s.cx;
  out->cy = s.cy;
  return true;
}

void Win32Desktop::keystroke_begins() {
  forget_thread_info();
  keystroke_by_ = GetCurrentThreadId();
}

void Win32Desktop::keystroke_ends() {
  forget_thread_info();
  keystroke_by_ = 0;
}

bool Win32Desktop::take_kept_thread_info(GUITHREADINFO* out) {
  const bool fresh = kept_info_for_ != 0 && kept_info_for_ == keyboard_thread() &&
                     keystroke_by_ == GetCurrentThreadId();
  forget_thread_info();
  if (!fresh) return false;
  *out = kept_info_;
  return true;
}

bool Win32Desktop::caret_screen_pos(Point* out) {
  // The thread taking the keystroke owns the caret it is typing at; ask it
  // first. This is the foreground thread on a normal desktop, but not always
  // (a desktop without a window manager may keep another window in front).
  GUITHREADINFO own{};
  own.cbSize = sizeof own;
  const bool known = take_kept_thread_info(&own) || GetGUIThreadInfo(keyboard_thread(), &own);
  if (known && own.hwndCaret) {
    POINT pt{own.rcCaret.left, own.rcCaret.top};
    if (ClientToScreen(own.hwndCaret, &pt)) {
      out->x = pt.x;
      out->y = pt.y;
      return true;
    }
  }
  // Attaching to another thread's input from inside its hook call could
  // wait on that very thread.
  if (target_thread_) return false;
  HWND fg = GetForegroundWindow();
  const DWORD target = fg ? GetWindowThreadProcessId(fg, nullptr) : 0;
  const DWORD self = GetCurrentThreadId();
  const bool attach = target && target != self;
  if (attach) AttachThreadInput(self, target, TRUE);
  HWND focus = GetFocus();
  POINT pt{};
  const bool ok = GetCaretPos(&pt) != FALSE;
  if (attach) AttachThreadInput(self, target, FALSE);
  if (!ok) return false;
  ClientToScreen(focus, &pt);
  out->x = pt.x;
  out->y = pt.y;
  return true;
}

void Win32Desktop::code_page_case(CaseMap* out) {
  for (int c = 0; c < 256; ++c) {
    char upper = static_cast<char>(c), lower = static_cast<char>(c);
    if (c) {
      CharUpperBuffA(&upper, 1);
      CharLowerBuffA(&lower, 1);
    }
    out->capital[c] = static_cast<uint8_t>(upper);
    out->small[c] = static_cast<uint8_t>(lower);
  }
}

int32_t Win32Desktop::system_metric(Metric m, uint32_t dpi) {
  switch (m) {
    case Metric::cx_edge: return dpi::metric(SM_CXEDGE, dpi);
    case Metric::cy_edge: return dpi::metric(SM_CYEDGE, dpi);
    case Metric::cx_dlgframe: return dpi::metric(SM_CXDLGFRAME, dpi);
    case Metric::cy_dlgframe: return dpi::metric(SM_CYDLGFRAME, dpi);
  }
  return 0;
}

bool Win32Desktop::notify_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (answers_.silent() || !ours(hwnd)) return false;
  SendNotifyMessageA(to_hwnd(hwnd), msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
  return false;  // another thread's window takes it later
}

bool Win32Desktop::window_rect(uint32_t hwnd, Rect* out) {
  RECT r;
  if (!ours(hwnd) || !GetWindowRect(to_hwnd(hwnd), &r)) return false;
  *out = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool Win32Desktop::shared_create(const char* name, uint32_t size, SharedBlock* out) {
  *out = SharedBlock{};
  HANDLE mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  // A name that another holder keeps open comes back as it is, possibly
  // smaller than asked: the view's real size is what may be written.
  MEMORY_BASIC_INFORMATION info;
  SIZE_T real = 0;
  if (VirtualQuery(view, &info, sizeof info) == sizeof info) real = info.RegionSize;
  out->base = static_cast<uint8_t*>(view);
  out->size = static_cast<uint32_t>(real);
  out->handle = reinterpret_cast<intptr_t>(mapping);
  return true;
}

void Win32Desktop::shared_close(SharedBlock* block) {
  if (block->base) UnmapViewOfFile(block->base);
  if (block->handle) CloseHandle(reinterpret_cast<HANDLE>(block->handle));
  *block = SharedBlock{};
}

}  // namespace wordlark
