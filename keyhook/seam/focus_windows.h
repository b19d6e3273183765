// The desktop seam's questions about the window a key goes to: the
// foreground window, its program, and the control with the keyboard focus.
#pragma once

#include <cstdint>

namespace wordlark {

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

class FocusWindows {
 public:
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
  // The class name of the control with the keyboard focus.
  virtual bool focus_class(char* buf, int size) = 0;
  // The foreground window, as a number that changes when it does.
  virtual uint32_t foreground_window() = 0;

 protected:
  ~FocusWindows() = default;
};

}  // namespace wordlark
