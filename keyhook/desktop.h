// The desktop seam: every operation the hook library takes from the
// system, and nothing more. keyhook/win32/ implements it over the Win32 API;
// tests/sim/ implements it as a simulated desktop. Nothing above this seam
// includes a Windows header.
//
// Each concern is an interface of its own in keyhook/seam/; code that needs
// only one takes only that one. Desktop is all of them together, as the
// hook process holds it.
#pragma once

#include <cstdint>

#include "keyhook/seam/app_messages.h"
#include "keyhook/seam/caret_questions.h"
#include "keyhook/seam/focus_windows.h"
#include "keyhook/seam/hook_chain.h"
#include "keyhook/seam/keyboard.h"
#include "keyhook/seam/screen_geometry.h"
#include "keyhook/seam/shared_memory.h"
#include "keyhook/seam/text_measure.h"
#include "keyhook/seam/typing.h"

namespace wordlark {

class Desktop : public HookChain,
                public Keyboard,
                public FocusWindows,
                public Typing,
                public AppMessages,
                public CaretQuestions,
                public TextMeasure,
                public ScreenGeometry,
                public SharedMemory {
 public:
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

  // In physical pixels.
  virtual bool window_rect(uint32_t hwnd, Rect* out) = 0;

 protected:
  ~Desktop() = default;
};

}  // namespace wordlark
