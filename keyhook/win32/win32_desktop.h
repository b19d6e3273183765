// The desktop seam over the Win32 API, as the hook library uses it inside
// whichever process takes the keystroke.
#pragma once

#include <windows.h>

#include "common/hook_data.h"
#include "keyhook/answer_watch.h"
#include "keyhook/desktop.h"
#include "keyhook/owned_windows.h"
#include "keyhook/program_names.h"

namespace wordlark {

class Win32Desktop final : public Desktop {
 public:
  // `target_thread`: the thread whose keys this desktop serves when they
  // are another thread's (a 64-bit program's, handed to this one): the
  // focus, caret and keyboard are that thread's. 0: the calling thread.
  Win32Desktop(HookData* shared, HINSTANCE instance, HOOKPROC proc, HOOKPROC mouse_proc,
               DWORD target_thread = 0)
      : shared_(shared), instance_(instance), proc_(proc), mouse_proc_(mouse_proc),
        target_thread_(target_thread) {}
  ~Win32Desktop();
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  intptr_t call_next_hook(int code, uintptr_t wparam, intptr_t lparam) override;
  uint32_t install_keyboard_hook() override;
  int remove_keyboard_hook(uint32_t hook) override;
  uint32_t install_mouse_hook() override;
  int remove_mouse_hook(uint32_t hook) override;
  bool foreground_class(char* buf, int size, uint32_t* window) override;
  void code_page_case(CaseMap* out) override;
  FocusFacts focus_facts() override;
  bool foreground_program(uint32_t window, char* name, int size) override;
  bool get_keyboard_state(uint8_t state[256]) override;
  bool set_keyboard_state(const uint8_t state[256]) override;
  int to_ascii(uint32_t vk, uint32_t scan, const uint8_t state[256], uint8_t out[2]) override;
  bool clipboard_offer(const char* text, uint32_t length) override;
  void clipboard_users_paste() override;
  bool send_chars(const char* text, uint32_t length) override;
  void send_key(uint8_t vk, uint8_t scan, uint32_t flags) override;
  void send_key_now(uint8_t vk, uint32_t flags, const uint8_t modifiers[9]) override;
  bool focus_class(char* buf, int size) override;
  uint32_t foreground_window() override;
  intptr_t send_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
  bool notify_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
  bool notifications_queue() const override { return true; }
  bool application_answers() override;
  void beep() override;
  DeviceContext get_dc(uint32_t hwnd, uint32_t dpi) override;
  void release_dc(uint32_t hwnd, DeviceContext dc) override;
  bool text_extent(DeviceContext dc, const char* text, int32_t len, Size* out) override;
  intptr_t physical_pixels_begin() override;        // win32_desktop_dpi.cpp
  void physical_pixels_end(intptr_t previous) override;
  bool caret_screen_pos(Point* out) override;
  // In accessible_caret.cpp.
  AccessibleAnswer accessible_caret(uint32_t focus, Rect* out) override;
  uint32_t tick_ms() override;
  void keystroke_begins() override;
  void keystroke_ends() override;
  bool to_physical(Point* p) override;               // win32_desktop_dpi.cpp
  bool monitor_at(Point p, MonitorArea* out) override;  // win32_desktop_dpi.cpp
  int32_t system_metric(Metric m, uint32_t dpi) override;
  bool window_rect(uint32_t hwnd, Rect* out) override;
  bool shared_create(const char* name, uint32_t size, SharedBlock* out) override;
  void shared_close(SharedBlock* block) override;

 private:
  DWORD keyboard_thread() const;
  HWND focus_window() const;
  // Whether the control's accessible caret may be asked from this call.
  bool accessible_askable(HWND focus) const;
  // The focus, or while none the control that had it last.
  HWND typing_window() const;
  // Whether a handle read from the shared record names the application's
  // window of that role now; a stale handle may name another program's.
  bool ours(uint32_t hwnd);
  // The keyboard thread's focus and caret as the focus question found them,
  // taken once by the caret's question in the same keystroke (kept only
  // while one is open, by the thread that opened it); nothing is kept
  // across anything that types, sends or lets the window's code run, which
  // each such call forgets here, nor past the keystroke, after which the
  // other hooks run.
  bool take_kept_thread_info(GUITHREADINFO* out);
  void forget_thread_info() { kept_info_for_ = 0; }

  HookData* shared_;
  HINSTANCE instance_;
  HOOKPROC proc_;
  HOOKPROC mouse_proc_;
  DWORD target_thread_ = 0;
  mutable HWND last_focus_ = nullptr;
  // The portable policies over this desktop's raw questions.
  ProgramNames programs_;
  OwnedWindows owned_;
  AnswerWatch answers_;
  GUITHREADINFO kept_info_{};
  DWORD kept_info_for_ = 0;  // the keyboard thread it is of; 0: none kept
  DWORD keystroke_by_ = 0;   // the thread whose keystroke is open; 0: none
  HDC measure_dc_ = nullptr;  // see get_dc
  DWORD measure_thread_ = 0;
  // The popups' font selected into measure_dc_, for measure_dpi_ (null: the
  // system font); see win32_desktop_dpi.cpp.
  HFONT measure_font_ = nullptr;
  uint32_t measure_dpi_ = 0;
  // Puts the popups' font for `dpi` into a device context; the kept one
  // keeps it until the DPI changes, another gets its own.
  void select_popup_font(HDC dc, uint32_t dpi);
  static void drop_popup_font(HDC dc);
};

// Window and hook handles are stored as 32-bit values in the shared record,
// which processes of both bitnesses read. Only the low 32 bits of such a
// handle are significant; a 64-bit process widens them with their sign, as
// the system does, so that a value with the top bit set names the same
// handle on both sides.
inline HWND to_hwnd(uint32_t h) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(h)));
}
inline uint32_t from_hwnd(HWND h) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}
inline HHOOK to_hhook(uint32_t h) {
  return reinterpret_cast<HHOOK>(static_cast<intptr_t>(static_cast<int32_t>(h)));
}
inline uint32_t from_hhook(HHOOK h) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}

}  // namespace wordlark
