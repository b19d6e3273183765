#include "common/window_classes.h"
#include "app/win32/popup_windows.h"

#include <cstdio>
#include <string>

#include "app/core/popup_protocol.h"
#include "app/win32/app.h"
#include "app/win32/keyboard_hooks.h"
#include "common/exchange_layout.h"
#include "common/keyhook_api.h"
#include "common/messages.h"
#include "keyhook/win32/dpi.h"

namespace wordlark {
namespace {

constexpr COLORREF kHighlightText = 0xFFFFFF;
constexpr COLORREF kHighlightBack = 0x6A240A;
constexpr COLORREF kFill = 0xC8D0D4;

PopupProtocol& protocol();
void draw_popup(HDC dc, int popup, const PopupsShown& shown);

// The protocol's number of a popup window; -1 for none of them.
int popup_index(HWND h) {
  const App& a = app();
  if (h == a.comp_popup) return kCompPopupIndex;
  if (h == a.cand_popup) return kCandPopupIndex;
  for (int i = 0; i < kTipCount; ++i)
    if (h == a.tip_popup[i]) return kFirstTipPopupIndex + i;
  return -1;
}

HWND popup_window(int popup) {
  const App& a = app();
  if (popup == kCompPopupIndex) return a.comp_popup;
  if (popup == kCandPopupIndex) return a.cand_popup;
  return a.tip_popup[popup - kFirstTipPopupIndex];
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT: {
      // Uncovered, or shown by the system: drawn again from what it shows.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const int popup = popup_index(hwnd);
      if (dc && popup >= 0) draw_popup(dc, popup, protocol().shown());
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DPICHANGED:
      // Moved onto a monitor of another DPI: the library places and sizes
      // the popup for it; the size the system suggests is not taken.
      protocol().display_changed();
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

// The composition popup has a procedure of its own; the others share one.
LRESULT CALLBACK comp_popup_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return popup_proc(h, m, w, l); }
LRESULT CALLBACK cand_popup_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return popup_proc(h, m, w, l); }

HWND make_popup(HWND owner, const char* class_name, WNDPROC proc, DWORD ex_style, DWORD style) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = app().instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = class_name;
  RegisterClassExA(&wc);  // a failure shows as a missing window
  HWND h = CreateWindowExA(ex_style, class_name, "", style, CW_USEDEFAULT, CW_USEDEFAULT, 1, 1,
                           owner, nullptr, app().instance, nullptr);
  if (h) ShowWindow(h, SW_HIDE);
  return h;
}

bool is_popup(HWND h) { return popup_index(h) >= 0; }

// Shown already, and nothing but the popups above it: bringing it to the
// top again would change nothing on the screen, and under Wine each move in
// the stacking order costs about a millisecond while the typist waits.
bool shown_on_top(HWND h) {
  if (!IsWindowVisible(h)) return false;
  for (HWND above = GetWindow(h, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
    if (!is_popup(above) && IsWindowVisible(above)) return false;
  return true;
}

// The application's view of one exchange buffer, opened at the first
// message that finds the buffer and kept until the application leaves:
// opening and mapping a named section costs a good part of a millisecond on
// some systems, on every letter. The libraries make each buffer at one
// fixed size and keep it, so the section under the name stays the same.
class IncomingBuffer {
 public:
  explicit IncomingBuffer(const char* name) : name_(name) {}
  ~IncomingBuffer() { close(); }
  IncomingBuffer(const IncomingBuffer&) = delete;
  IncomingBuffer& operator=(const IncomingBuffer&) = delete;

  // False while no library has made the buffer yet.
  bool open() {
    if (view_) return true;
    mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, name_);
    if (!mapping_) return false;
    view_ = static_cast<const uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
    MEMORY_BASIC_INFORMATION info;
    if (view_ && VirtualQuery(view_, &info, sizeof info) == sizeof info) {
      size_ = static_cast<uint32_t>(info.RegionSize);
      return true;
    }
    close();
    return false;
  }
  void close() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    view_ = nullptr;
    mapping_ = nullptr;
    size_ = 0;
  }

  const uint8_t* data() const { return view_; }
  uint32_t size() const { return size_; }

 private:
  const char* name_;
  HANDLE mapping_ = nullptr;
  const uint8_t* view_ = nullptr;
  uint32_t size_ = 0;
};

IncomingBuffer g_buffers[kBufferCount] = {IncomingBuffer(kCompBufferName),
                                          IncomingBuffer(kCandBufferName),
                                          IncomingBuffer(kTipBufferName)};

// Under Wine what a thread draws reaches the screen only when the thread
// next waits for messages. A wait for nothing, for no time, puts a popup
// just painted on the screen before the messages behind its paint are
// taken (moving the next popup can cost a millisecond or two there); on
// Windows it returns at once.
void put_on_screen() { MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0); }

