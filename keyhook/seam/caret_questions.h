// The desktop seam's questions about the caret typed at: the system's
// caret of the thread, and the one a control that draws its own publishes.
#pragma once

#include <cstdint>

#include "keyhook/seam/screen_geometry.h"

namespace wordlark {

// What a control said of the caret it publishes to assistive software
// (programs that draw their own caret).
enum class AccessibleAnswer : uint8_t {
  shown,      // a caret, visible, at the place given
  hidden,     // a caret object, but invisible or nowhere
  none,       // the control publishes no caret
  no_answer,  // it did not answer in time, or went away meanwhile
};

class CaretQuestions {
 public:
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
  // One keystroke's questions, from the hook's edge: an answer the thread
  // gave about its focus and caret may serve again until the keystroke
  // ends, and never past it (the chain is called after).
  virtual void keystroke_begins() {}
  virtual void keystroke_ends() {}

 protected:
  ~CaretQuestions() = default;
};

}  // namespace wordlark
