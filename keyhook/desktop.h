// The desktop seam: every operation the hook library takes from the
// system, and nothing more. keyhook/win32/ implements it over the Win32 API;
// tests/sim/ implements it as a simulated desktop. Nothing above this seam
// includes a Windows header.
#pragma once

#include <cstdint>

#include "keyhook/case_map.h"

namespace wordlark {

// Virtual-key codes used by the engine (the system's values).
namespace vk {
constexpr uint8_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11,
                  kMenu = 0x12, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22,
                  kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27,
                  kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70, kF9 = 0x78,
                  kF10 = 0x79, kLShift = 0xA0, kRShift = 0xA1, kLControl = 0xA2,
                  kRControl = 0xA3, kLMenu = 0xA4, kRMenu = 0xA5;
}  // namespace vk

// keybd_event flags.
constexpr uint32_t kKeyExtended = 1;
constexpr uint32_t kKeyUp = 2;

// System metrics used for popup borders.
enum class Metric { cx_edge, cy_edge, cx_dlgframe, cy_dlgframe };

struct Point {
  int32_t x, y;
};
struct Size {
  int32_t cx, cy;
};
struct Rect {
  int32_t left, top, right, bottom;
};

// The monitor a point is on, in physical pixels: all of it, the part that
// windows may use (without the taskbar), and its DPI (96 at 100 %).
struct MonitorArea {
  Rect area;
  Rect work;
  uint32_t dpi;
};

// A named block of shared memory: the real size of the view, which may be
// smaller than asked when another holder created the name first.
struct SharedBlock {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  intptr_t handle = 0;
};

using DeviceContext = intptr_t;  // 0: none

struct FocusFacts {
  bool password = false;  // the control takes a password
  // The thread taking the keystroke has a caret window: a text field, not
  // a button or a list.
  bool system_caret = false;
  bool in_menu = false;
  // The control with the keyboard focus, as a number; 0: none.
  uint32_t focus = 0;
  // Its accessible caret can be asked without waiting on another thread:
  // the focus is a window of the thread running the hook.
  bool accessible_askable = false;
};

// What a control said of the caret it publishes to assistive software
// (programs that draw their own caret).
enum class AccessibleAnswer : uint8_t {
  shown,      // a caret, visible, at the place given
  hidden,     // a caret object, but invisible or nowhere
  none,       // the control publishes no caret
  no_answer,  // it did not answer in time, or went away meanwhile
};

class Desktop {
 public:
  // The hook chain.
  virtual intptr_t call_next_hook(int code, uintptr_t wparam, intptr_t lparam) = 0;
  virtual uint32_t install_keyboard_hook() = 0;  // 0 on failure
  virtual int remove_keyboard_hook(uint32_t hook) = 0;
  // The mouse hook sees button presses in the thread taking them, before
  // they move the caret.
  virtual uint32_t install_mouse_hook() = 0;  // 0 on failure
  virtual int remove_mouse_hook(uint32_t hook) = 0;

  // The foreground window's class name, into buf (zero-terminated), and
  // the window, numbered as foreground_window() numbers it.
  virtual bool foreground_class(char* buf, int size, uint32_t* window) = 0;
  // What a keystroke needs to know of the control with the keyboard focus,
  // found out at once (each question is a round trip under Wine).
  virtual FocusFacts focus_facts() = 0;
  // The executable name of the process that owns `window`, the foreground
  // window as foreground_class gave it (never this process's own name where
  // that is not the owner), into name.
  virtual bool foreground_program(uint32_t window, char* name, int size) = 0;

  virtual bool get_keyboard_state(uint8_t state[256]) = 0;
  virtual bool set_keyboard_state(const uint8_t state[256]) = 0;
  // The system's ToAscii: 1 with one character in out[0].
  virtual int to_ascii(uint32_t vk, uint32_t scan, const uint8_t state[256], uint8_t out[2]) = 0;
  // Upper and lower case of the system's code page.
  virtual void code_page_case(CaseMap* out) { *out = windows_1252_case(); }