// The popups' font for the DPI a paint message carries (0 from a library
// that does not say: the system font), the one the library measured the
// text with. Kept while paints come for the same DPI.
class PaintFont {
 public:
  ~PaintFont() {
    if (font_) DeleteObject(font_);
  }
  HGDIOBJ for_dpi(UINT dpi) {
    if (!made_ || dpi != dpi_) {
      if (font_) DeleteObject(font_);
      font_ = dpi ? dpi::make_popup_font(dpi) : nullptr;
      dpi_ = dpi;
      made_ = true;
    }
    return font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FONT);
  }

 private:
  HFONT font_ = nullptr;
  UINT dpi_ = 0;
  bool made_ = false;
};

PaintFont g_paint_font;

// Selects the paint's font for the life of a paint.
class FontIn {
 public:
  FontIn(HDC dc, UINT dpi) : dc_(dc), had_(dc ? SelectObject(dc, g_paint_font.for_dpi(dpi)) : nullptr) {}
  ~FontIn() {
    if (dc_ && had_) SelectObject(dc_, had_);
  }
  FontIn(const FontIn&) = delete;
  FontIn& operator=(const FontIn&) = delete;

 private:
  HDC dc_;
  HGDIOBJ had_;
};

void fill(HDC dc, const RECT& r) {
  SetBkColor(dc, kFill);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}

void draw_text(HDC dc, int x, int y, const char* text, uint32_t len, bool highlighted) {
  if (!highlighted) {
    ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(len), nullptr);
    return;
  }
  const COLORREF back = GetBkColor(dc);
  const COLORREF fore = GetTextColor(dc);
  SetBkColor(dc, kHighlightBack);
  SetTextColor(dc, kHighlightText);
  ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(len), nullptr);
  SetBkColor(dc, back);
  SetTextColor(dc, fore);
}

void draw_popup(HDC dc, int popup, const PopupsShown& shown) {
  FontIn font(dc, shown.windows[popup].dpi);
  RECT r;
  GetClientRect(popup_window(popup), &r);
  fill(dc, r);
  if (popup == kCompPopupIndex) {
    const std::string& typed = shown.typed;
    draw_text(dc, r.left, r.top, typed.data(), static_cast<uint32_t>(typed.size()), false);
    SIZE size;
    if (!shown.rest.empty() &&
        GetTextExtentPoint32A(dc, typed.data(), static_cast<int>(typed.size()), &size))
      draw_text(dc, r.left + size.cx, r.top, shown.rest.data(),
                static_cast<uint32_t>(shown.rest.size()), true);
    return;
  }
  if (popup == kCandPopupIndex) {
    SIZE w;
    if (!GetTextExtentPoint32A(dc, "W", 1, &w)) return;
    const int32_t rows = static_cast<int32_t>(shown.rows.size());
    for (int32_t row = 0; row < rows; ++row) {
      const std::string& t = shown.rows[row];
      if (!t.empty())
        draw_text(dc, r.left, r.top + row * w.cy, t.data(), static_cast<uint32_t>(t.size()),
                  row == shown.selected_row);
    }
    draw_text(dc, 0, r.top + rows * w.cy, shown.title.data(),
              static_cast<uint32_t>(shown.title.size()), false);
    return;
  }
  const int row = popup - kFirstTipPopupIndex;
  const std::string& t = shown.tips[row];
  draw_text(dc, r.left, r.top, t.data(), static_cast<uint32_t>(t.size()),
            row == shown.tip_selected_row);
}

constexpr UINT kHidesDue = WM_APP + 0x4C5;
constexpr UINT_PTR kHidesTimer = 0x4849;

