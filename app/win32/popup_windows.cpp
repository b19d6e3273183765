#include "common/window_classes.h"
#include "app/win32/popup_windows.h"

#include <cstdio>
#include <string>

#include "common/cand_title.h"
#include "app/core/waiting_hides.h"
#include "app/win32/app.h"
#include "common/exchange_layout.h"
#include "common/keyhook_api.h"
#include "common/messages.h"
#include "app/settings/settings_store.h"
#include "keyhook/win32/dpi.h"

namespace wordlark {
namespace {

constexpr COLORREF kHighlightText = 0xFFFFFF;
constexpr COLORREF kHighlightBack = 0x6A240A;
constexpr COLORREF kFill = 0xC8D0D4;

LRESULT CALLBACK popup_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_DPICHANGED:
      // Moved onto a monitor of another DPI: the library places and sizes
      // the popup for it; the size the system suggests is not taken.
      if (auto changed = hook_export<NotifyFn>("wlkh_display_changed")) changed();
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

bool is_popup(HWND h) {
  const App& a = app();
  if (h == a.comp_popup || h == a.cand_popup) return true;
  for (HWND t : a.tip_popup)
    if (h == t) return true;
  return false;
}

// Shown already, and nothing but the popups above it: bringing it to the
// top again would change nothing on the screen, and under Wine each move in
// the stacking order costs about a millisecond while the typist waits.
bool shown_on_top(HWND h) {
  if (!IsWindowVisible(h)) return false;
  for (HWND above = GetWindow(h, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
    if (!is_popup(above) && IsWindowVisible(above)) return false;
  return true;
}

void show_popup(HWND h) {
  if (!h || shown_on_top(h)) return;
  // On top and shown in one change of its place: under Wine each one
  // costs the typist a good part of a millisecond. Not activated: the
  // application the user types in stays active.
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void hide_popup(HWND h) {
  if (h) ShowWindow(h, SW_HIDE);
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

IncomingBuffer g_comp_buffer(kCompBufferName);
IncomingBuffer g_cand_buffer(kCandBufferName);
IncomingBuffer g_tip_buffer(kTipBufferName);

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

void paint_comp(UINT dpi) {
  IncomingBuffer& buf = g_comp_buffer;
  CompView view;
  const bool readable = buf.open() && comp_buffer_read(buf.data(), buf.size(), &view);
  HWND h = app().comp_popup;
  if (!h || !readable) return;  // nothing is read through a missing or bad view
  show_popup(h);
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  HDC dc = GetDC(h);
  {
    FontIn font(dc, dpi);
    RECT r;
    GetClientRect(h, &r);
    fill(dc, r);
    draw_text(dc, r.left, r.top, view.typed.text, view.typed.len, false);
    SIZE typed;
    if (view.rest.len != 0 &&
        GetTextExtentPoint32A(dc, view.typed.text, static_cast<int>(view.typed.len), &typed))
      draw_text(dc, r.left + typed.cx, r.top, view.rest.text, view.rest.len, true);
  }
  ReleaseDC(h, dc);
  EndPaint(h, &ps);
  put_on_screen();
}

void paint_cand(UINT dpi) {
  IncomingBuffer& buf = g_cand_buffer;
  RowsView view;
  const bool readable = buf.open() && rows_buffer_read(buf.data(), buf.size(), &view);
  HWND h = app().cand_popup;
  if (!h || !readable) return;
  show_popup(h);
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  HDC dc = GetDC(h);
  {
    FontIn font(dc, dpi);
    RECT r;
    GetClientRect(h, &r);
    fill(dc, r);
    SIZE w;
    if (GetTextExtentPoint32A(dc, "W", 1, &w)) {
      for (int32_t row = 0; row < view.row_count; ++row) {
        const TextSpan& t = view.rows[row];
        if (t.text)
          draw_text(dc, r.left, r.top + row * w.cy, t.text, t.len, row == view.selected_row);
      }
      const std::string& title = app().cand_title;
      draw_text(dc, 0, r.top + view.row_count * w.cy, title.data(),
                static_cast<uint32_t>(title.size()), false);
    }
  }
  ReleaseDC(h, dc);
  EndPaint(h, &ps);
  put_on_screen();
}

void paint_tips(UINT dpi) {
  IncomingBuffer& buf = g_tip_buffer;
  RowsView view;
  if (!buf.open() || !rows_buffer_read(buf.data(), buf.size(), &view)) return;
  for (int32_t row = 0; row < view.row_count; ++row) {
    const TextSpan& t = view.rows[row];
    HWND h = app().tip_popup[row];
    if (t.len == 0 || !h) continue;
    show_popup(h);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    {
      FontIn font(dc, dpi);
      RECT r;
      GetClientRect(h, &r);
      fill(dc, r);
      draw_text(dc, r.left, r.top, t.text, t.len, row == view.selected_row);
    }
    EndPaint(h, &ps);
  }
  put_on_screen();
}

// Tells the library that the buffer was read for the paint whose serial
// came in lParam: it writes the buffer again without asking first.
void paint_taken(int32_t buffer, LPARAM serial) {
  static const auto taken = hook_export<PaintTakenFn>("wlkh_paint_taken");
  if (taken) taken(buffer, static_cast<uint32_t>(serial));
}

PopupSet g_waiting;
constexpr UINT kHidesDue = WM_APP + 0x4C5;
constexpr UINT_PTR kHidesTimer = 0x4849;

bool is_display_message(UINT msg) {
  switch (msg) {
    case WM_COMP_PAINT: case WM_COMP_HIDE: case WM_CAND_PAINT: case WM_CAND_HIDE:
    case WM_CAND_INDEX: case WM_CANDTIP_PAINT: case WM_CANDTIP_HIDE:
      return true;
    default:
      return false;
  }
}

void hide(const PopupSet& due) {
  App& a = app();
  if (due.comp) hide_popup(a.comp_popup);
  if (due.cand) hide_popup(a.cand_popup);
  if (due.tips)
    for (HWND h : a.tip_popup) hide_popup(h);
}

// The hides that waited for a paste (see waiting_hides.h), done now.
void do_waiting_hides(HWND main_window) {
  KillTimer(main_window, kHidesTimer);
  hide(take_waiting_hides(g_waiting));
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
  g_comp_buffer.close();
  g_cand_buffer.close();
  g_tip_buffer.close();
}

void hide_popups() {
  // The library remembers what it showed last; it must not take these
  // popups for still shown.
  if (auto hidden = hook_export<NotifyFn>("wlkh_popups_hidden")) hidden();
  g_waiting = PopupSet{};
  App& a = app();
  hide_popup(a.comp_popup);
  hide_popup(a.cand_popup);
  for (HWND h : a.tip_popup) hide_popup(h);
}

void popups_after_paste(HWND main_window) {
  if (g_waiting.any()) PostMessageA(main_window, kHidesDue, 0, 0);
}

bool handle_display_message(HWND main_window, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT* result) {
  App& a = app();
  if (msg == WM_DISPLAYCHANGE || msg == WM_DPICHANGED ||
      (msg == WM_SETTINGCHANGE && wparam == SPI_SETWORKAREA)) {
    // The library keeps the caret's monitor (its size, work area and DPI)
    // until told; the message goes on to the window's own handling.
    if (auto changed = hook_export<NotifyFn>("wlkh_display_changed")) changed();
    return false;
  }
  if (msg == kHidesDue || (msg == WM_TIMER && wparam == kHidesTimer)) {
    do_waiting_hides(main_window);
    *result = 0;
    return true;
  }
  if (!is_display_message(msg)) return false;
  PopupSet due;
  if (take_display_message(g_waiting, msg, wparam, &due)) {
    SetTimer(main_window, kHidesTimer, kHidesAtTheLatestMs, nullptr);
    *result = 0;
    return true;
  }
  hide(due);
  switch (msg) {
    // A paint's wParam is the DPI its text was measured at.
    case WM_COMP_PAINT: paint_comp(static_cast<UINT>(wparam)); paint_taken(kCompBuffer, lparam); break;
    case WM_COMP_HIDE: hide_popup(a.comp_popup); break;
    case WM_CAND_PAINT: paint_cand(static_cast<UINT>(wparam)); paint_taken(kCandBuffer, lparam); break;
    case WM_CAND_HIDE: hide_popup(a.cand_popup); break;
    case WM_CAND_INDEX:
      a.cand_title = cand_title_text(a.settings ? a.settings->config.choose_by_function_keys : 0,
                                     static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));
      break;
    case WM_CANDTIP_PAINT: paint_tips(static_cast<UINT>(wparam)); paint_taken(kTipBuffer, lparam); break;
    case WM_CANDTIP_HIDE:
      for (HWND h : a.tip_popup) hide_popup(h);
      break;
    default:
      break;
  }
  *result = 0;
  return true;
}

}  // namespace wordlark