  // Asks the application to put the text on the clipboard for the paste
  // key on its way: it keeps the user's clipboard meanwhile and gives it
  // back once the text was read. False when it cannot (it does not answer,
  // another program keeps the clipboard open).
  virtual bool clipboard_offer(const char* text, uint32_t length) = 0;
  // The user's own paste key is on its way to the program: the application
  // puts the user's clipboard back at once if nothing lent is still unread.
  virtual void clipboard_users_paste() = 0;
  // Hands the bytes to the focused window as typed characters, in order
  // and past the keyboard hook, taken by the window before this call
  // returns (sent, not posted): ahead of anything still in the input
  // queue. False when there is no window to take them.
  virtual bool send_chars(const char* text, uint32_t length) = 0;
  // keybd_event with this scan code: the library's own keys carry a mark
  // in it that no keyboard sends.
  virtual void send_key(uint8_t vk, uint8_t scan, uint32_t flags) = 0;
  // The key handed to the focused window before this call returns, as the
  // message loop would (its character too), with these modifier entries
  // (kModifierEntries' order) shown for it.
  virtual void send_key_now(uint8_t vk, uint32_t flags, const uint8_t modifiers[9]) = 0;
  // The class name of the control with the keyboard focus.
  virtual bool focus_class(char* buf, int size) = 0;
  // The foreground window, as a number that changes when it does.
  virtual uint32_t foreground_window() = 0;
  // SendMessageA: waits until the window has handled it, but not without
  // bound: a window that does not answer in time gets nothing more until
  // it answers again (application_answers), and the result is then 0.
  virtual intptr_t send_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
  // SendNotifyMessageA: queued behind what this thread sent the window
  // before and handled before what it sends after, without waiting; a
  // send_message after it waits for both. True when it was handled before
  // the call returned (a desktop without queues sends it).
  virtual bool notify_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    send_message(hwnd, msg, wparam, lparam);
    return true;
  }
  // Whether notify_message can leave a message queued (another process's
  // notifications may then still be on their way too).
  virtual bool notifications_queue() const { return false; }
  // False while the application's main window has left a message
  // unanswered (hung or stopped); asks it again now and then.
  virtual bool application_answers() = 0;
  virtual void beep() = 0;

  // A device context that measures text as the popup `hwnd` paints it
  // with the font for `dpi` (the application paints with the DPI the paint
  // message carries); 0 when the popup is not ours.
  virtual DeviceContext get_dc(uint32_t hwnd, uint32_t dpi) = 0;
  virtual void release_dc(uint32_t hwnd, DeviceContext dc) = 0;
  virtual bool text_extent(DeviceContext dc, const char* text, int32_t len, Size* out) = 0;

  // Screen coordinates come in two kinds: the thread's own (a program that
  // is not DPI aware sees a 150 % monitor as if it were 100 %) and the
  // physical pixels the application's popups live in. Between begin and
  // end the thread takes physical pixels; end restores what begin returned.
  // Nothing that can run the thread's own code (a sent message) goes
  // between them.
  virtual intptr_t physical_pixels_begin() { return 0; }
  virtual void physical_pixels_end(intptr_t previous) {}
  // The caret of the foreground window's thread, in screen coordinates of
  // the thread's own kind (asked outside physical pixels).
  virtual bool caret_screen_pos(Point* out) = 0;
  // The caret the control `focus` (as FocusFacts numbers it) publishes as
  // its accessible object, with its rectangle on the screen.
  virtual AccessibleAnswer accessible_caret(uint32_t focus, Rect* out) {
    (void)focus;
    (void)out;
    return AccessibleAnswer::none;
  }
  // Milliseconds on a clock that wraps, for how long an answer holds.
  virtual uint32_t tick_ms() { return 0; }
  // A point in the thread's own coordinates as physical pixels (asked
  // outside physical pixels: the thread's own kind is what converts).
  virtual bool to_physical(Point* p) { return true; }
  // The monitor nearest the point (asked in physical pixels).
  virtual bool monitor_at(Point p, MonitorArea* out) = 0;
  // A system metric at this DPI.
  virtual int32_t system_metric(Metric m, uint32_t dpi) = 0;
  // In physical pixels.
  virtual bool window_rect(uint32_t hwnd, Rect* out) = 0;

  // Page-file-backed named shared memory: create (read/write) and close.
  virtual bool shared_create(const char* name, uint32_t size, SharedBlock* out) = 0;
  virtual void shared_close(SharedBlock* block) = 0;

 protected:
  ~Desktop() = default;
};

}  // namespace wordlark
