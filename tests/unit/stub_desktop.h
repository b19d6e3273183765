// A Desktop that does nothing: the keyboard state is whatever the test puts
// in `keyboard`; every other call answers with a neutral value.
#pragma once

#include <cstring>

#include "keyhook/desktop.h"

namespace wordlark {

// Stands in for the desktop in tests that need a Desktop but not its effects. The one piece of
// state is keyboard, which a test fills before the call under test and get_keyboard_state copies
// out. Queries for windows, drawing and shared memory report failure or zero, while pasting and
// typing report success without delivering anything.
class StubDesktop final : public Desktop {
 public:
  uint8_t keyboard[256] = {};

  intptr_t call_next_hook(int, uintptr_t, intptr_t) override { return 0; }
  uint32_t install_keyboard_hook() override { return 0; }
  int remove_keyboard_hook(uint32_t) override { return 0; }
  uint32_t install_mouse_hook() override { return 0; }
  int remove_mouse_hook(uint32_t) override { return 0; }

  bool foreground_class(char* buf, int size, uint32_t*) override {
    // The buffer is terminated even though the call fails, so it reads as an empty string; a size
    // of zero leaves it untouched.
    if (size > 0) buf[0] = '\0';
    return false;
  }
  FocusFacts focus_facts() override { return FocusFacts{false, true}; }
  bool foreground_program(uint32_t, char*, int) override { return false; }

  bool get_keyboard_state(uint8_t state[256]) override {
    // The size comes from the member because state, declared as an array parameter, is really a
    // pointer.
    std::memcpy(state, keyboard, sizeof keyboard);
    return true;
  }
  // Refuses and stores nothing, so keyboard keeps what the test put there.
  bool set_keyboard_state(const uint8_t[256]) override { return false; }
  int to_ascii(uint32_t, uint32_t, const uint8_t[256], uint8_t[2]) override { return 0; }

  bool clipboard_offer(const char*, uint32_t) override { return true; }
  void clipboard_users_paste() override {}
  bool type_chars(const char*, uint32_t) override { return true; }
  bool send_chars(const char*, uint32_t) override { return true; }
  bool application_answers() override { return true; }
  void send_key(uint8_t, uint8_t, uint32_t) override {}
  void send_key_now(uint8_t, uint32_t, const uint8_t[9]) override {}
  bool focus_class(char*, int) override { return false; }
  uint32_t foreground_window() override { return 0; }
  intptr_t send_message(uint32_t, uint32_t, uintptr_t, intptr_t) override { return 0; }
  void beep() override {}

  DeviceContext get_dc(uint32_t, uint32_t) override { return 0; }
  void release_dc(uint32_t, DeviceContext) override {}
  bool text_extent(DeviceContext, const char*, int32_t, Size*) override { return false; }
  bool caret_screen_pos(Point*) override { return false; }
  bool monitor_at(Point, MonitorArea*) override { return false; }
  int32_t system_metric(Metric, uint32_t) override { return 0; }
  bool move_window(uint32_t, int32_t, int32_t, int32_t, int32_t, bool, bool) override {
    return false;
  }
  bool window_rect(uint32_t, Rect*) override { return false; }

  // Fails without touching the SharedBlock, so its contents remain the caller's own.
  bool shared_create(const char*, uint32_t, SharedBlock*) override { return false; }
  void shared_close(SharedBlock*) override {}
};

}  // namespace wordlark