// The popup windows and the exchange buffers as the protocol reaches them.
class Win32Popups final : public PopupSurface, public ExchangeSource {
 public:
  void place(int popup, const PopupPlace& p, bool moved) override {
    HWND h = popup_window(popup);
    if (!h || (!moved && shown_on_top(h))) return;
    // On top, placed and shown in one change: under Wine each one costs
    // the typist a good part of a millisecond. Not activated: the
    // application the user types in stays active. The application is per
    // monitor DPI aware: these are the physical pixels the library placed
    // the popup in.
    UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW;
    if (!moved) flags |= SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(h, HWND_TOPMOST, p.left, p.top, p.width, p.height, flags);
  }
  void hide(int popup) override {
    if (HWND h = popup_window(popup)) ShowWindow(h, SW_HIDE);
  }
  void draw(int popup, const PopupsShown& shown) override {
    HWND h = popup_window(popup);
    HDC dc = h ? GetDC(h) : nullptr;
    if (!dc) return;
    draw_popup(dc, popup, shown);
    ReleaseDC(h, dc);
    // Drawn whole: no WM_PAINT is to draw it again.
    ValidateRect(h, nullptr);
  }
  void paint_taken(BufferRole buffer, uint32_t serial, bool drawn) override {
    if (drawn) put_on_screen();
    // The library writes the buffer again without asking first.
    static const auto taken = hook_export<PaintTakenFn>("wlkh_paint_taken");
    if (taken) taken(buffer, serial);
  }
  void tell_popups_hidden() override {
    if (auto hidden = hook_export<NotifyFn>("wlkh_popups_hidden")) hidden();
  }
  void tell_display_changed() override {
    // The library keeps the caret's monitor (its size, work area and DPI)
    // until told.
    if (auto changed = hook_export<NotifyFn>("wlkh_display_changed")) changed();
  }
  void hides_timer(uint32_t ms) override {
    HWND main = app().main_window;
    if (ms)
      SetTimer(main, kHidesTimer, ms, nullptr);
    else
      KillTimer(main, kHidesTimer);
  }

  bool buffer(BufferRole role, const uint8_t** data, uint32_t* size) override {
    IncomingBuffer& b = g_buffers[role];
    if (!b.open()) return false;  // nothing is read through a missing view
    *data = b.data();
    *size = b.size();
    return true;
  }
  const HookData* shared() override { return shared_data(); }
};

PopupProtocol& protocol() {
  static Win32Popups popups;
  static PopupProtocol p(popups, popups, HidesWait::for_paste);
  return p;
}

}  // namespace

void create_popups(HWND owner) {
  const DWORD framed_ex = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  const DWORD framed = WS_POPUP | WS_DISABLED | WS_DLGFRAME;
  App& a = app();
  a.comp_popup = make_popup(owner, kCompPopupClass, comp_popup_proc, framed_ex, framed);
  a.cand_popup = make_popup(owner, kCandPopupClass, cand_popup_proc, framed_ex, framed);
  for (int i = 0; i < kTipCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", kTipPopupClassStem, i);
    a.tip_popup[i] = make_popup(owner, name, cand_popup_proc, 0, WS_POPUP | WS_DISABLED);
  }
}

void close_exchange_buffers() {
  for (IncomingBuffer& b : g_buffers) b.close();
}

void hide_popups() { protocol().hide_all(); }

void popups_after_paste(HWND main_window) {
  if (protocol().hides_waiting()) PostMessageA(main_window, kHidesDue, 0, 0);
}

bool handle_display_message(HWND main_window, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT* result) {
  (void)main_window;
  if (msg == WM_DISPLAYCHANGE || msg == WM_DPICHANGED ||
      (msg == WM_SETTINGCHANGE && wparam == SPI_SETWORKAREA)) {
    // The message goes on to the window's own handling.
    protocol().display_changed();
    return false;
  }
  if (msg == kHidesDue || (msg == WM_TIMER && wparam == kHidesTimer)) {
    // The hides that waited for a paste (see waiting_hides.h), done now.
    protocol().hides_due();
    *result = 0;
    return true;
  }
  if (!protocol().take(msg, wparam, lparam)) return false;
  *result = 0;
  return true;
}

}  // namespace wordlark
