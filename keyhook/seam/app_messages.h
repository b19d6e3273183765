// The desktop seam's messages to the application's windows, and whether
// it answers them.
#pragma once

#include <cstdint>

namespace wordlark {

class AppMessages {
 public:
  // SendMessageA: waits until the window has handled it, but not without
  // bound: a window that does not answer in time gets nothing more until
  // it answers again (application_answers), and the result is then 0.
  virtual intptr_t send_message(uint32_t hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
  // False while the application's main window has left a message
  // unanswered (hung or stopped); asks it again now and then.
  virtual bool application_answers() = 0;

 protected:
  ~AppMessages() = default;
};

}  // namespace wordlark
